// What a PowerPoint export's merge with the stored source did, as the page
// receives it: slides written whole, spliced or new, stored shapes put back,
// animations the file lost, why the stored source was not used, and what
// was left out for safety.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovra::pptx {

// Effects of a PowerPoint timing the deck does not play.
struct AnimationsLost {
  uint64_t exits = 0, emphasis = 0, paths = 0, other = 0;
  // Played, but PowerPoint started them on a click or by paragraph.
  uint64_t restarted = 0;
  bool operator==(const AnimationsLost&) const = default;
  AnimationsLost& operator+=(const AnimationsLost& o);
};

struct KeepReport {
  std::vector<std::string> refused;
  std::optional<std::string> not_kept;  // none when the stored source was used
  uint64_t whole = 0;
  uint64_t spliced = 0;
  uint64_t fresh = 0;  // "new"
  uint64_t shapes = 0;
  uint64_t animations_dropped = 0;
  uint64_t animations_changed = 0;
  AnimationsLost animations_lost;
  bool operator==(const KeepReport&) const = default;
};

struct KeepResult {
  std::string data;  // the .pptx to write
  KeepReport report;
};

// The report for a file written without the stored source.
KeepReport not_used_report(std::string reason, uint64_t slides);

// Compact JSON: {"data":[bytes...],"report":{...}} with the report's keys
// whole, spliced, new, shapes, animationsDropped, animationsChanged,
// animationsLost, notKept, refused.
std::string keep_result_json(const KeepResult& result);
std::string serialize_keep_report(const KeepReport& report);
std::string serialize_animations_lost(const AnimationsLost& lost);

}  // namespace ovra::pptx
