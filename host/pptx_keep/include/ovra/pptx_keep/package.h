// A PowerPoint package held whole in memory, and the readers of its parts
// that the safety scan, the keep writer and the splice share: content
// types, relationships, well-formedness and attribute values.
//
// Every text handed to a reader here is a part's bytes decoded as UTF-8
// with each invalid sequence replaced by U+FFFD (`utf8_lossy`). Part names
// are zip entry names without a leading "/", compared byte for byte.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ovra/result.h"

namespace ovra::pptx {

// Part name to bytes, in ascending byte order of the names.
using PartMap = std::map<std::string, std::string>;

// The two tables of a package's [Content_Types].xml.
struct ContentTypes {
  // Extension, ASCII-lowercased, to content type as written.
  std::unordered_map<std::string, std::string> defaults;
  // Part name without leading "/", ASCII-lowercased, to content type.
  std::unordered_map<std::string, std::string> overrides;
};

struct PptxPackage {
  ContentTypes content_types;
  PartMap parts;
};

// One relationship of a part.
struct PartRel {
  std::string id;
  std::string type;
  std::string target;
  bool external = false;
  bool operator==(const PartRel&) const = default;
};

// The package of a .pptx file's bytes, read under the bounded package
// limits: "i/o error: not a readable zip package: ..." for a package the
// zip end check refuses, the limits' own sentence for one they refuse, or
// the zip reader's text. Folder entries are no parts; of two entries with
// one name the later one stays.
Result<PptxPackage> open_pptx_package(std::string_view bytes);
// A package over parts already in memory; its content types come from its
// "[Content_Types].xml" (none when that is missing or unreadable).
PptxPackage package_from_parts(PartMap parts);
// A part's content type: its override, else the default for its
// extension, else none.
std::optional<std::string> content_type_of(const PptxPackage& package, std::string_view name);
std::optional<std::string> content_type_of(const ContentTypes& types, std::string_view name);

// One root element, every element closed, no document type declaration.
bool is_well_formed(std::string_view text);
// An attribute value with its references expanded (the five names and
// character references only); none for anything else or invalid UTF-8.
std::optional<std::string> decode_attr_value(std::string_view raw);
std::optional<ContentTypes> read_content_types(std::string_view text);
// The relationships of a relationships part, in document order; none for a
// part that is not well-formed or whose Relationship elements carry a
// prefixed, repeated or undecodable attribute.
std::optional<std::vector<PartRel>> scan_rels(std::string_view text);
// "ppt/slides/slide3.xml" gives "ppt/slides/_rels/slide3.xml.rels"; the
// empty name (the package itself) gives "_rels/.rels".
std::string rels_part_name(std::string_view name);
// The part's relationships, or none when it has no readable relationships
// part.
std::vector<PartRel> rels_of(const PartMap& parts, std::string_view name);

// The part a relationship target reaches from the folder of the part that
// holds it ("ppt/slides", no trailing "/"). Targets beginning "ppt/" or
// "docProps/" (after leading slashes) are taken from the package root.
std::string resolve_part_path(std::string_view folder, std::string_view target);

// "&", "<", ">" and the double quote escaped for a double-quoted value,
// and what XML does not allow left out.
std::string escape_attr(std::string_view text);
// The text of a relationships part holding the list, in order.
std::string write_rels(const std::vector<PartRel>& rels);

// ASCII-lowercased copy.
std::string lower_ascii_copy(std::string_view s);
// The text after the last "/", the whole text when it has none.
std::string_view type_last_segment(std::string_view type);

}  // namespace ovra::pptx
