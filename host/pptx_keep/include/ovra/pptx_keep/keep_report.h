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

// A slide of the file that did not go out whole, and why.
struct SlideOutcome {
  uint64_t slide = 0;               // its position in the file, from 1
  std::string way;                  // "spliced" or "new"
  std::string why;                  // the decision's reason: "edited", "not-kept", ...
  std::optional<std::string> note;  // the refusal note of a refused slide
  bool operator==(const SlideOutcome&) const = default;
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
  std::vector<SlideOutcome> slides;  // every slide not written whole, in file order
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
// animationsLost, notKept, refused, slides; each of `slides` as
// {"slide":2,"way":"spliced","why":"edited"}, with "note" when it has one.
std::string keep_result_json(const KeepResult& result);
std::string serialize_keep_report(const KeepReport& report);
std::string serialize_animations_lost(const AnimationsLost& lost);

}  // namespace ovra::pptx
