/*
 * Builds small zip archives byte by byte, damages or pads them one field at a time, and compares
 * the verdict on the archive's end with an expected text. build_zip notes where each end structure
 * landed, plain_with and zip64_with patch a fresh archive through those positions, and run_table
 * sends the bytes through the in-memory and the descriptor form, which must agree. Later tests
 * call check_source with sources that read in small pieces or shrink midway, and the last ones use
 * files from disk.
 */
#include "ovra/zip_end.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ovra/io_error.h"
#include "zip_end_source.h"
#include "ovra/test/corpus.h"

namespace {

using ovra::check_zip_end;
using ovra::check_zip_end_file;
using ovra::ZipEndError;

// The tables carry only the reason, and refusal adds this prefix. FailureCarriesTheSentence spells
// one full message out, so a change of wording cannot hide behind the constant.
constexpr const char* kPrefix = "not a readable zip package: ";
constexpr const char* kExtraData =
    "the file has extra data after its end and may be damaged; try getting it "
    "again from where it came from";
constexpr std::size_t kMiB = 1024 * 1024;

// ---------------------------------------------------------------------------
// A small zip writer: stored (or hand-made deflate) entries, the central
// directory, an optional Zip64 end record and locator, the end record and its
// comment. Positions of the records are kept so cases can patch fields.

void put16(std::string& b, std::size_t at, std::uint16_t v) {
  // Zip fields are little-endian, low byte first. The put functions overwrite in place, so the
  // bytes must already exist; the add functions append zeros first and then fill them in.
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  put16(b, at, static_cast<std::uint16_t>(v));
  put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
void put64(std::string& b, std::size_t at, std::uint64_t v) {
  put32(b, at, static_cast<std::uint32_t>(v));
  put32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}
void add16(std::string& b, std::uint16_t v) { b.append(2, '\0'); put16(b, b.size() - 2, v); }
void add32(std::string& b, std::uint32_t v) { b.append(4, '\0'); put32(b, b.size() - 4, v); }
void add64(std::string& b, std::uint64_t v) { b.append(8, '\0'); put64(b, b.size() - 8, v); }

// Bitwise CRC-32 as zip uses it: start from all ones, use the reflected polynomial, and invert at
// the end. The term 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
// polynomial is applied without a branch.
std::uint32_t crc32(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return ~crc;
}

// One final deflate block of stored data: real compressed-data framing whose
// payload is still the bytes themselves.
std::string deflate_stored(const std::string& data) {
  // The byte 01 sets the final-block bit and leaves the block type at stored. The length and its
  // complement follow, so "hello" is framed as 01 05 00 FA FF. The length has 16 bits, so data
  // must stay within 65,535 bytes.
  std::string out(1, '\x01');
  add16(out, static_cast<std::uint16_t>(data.size()));
  add16(out, static_cast<std::uint16_t>(~data.size()));
  return out + data;
}

// The data is given uncompressed; with deflate set, build_zip wraps it and marks the entry as
// method 8.
struct Entry {
  std::string name;
  std::string data;
  bool deflate = false;
};

// The defaults let a test name only the parts it cares about and leave the rest as an ordinary
// archive.
struct Layout {
  std::vector<Entry> entries = {};
  bool zip64 = false;
  std::string zip64_extensible = {};  // bytes after the fixed Zip64 record
  std::string comment = {};
};

// Positions count from the start of bytes, so they remain right when a tail is appended but not
// when something is put in front. The two Zip64 positions stay npos unless the layout asks for
// Zip64.
struct Zip {
  std::string bytes;
  std::size_t directory = 0;
  std::size_t zip64_record = std::string::npos;
  std::size_t locator = std::string::npos;
  std::size_t end_record = 0;
};

// Writes the archive in file order: local headers with their data, then the directory, then the
// end records. Offsets and payloads from the first loop are kept, because the directory repeats
// each entry's compressed size and points back to its local header.
Zip build_zip(const Layout& layout) {
  Zip z;
  std::string& b = z.bytes;
  std::vector<std::size_t> local_offsets;
  std::vector<std::string> stored;
  for (const Entry& e : layout.entries) {
    const std::string payload = e.deflate ? deflate_stored(e.data) : e.data;
    local_offsets.push_back(b.size());
    add32(b, 0x04034B50);
    add16(b, 20);
    add16(b, 0);
    add16(b, e.deflate ? 8 : 0);
    add16(b, 0);
    // The zip date 0x21 is 1 January 1980: year 0, month 1 shifted left by 5, plus day 1.
    add16(b, 0x21);
    // The checksum and the second size describe the original data, the first size the payload as
    // stored. For a deflate entry the two sizes differ by the 5 framing bytes.
    add32(b, crc32(e.data));
    add32(b, static_cast<std::uint32_t>(payload.size()));
    add32(b, static_cast<std::uint32_t>(e.data.size()));
    add16(b, static_cast<std::uint16_t>(e.name.size()));
    add16(b, 0);
    b += e.name;
    b += payload;
    stored.push_back(payload);
  }
  z.directory = b.size();
  for (std::size_t i = 0; i < layout.entries.size(); ++i) {
    const Entry& e = layout.entries[i];
    add32(b, 0x02014B50);
    add16(b, 20);
    add16(b, 20);
    add16(b, 0);
    add16(b, e.deflate ? 8 : 0);
    add16(b, 0);
    add16(b, 0x21);
    add32(b, crc32(e.data));
    add32(b, static_cast<std::uint32_t>(stored[i].size()));
    add32(b, static_cast<std::uint32_t>(e.data.size()));
    add16(b, static_cast<std::uint16_t>(e.name.size()));
    add16(b, 0);
    add16(b, 0);
    add16(b, 0);
    add16(b, 0);
    add32(b, 0);
    add32(b, static_cast<std::uint32_t>(local_offsets[i]));
    b += e.name;
  }
  const std::size_t dir_size = b.size() - z.directory;
  const std::size_t count = layout.entries.size();
  if (layout.zip64) {
    z.zip64_record = b.size();
    add32(b, 0x06064B50);
    // The size field leaves out the signature and itself, 12 bytes, so the fixed 56-byte record
    // states 44. Any extensible data is added to that.
    add64(b, 44 + layout.zip64_extensible.size());
    add16(b, 45);
    add16(b, 45);
    add32(b, 0);
    add32(b, 0);
    add64(b, count);
    add64(b, count);
    add64(b, dir_size);
    add64(b, z.directory);
    b += layout.zip64_extensible;
    // The locator follows the record directly. A check that finds the stored offset wrong can
    // therefore still look 56 bytes before the locator, as long as there is no extensible data.
    z.locator = b.size();
    add32(b, 0x07064B50);
    add32(b, 0);
    add64(b, z.zip64_record);
    add32(b, 1);
  }
  z.end_record = b.size();
  add32(b, 0x06054B50);
  add16(b, 0);
  add16(b, 0);
  if (layout.zip64) {
    // The plain fields are filled with their largest values, the zip sign that the true numbers
    // are in the Zip64 record.
    add16(b, 0xFFFF);
    add16(b, 0xFFFF);
    add32(b, 0xFFFFFFFF);
    add32(b, 0xFFFFFFFF);
  } else {
    add16(b, static_cast<std::uint16_t>(count));
    add16(b, static_cast<std::uint16_t>(count));
    add32(b, static_cast<std::uint32_t>(dir_size));
    add32(b, static_cast<std::uint32_t>(z.directory));
  }
  add16(b, static_cast<std::uint16_t>(layout.comment.size()));
  b += layout.comment;
  return z;
}

const std::vector<Entry> kTwoEntries = {{"a.txt", "hello"}, {"b/c.txt", "world, again"}};

Zip plain() { return build_zip({.entries = kTwoEntries}); }
Zip zip64() { return build_zip({.entries = kTwoEntries, .zip64 = true}); }

// Each block is an end-record signature whose comment length (0xFFFF) cannot
// fit in a small file, so it is only ever counted, never taken for the record.
std::string signatures(int n) {
  // One block is 22 bytes, the size of an end record without a comment, so n blocks take exactly
  // 22 * n bytes.
  std::string block = std::string("PK\x05\x06", 4) + std::string(16, 'z') + "\xff\xff";
  std::string out;
  for (int i = 0; i < n; ++i) out += block;
  return out;
}

std::string empty_end_record() {
  std::string b;
  // Signature plus 18 zero bytes gives 22 bytes, the smallest complete archive: no entries, an
  // empty directory and no comment.
  add32(b, 0x06054B50);
  b.append(18, '\0');
  return b;
}

// ---------------------------------------------------------------------------
// Running both forms.

int fd_holding(const std::string& bytes) {
  int fd = memfd_create("zip-end-test", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  // A write may take fewer bytes than asked for, so the loop goes on until everything is in the
  // file.
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    EXPECT_GT(n, 0);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return fd;  // left at its end: the check must not rely on the position
}

// This tells only whether the number is in use now. Ask before anything else opens a descriptor,
// since the system hands out freed numbers again.
bool is_closed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

std::string read_all(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// "" when the check passes, else the error text.
std::string memory_outcome(const std::string& bytes) {
  auto r = check_zip_end(bytes);
  if (r) {
    // On success the result must be a view of the very bytes passed in, not a copy of them.
    EXPECT_EQ(r->data(), bytes.data());
    EXPECT_EQ(r->size(), bytes.size());
    return "";
  }
  EXPECT_EQ(r.error().kind, ZipEndError::Kind::invalid_data);
  return r.error().text;
}

// Pins who owns the descriptor. A refusal must have closed it; a pass must hand back the same one,
// rewound to 0, and the caller then closes it. The position is checked before read_all, which
// moves it.
std::string file_outcome(const std::string& bytes) {
  const int fd = fd_holding(bytes);
  auto r = check_zip_end_file(fd);
  if (!r) {
    EXPECT_TRUE(is_closed(fd));
    return r.error().text;
  }
  EXPECT_EQ(*r, fd);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
  EXPECT_EQ(read_all(fd), bytes);
  ::close(fd);
  return "";
}

std::string refusal(const std::string& reason) { return kPrefix + reason; }

struct Case {
  const char* name;
  std::function<std::string()> make;
  std::string reason;  // "" = passes
};

// Runs every row through both forms against one expected text, so a rule that only one of them
// follows fails here.
void run_table(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.make();
    const std::string expected = c.reason.empty() ? "" : refusal(c.reason);
    EXPECT_EQ(memory_outcome(bytes), expected);
    EXPECT_EQ(file_outcome(bytes), expected);
  }
}

// Returns a maker that builds a new archive on each call, so an edit in one row cannot leak into
// another. The edit receives the whole Zip and can reach a field as a record position plus its
// offset.
template <class Edit>
std::function<std::string()> plain_with(Edit edit) {
  return [edit] {
    Zip z = plain();
    edit(z);
    return z.bytes;
  };
}
template <class Edit>
std::function<std::string()> zip64_with(Edit edit) {
  return [edit] {
    Zip z = zip64();
    edit(z);
    return z.bytes;
  };
}

// ---------------------------------------------------------------------------

TEST(ZipEnd, RefusesEachFaultWithItsReason) {
  // A complete 22-byte record used as the comment of the real one. The outer record ends the file
  // because its comment length is 22, the inner one because its own is 0, so neither can be
  // preferred.
  const std::string two_exact = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  // Many rows sit one step past a limit whose good side is in PassesSoundArchives: 21 bytes
  // against 22, 65,536 trailing bytes against 65,535, and 129 signatures against 128. The
  // archive's own end record counts too, so signatures(128) makes 129.
  run_table({
      {"21 bytes", [] { return std::string(21, '\0'); }, "the file is too short"},
      {"no end record", [] { return std::string(1000, 'x'); },
       "there is no end-of-directory record at its end"},
      {"comment cut short",
       plain_with([](Zip& z) { put16(z.bytes, z.end_record + 20, 40); }),
       "there is no end-of-directory record at its end"},
      {"end record beyond the tail window", [] { return plain().bytes + std::string(131093, 'x'); },
       "there is no end-of-directory record at its end"},
      {"comment is a second record ending the file",
       [&] { return build_zip({.entries = kTwoEntries, .comment = two_exact}).bytes; },
       "two end-of-directory records both end the file"},
      {"65,536 trailing bytes", [] { return plain().bytes + std::string(65536, 'x'); }, kExtraData},
      {"second record inside trailing data",
       [] { return plain().bytes + empty_end_record() + "junk"; }, kExtraData},
      {"this disk not 0", plain_with([](Zip& z) { put16(z.bytes, z.end_record + 4, 1); }),
       "it is split over several disks"},
      {"directory disk not 0", plain_with([](Zip& z) { put16(z.bytes, z.end_record + 6, 1); }),
       "it is split over several disks"},
      {"3 entries on this disk of 4",
       plain_with([](Zip& z) {
         // The archive really holds two entries; what gives the refusal is that the count for this
         // disk differs from the count in all.
         put16(z.bytes, z.end_record + 8, 3);
         put16(z.bytes, z.end_record + 10, 4);
       }),
       "it is split over several disks"},
      {"this disk 0xFFFF", plain_with([](Zip& z) { put16(z.bytes, z.end_record + 4, 0xFFFF); }),
       "its end record asks for a Zip64 record that is not there"},
      {"directory disk 0xFFFF",
       plain_with([](Zip& z) { put16(z.bytes, z.end_record + 6, 0xFFFF); }),
       "its end record asks for a Zip64 record that is not there"},
      {"entries on disk 0xFFFF",
       plain_with([](Zip& z) { put16(z.bytes, z.end_record + 8, 0xFFFF); }),
       "its end record asks for a Zip64 record that is not there"},
      {"entries in all 0xFFFF",
       plain_with([](Zip& z) { put16(z.bytes, z.end_record + 10, 0xFFFF); }),
       "its end record asks for a Zip64 record that is not there"},
      {"directory size 0xFFFFFFFF",
       plain_with([](Zip& z) { put32(z.bytes, z.end_record + 12, 0xFFFFFFFF); }),
       "its end record asks for a Zip64 record that is not there"},
      {"directory offset 0xFFFFFFFF",
       plain_with([](Zip& z) { put32(z.bytes, z.end_record + 16, 0xFFFFFFFF); }),
       "its end record asks for a Zip64 record that is not there"},
      {"directory one byte past its end record",
       plain_with([](Zip& z) {
         // The exact size is the distance from the directory to the end record. One more makes the
         // directory end a single byte inside that record.
         put32(z.bytes, z.end_record + 12,
               static_cast<std::uint32_t>(z.end_record - z.directory + 1));
       }),
       "its directory runs past its end record"},
      {"no directory header at its offset",
       plain_with([](Zip& z) { z.bytes[z.directory] = 'Q'; }),
       "its end record does not lead to a directory"},
      {"locator counts two disks", zip64_with([](Zip& z) { put32(z.bytes, z.locator + 16, 2); }),
       "it is split over several disks"},
      {"locator before position 56",
       [] {
         // The locator stands at position 0, so there is no room in front of it for a 56-byte
         // Zip64 record.
         std::string b;
         add32(b, 0x07064B50);
         b.append(16, '\0');
         return b + empty_end_record();
       },
       "its Zip64 record does not fit"},
      {"no Zip64 record where the locator says nor before it",
       [] {
         // Both ways to the record must fail here. The stored offset is set to 3, and the 8
         // extensible bytes make the record 64 bytes long, so looking 56 bytes before the locator
         // misses its start.
         Zip z = build_zip({.entries = kTwoEntries, .zip64 = true, .zip64_extensible = std::string(8, 'e')});
         put64(z.bytes, z.locator + 8, 3);
         return z.bytes;
       },
       "its Zip64 locator does not lead to a Zip64 record"},
      {"Zip64 record signature broken", zip64_with([](Zip& z) { z.bytes[z.zip64_record + 3] = 'Q'; }),
       "its Zip64 locator does not lead to a Zip64 record"},
      {"Zip64 record size 43", zip64_with([](Zip& z) { put64(z.bytes, z.zip64_record + 4, 43); }),
       "its Zip64 record has a size that does not fit"},
      {"Zip64 record one byte into the locator",
       zip64_with([](Zip& z) { put64(z.bytes, z.zip64_record + 4, 45); }),
       "its Zip64 record has a size that does not fit"},
      {"Zip64 record size overflows",
       zip64_with([](Zip& z) { put64(z.bytes, z.zip64_record + 4, ~std::uint64_t{0}); }),
       "its Zip64 record has a size that does not fit"},
      {"Zip64 this disk not 0", zip64_with([](Zip& z) { put32(z.bytes, z.zip64_record + 16, 1); }),
       "it is split over several disks"},
      {"Zip64 directory disk not 0",
       zip64_with([](Zip& z) { put32(z.bytes, z.zip64_record + 20, 1); }),
       "it is split over several disks"},
      {"Zip64 directory offset plus size overflows",
       zip64_with([](Zip& z) {
         // The offset 2^64 - 1 plus the size 2 wraps round to 1, which would look like a directory
         // near the start of the file if the sum were not checked for overflow.
         put64(z.bytes, z.zip64_record + 48, ~std::uint64_t{0});
         put64(z.bytes, z.zip64_record + 40, 2);
       }),
       "its directory does not fit"},
      {"Zip64 directory one byte into the record",
       zip64_with([](Zip& z) {
         // The directory's exact size plus one, so it ends one byte inside the Zip64 record that
         // follows it.
         put64(z.bytes, z.zip64_record + 40, z.zip64_record - z.directory + 1);
       }),
       "its directory runs past the Zip64 record"},
      {"no directory header at the Zip64 offset",
       zip64_with([](Zip& z) { z.bytes[z.directory] = 'Q'; }),
       "its Zip64 record does not lead to a directory"},
      {"129 signatures in stored data",
       [] { return build_zip({.entries = {{"sig.bin", signatures(128)}}}).bytes; },
       "it holds more than 128 end-of-directory records"},
      {"129 signatures in compressed data",
       [] { return build_zip({.entries = {{"sig.bin", signatures(128), true}}}).bytes; },
       "it holds more than 128 end-of-directory records"},
  });
}

TEST(ZipEnd, TrailingDataNamesItselfInPlaceOfLaterFaults) {
  // A tail of 100 bytes passes on a sound archive, so each row pairs it with a second fault. The
  // message must then speak of the extra data, the likelier cause, and not of the fault found
  // afterwards.
  const std::string tail(100, 'x');
  run_table({
      {"directory past its end record, no tail",
       plain_with([](Zip& z) { put32(z.bytes, z.end_record + 16, 1000); }),
       "its directory runs past its end record"},
      {"directory past its end record, 100-byte tail",
       plain_with([&](Zip& z) {
         // The offset 1000 lies well beyond this small archive, so the directory cannot end before
         // the end record.
         put32(z.bytes, z.end_record + 16, 1000);
         z.bytes += tail;
       }),
       kExtraData},
      {"split disks, 100-byte tail",
       plain_with([&](Zip& z) {
         put16(z.bytes, z.end_record + 4, 1);
         z.bytes += tail;
       }),
       kExtraData},
      {"Zip64 locator counts two disks, 100-byte tail",
       zip64_with([&](Zip& z) {
         put32(z.bytes, z.locator + 16, 2);
         z.bytes += tail;
       }),
       kExtraData},
      {"129 signatures, 100-byte tail",
       [&] { return build_zip({.entries = {{"sig.bin", signatures(128)}}}).bytes + tail; }, kExtraData},
  });
}

TEST(ZipEnd, PassesSoundArchives) {
  // Each row must pass in both forms. Several patch in something odd on purpose, to pin what the
  // check has to tolerate or ignore.
  run_table({
      {"22-byte empty archive", [] { return empty_end_record(); }, ""},
      {"two stored entries", [] { return plain().bytes; }, ""},
      {"empty archive with a comment", [] { return build_zip({.comment = "made by hand"}).bytes; },
       ""},
      {"100 trailing bytes", [] { return plain().bytes + std::string(100, 'x'); }, ""},
      {"65,535 trailing bytes", [] { return plain().bytes + std::string(65535, 'x'); }, ""},
      {"comment holds a signature that does not end the file",
       [] {
         // The record inside the comment claims a 5-byte comment of its own, but only the 4 bytes
         // of "tail" follow. It would end one byte past the file and so cannot compete with the
         // real record.
         const std::string comment = std::string("see PK\x05\x06", 8) + std::string(16, 'z') +
                                     std::string("\x05\x00", 2) + "tail";
         return build_zip({.entries = kTwoEntries, .comment = comment}).bytes;
       },
       ""},
      {"data in front, offsets from the archive's start",
       [] { return std::string(1000, 'p') + plain().bytes; }, ""},
      {"no entries, so no directory probe",
       plain_with([](Zip& z) {
         // With both counts at 0 the broken directory header must go unnoticed; were it probed,
         // this row would be refused.
         put16(z.bytes, z.end_record + 8, 0);
         put16(z.bytes, z.end_record + 10, 0);
         z.bytes[z.directory] = 'Q';
       }),
       ""},
      {"Zip64 with every plain field at its largest", [] { return zip64().bytes; }, ""},
      {"Zip64 whatever the plain fields hold",
       zip64_with([](Zip& z) {
         // Once a Zip64 record is found its values count, so disk 7, 3 entries and offset 0 in the
         // plain record must not matter.
         put16(z.bytes, z.end_record + 4, 7);
         put16(z.bytes, z.end_record + 8, 3);
         put32(z.bytes, z.end_record + 16, 0);
       }),
       ""},
      {"Zip64 with extensible data", [] { return build_zip({.entries = kTwoEntries, .zip64 = true, .zip64_extensible = "extdata!"}).bytes; },
       ""},
      {"Zip64 locator offset wrong, record right before the locator",
       zip64_with([](Zip& z) { put64(z.bytes, z.locator + 8, 3); }), ""},
      {"Zip64 locator offset near 2^64",
       zip64_with([](Zip& z) { put64(z.bytes, z.locator + 8, ~std::uint64_t{0} - 10); }), ""},
      {"Zip64 with data in front", [] { return std::string(777, 'p') + zip64().bytes; }, ""},
      {"Zip64 of 0 entries skips the directory probe",
       zip64_with([](Zip& z) {
         // Only the total count at offset 32 is cleared; the count for this disk at offset 24
         // still says 2, so the total alone decides whether the directory is probed.
         put64(z.bytes, z.zip64_record + 32, 0);
         z.bytes[z.directory] = 'Q';
       }),
       ""},
      {"Zip64 locator counting one disk", [] { return zip64().bytes; }, ""},
      {"128 signatures in stored data",
       [] { return build_zip({.entries = {{"sig.bin", signatures(127)}}}).bytes; }, ""},
      {"128 signatures in compressed data",
       [] { return build_zip({.entries = {{"sig.bin", signatures(127), true}}}).bytes; }, ""},
  });
}

// The counting pass reads 1 MiB at a time from position 0; a signature that
// straddles the first chunk's end must be seen exactly once.
std::string signatures_around_chunk_end(int others) {
  const std::string name = "big.bin";
  // A local header has 30 fixed bytes before the name, so the data of "big.bin" starts at position
  // 37 of the file.
  const std::size_t data_start = 30 + name.size();
  std::string data(kMiB + kMiB / 2, 'z');
  // Taking off data_start turns a file position into a position in data. The signature then starts
  // 2 bytes before the 1 MiB mark, with PK in the first chunk and 05 06 in the second.
  const std::size_t straddle = kMiB - 2 - data_start;
  data.replace(straddle, 4, "PK\x05\x06", 4);
  // The comment length stands 20 bytes into an end record. Setting it to 0xFFFF keeps this
  // signature from being taken for the real record.
  data.replace(straddle + 20, 2, "\xff\xff", 2);
  // The replaced stretch and the new text are both 22 * others bytes long, so data keeps its size.
  // They start beyond the straddling record and do not overlap it.
  data.replace(kMiB, 22 * others, signatures(others));
  return build_zip({.entries = {{name, data}}}).bytes;
}

TEST(ZipEnd, CountsASignatureSplitAcrossChunks) {
  // The total is the straddling signature, the others and the real end record: 126 gives 128, just
  // allowed, and 127 gives 129. Missing the split one or counting it twice would turn one of the
  // two rows.
  run_table({
      {"128 with one across the chunk end", [] { return signatures_around_chunk_end(126); }, ""},
      {"129 with one across the chunk end", [] { return signatures_around_chunk_end(127); },
       "it holds more than 128 end-of-directory records"},
  });
}

// A source that hands out only a few bytes per read, as a file may.
class TrickleSource : public ovra::zip_end_detail::Source {
 public:
  TrickleSource(std::string bytes, std::size_t per_read) : bytes_(std::move(bytes)), per_read_(per_read) {}
  ovra::ZipEndResult<std::uint64_t> seek_end() override {
    pos_ = bytes_.size();
    return std::uint64_t{bytes_.size()};
  }
  ovra::ZipEndResult<std::monostate> seek(std::uint64_t pos) override {
    pos_ = pos;
    return std::monostate{};
  }
  ovra::ZipEndResult<std::size_t> read(std::uint8_t* buf, std::size_t n) override {
    // A position at or past the end reads as 0 bytes, the usual sign for end of file. This also
    // keeps the subtraction below from wrapping round.
    if (pos_ >= bytes_.size()) return std::size_t{0};
    // Serves the smallest of what was asked for, the per-read limit and what is left.
    const std::size_t got = std::min({n, per_read_, bytes_.size() - static_cast<std::size_t>(pos_)});
    std::memcpy(buf, bytes_.data() + pos_, got);
    pos_ += got;
    return got;
  }
  std::uint64_t position() const { return pos_; }

 private:
  std::string bytes_;
  std::size_t per_read_;
  std::uint64_t pos_ = 0;
};

TEST(ZipEnd, ShortReadsCountTheSame) {
  // Signatures seven bytes apart, so that across the read sizes every split
  // point of a signature falls on a read boundary.
  std::string packed;
  // Read as end records, these signatures have comment lengths of 0x50FF or 0xFFFF, both far
  // larger than the file, so they are counted but cannot be the real end.
  for (int i = 0; i < 64; ++i) packed += std::string("PK\x05\x06", 4) + "\xff\xff\xff";
  packed += std::string(22, '\xff');
  // The 64 packed signatures, 63 more and the real end record make 128; the archive below has one
  // more and makes 129.
  const std::string at_limit = build_zip({.entries = {{"a", packed}, {"b", signatures(63)}}}).bytes;
  const std::string over = build_zip({.entries = {{"a", packed}, {"b", signatures(64)}}}).bytes;
  for (std::size_t per_read : {1, 2, 3, 4, 5, 7, 4096}) {
    SCOPED_TRACE(per_read);
    TrickleSource ok(at_limit, per_read);
    auto r = ovra::zip_end_detail::check_source(ok);
    EXPECT_TRUE(r.ok()) << r.error().text;
    // After a pass the source must be back at its start, ready to be read as a package.
    EXPECT_EQ(ok.position(), 0u);
    TrickleSource refused(over, per_read);
    auto e = ovra::zip_end_detail::check_source(refused);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error().text, refusal("it holds more than 128 end-of-directory records"));
  }
}

// ---------------------------------------------------------------------------
// Errors the source raises come back as they are.

void expect_source_error(const ovra::ZipEndResult<int>& r, const std::string& text) {
  // A source error means the bytes could not be read, not that they are a bad zip, so the text is
  // expected without the usual prefix.
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, ZipEndError::Kind::source);
  EXPECT_EQ(r.error().text, text);
}

// The pipe holds a sound archive, so the failure comes from seeking alone. The descriptor must be
// closed on this path as well.
TEST(ZipEnd, DescriptorThatCannotSeekIsASourceError) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  const std::string bytes = plain().bytes;
  ASSERT_EQ(::write(p[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(p[1]);
  expect_source_error(check_zip_end_file(p[0]), ovra::os_error_text(ESPIPE));
  EXPECT_TRUE(is_closed(p[0]));
}

TEST(ZipEnd, DescriptorThatCannotReadIsASourceError) {
  char path[] = "/tmp/zip-end-test-XXXXXX";
  const int writer = ::mkstemp(path);
  ASSERT_GE(writer, 0);
  const std::string bytes = plain().bytes;
  ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(writer);
  // Seeking works on a write-only descriptor but reading fails with EBADF, which gets the check
  // past its first step and into the read.
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  ::unlink(path);
  ASSERT_GE(fd, 0);
  expect_source_error(check_zip_end_file(fd), ovra::os_error_text(EBADF));
  EXPECT_TRUE(is_closed(fd));
}

// A real descriptor whose file is cut short by someone else while the check
// runs: after `reads_before_cut` reads have been served, the file shrinks.
class ShrinkingFile : public ovra::zip_end_detail::FdSource {
 public:
  ShrinkingFile(int fd, int reads_before_cut, off_t cut_to)
      : FdSource(fd), fd_(fd), reads_left_(reads_before_cut), cut_to_(cut_to) {}
  ovra::ZipEndResult<std::size_t> read(std::uint8_t* buf, std::size_t n) override {
    // The counter passes 0 only once, so the file is cut a single time, just before the read with
    // that index: 0 cuts before the first read, 1 before the second.
    if (reads_left_-- == 0) {
      EXPECT_EQ(::ftruncate(fd_, cut_to_), 0);
    }
    return FdSource::read(buf, n);
  }

 private:
  int fd_;
  int reads_left_;
  off_t cut_to_;
};

TEST(ZipEnd, FileShorterThanItsLengthIsASourceErrorInBothModes) {
  struct Row {
    const char* name;
    std::string bytes;
    int reads_before_cut;
    off_t cut_to;
  };
  // The 100 trailing bytes are what sets the lenient rows apart from the strict ones.
  const std::string strict = plain().bytes;
  const std::string lenient = plain().bytes + std::string(100, 'x');
  // The counts rely on the check reading the tail first, then the locator, then the directory,
  // with one read for each. If that order changes, these numbers have to change with it.
  const std::vector<Row> rows = {
      {"cut before the tail is read", strict, 0, 10},
      {"cut before the locator is read, strict", strict, 1, 0},
      {"cut before the locator is read, lenient", lenient, 1, 0},
      {"cut before the directory probe, lenient", lenient, 2, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int fd = fd_holding(row.bytes);
    ShrinkingFile source(fd, row.reads_before_cut, row.cut_to);
    auto r = ovra::zip_end_detail::check_source(source);
    ASSERT_FALSE(r.ok());
    // In the lenient rows too, a failed read must stay a source error and not turn into the
    // message about extra data.
    EXPECT_EQ(r.error().kind, ZipEndError::Kind::source);
    EXPECT_EQ(r.error().text, "failed to fill whole buffer");
    ::close(fd);
  }
}

TEST(ZipEnd, FailureCarriesTheSentence) {
  // The general failure() view must carry the same full sentence as error().text, prefix included.
  auto r = check_zip_end(std::string(5, '\0'));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.failure().sentence, "not a readable zip package: the file is too short");
}

// ---------------------------------------------------------------------------
// Real packages and the inputs kept from fuzzing.

std::vector<std::filesystem::path> files_in(const std::filesystem::path& dir,
                                            const std::string& extension) {
  std::vector<std::filesystem::path> out;
  // With an error code passed in, a missing folder gives an empty list instead of an exception, so
  // callers have to test for emptiness themselves.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension))
      out.push_back(entry.path());
  // Directory order is unspecified; sorting makes each run go through the files in the same order.
  std::sort(out.begin(), out.end());
  return out;
}

// A file that cannot be opened comes back as an empty string, with no error of its own.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ZipEnd, RealPowerPointFilesPass) {
  const auto files = files_in(OVRA_PPTX_CORPUS, ".pptx");
  OVRA_NEED_CORPUS(!files.empty(), OVRA_PPTX_CORPUS);
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = slurp(path);
    EXPECT_EQ(memory_outcome(bytes), "");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto r = check_zip_end_file(fd);
    ASSERT_TRUE(r.ok()) << r.error().text;
    char head[4];
    ASSERT_EQ(::read(fd, head, 4), 4);
    // Reads on from where the check left the descriptor, so matching the first four bytes shows
    // that it was rewound.
    EXPECT_EQ(std::string(head, 4), bytes.substr(0, 4));
    ::close(fd);
  }
}

// expected.tsv: one line per kept input, "<file>\t<outcome>", the outcome
// being "ok" or the full error text. Memory and file forms must agree on all.
TEST(ZipEnd, KeptFuzzInputsReplay) {
  const std::filesystem::path dir = OVRA_ZIP_END_FIXTURES;
  std::map<std::string, std::string> expected;
  std::ifstream list(dir / "expected.tsv");
  for (std::string line; std::getline(list, line);) {
    // Splits at the first tab only, so the outcome may hold further tabs; a line without one is
    // skipped.
    const auto tab = line.find('\t');
    if (tab != std::string::npos) expected[line.substr(0, tab)] = line.substr(tab + 1);
  }
  const auto files = files_in(dir, "");
  ASSERT_FALSE(files.empty());
  std::size_t replayed = 0;
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    if (name == "expected.tsv") continue;
    SCOPED_TRACE(name);
    const std::string bytes = slurp(path);
    const std::string in_memory = memory_outcome(bytes);
    // The two forms are compared with each other before the list is consulted, so a difference
    // between them shows even if the recorded outcome is out of date.
    EXPECT_EQ(file_outcome(bytes), in_memory);
    auto want = expected.find(name);
    ASSERT_NE(want, expected.end()) << "kept input missing from expected.tsv";
    EXPECT_EQ(in_memory.empty() ? "ok" : in_memory, want->second);
    ++replayed;
  }
  // Each file needs a row, as checked above, and equal counts mean that no row is left over for an
  // input that has been deleted.
  EXPECT_EQ(replayed, expected.size());
}

}  // namespace
