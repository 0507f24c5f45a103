// A changed slide of a deck that keeps its PowerPoint source: the export's
// slide with every stored shape nobody changed, and every stored shape the
// deck never drew, put back as PowerPoint had it, and the stored
// background, transition and animation timing where they still fit.
// Outside its shape tree, p:bg, p:transition and p:timing the result is the
// export's text byte for byte.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ovra/pptx_keep/index.h"
#include "ovra/pptx_keep/keep_report.h"
#include "ovra/pptx_keep/package.h"
#include "ovra/pptx_keep_write/output_package.h"
#include "ovra/pptx_keep_write/slide_keep.h"

namespace ovra::pptx {

struct SpliceResult {
  std::string xml;
  uint64_t shapes = 0;  // stored drawn shapes put back whole
  // Present when the stored slide had a timing the result does not carry.
  std::optional<AnimationsLost> lost;
};

// Never fails: what cannot be carried is left out, some of it with a note
// in `notes`. Copies what the carried pieces reference into `out` and adds
// their relationships, under "rIdKept{n}" ids, to `rels`, which holds the
// export slide's own on entry.
SpliceResult splice_kept_slide(OutputPackage& out, const PptxPackage& stored, const Index& index,
                               const SlideKeep& slide, const std::string& export_xml, const std::string& slide_part,
                               std::vector<PartRel>& rels, const SlideMap& stored_slides,
                               std::vector<std::string>& notes);

inline constexpr std::string_view kMixedTransitionNote =
    "a transition in a compatibility block that also contains other slide data";
inline constexpr std::string_view kTransitionRefsNote = "a transition with refused or missing relationships";
inline constexpr std::string_view kTransitionMediaNote = "a transition whose media could not be retained";

}  // namespace ovra::pptx
