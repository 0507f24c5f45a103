// Slide transitions, automatic advance and live fields written into the
// page's PowerPoint package, which its writer cannot write: each slide part
// gets a p:transition made from the slide's deck transition and advance
// time, and the boxes the export named as the deck's slide number and date
// become PowerPoint fields, so the number follows the slide when slides are
// moved in PowerPoint. Deck names meet PowerPoint elements in the one table
// the import reads backwards (`transition_elements`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/result.h"

namespace ovra::pptx {

// N of "ppt/slides/slide{N}.xml" (an optional "+", ASCII digits, at least
// 1); none for every other entry name.
std::optional<uint64_t> slide_part_number(std::string_view name);

// The p:transition text for a deck transition name and an advance time:
// a row's element for a name the table has (legacy names mapped, blanks
// trimmed, ASCII lower-cased), the bare element for none or an unknown
// name with a time, nothing for those without one.
std::optional<std::string> transition_xml(std::string_view name, std::optional<uint32_t> advance_ms);

// A slide part with its transition inserted before its first "<p:timing",
// else its last "</p:sld>"; an existing "<p:transition" is kept as it is.
std::string with_transition(std::string slide, std::string_view transition);

// A slide part whose deck field boxes became PowerPoint fields and took
// PowerPoint's names. A box's name may end in the export's origin mark
// (U+E006 … U+E007), which the new name keeps for the merge that follows.
std::string with_fields(std::string slide);

// The package rewritten, entry k of the lists belonging to slide part k + 1.
Result<std::string> write_pptx_transitions(std::string_view package,
                                           const std::vector<std::optional<std::string>>& transitions,
                                           const std::vector<std::optional<uint32_t>>& advance_ms);

}  // namespace ovra::pptx
