#include "ovra/show_setup.h"

#include "ovra/deck_records.h"
#include "ovra/json/value.h"

namespace ovra {

std::string show_setup_reply(const Manifest* manifest) {
  using json::OrderedValue;
  OrderedValue o = OrderedValue::object();
  const ShowSetup* show = manifest && manifest->show ? &*manifest->show : nullptr;
  o["loop_show"] = show ? show->loop_show : false;
  o["advance"] = show && show->advance ? *show->advance : std::string("manual");
  OrderedValue hidden = OrderedValue::array();
  OrderedValue durations = OrderedValue::array();
  OrderedValue advances = OrderedValue::array();
  if (manifest) {
    for (size_t i = 0; i < manifest->slides.size(); ++i) {
      const SlideEntry& slide = manifest->slides[i];
      if (slide.hidden) hidden.push_back(static_cast<uint64_t>(i));
      durations.push_back(slide.duration_seconds ? OrderedValue(*slide.duration_seconds) : OrderedValue());
      advances.push_back(slide.advance ? slide_advance_to_reply(*slide.advance) : OrderedValue());
    }
  }
  o["hidden"] = std::move(hidden);
  o["durations"] = std::move(durations);
  o["advances"] = std::move(advances);
  o["default_seconds"] = show && show->advance_seconds ? OrderedValue(*show->advance_seconds) : OrderedValue();
  return json::to_compact(o);
}

Result<std::string> get_show_setup(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  return show_setup_reply(s.manifest ? &*s.manifest : nullptr);
}

}  // namespace ovra
