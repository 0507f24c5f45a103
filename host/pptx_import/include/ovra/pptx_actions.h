// Click actions of PowerPoint shapes and words as the deck's own actions:
// slide jumps, show moves and web or mail links. Actions that would run a
// program or open a file never come across.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/pptx_shape.h"

namespace ovra::pptx {

using Relationships = std::map<std::string, std::string>;

// The deck action of one hyperlink: "slide:#{n}" (n the jump's place in the
// import's slide order), "next", "previous", "first", "last" or
// "url:{target}"; none for anything else.
std::optional<std::string> read_click_action(const ClickAction& link, const Relationships& rels,
                                             std::string_view folder, const std::vector<std::string>& slide_parts);

// Whether an action would run a program, a macro or an object, or open a
// file.
bool runs_a_program(const std::optional<std::string>& action);

inline constexpr std::string_view kWordsProgramNote =
    "a link on words that runs a program or opens a file (not kept, for safety)";
inline constexpr std::string_view kWordsNoEquivalentNote =
    "a link on words OvraDeck has no equivalent for (the words are kept)";
inline constexpr std::string_view kShapeProgramNote = "an action that runs a program or opens a file (not kept, for safety)";
inline constexpr std::string_view kShapeNoEquivalentNote =
    "a click action OvraDeck has no equivalent for (not shown here; kept in the PowerPoint original)";

// Links on words: the action, an underline, and the slide's hlink colour
// for a run without a colour of its own; one note per run that gives none.
void apply_word_links(std::vector<Shape>& shapes, const Relationships& rels, std::string_view folder,
                      const std::vector<std::string>& slide_parts, const ColourTable& colours,
                      std::vector<std::string>& notes);
// Actions on the shapes themselves; one note per shape that gives none.
void apply_shape_actions(std::vector<Shape>& shapes, const Relationships& rels, std::string_view folder,
                         const std::vector<std::string>& slide_parts, std::vector<std::string>& notes);

// ` data-od-action="..."` and, for a tip that is not blank, the whole tip
// as ` data-od-action-tip="..."`; empty without an action.
std::string action_attributes(const std::optional<std::string>& action, const std::optional<ClickAction>& link);

}  // namespace ovra::pptx
