#include "ovra/pptx_transition_info.h"

namespace ovra {

std::optional<json::Value> pptx_transition_info(const DeckStore&, const Manifest&, const SlideEntry& entry) {
  auto kept = entry.extra.find("pptxTransition");
  if (kept == entry.extra.end()) return std::nullopt;
  json::Value out = kept->second;
  if (out.is_object()) out["retained"] = false;
  return out;
}

}  // namespace ovra
