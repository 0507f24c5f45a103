// Small decks made inside a test: a private temporary folder, files in it,
// zip packages built entry by entry, and a reader of a package's central
// directory that shows exactly what was written (order, method, date).
#pragma once

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ovra::testing {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/ovra-deck-test-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

inline void put_file(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool exists_no_follow(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

inline mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode;
}

// A zip holding the entries in this order, each stored or deflated as asked.
struct ZipEntry {
  std::string name;
  std::string bytes;
  bool deflate = true;
  // The deflate level, 1 to 9; 0 is the library's own.
  uint32_t level = 0;
  // The entry's time stamp; by default the library's, the time of writing.
  std::optional<time_t> mtime{};
};

inline std::string make_zip(const std::vector<ZipEntry>& entries) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* buf = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_t* z = zip_open_from_source(buf, ZIP_TRUNCATE, &err);
  zip_source_keep(buf);
  for (const ZipEntry& e : entries) {
    zip_source_t* s = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
    zip_int64_t i = zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, e.level);
    if (e.mtime) zip_file_set_mtime(z, static_cast<zip_uint64_t>(i), *e.mtime, 0);
  }
  zip_close(z);
  zip_source_open(buf);
  std::string out;
  char chunk[65536];
  for (zip_int64_t n; (n = zip_source_read(buf, chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<size_t>(n));
  zip_source_close(buf);
  zip_source_free(buf);
  zip_error_fini(&err);
  return out;
}

inline uint32_t le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
inline uint16_t le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
inline void put_le32(std::string& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (8 * k));
}

// One central directory record, as written.
struct DirRecord {
  std::string name;
  uint16_t method;
  uint16_t time;
  uint16_t date;
  uint32_t compressed;
  uint32_t size;
  uint32_t local_offset;
  size_t record_offset;  // where the record itself starts in the file
};

inline std::vector<DirRecord> central_directory(const std::string& zip) {
  std::vector<DirRecord> out;
  size_t eocd = zip.rfind(std::string("PK\x05\x06", 4));
  if (eocd == std::string::npos) return out;
  size_t at = le32(zip, eocd + 16);
  uint16_t count = le16(zip, eocd + 10);
  for (uint16_t i = 0; i < count && at + 46 <= zip.size(); ++i) {
    DirRecord r;
    r.method = le16(zip, at + 10);
    r.time = le16(zip, at + 12);
    r.date = le16(zip, at + 14);
    r.compressed = le32(zip, at + 20);
    r.size = le32(zip, at + 24);
    uint16_t name_len = le16(zip, at + 28), extra = le16(zip, at + 30), comment = le16(zip, at + 32);
    r.local_offset = le32(zip, at + 42);
    r.name = zip.substr(at + 46, name_len);
    r.record_offset = at;
    out.push_back(r);
    at += 46 + name_len + extra + comment;
  }
  return out;
}

}  // namespace ovra::testing
