// The package a merge writes, assembled part by part: parts copied from the
// stored source or the export together with everything their relationships
// reach (steered relationship by relationship by a rule), relationship
// targets and ids, the content types part and the finished zip. Also the
// two readers of ppt/presentation.xml the merge needs: the slide size and
// the sections extension.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "ovra/pptx_keep/package.h"
#include "ovra/pptx_keep_write/xml_scan.h"
#include "ovra/result.h"

namespace ovra::pptx {

// Which source package a copy came from: the merge uses 0 for the stored
// source and 1 for the export.
using Origin = int;
inline constexpr Origin kStored = 0;
inline constexpr Origin kExport = 1;

struct CopyKey {
  Origin origin = 0;
  std::string name;
  bool operator==(const CopyKey&) const = default;
};
struct CopyKeyHash {
  size_t operator()(const CopyKey& k) const noexcept {
    return std::hash<std::string>{}(k.name) * 31u + static_cast<size_t>(k.origin);
  }
};
// (origin, source part name) to the name the part has in the output.
using CopyMemo = std::unordered_map<CopyKey, std::string, CopyKeyHash>;

struct OutputPackage {
  CopyMemo copied;
  // Every part; a name may hold empty bytes while its copy is under way.
  PartMap parts;
  // Content types recorded per part, written as Override entries.
  std::map<std::string, std::string> overrides;
};

// What becomes of one relationship of a part being copied.
struct CopyIt {};
struct Retarget {
  std::string part;
};
struct DropIt {};
using RelAction = std::variant<CopyIt, Retarget, DropIt>;

// Asked with the relationship and the part its target reaches.
using RelRule = std::function<RelAction(const PartRel&, const std::string&)>;

// Source slide part name to the name of that slide's part in the output.
using SlideMap = std::unordered_map<std::string, std::string>;

void put_part(OutputPackage& out, const std::string& name, std::string bytes,
              std::optional<std::string> content_type);

// The part's name in the output, copying it with what its relationships
// reach the first time (origin, name) is asked; none when the source has no
// such part. The bytes are never rewritten: only targets change.
std::optional<std::string> copy_part(OutputPackage& out, Origin origin, const PptxPackage& source,
                                     const std::string& name, const RelRule& rule);

// Links to slides follow the slide map (dropped when the slide is not in
// it); everything else is copied.
RelRule map_slide_rels(const SlideMap& slides);
// The same, leaving out comments and comment authors (legacy and modern).
RelRule map_slide_rels_drop_comments(const SlideMap& slides);
// The same as the first, with every notes master pointed at `notes_master`
// when one is given.
RelRule map_slide_rels_and_notes_master(const SlideMap& slides, std::optional<std::string> notes_master);
// Every relationship copied.
RelRule follow_all();

// The part a target reaches from the part that holds the relationship.
std::string rel_target_part(std::string_view from_part, std::string_view target);
// The target that reaches `to` from a relationship held by `from`.
std::string relative_target(std::string_view from, std::string_view to);
// The prefix and the smallest number from 1 that no relationship uses.
std::string new_rel_id(const std::vector<PartRel>& rels, std::string_view prefix);

// The .pptx: a new [Content_Types].xml first (Defaults for rels and xml,
// an Override for every recorded part not ending ".rels"), then every part
// in ascending name order, each deflated, dated 1980-01-01, no permissions.
Result<std::string> write_content_types(OutputPackage&& out);

// (cx, cy) of ppt/presentation.xml's first sldSz tag, or none.
std::optional<std::pair<double, double>> read_slide_size(const PartMap& parts);

// The sections extension of a presentation part's text (the first p:ext
// whose start tag holds the sections identifier), when it has an end tag.
std::optional<Span> sections_ext(std::string_view text);

inline constexpr std::string_view kSlideType = "application/vnd.openxmlformats-officedocument.presentationml.slide+xml";

}  // namespace ovra::pptx
