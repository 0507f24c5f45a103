// The merge at the end of a PowerPoint export of a deck that keeps its
// source: a new .pptx that is the stored source wherever the deck left it
// alone and the export wherever the deck changed it. Masters, layouts,
// themes and the presentation's settings come from the stored source; each
// slide is carried whole, spliced or taken new from the export; slides get
// new part names and numbers in export order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/pptx_keep/index.h"
#include "ovra/pptx_keep/keep_report.h"
#include "ovra/pptx_keep/package.h"
#include "ovra/pptx_keep_write/slide_keep.h"
#include "ovra/result.h"

namespace ovra::pptx {

// The merged file and what the merge did, or why the stored source could
// not be used at all (the caller then writes the export without it). A
// changed slide size is an answer: the export without its marks.
Result<KeepResult> write_kept_pptx(std::string_view export_bytes, const Index& index, PartMap stored_parts,
                                   const std::vector<SlideInput>& slides, std::string_view fields);

// The slide parts a presentation part lists, in its order; an entry whose
// r:id names no relationship is passed over.
std::vector<std::string> export_slide_parts(std::string_view presentation, const std::vector<PartRel>& rels);
// The first relationship whose type ends in "/{word}".
std::optional<PartRel> first_rel_of_type(const std::vector<PartRel>& rels, std::string_view word);
// The layouts a slide master's relationships reach, in their order.
std::vector<std::string> layout_parts(const std::vector<PartRel>& rels, std::string_view holder);

inline constexpr std::string_view kSlideSizeChanged = "the slide size changed";

}  // namespace ovra::pptx
