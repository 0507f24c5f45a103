// Shapes of a slide's XML held as text: their ids, the keys the page's
// export writes at the end of a shape's name, the ends of connectors glued
// to shapes, and the animation targets that name shapes.
//
// The page ends the name of every shape it draws from an imported element
// with U+E006, the element's data-pptx id, "#", the element's occurrence
// among those carrying that id (0 for the first) and U+E007.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ovra/pptx_keep/package.h"
#include "ovra/pptx_keep_write/xml_scan.h"
#include "ovra/result.h"

namespace ovra::pptx {

using IdSet = std::unordered_set<uint64_t>;

inline constexpr std::string_view kMarkOpen = "\xEE\x80\x86";   // U+E006
inline constexpr std::string_view kMarkClose = "\xEE\x80\x87";  // U+E007

// An optional "+" and one or more ASCII digits, at most 2^64 - 1.
std::optional<uint64_t> parse_shape_id(std::string_view text);

// The "id" of each tag that has a valid one, in order.
std::vector<uint64_t> shape_ids(const std::vector<std::string_view>& tags);

struct ShapeEntry {
  std::string id;  // decimal, no sign or leading zeros
  std::string xml;
};

// The element's first p:cNvPr id (a group's own) with its text; none
// without one.
std::optional<ShapeEntry> shape_entry(std::string_view xml);
// The shapes among a shape tree's children, the tree's own properties left
// out, in document order.
std::vector<ShapeEntry> tree_shapes(std::string_view text, const std::vector<Span>& children);

// The keys between U+E006 and U+E007 in a text, in order; an unclosed mark
// ends them.
std::vector<std::string> shape_name_marks(std::string_view name);
std::vector<std::vector<std::string>> shape_name_marks(const std::vector<std::optional<std::string>>& names);

// The text without marks and the keys between them.
std::string strip_pptx_mark(std::string_view text);
// Whether a slide part of the package holds a mark character.
bool slide_parts_marked(const PptxPackage& package);
// The package re-packed with the marks taken out of its slide parts.
Result<std::string> strip_pptx_marks(std::string_view bytes);
Result<std::string> strip_pptx_marks(PptxPackage package);

// The tag's "spid" is a valid id missing from `present` (any valid id when
// `present` is empty).
bool parse_spid(std::string_view tag, const IdSet& present);
bool parse_spid(const std::vector<std::string_view>& tags, const IdSet& present);

// The text without the a:stCxn and a:endCxn elements whose id is not in
// `present` (all of them when it is empty).
std::string prune_connector_ends(std::string_view text, const IdSet& present);

}  // namespace ovra::pptx
