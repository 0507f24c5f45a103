#include "ovra/zip_read.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "ovra/io_error.h"
#include "ovra/zip_end.h"

namespace ovra {
namespace {

std::string error_text(zip_error_t* e) {
  std::string t = zip_error_strerror(e);
  zip_error_fini(e);
  return t;
}

}  // namespace

Result<ZipArchive> ZipArchive::open_fd(int owned_fd) {
  auto checked = check_zip_end_file(owned_fd);
  if (!checked) return fail("i/o error: " + checked.error().text);
  int fd = *checked;
  zip_error_t err;
  zip_error_init(&err);
  FILE* stream = fdopen(fd, "rb");
  if (!stream) {
    ::close(fd);
    return fail("i/o error: " + last_os_error());
  }
  zip_source_t* src = zip_source_filep_create(stream, 0, -1, &err);
  if (!src) {
    fclose(stream);
    return fail("invalid Zip archive: " + error_text(&err));
  }
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!z) {
    zip_source_free(src);  // closes the stream and with it the descriptor
    return fail("invalid Zip archive: " + error_text(&err));
  }
  zip_error_fini(&err);
  ZipArchive archive(z, {}, fd);
  if (Status s = archive.check_names(); !s) return s.failure();
  return archive;
}

Result<ZipArchive> ZipArchive::open_memory(std::string_view bytes) {
  auto checked = check_zip_end(bytes);
  if (!checked) return fail("i/o error: " + checked.error().text);
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  if (!src) return fail("invalid Zip archive: " + error_text(&err));
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!z) {
    zip_source_free(src);
    return fail("invalid Zip archive: " + error_text(&err));
  }
  zip_error_fini(&err);
  ZipArchive archive(z, bytes, -1);
  if (Status s = archive.check_names(); !s) return s.failure();
  return archive;
}

ZipArchive::ZipArchive(ZipArchive&& o) noexcept
    : z_(std::exchange(o.z_, nullptr)), memory_(o.memory_), fd_(std::exchange(o.fd_, -1)) {}

ZipArchive& ZipArchive::operator=(ZipArchive&& o) noexcept {
  if (this != &o) {
    if (z_) zip_discard(z_);
    z_ = std::exchange(o.z_, nullptr);
    memory_ = o.memory_;
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

namespace {

// Reads the archive's own bytes, from memory or from a descriptor without
// moving the reader's position.
class RawBytes {
 public:
  RawBytes(std::string_view memory, int fd) : memory_(memory), fd_(fd) {
    if (fd_ >= 0) {
      struct stat st {};
      size_ = ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    } else {
      size_ = memory_.size();
    }
  }
  uint64_t size() const { return size_; }
  bool read(uint64_t at, size_t n, std::string& out) const {
    if (at > size_ || n > size_ - at) return false;
    if (fd_ < 0) {
      out.assign(memory_.substr(at, n));
      return true;
    }
    out.resize(n);
    size_t done = 0;
    while (done < n) {
      ssize_t got = ::pread(fd_, out.data() + done, n - done, static_cast<off_t>(at + done));
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  }

 private:
  std::string_view memory_;
  int fd_;
  uint64_t size_ = 0;
};

uint64_t le(const std::string& b, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

// Where each directory entry's local header begins, and the entry's name
// as the directory spells it, in directory order; the directory found as
// the end check found it (end record at the very end, else the one end
// record before trailing bytes; Zip64 when a locator stands before it; an
// archive with bytes in front shifted accordingly).
struct DirectoryEntry {
  uint64_t local_header;
  std::string name;
};

std::optional<std::vector<DirectoryEntry>> read_directory(const RawBytes& raw) {
  const uint64_t total = raw.size();
  const uint64_t window = std::min<uint64_t>(total, 2 * 65536 + 21);
  std::string tail;
  if (window < 22 || !raw.read(total - window, window, tail)) return std::nullopt;
  std::optional<uint64_t> exact, loose;
  size_t loose_count = 0;
  for (uint64_t j = 0; j + 22 <= window; ++j) {
    if (le(tail, j, 4) != 0x06054b50) continue;
    const uint64_t end = j + 22 + le(tail, j + 20, 2);
    if (end == window) exact = j;
    if (end <= window) {
      loose = j;
      ++loose_count;
    }
  }
  std::optional<uint64_t> at = exact ? exact : (loose_count == 1 ? loose : std::nullopt);
  if (!at) return std::nullopt;
  const uint64_t end_record = total - window + *at;
  uint64_t entries = le(tail, *at + 10, 2);
  uint64_t dir_size = le(tail, *at + 12, 4);
  uint64_t dir_offset = le(tail, *at + 16, 4);
  uint64_t limit = end_record;
  std::string buf;
  if (end_record >= 20 && raw.read(end_record - 20, 20, buf) && le(buf, 0, 4) == 0x07064b50) {
    const uint64_t locator = end_record - 20;
    std::string record;
    uint64_t stated = le(buf, 8, 8);
    for (uint64_t probe : {stated, locator >= 56 ? locator - 56 : UINT64_MAX}) {
      if (probe != UINT64_MAX && raw.read(probe, 56, record) && le(record, 0, 4) == 0x06064b50) {
        entries = le(record, 32, 8);
        dir_size = le(record, 40, 8);
        dir_offset = le(record, 48, 8);
        limit = probe;
        break;
      }
    }
  }
  // Bytes placed in front of the archive shift every offset it states.
  uint64_t shift = 0;
  if (!(raw.read(dir_offset, 4, buf) && le(buf, 0, 4) == 0x02014b50) && dir_size <= limit &&
      raw.read(limit - dir_size, 4, buf) && le(buf, 0, 4) == 0x02014b50 && limit - dir_size >= dir_offset) {
    shift = limit - dir_size - dir_offset;
  }
  std::string dir;
  if (!raw.read(dir_offset + shift, static_cast<size_t>(dir_size), dir)) return std::nullopt;
  std::vector<DirectoryEntry> out;
  size_t p = 0;
  for (uint64_t e = 0; e < entries; ++e) {
    if (p + 46 > dir.size() || le(dir, p, 4) != 0x02014b50) return std::nullopt;
    const size_t name = le(dir, p + 28, 2), extra = le(dir, p + 30, 2), comment = le(dir, p + 32, 2);
    if (p + 46 + name + extra + comment > dir.size()) return std::nullopt;
    uint64_t offset = le(dir, p + 42, 4);
    if (offset == 0xFFFFFFFF) {
      // The Zip64 extra field holds, in order, the sizes that overflowed and then the offset.
      size_t skip = (le(dir, p + 24, 4) == 0xFFFFFFFF ? 8 : 0) + (le(dir, p + 20, 4) == 0xFFFFFFFF ? 8 : 0);
      for (size_t x = p + 46 + name; x + 4 <= p + 46 + name + extra;) {
        const size_t id = le(dir, x, 2), len = le(dir, x + 2, 2);
        if (id == 0x0001 && skip + 8 <= len && x + 4 + len <= p + 46 + name + extra) offset = le(dir, x + 4 + skip, 8);
        x += 4 + len;
      }
    }
    out.push_back({offset + shift, dir.substr(p + 46, name)});
    p += 46 + name + extra + comment;
  }
  return out;
}

// A package whose directory names one entry twice, or names an entry
// otherwise than its own local header does, reads one way in one reader and
// another way in the next (which copy of a name wins is the reader's
// choice): it is refused as damaged. Answers the local header offsets.
Result<std::vector<uint64_t>> check_entry_names(const RawBytes& raw) {
  auto directory = read_directory(raw);
  // A directory only libzip could find is read as libzip reads it; the
  // offsets are then unknown and every local header check fails.
  if (!directory) return std::vector<uint64_t>{};
  std::unordered_set<std::string_view> seen;
  std::vector<uint64_t> offsets;
  offsets.reserve(directory->size());
  std::string header, local;
  for (const DirectoryEntry& e : *directory) {
    if (!seen.insert(e.name).second) return fail("invalid Zip archive: the package holds two entries named " + e.name);
    // A header that cannot be read is the local header check's to report.
    if (raw.read(e.local_header, 30, header) && le(header, 0, 4) == 0x04034b50 &&
        raw.read(e.local_header + 30, static_cast<size_t>(le(header, 26, 2)), local) && local != e.name) {
      return fail("invalid Zip archive: the entry " + e.name + " is named " + local + " in its local header");
    }
    offsets.push_back(e.local_header);
  }
  return offsets;
}

}  // namespace

Status ZipArchive::check_names() {
  auto offsets = check_entry_names(RawBytes(memory_, fd_));
  if (!offsets) return offsets.failure();
  local_headers_ = std::move(*offsets);
  return {};
}

Status ZipArchive::check_local_header(uint64_t index) const {
  const RawBytes raw(memory_, fd_);
  if (!local_headers_) {
    auto directory = read_directory(raw);
    local_headers_.emplace();
    for (const DirectoryEntry& e : directory.value_or(std::vector<DirectoryEntry>{})) local_headers_->push_back(e.local_header);
  }
  std::string header;
  if (index >= local_headers_->size() || !raw.read((*local_headers_)[index], 30, header) ||
      le(header, 0, 4) != 0x04034b50) {
    return fail("Invalid local file header");
  }
  return {};
}

ZipArchive::~ZipArchive() {
  if (z_) zip_discard(z_);
}

uint64_t ZipArchive::count() const {
  zip_int64_t n = zip_get_num_entries(z_, 0);
  return n < 0 ? 0 : static_cast<uint64_t>(n);
}

std::string ZipArchive::name(uint64_t index) const {
  const char* n = zip_get_name(z_, index, ZIP_FL_ENC_GUESS);
  return n ? n : "";
}

uint64_t ZipArchive::declared_size(uint64_t index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(z_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return 0;
  return st.size;
}

uint64_t ZipArchive::declared_packed_size(uint64_t index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(z_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_COMP_SIZE)) return 0;
  return st.comp_size;
}

std::optional<uint64_t> ZipArchive::locate(std::string_view name) const {
  std::string n(name);
  zip_int64_t i = zip_name_locate(z_, n.c_str(), 0);
  if (i < 0) return std::nullopt;
  return static_cast<uint64_t>(i);
}

Status ZipArchive::open_entry(uint64_t index, bool packed, bool* missing) const {
  if (missing) *missing = false;
  // Opening makes the reader read and check the local header.
  zip_file_t* f = zip_fopen_index(z_, index, packed ? ZIP_FL_COMPRESSED : 0);
  if (!f) {
    int code = zip_error_code_zip(zip_get_error(z_));
    if (missing) *missing = code == ZIP_ER_NOENT || code == ZIP_ER_DELETED;
    return fail(zip_strerror(z_));
  }
  zip_fclose(f);
  return {};
}

Result<uint64_t> ZipArchive::stream(uint64_t index, uint64_t limit,
                                    const std::function<void(std::string_view)>& sink,
                                    bool* missing) const {
  if (missing) *missing = false;
  // A stream that outgrows the size its directory declares is not the
  // entry the file says it holds: reading stops one byte past that size
  // (a few kilobytes can inflate to gigabytes), not at the caller's limit.
  zip_stat_t st;
  zip_stat_init(&st);
  const bool sized = zip_stat_index(z_, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE);
  const bool declared_first = sized && st.size < limit;
  if (declared_first) limit = st.size;
  zip_file_t* f = zip_fopen_index(z_, index, 0);
  if (!f) {
    int code = zip_error_code_zip(zip_get_error(z_));
    if (missing) *missing = code == ZIP_ER_NOENT || code == ZIP_ER_DELETED;
    return fail(zip_strerror(z_));
  }
  uint64_t done = 0;
  char buf[1 << 16];
  for (;;) {
    if (done > limit) break;
    // At most one byte past the limit, without overflowing at its top.
    const uint64_t room = limit - done;
    const uint64_t want = room >= sizeof buf ? sizeof buf : room + 1;
    zip_int64_t n = zip_fread(f, buf, want);
    if (n < 0) {
      std::string e = zip_file_strerror(f);
      zip_fclose(f);
      return fail(e);
    }
    if (n == 0) break;
    sink(std::string_view(buf, static_cast<size_t>(n)));
    done += static_cast<uint64_t>(n);
  }
  if (done > limit) {
    zip_fclose(f);
    if (declared_first) {
      return fail("it unpacks to more than the " + std::to_string(st.size) + " bytes its directory declares");
    }
    return done;
  }
  // libzip verifies the checksum when the entry is closed after a full read.
  if (int rc = zip_fclose(f); rc != 0) {
    zip_error_t e;
    zip_error_init_with_code(&e, rc);
    return fail(error_text(&e));
  }
  return done;
}

Result<std::string> ZipArchive::read(uint64_t index, uint64_t limit) const {
  std::string out;
  // Trust the declared size only as a hint for the first allocation.
  out.reserve(static_cast<size_t>(std::min<uint64_t>(declared_size(index), limit) + 1));
  auto n = stream(index, limit, [&](std::string_view chunk) { out.append(chunk); });
  if (!n) return n.failure();
  return out;
}

}  // namespace ovra
