// The page files compiled into the program: one read-only table, each file
// kept as one Brotli stream and decompressed only when it is served.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ovra/result.h"

namespace ovra::window {

struct PageFile {
  // Below the page folder, "/" as separator, with a leading "/".
  std::string_view path;
  const uint8_t* brotli;
  size_t brotli_size;
  size_t plain_size;
};

// Sorted by path, byte for byte.
using PageTable = std::span<const PageFile>;

// The table built from ui/ when the program was built.
PageTable page_files();

// Exact match on the path; nullptr when absent. Allocates nothing.
const PageFile* find_page_file(PageTable table, std::string_view path);

// The plain bytes, in a new buffer.
Result<std::string> decompress_page_file(const PageFile& file);

}  // namespace ovra::window
