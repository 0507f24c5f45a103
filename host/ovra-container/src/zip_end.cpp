/*
 * Checks that a zip archive ends consistently: a single usable end-of-directory record, a Zip64
 * record if a locator announces one, and a directory where these point. check_source does the work
 * against a Source, which offers seeking and reading and is backed here by a file descriptor or by
 * memory. It reads the tail, picks the end record, follows the Zip64 or the plain path, and last
 * counts end-record signatures over the whole input. Read failures and structural faults come back
 * as different error kinds. On success the source stands at offset 0 again and the caller gets its
 * input back.
 */
#include "ovra/zip_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "ovra/io_error.h"
#include "zip_end_source.h"

namespace ovra {
namespace zip_end_detail {
namespace {

using Done = ZipEndResult<std::monostate>;

// An end record without a comment takes 22 bytes, so anything shorter cannot hold one.
constexpr std::uint64_t kShortestInput = 22;
constexpr std::uint64_t kEndRecordSize = 22;
// The longest record is 22 + 65535 = 65557 bytes; with 65535 tolerated trailing bytes that makes
// 131092. The window is one byte larger, so a surplus of one byte too many is still seen.
constexpr std::uint64_t kTailWindow = 2 * 65536 + 21;
constexpr std::uint64_t kTrailingTolerated = 65535;
constexpr std::uint64_t kLocatorSize = 20;
constexpr std::uint64_t kZip64RecordRead = 56;
// The size field leaves out the signature and itself, 4 + 8 bytes, so the 56 fixed bytes are
// stated as 44.
constexpr std::uint64_t kZip64RecordMinSize = 44;
constexpr std::size_t kCountChunk = 1024 * 1024;
// One byte less than a signature, the most that a read can cut off without completing it.
constexpr std::size_t kCountCarry = 3;
constexpr unsigned kEndRecordLimit = 128;

// Signatures are compared after a little-endian read, so this one lies in the file as 50 4B 05 06.
constexpr std::uint32_t kEndRecordSig = 0x06054B50;
constexpr std::uint32_t kLocatorSig = 0x07064B50;
constexpr std::uint32_t kZip64RecordSig = 0x06064B50;
constexpr std::uint32_t kDirectorySig = 0x02014B50;

constexpr std::string_view kExtraData =
    "the file has extra data after its end and may be damaged; try getting it "
    "again from where it came from";

// Building values byte by byte makes the readers independent of alignment and host byte order.
std::uint16_t le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(le16(p)) |
         (static_cast<std::uint32_t>(le16(p + 2)) << 16);
}
std::uint64_t le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(le32(p)) |
         (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

// Offsets and sizes come from the file, so a sum may wrap; an empty result stands for that.
std::optional<std::uint64_t> checked_add(std::uint64_t a, std::uint64_t b) {
  if (a > std::numeric_limits<std::uint64_t>::max() - b) return std::nullopt;
  return a + b;
}

ZipEndError source_error(std::string text) {
  return ZipEndError{ZipEndError::Kind::source, std::move(text)};
}

ZipEndError zip_package_error(std::string_view reason) {
  return ZipEndError{ZipEndError::Kind::invalid_data,
                     "not a readable zip package: " + std::string(reason)};
}

std::string too_many_end_records_reason() {
  // Sixteen characters hold any 32-bit number, so the conversion cannot run out of room and `ec`
  // needs no check.
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, kEndRecordLimit);
  return "it holds more than " + std::string(digits, end) +
         " end-of-directory records";
}

// A read may deliver fewer bytes than asked for, hence the loop. Zero bytes before `n` is reached
// means the input ended early and is an error.
Done read_exact(Source& source, std::uint8_t* buf, std::size_t n) {
  while (n > 0) {
    auto got = source.read(buf, n);
    if (!got) return got.error();
    if (*got == 0) return source_error("failed to fill whole buffer");
    buf += *got;
    n -= *got;
  }
  return std::monostate{};
}

Done read_exact_at(Source& source, std::uint64_t pos, std::uint8_t* buf,
                   std::size_t n) {
  if (auto sought = source.seek(pos); !sought) return sought;
  return read_exact(source, buf, n);
}

// Every place in the tail where an end record and its comment fit, ending
// anywhere up to the tail's end.
std::vector<std::size_t> find_end_records_loose(const std::vector<std::uint8_t>& tail) {
  std::vector<std::size_t> found;
  const std::size_t t = tail.size();
  // The bound guarantees 22 bytes from `j`, so the comment length at offset 20 can be read.
  for (std::size_t j = 0; j + kEndRecordSize <= t; ++j) {
    if (le32(&tail[j]) == kEndRecordSig &&
        j + kEndRecordSize + le16(&tail[j + 20]) <= t)
      found.push_back(j);
  }
  return found;
}

// Stricter than the loose search: the comment has to end exactly where the tail does. In a tail of
// 100 bytes a record at 70 qualifies only with a comment of 8.
std::vector<std::size_t> find_end_records_exact(const std::vector<std::uint8_t>& tail) {
  std::vector<std::size_t> found;
  const std::size_t t = tail.size();
  for (std::size_t j = 0; j + kEndRecordSize <= t; ++j) {
    if (le32(&tail[j]) == kEndRecordSig &&
        j + kEndRecordSize + le16(&tail[j + 20]) == t)
      found.push_back(j);
  }
  return found;
}

// The first candidate at which a whole Zip64 end record fits before the
// locator and carries its signature. A candidate that cannot be read is only
// a wrong guess, not a failure of the source.
std::optional<std::uint64_t> find_zip64_record(Source& source,
                                               std::initializer_list<std::uint64_t> candidates,
                                               std::uint64_t locator_pos) {
  // Order matters, as the first match wins; the caller puts the offset the file itself states in
  // front.
  for (std::uint64_t s : candidates) {
    auto end = checked_add(s, kZip64RecordRead);
    if (!end || *end > locator_pos) continue;
    std::uint8_t sig[4];
    if (!read_exact_at(source, s, sig, sizeof sig)) continue;
    if (le32(sig) == kZip64RecordSig) return s;
  }
  return std::nullopt;
}

// The second probe finds the directory of an archive with data placed in
// front of it whose offsets still count from the archive's own start.
ZipEndResult<bool> find_central_directory(Source& source, std::uint64_t offset,
                                          std::uint64_t size, std::uint64_t limit) {
  std::uint8_t sig[4];
  // `limit` is tested first because limit - 4 would wrap for smaller values.
  if (limit >= 4 && offset <= limit - 4) {
    if (auto r = read_exact_at(source, offset, sig, sizeof sig); !r) return r.error();
    if (le32(sig) == kDirectorySig) return true;
  }
  // Suppose 1000 bytes were put before an archive whose directory is 200 bytes long and recorded
  // at 5000, with `limit` at 6200. The first probe misses at 5000, and this one looks at 6200 -
  // 200 = 6000, where the directory really starts.
  if (size >= 4 && size <= limit) {
    if (auto r = read_exact_at(source, limit - size, sig, sizeof sig); !r)
      return r.error();
    if (le32(sig) == kDirectorySig) return true;
  }
  return false;
}

// Counts end-record signatures over the whole input, in one pass through a
// reused buffer; three bytes are carried so a signature split across two reads
// is still seen. Stops at limit + 1.
ZipEndResult<unsigned> count_end_records(Source& source) {
  if (auto r = source.seek(0); !r) return r.error();
  std::vector<std::uint8_t> buf(kCountCarry + kCountChunk);
  std::size_t carried = 0;
  unsigned count = 0;
  for (;;) {
    // New data lands behind the carried bytes, which is why the buffer is larger than one chunk.
    auto got = source.read(buf.data() + carried, kCountChunk);
    if (!got) return got.error();
    if (*got == 0) break;
    const std::size_t len = carried + *got;
    const std::uint8_t* p = buf.data();
    std::size_t i = 0;
    while (i < len) {
      const void* hit = std::memchr(p + i, 0x50, len - i);
      if (!hit) break;
      const std::size_t k = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - p);
      // Too few bytes remain to decide. They are among the last three, so they are carried over
      // and looked at again after the next read.
      if (len - k < 4) break;
      if (le32(p + k) == kEndRecordSig) {
        if (count == kEndRecordLimit) return kEndRecordLimit + 1;
        ++count;
        // A counted signature is skipped whole; after a miss the search moves on by one byte,
        // since the next 0x50 may follow directly.
        i = k + 4;
      } else {
        i = k + 1;
      }
    }
    // A signature ending the buffer is not counted twice, because the three bytes carried lack its
    // first one. The ranges can overlap after a short read, hence memmove.
    carried = std::min(kCountCarry, len);
    std::memmove(buf.data(), buf.data() + len - carried, carried);
  }
  return count;
}

}  // namespace

ZipEndResult<std::monostate> check_source(Source& source) {
  auto length = source.seek_end();
  if (!length) return length.error();
  const std::uint64_t len = *length;
  if (len < kShortestInput) return zip_package_error("the file is too short");

  const std::uint64_t tail_len = std::min(len, kTailWindow);
  const std::uint64_t tail_start = len - tail_len;
  std::vector<std::uint8_t> tail(tail_len);
  if (auto r = read_exact_at(source, tail_start, tail.data(), tail.size()); !r)
    return r.error();

  std::size_t j = 0;
  bool lenient = false;
  auto exact = find_end_records_exact(tail);
  // One record may lie inside the other's comment, and nothing tells which of them is meant.
  if (exact.size() >= 2)
    return zip_package_error("two end-of-directory records both end the file");
  if (exact.size() == 1) {
    j = exact[0];
  } else {
    auto loose = find_end_records_loose(tail);
    if (loose.empty())
      return zip_package_error("there is no end-of-directory record at its end");
    // With 1000 bytes of tail and a lone record at 900 without a comment, 1000 - 900 - 22 = 78
    // bytes trail. Several loose candidates are refused whatever follows them.
    const std::size_t trailing =
        loose.size() == 1 ? tail_len - loose[0] - kEndRecordSize - le16(&tail[loose[0] + 20]) : 0;
    if (loose.size() != 1 || trailing > kTrailingTolerated)
      return zip_package_error(kExtraData);
    j = loose[0];
    lenient = true;
  }

  // Once trailing data is known to be there, any later fault is most likely
  // that damage, so it is named instead of the fault it caused.
  auto refuse = [lenient](std::string_view reason) {
    return zip_package_error(lenient ? kExtraData : reason);
  };

  const std::uint8_t* end_record = &tail[j];
  const std::uint64_t end_pos = tail_start + j;

  bool zip64 = false;
  std::uint8_t locator[kLocatorSize];
  // An end record this near the start leaves no room for a locator, so the archive can only be a
  // plain one.
  if (end_pos >= kLocatorSize) {
    if (auto r = read_exact_at(source, end_pos - kLocatorSize, locator, sizeof locator); !r)
      return r.error();
    zip64 = le32(locator) == kLocatorSig;
  }

  if (zip64) {
    const std::uint64_t locator_pos = end_pos - kLocatorSize;
    // Holds the total number of disks; both 0 and 1 are accepted as a single one.
    if (le32(locator + 16) >= 2) return refuse("it is split over several disks");
    if (locator_pos < kZip64RecordRead) return refuse("its Zip64 record does not fit");
    // The second candidate is the place directly before the locator, where a record of the minimum
    // size lies even if data in front of the archive has shifted the stated offset.
    auto found = find_zip64_record(source, {le64(locator + 8), locator_pos - kZip64RecordRead},
                                   locator_pos);
    if (!found) return refuse("its Zip64 locator does not lead to a Zip64 record");
    const std::uint64_t record_pos = *found;

    std::uint8_t record[kZip64RecordRead];
    if (auto r = read_exact_at(source, record_pos, record, sizeof record); !r)
      return r.error();
    const std::uint64_t record_size = le64(record + 4);
    // Adding 12 cannot wrap, since find_zip64_record has shown that 56 bytes from record_pos end
    // at or before the locator.
    auto record_end = checked_add(record_pos + 12, record_size);
    if (!record_end || *record_end > locator_pos || record_size < kZip64RecordMinSize)
      return refuse("its Zip64 record has a size that does not fit");
    if (le32(record + 16) != 0 || le32(record + 20) != 0)
      return refuse("it is split over several disks");

    const std::uint64_t entries = le64(record + 32);
    const std::uint64_t dir_size = le64(record + 40);
    const std::uint64_t dir_offset = le64(record + 48);
    auto dir_end = checked_add(dir_offset, dir_size);
    if (!dir_end) return refuse("its directory does not fit");
    if (*dir_end > record_pos) return refuse("its directory runs past the Zip64 record");
    // An empty archive has no directory entry whose signature could be looked for.
    if (entries != 0) {
      auto dir = find_central_directory(source, dir_offset, dir_size, record_pos);
      if (!dir) return dir.error();
      if (!*dir) return refuse("its Zip64 record does not lead to a directory");
    }
  } else {
    const std::uint16_t disk = le16(end_record + 4);
    const std::uint16_t dir_disk = le16(end_record + 6);
    const std::uint16_t disk_entries = le16(end_record + 8);
    const std::uint16_t all_entries = le16(end_record + 10);
    const std::uint32_t dir_size = le32(end_record + 12);
    const std::uint32_t dir_offset = le32(end_record + 16);
    // A field filled with ones says its value is in a Zip64 record, and on this path no locator
    // was found.
    if (disk == 0xFFFF || dir_disk == 0xFFFF || disk_entries == 0xFFFF ||
        all_entries == 0xFFFF || dir_size == 0xFFFFFFFF || dir_offset == 0xFFFFFFFF)
      return refuse("its end record asks for a Zip64 record that is not there");
    if (disk != 0 || dir_disk != 0 || disk_entries != all_entries)
      return refuse("it is split over several disks");
    // Widened before adding, because two 32-bit values can exceed 32 bits.
    if (std::uint64_t{dir_offset} + dir_size > end_pos)
      return refuse("its directory runs past its end record");
    if (disk_entries != 0) {
      auto dir = find_central_directory(source, dir_offset, dir_size, end_pos);
      if (!dir) return dir.error();
      if (!*dir) return refuse("its end record does not lead to a directory");
    }
  }

  // Comes last because it reads the whole input, which the cheaper checks above may already have
  // made needless.
  auto count = count_end_records(source);
  if (!count) return count.error();
  if (*count > kEndRecordLimit) return refuse(too_many_end_records_reason());

  // Rewinds for whoever reads next; a failing seek becomes the result of the check.
  return source.seek(0);
}

ZipEndResult<std::uint64_t> FdSource::seek_end() {
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) return source_error(last_os_error());
  return static_cast<std::uint64_t>(end);
}

ZipEndResult<std::monostate> FdSource::seek(std::uint64_t pos) {
  // A larger position would turn negative as off_t, so it is refused with the error for an invalid
  // argument.
  if (pos > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
    return source_error(os_error_text(EINVAL));
  if (::lseek(fd_, static_cast<off_t>(pos), SEEK_SET) < 0)
    return source_error(last_os_error());
  return std::monostate{};
}

ZipEndResult<std::size_t> FdSource::read(std::uint8_t* buf, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, buf, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    // A read interrupted by a signal has failed in nothing and is simply tried again.
    if (errno != EINTR) return source_error(last_os_error());
  }
}

namespace {

// Borrows the bytes, which must outlive it. Seeking past the end is allowed, as with a file; the
// next read then yields 0 bytes, which read_exact reports as an error.
class MemorySource : public Source {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}

  ZipEndResult<std::uint64_t> seek_end() override {
    pos_ = bytes_.size();
    return std::uint64_t{bytes_.size()};
  }
  ZipEndResult<std::monostate> seek(std::uint64_t pos) override {
    pos_ = pos;
    return std::monostate{};
  }
  ZipEndResult<std::size_t> read(std::uint8_t* buf, std::size_t n) override {
    if (pos_ >= bytes_.size()) return std::size_t{0};
    const std::size_t got = std::min<std::uint64_t>(n, bytes_.size() - pos_);
    std::memcpy(buf, bytes_.data() + pos_, got);
    pos_ += got;
    return got;
  }

 private:
  std::string_view bytes_;
  std::uint64_t pos_ = 0;
};

}  // namespace
}  // namespace zip_end_detail

// The view returned is the one passed in, so it still depends on the caller's storage.
ZipEndResult<std::string_view> check_zip_end(std::string_view bytes) {
  zip_end_detail::MemorySource source(bytes);
  if (auto r = zip_end_detail::check_source(source); !r) return r.error();
  return bytes;
}

// Takes charge of the descriptor: on failure it is closed here, on success it goes back to the
// caller open and positioned at offset 0.
ZipEndResult<int> check_zip_end_file(int owned_fd) {
  zip_end_detail::FdSource source(owned_fd);
  if (auto r = zip_end_detail::check_source(source); !r) {
    ::close(owned_fd);
    return r.error();
  }
  return owned_fd;
}

}  // namespace ovra
