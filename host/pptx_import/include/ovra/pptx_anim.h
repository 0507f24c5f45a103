// A PowerPoint slide's animation timing as the entrances the deck plays:
// the main sequence rebuilt as one timeline with every click already made,
// each entrance named from the deck's animation library, and counts of the
// effects that do not come across.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ovra/pptx_keep/keep_report.h"

namespace ovra::pptx {

struct EntranceEffect {
  uint32_t preset_id = 0;
  std::optional<uint32_t> subtype;  // none: any subtype
  std::string_view effect;
  std::optional<uint32_t> fixed_ms;
};

// PowerPoint's entrance presets and the deck effects that play them; the
// page's package scan keeps the same rows.
std::span<const EntranceEffect> entrance_effects();

struct PlayedEntrance {
  std::string spid;
  std::string effect_name;
  uint32_t start_ms = 0;
  uint32_t duration_ms = 0;
};

struct ImportedAnimations {
  std::vector<PlayedEntrance> played;
  AnimationsLost lost;
};

inline constexpr size_t kMostTimedEffects = 2000;

// (valid, milliseconds) of a delay or dur value: a number of at least 0,
// at most an hour, whole milliseconds.
std::pair<bool, uint32_t> parse_timing_ms(std::string_view value);

// Never fails: missing or broken timing gives fewer entrances.
ImportedAnimations read_pptx_timing(std::string_view slide);

}  // namespace ovra::pptx
