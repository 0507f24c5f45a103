/*
 * Rewrites the text t of a presentation part so that it lists the slides given, borrowing only the
 * section list from x. The slide list goes in first, then a missing notes master list, and last
 * the custom shows and sections of t give way to the sections of x. Spans are measured afresh for
 * each edit, because an insertion or cut shifts the offsets behind it.
 */
#include "ovra/pptx_keep_write/presentation_merge.h"

#include "ovra/pptx_keep_write/output_package.h"
#include "ovra/pptx_keep_write/xml_scan.h"

namespace ovra::pptx {

std::string merge_presentation_part(std::string t, std::string_view x, const std::vector<std::string>& slide_ids,
                                    const std::optional<std::string>& notes_master_id) {
  std::string list = "<p:sldIdLst>";
  for (size_t j = 0; j < slide_ids.size(); ++j) {
    // Ids run from 256, the lowest the format allows: three slides get 256, 257 and 258.
    list += "<p:sldId id=\"" + std::to_string(256 + j) + "\" r:id=\"" + slide_ids[j] + "\"/>";
  }
  list += "</p:sldIdLst>";

  if (auto slides = element_span(t, "p:sldIdLst")) {
    t.replace(slides->start, slides->end - slides->start, list);
  } else {
    std::optional<size_t> at;
    // The schema wants the slide list behind the master lists, so the furthest end found wins.
    for (std::string_view name : {"p:notesMasterIdLst", "p:handoutMasterIdLst", "p:sldMasterIdLst"}) {
      if (auto span = element_span(t, name); span && (!at || span->end > *at)) at = span->end;
    }
    if (!at) {
      size_t size = t.find("<p:sldSz");
      at = size == std::string::npos ? 0 : size;
    }
    t.insert(*at, list);
  }

  if (notes_master_id && !element_span(t, "p:notesMasterIdLst")) {
    if (auto masters = element_span(t, "p:sldMasterIdLst")) {
      t.insert(masters->end,
               "<p:notesMasterIdLst><p:notesMasterId r:id=\"" + *notes_master_id + "\"/></p:notesMasterIdLst>");
    }
  }

  if (auto shows = element_span(t, "p:custShowLst")) t.erase(shows->start, shows->end - shows->start);
  if (auto sections = sections_ext(t)) t.erase(sections->start, sections->end - sections->start);

  if (auto theirs = sections_ext(x)) {
    const std::string_view s = theirs->of(x);
    auto ext = element_span(t, "p:extLst");
    // The section list joins this list only if its tag is bare and no other p:extLst opens after
    // it; otherwise a new list is added.
    size_t last_open = t.rfind("<p:extLst");
    if (ext && ext->of(t).starts_with("<p:extLst>") && last_open == ext->start) {
      // The last end tag that begins before the list's end.
      size_t close = t.rfind("</p:extLst>", ext->end - 1);
      t.insert(close == std::string::npos ? ext->end : close, s);
    } else {
      size_t end = t.rfind("</p:presentation>");
      t.insert(end == std::string::npos ? t.size() : end, "<p:extLst>" + std::string(s) + "</p:extLst>");
    }
  }
  return t;
}

}  // namespace ovra::pptx
