/*
 * Reports an imported slide's kept transition, marking whether the deck's retained PowerPoint
 * index still covers the slide and whether its show settings have changed since. A missing or
 * unreadable index gives "retained" false instead of an error.
 */
#include "ovra/pptx_transition_info.h"

#include "ovra/deck_files.h"
#include "ovra/pptx_keep/index.h"
#include "ovra/slide_fingerprints.h"

namespace ovra {

std::optional<json::Value> pptx_transition_info(const DeckStore& store, const Manifest& manifest,
                                                const SlideEntry& entry) {
  auto kept = entry.extra.find("pptxTransition");
  if (kept == entry.extra.end()) return std::nullopt;
  json::Value out = kept->second;
  if (!out.is_object()) return out;
  auto bytes = resolve_in_deck(store, pptx::kIndexFile);
  if (!bytes) {
    out["retained"] = false;
    return out;
  }
  auto index = pptx::read_index(*bytes);
  if (!index) {
    out["retained"] = false;
    return out;
  }
  for (const pptx::KeptSlide& slide : index->slides) {
    if (slide.file != entry.file) continue;
    // An entry without show properties leaves nothing to compare, so it counts as not retained.
    if (slide.show_props.empty()) break;
    out["settingsChanged"] = slide_show_props(entry, deck_show_settings(manifest)) != slide.show_props;
    return out;
  }
  out["retained"] = false;
  return out;
}

}  // namespace ovra
