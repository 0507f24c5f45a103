/*
 * Reads the entry table of a zip package and writes new packages, packing fresh bytes or copying
 * whole entries from another file as they lie. Fresh bytes gather in a buffer and neighbouring
 * copies in a run; each is flushed before the other starts, which keeps the file in order. Every
 * added entry leaves a record, and finish() turns the records into the directory, so it has to
 * come last. A listener, if set, hears after each write how far the file reaches and how far it
 * matches a base file.
 */
#include "zip_records.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <algorithm>

#include "ovra/io_error.h"
#include "ovra/squeeze.h"

namespace ovra::zipfile {

namespace {

constexpr uint32_t kLocal = 0x04034b50;
constexpr uint32_t kCentral = 0x02014b50;
constexpr uint32_t kEnd = 0x06054b50;
constexpr uint32_t kDescriptor = 0x08074b50;
constexpr size_t kBuffer = 1 << 20;
// How much of a copied run goes at a time while a reader follows the file.
constexpr uint64_t kFollowedPiece = 8 << 20;

// Each byte goes through unsigned char because plain char may be signed, and 0x80 would then widen
// to a negative number and spoil the upper bits.
uint16_t le16(const char* p) {
  return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}
uint32_t le32(const char* p) { return static_cast<uint32_t>(le16(p)) | static_cast<uint32_t>(le16(p + 2)) << 16; }

void put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void put32(std::string& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}

// All n bytes or failure: a short read is continued from where it stopped, and reaching the end of
// the file early returns false.
bool read_at(int fd, uint64_t at, size_t n, std::string& out) {
  out.resize(n);
  size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(fd, out.data() + done, n - done, static_cast<off_t>(at + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

std::optional<std::string> write_at(int fd, uint64_t at, const char* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t put = ::pwrite(fd, data + done, n - done, static_cast<off_t>(at + done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return last_os_error();
    done += static_cast<size_t>(put);
  }
  return std::nullopt;
}

bool ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::optional<std::string> deflate_raw(std::string_view bytes, std::string& out) {
  z_stream z{};
  // The negative window size asks for bare deflate data without the zlib header and trailer, which
  // is the form a zip entry holds.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::string("Compression error");
  }
  // deflateBound gives room for the worst case, so a single call with Z_FINISH can complete the
  // stream; any other ending is treated as an error.
  out.resize(deflateBound(&z, static_cast<uLong>(bytes.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int r = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (r != Z_STREAM_END) return std::string("Compression error");
  return std::nullopt;
}

// The largest stored block deflate has.
constexpr uint64_t kStoredBlock = 65535;

}  // namespace

// Each stored block costs 5 bytes on top of its data, and empty data still needs one block: 0
// gives 5, 65535 gives 65540 and 65536 gives 65546. It has to agree with the block loop in
// Writer::add, which puts this size in the header before the blocks are written.
uint64_t stored_blocks_size(uint64_t n) {
  const uint64_t blocks = n == 0 ? 1 : (n + kStoredBlock - 1) / kStoredBlock;
  return n + 5 * blocks;
}

// Gives the entries in directory order, or nothing at all if one of them does not fit the plain
// single-disk, 32-bit layout. No partial list is returned.
std::optional<std::vector<std::pair<std::string, Record>>> read_records(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size < 22) return std::nullopt;
  // The end record is 22 bytes and its comment at most 65535, so it cannot begin earlier than
  // this.
  const uint64_t tail_size = std::min<uint64_t>(size, 22 + 65535);
  std::string tail;
  if (!read_at(fd, size - tail_size, tail_size, tail)) return std::nullopt;
  // The last end record whose comment runs to the end of the file.
  size_t end = std::string::npos;
  for (size_t i = tail.size() - 22 + 1; i-- > 0;) {
    if (le32(&tail[i]) == kEnd && i + 22 + le16(&tail[i + 20]) == tail.size()) {
      end = i;
      break;
    }
  }
  if (end == std::string::npos) return std::nullopt;
  const char* e = &tail[end];
  // Disk numbers other than 0 mean a split archive, and fields filled with ones mean that the real
  // value is in a zip64 record. Neither is handled here.
  if (le16(e + 4) != 0 || le16(e + 6) != 0 || le16(e + 8) == 0xFFFF || le16(e + 10) == 0xFFFF ||
      le32(e + 12) == 0xFFFFFFFF || le32(e + 16) == 0xFFFFFFFF) {
    return std::nullopt;
  }
  const uint64_t count = le16(e + 10), cd_size = le32(e + 12), cd_at = le32(e + 16);
  if (cd_at + cd_size > size) return std::nullopt;
  std::string cd;
  if (!read_at(fd, cd_at, cd_size, cd)) return std::nullopt;

  std::vector<std::pair<std::string, Record>> out;
  size_t at = 0;
  std::string local;
  for (uint64_t i = 0; i < count; ++i) {
    if (at + 46 > cd.size() || le32(&cd[at]) != kCentral) return std::nullopt;
    const char* c = &cd[at];
    Record r;
    r.needed = le16(c + 6);
    r.flags = le16(c + 8);
    r.method = le16(c + 10);
    r.time = le16(c + 12);
    r.date = le16(c + 14);
    r.crc = le32(c + 16);
    r.compressed = le32(c + 20);
    r.size = le32(c + 24);
    const size_t n = le16(c + 28), x = le16(c + 30), k = le16(c + 32);
    r.offset = le32(c + 42);
    if (r.compressed == 0xFFFFFFFF || r.size == 0xFFFFFFFF || r.offset == 0xFFFFFFFF || le16(c + 34) != 0) {
      return std::nullopt;
    }
    if (at + 46 + n + x + k > cd.size()) return std::nullopt;
    std::string name = cd.substr(at + 46, n);
    at += 46 + n + x + k;

    // The local header must carry the same name; its own extra field may
    // differ in length from the directory's.
    if (!read_at(fd, r.offset, 30 + n, local) || le32(local.data()) != kLocal || le16(&local[26]) != n ||
        local.compare(30, n, name) != 0) {
      return std::nullopt;
    }
    // The compressed size comes from the directory, not the local header, which may hold zero
    // there when a descriptor follows the data.
    uint64_t data_end = r.offset + 30 + n + le16(&local[28]) + r.compressed;
    if (r.flags & 0x0008) {
      std::string sig;
      if (!read_at(fd, data_end, 4, sig)) return std::nullopt;
      // The descriptor is a checksum and two sizes, 12 bytes, with an optional 4-byte signature in
      // front.
      data_end += le32(sig.data()) == kDescriptor ? 16 : 12;
    }
    if (data_end > size) return std::nullopt;
    // Covers the local header, the data and any descriptor, so add_copy can move the entry as one
    // stretch of bytes.
    r.length = data_end - r.offset;
    out.emplace_back(std::move(name), r);
  }
  return out;
}

// After bytes [from, to) went into the file: `data` holds them when they
// were written fresh; `copied_from` is the file they were copied from,
// from the same place in it, else -1.
void Writer::told(uint64_t from, uint64_t to, const char* data, int copied_from) {
  if (!tell_) return;
  // same_ is the length of the unbroken match with the base from the start of the file. The first
  // stretch that differs, or cannot be shown to be equal, closes the comparison for good, and
  // same_ stays where it was.
  if (same_open_) {
    // Fresh bytes are compared with the base, a little of them at most: the
    // first entry, "mimetype", is written afresh each time the same.
    constexpr uint64_t kCompared = 1 << 20;
    bool same = from == same_;
    if (same && data) {
      compared_ += to - from;
      std::string there;
      same = compared_ <= kCompared && read_at(base_, from, to - from, there) &&
             there.compare(0, there.size(), data, to - from) == 0;
    } else if (same) {
      same = copied_from == base_;
    }
    if (same) {
      same_ = to;
    } else {
      same_open_ = false;
    }
  }
  // Reported even after the match has ended, since the listener also follows how much has been
  // written.
  tell_(to, same_);
}

std::optional<std::string> Writer::flush_buffer() {
  if (buffer_.empty()) return std::nullopt;
  // at_ counts bytes still in the buffer, so the buffer's place in the file begins its own length
  // before that.
  const uint64_t from = at_ - buffer_.size();
  auto e = write_at(fd_, from, buffer_.data(), buffer_.size());
  // Nothing is waiting in a run while the buffer holds bytes: all before
  // `at_` is in the file.
  if (!e) told(from, at_, buffer_.data(), -1);
  buffer_.clear();
  return e;
}

std::optional<std::string> Writer::flush_run() {
  if (run_fd_ < 0 || run_length_ == 0) {
    run_fd_ = -1;
    return std::nullopt;
  }
  loff_t from = static_cast<loff_t>(run_from_), to = static_cast<loff_t>(run_to_);
  uint64_t left = run_length_;
  const int src = run_fd_;
  // A run copied to the very place it lies in its file keeps the new file
  // the same as that one.
  const int in_place = run_from_ == run_to_ ? src : -1;
  auto copied = [&](loff_t start) { told(static_cast<uint64_t>(start), static_cast<uint64_t>(to), nullptr, in_place); };
  run_fd_ = -1;
  // Inside the kernel, as cp copies; a plain copy where the file system or
  // the kernel refuses.
  // A reader following the file gets to work on the first piece while the
  // next is copied.
  const uint64_t piece = tell_ ? kFollowedPiece : left;
  while (left > 0) {
    const loff_t start = to;
    // The call moves both offsets on by what it copied, so after a short copy, or a switch to the
    // plain loop below, the work resumes at the right byte.
    ssize_t n = ::copy_file_range(src, &from, fd_, &to, std::min(left, piece), 0);
    if (n > 0) {
      left -= static_cast<uint64_t>(n);
      copied(start);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) break;
    return last_os_error();
  }
  std::string chunk;
  while (left > 0) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(left, kBuffer));
    if (!read_at(src, static_cast<uint64_t>(from), n, chunk)) return std::string("the package being copied from ended early");
    if (auto e = write_at(fd_, static_cast<uint64_t>(to), chunk.data(), n)) return e;
    const loff_t start = to;
    from += static_cast<loff_t>(n);
    to += static_cast<loff_t>(n);
    left -= n;
    copied(start);
  }
  return std::nullopt;
}

std::optional<std::string> Writer::put(std::string_view bytes) {
  // A waiting run lies before these bytes in the file, so it is written out first.
  if (auto e = flush_run()) return e;
  buffer_.append(bytes);
  at_ += bytes.size();
  if (buffer_.size() >= kBuffer) return flush_buffer();
  return std::nullopt;
}

std::optional<std::string> Writer::add(const std::string& name, std::string_view bytes, bool deflate,
                                       std::optional<uint32_t> crc) {
  Record r;
  r.offset = at_;
  r.method = deflate ? 8 : 0;
  r.needed = deflate ? 20 : 10;
  // Bit 11 declares the name to be UTF-8; a plain ASCII name reads the same either way and goes
  // without it.
  r.flags = ascii(name) ? 0 : 0x0800;
  r.size = bytes.size();
  // A checksum handed in is used as it is, without a pass over the bytes to compare it.
  r.crc = crc ? *crc : static_cast<uint32_t>(crc32_z(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                                                    bytes.size()));
  // Data not worth compressing still goes out as method 8 when deflate was asked for, only wrapped
  // in stored blocks instead of being packed.
  const bool squeeze = deflate && worth_deflating(name, bytes);
  std::string packed;
  if (squeeze) {
    if (auto e = deflate_raw(bytes, packed)) return e;
  }
  std::string_view data = squeeze ? std::string_view(packed) : bytes;
  r.compressed = deflate && !squeeze ? stored_blocks_size(bytes.size()) : data.size();
  // The top values 0xFFFFFFFF and 0xFFFF are kept free because they stand for zip64, and
  // read_records turns them down.
  if (r.size > 0xFFFFFFFE || r.compressed > 0xFFFFFFFE || name.size() > 0xFFFF) {
    return std::string("entry too large for this package");
  }
  std::string header;
  put32(header, kLocal);
  put16(header, r.needed);
  put16(header, r.flags);
  put16(header, r.method);
  put16(header, r.time);
  put16(header, r.date);
  put32(header, r.crc);
  put32(header, static_cast<uint32_t>(r.compressed));
  put32(header, static_cast<uint32_t>(r.size));
  put16(header, static_cast<uint16_t>(name.size()));
  put16(header, 0);
  header += name;
  r.length = header.size() + r.compressed;
  if (auto e = put(header)) return e;
  if (deflate && !squeeze) {
    // Stored blocks: a byte saying whether the block is the last, its
    // length and the length's complement, then the bytes as they are.
    uint64_t at = 0;
    // Runs at least once, so empty data still gets its closing block. 70000 bytes go out as a
    // block of 65535 marked 0 and one of 4465 marked 1, 70010 bytes in all.
    do {
      const uint64_t n = std::min<uint64_t>(kStoredBlock, bytes.size() - at);
      std::string block;
      block += static_cast<char>(at + n == bytes.size() ? 1 : 0);
      put16(block, static_cast<uint16_t>(n));
      put16(block, static_cast<uint16_t>(~n & 0xFFFF));
      if (auto e = put(block)) return e;
      if (auto e = put(bytes.substr(at, n))) return e;
      at += n;
    } while (at < bytes.size());
  } else if (auto e = put(data)) {
    return e;
  }
  names_.push_back(name);
  records_.push_back(r);
  return std::nullopt;
}

// Only notes the copy; the bytes move when the run is flushed, so the source descriptor has to
// stay open and its file unchanged until then. Entries that lie side by side in the source join
// one run: after one at 100 of length 50, one at 150 extends it to cover both.
std::optional<std::string> Writer::add_copy(const std::string& name, int from, const Record& record) {
  if (auto e = flush_buffer()) return e;
  if (run_fd_ == from && run_from_ + run_length_ == record.offset) {
    run_length_ += record.length;
  } else {
    if (auto e = flush_run()) return e;
    run_fd_ = from;
    run_from_ = record.offset;
    run_length_ = record.length;
    run_to_ = at_;
  }
  Record r = record;
  // The copied bytes keep their own header, flags and any descriptor, so the place in the new file
  // is the one thing to change in the record.
  r.offset = at_;
  at_ += record.length;
  names_.push_back(name);
  records_.push_back(r);
  return std::nullopt;
}

// Writes the directory and the end record after the last entry. at_ already counts a run that is
// still waiting, so cd_at is right before that run is flushed by the put below.
std::optional<std::string> Writer::finish() {
  const uint64_t cd_at = at_;
  if (records_.size() > 0xFFFE || cd_at > 0xFFFFFFFE) return std::string("the package is too large to write");
  std::string cd;
  for (size_t i = 0; i < records_.size(); ++i) {
    const Record& r = records_[i];
    put32(cd, kCentral);
    put16(cd, 20);  // made by: the format version, MS-DOS attributes
    put16(cd, r.needed);
    put16(cd, r.flags);
    put16(cd, r.method);
    put16(cd, r.time);
    put16(cd, r.date);
    put32(cd, r.crc);
    put32(cd, static_cast<uint32_t>(r.compressed));
    put32(cd, static_cast<uint32_t>(r.size));
    put16(cd, static_cast<uint16_t>(names_[i].size()));
    put16(cd, 0);
    put16(cd, 0);
    put16(cd, 0);
    put16(cd, 0);
    put32(cd, 0);
    put32(cd, static_cast<uint32_t>(r.offset));
    cd += names_[i];
  }
  if (cd_at + cd.size() > 0xFFFFFFFE) return std::string("the package is too large to write");
  // Taken before the end record is appended to the same string, since the size must cover the
  // directory entries alone.
  const uint32_t dir_size = static_cast<uint32_t>(cd.size());
  put32(cd, kEnd);
  put16(cd, 0);
  put16(cd, 0);
  put16(cd, static_cast<uint16_t>(records_.size()));
  put16(cd, static_cast<uint16_t>(records_.size()));
  put32(cd, dir_size);
  put32(cd, static_cast<uint32_t>(cd_at));
  put16(cd, 0);
  if (auto e = put(cd)) return e;
  return flush_buffer();
}

}  // namespace ovra::zipfile
