// Relationship references inside a part's XML: attributes such as r:embed
// and r:id that name one of the part's relationships. Two textual forms,
// which see only the prefix r written with a space before it and a double
// quoted value, and one that reads the XML with its namespaces.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ovra::pptx {

// Relationship id to relationship id.
using Renames = std::unordered_map<std::string, std::string>;

// The values of ` r:{letters and digits}="..."` in document order, repeats
// included, wherever they stand in the text; an empty value names nothing
// and is not among them.
std::vector<std::string> scan_r_refs(std::string_view text);

// The text with every value `scan_r_refs` sees replaced by its rename, when
// it has one; everything else is copied unchanged.
std::string rename_r_refs(std::string_view text, const Renames& renames);

// The text with every reference `scan_r_refs` sees inside a tag that names
// none of `ids` taken out: a chart's link to its workbook or to its drawing
// goes with its element (the chart shows its own cached data without it),
// any other value is left empty, PowerPoint's own form of a reference to
// nothing. None when every reference names one of them.
std::optional<std::string> drop_unresolved_r_refs(std::string_view text, const std::unordered_set<std::string>& ids);

struct RewrittenRefs {
  std::string text;
  std::vector<std::string> found;  // every reference, in document order
};

// Reads the XML with its namespaces and collects the value of every
// attribute in the relationships namespace, whatever its prefix, but for
// empty ones, which name nothing and stay as they are; with
// `renames`, each is replaced by its rename (a value without one fails).
// Only changed tags are written anew; all other bytes come back as they
// were. None for an undeclared prefix, a document type, an attribute or
// text that does not read.
std::optional<RewrittenRefs> rewrite_rel_refs(std::string_view text, const Renames* renames);

inline constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

}  // namespace ovra::pptx
