// The index of a PowerPoint source stored with a deck, "pptx/index.json":
// which stored slide part every deck slide came from, which source shapes
// it draws, and fingerprints of how the deck looked right after import.
// The import writes it once; a PowerPoint export reads it again.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/result.h"

namespace ovra::pptx {

// One source slide. Members stand in the order they are written.
struct KeptSlide {
  std::string part;                // the slide's part in the source package
  std::string file;                // the deck slide file made from it
  std::vector<std::string> drawn{};  // top-level source ids drawn, a group for its members
  std::map<std::string, std::vector<std::string>> members{};  // drawn id to its data-pptx values
  std::string body{};
  std::vector<std::string> furniture{};  // header and footer placeholders the deck's fields replace
  std::string props{};
  std::string show_props{};  // empty: no show properties stored
  std::string anims{};
  bool operator==(const KeptSlide&) const = default;
};

struct Index {
  uint32_t version = 1;
  std::string deck;  // the import id, first segment of every data-pptx value
  std::vector<KeptSlide> slides;
  std::map<std::string, std::string> shapes;  // data-pptx value to its element's fingerprint
  std::map<std::string, std::string> media;   // source part to the deck file holding its bytes
  std::string fields;
  std::vector<std::string> refused;
  std::vector<std::string> parts;  // stored under "pptx/", ascending
  bool operator==(const Index&) const = default;
};

inline constexpr std::string_view kIndexFile = "pptx/index.json";

// The file's text: two spaces a level, maps in byte order of their keys,
// every member written, no line feed after the final "}".
std::string serialize_index(const Index& index);
std::string serialize_kept_slide(const KeptSlide& slide);

// The index, or the reader's description of the first fault with " at line
// L column C": "missing field `deck`", "duplicate field `deck`", "invalid
// type: null, expected a string", "invalid length 4, expected struct Index
// with 8 elements", "trailing characters", "recursion limit exceeded", ...
Result<Index> read_index(std::string_view bytes);

// Ten characters of a-z and 0-9, each uniform and independent.
std::string random_part_id();

}  // namespace ovra::pptx
