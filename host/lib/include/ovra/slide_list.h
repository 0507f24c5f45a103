// Small read-only questions over the open deck's slide list that the slide,
// show and narration commands share. Indices count from 0 in show order;
// each answer is a new list, and the caller holds the state lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ovra/deck_records.h"

namespace ovra {

// The slides whose `hidden` is true, ascending.
std::vector<uint64_t> hidden_slide_indices(const std::vector<SlideEntry>& slides);

// Each slide's `advance`, or none.
std::vector<std::optional<SlideAdvance>> collect_durations(const std::vector<SlideEntry>& slides);

// The slides that are shown and have no `cue_seconds`, ascending.
std::vector<uint64_t> untimed_slide_indices(const std::vector<SlideEntry>& slides);

// Each slide's `id`, or none.
std::vector<std::optional<std::string>> slide_ids(const std::vector<SlideEntry>& slides);

// Each slide's `file`; facilitator slides are not among them.
std::vector<std::string> slide_files(const std::vector<SlideEntry>& slides);

// Each slide's property fingerprint (`slide_props`).
std::vector<std::string> slide_advance_values(const std::vector<SlideEntry>& slides);

// A new slide order without the value at `position` (all of it when the
// position is past the end). When what remains is strictly increasing, only
// the slide at that position moved.
std::vector<uint64_t> values_except_at(const std::vector<uint64_t>& order, size_t position);

}  // namespace ovra
