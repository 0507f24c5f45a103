// A read-only reader of compound files (the small file system of storages
// and streams inside older Office documents and embedded OLE objects), held
// whole in memory. It never walks the storage tree: names are looked up in
// the flat directory, so a stream is found whichever storage holds it.
// Every malformed or cut-short input gives nothing, and every chain is
// bounded, so no input can make it loop.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

struct CompoundEntry {
  std::string name;  // UTF-8
  uint64_t size = 0;
  uint32_t start = 0;
  uint8_t kind = 0;  // 1 storage, 2 stream, 5 root storage
};

struct CompoundFile {
  std::vector<uint32_t> fat;
  std::vector<uint32_t> mini_fat;
  std::vector<CompoundEntry> entries;  // directory order, empty slots left out
  std::string_view bytes;              // borrowed, not copied
  uint32_t sector_size = 512;
  // Sectors the file can hold: every chain is bounded by this.
  uint64_t sector_cap = 0;
  uint32_t mini_cutoff = 0;
  uint32_t mini_sector_size = 64;
  std::array<uint8_t, 16> root_clsid{};

  // No chain may hold more sectors than this (a loop reaches it).
  uint64_t chain_limit() const { return sector_cap * (sector_size / 64); }
};

std::optional<CompoundFile> read_compound_file(std::string_view bytes);
// The chain from `start` over `table` (the FAT or the mini FAT).
std::optional<std::vector<uint32_t>> read_sector_chain(const CompoundFile& file, const std::vector<uint32_t>& table,
                                                       uint32_t start);
// The first stream in directory order named so (ASCII letters in either
// case), exactly its stated size, or nothing when it is larger than `cap`.
std::optional<std::string> read_stream_by_name(const CompoundFile& file, std::string_view name, uint64_t cap);

struct CompObj {
  std::string user_type;
  std::string prog_id;  // empty when the stream has none
};
std::optional<CompObj> parse_comp_obj(std::string_view stream);
// The bytes up to the first NUL, each taken as the code point of its value.
std::string latin1_to_utf8(std::string_view bytes);

}  // namespace ovra
