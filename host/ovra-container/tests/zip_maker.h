// Zip packages made byte by byte in tests, with whatever directory the case
// needs: sizes that lie, packed data that is not what the sizes say, and
// as many entries as wanted, without writing real gigabytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

namespace ovra::testing {

struct ZipEntry {
  std::string name;
  std::string data;          // the bytes stored in the file (already packed for deflate)
  uint16_t method = 0;       // 0 stored, 8 deflate
  int64_t size = -1;         // declared unpacked size; -1: the data's length
  int64_t packed = -1;       // declared packed size; -1: the data's length
  int64_t crc = -1;          // -1: the checksum of the data (right for stored data)
  bool encrypted = false;    // marked as encrypted (its data is not)
  std::string local_name{};  // the name in the local header; empty: the same as `name`
};

inline void put_le(std::string& b, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline uint32_t crc_of(const std::string& data) {
  return static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                       static_cast<uInt>(data.size())));
}

// Raw deflate of the bytes, as a zip entry holds it.
inline std::string deflated(const std::string& data, int level = 6) {
  z_stream s{};
  deflateInit2(&s, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&s, data.size()), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// A deflate entry whose directory tells the truth about `plain`.
inline ZipEntry deflate_entry(std::string name, const std::string& plain) {
  ZipEntry e{std::move(name), deflated(plain), 8};
  e.size = static_cast<int64_t>(plain.size());
  e.crc = crc_of(plain);
  return e;
}

inline std::string make_zip(const std::vector<ZipEntry>& entries, const std::string& tail = "") {
  std::string out;
  std::string dir;
  for (const ZipEntry& e : entries) {
    const uint64_t offset = out.size();
    const uint64_t size = e.size < 0 ? e.data.size() : static_cast<uint64_t>(e.size);
    const uint64_t packed = e.packed < 0 ? e.data.size() : static_cast<uint64_t>(e.packed);
    const uint32_t crc = e.crc < 0 ? crc_of(e.data) : static_cast<uint32_t>(e.crc);
    const std::string& local_name = e.local_name.empty() ? e.name : e.local_name;
    auto common = [&](std::string& b, const std::string& name) {
      put_le(b, 20, 2);          // version needed
      put_le(b, 0x0800 | (e.encrypted ? 1 : 0), 2);  // names in UTF-8
      put_le(b, e.method, 2);
      put_le(b, 0, 2);           // time
      put_le(b, 0x21, 2);        // 1980-01-01
      put_le(b, crc, 4);
      put_le(b, packed, 4);
      put_le(b, size, 4);
      put_le(b, name.size(), 2);
      put_le(b, 0, 2);           // extra field
    };
    put_le(out, 0x04034b50, 4);
    common(out, local_name);
    out += local_name;
    out += e.data;
    put_le(dir, 0x02014b50, 4);
    put_le(dir, 20, 2);  // version made by
    common(dir, e.name);
    put_le(dir, 0, 2);   // comment
    put_le(dir, 0, 2);   // disk
    put_le(dir, 0, 2);   // internal attributes
    put_le(dir, 0, 4);   // external attributes
    put_le(dir, offset, 4);
    dir += e.name;
  }
  const uint64_t dir_offset = out.size();
  out += dir;
  const uint64_t n = entries.size();
  put_le(out, 0x06054b50, 4);
  put_le(out, 0, 2);
  put_le(out, 0, 2);
  put_le(out, n, 2);  // fewer than 65,535 entries in every test
  put_le(out, n, 2);
  put_le(out, dir.size(), 4);
  put_le(out, dir_offset, 4);
  put_le(out, 0, 2);
  return out + tail;
}

}  // namespace ovra::testing
