// Writing a zip package into memory: entries added from bytes, or copied
// from another package exactly as they are packed.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/result.h"
#include "ovra/zip_read.h"

struct zip;
struct zip_source;

namespace ovra {

// An entry's bytes deflated ahead of the package, exactly as `add` would
// deflate them, so that many entries can be packed at once on several
// threads and added with `add_deflated`.
struct DeflatedEntry {
  std::string packed;  // the raw deflate stream
  uint64_t size = 0;   // the bytes' own length
  uint32_t crc = 0;
};
Result<DeflatedEntry> deflate_entry(std::string_view bytes);
// Every entry deflated, on up to `threads` threads at once; each entry's
// bytes are let go once it is packed. Answers in the order given.
std::vector<Result<DeflatedEntry>> deflate_entries(std::vector<std::string> entries, unsigned threads);

class ZipWriter {
 public:
  ZipWriter();
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Every entry the writer adds reads as an ordinary file wherever it is
  // unpacked: Unix permissions -rw-r--r-- (a name ending in "/", a folder:
  // drwxr-xr-x).
  //
  // A new entry holding a copy of the bytes, deflated at the default level
  // (or stored), dated 1980-01-01 00:00:00.
  Status add(const std::string& name, std::string_view bytes, bool deflate = true);
  // The same, keeping the bytes themselves rather than a copy.
  Status add_owned(const std::string& name, std::string bytes, bool deflate = true);
  // A new entry from bytes deflated ahead (`deflate_entry`): the package is
  // the same as `add` makes of those bytes.
  Status add_deflated(const std::string& name, DeflatedEntry entry);
  // The entry `index` of `from`, as packed: its bytes, method, sizes,
  // checksum and time stamp. `from` must outlive `finish`.
  Status add_raw(const ZipArchive& from, uint64_t index);
  // The package's bytes; the writer is spent afterwards.
  Result<std::string> finish();

 private:
  Status added(int64_t index, std::string_view name, bool deflate);

  zip* zip_ = nullptr;
  ::zip_source* source_ = nullptr;
  std::string start_error_;
  std::deque<std::string> kept_;
  std::deque<DeflatedEntry> packed_;
};

}  // namespace ovra
