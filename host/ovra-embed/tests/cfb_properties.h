// What must hold for any input to the compound file reader and the
// detector: every stream read is exactly its stated size, and no chain
// holds more sectors than the limit. "" when everything holds.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

#include "ovra/active_content.h"
#include "ovra/cfb.h"

namespace ovra::testing {

inline bool same_ascii_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

inline std::string broken_cfb_property(std::string_view input) {
  (void)detect_active_content("", input, 64);
  auto file = read_compound_file(input);
  if (!file) return "";
  for (const CompoundEntry& e : file->entries) {
    for (const auto* table : {&file->fat, &file->mini_fat}) {
      auto chain = read_sector_chain(*file, *table, e.start);
      if (chain && chain->size() > file->chain_limit()) return "a chain past the limit";
    }
    if (e.kind != 2) continue;
    // The stream read by a name is the first of that name.
    const CompoundEntry* first = nullptr;
    for (const CompoundEntry& x : file->entries) {
      if (x.kind == 2 && same_ascii_name(x.name, e.name)) {
        first = &x;
        break;
      }
    }
    auto stream = read_stream_by_name(*file, e.name, input.size());
    if (stream && stream->size() != first->size) return "a stream read is not its stated size";
  }
  return "";
}

}  // namespace ovra::testing
