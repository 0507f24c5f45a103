// Click actions: the value of a slide element's `data-od-action`, which
// moves the show to another slide or opens an address when the element is
// clicked. The link opener asks the same rule before it opens anything, so
// a deck from elsewhere can only ever open web and mail addresses.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovra::actions {

// Whether the value is an action:
//   "next", "previous", "first", "last", exactly;
//   "slide:" and an id of at least one ASCII letter, digit, "_", "-" or "#";
//   "url:" and an address of at least 7 bytes that begins with "http://",
//   "https://" or "mailto:" (the scheme in any letter case) and holds no
//   character below U+0020, none from U+007F to U+009F, no Unicode white
//   space, no '"', '<' or '>'.
// Keywords and the two prefixes are matched case-sensitively.
bool is_valid(std::string_view value);

// ---- Keeping links sound -------------------------------------------------------
// Text operations on slide markup: they parse nothing (a match inside a
// script or text counts the same), every position is a byte offset and
// every match exact and case-sensitive.

struct Attribute {
  size_t start;       // the attribute's name
  size_t end;         // just past its closing quote
  std::string value;  // as written, no entity decoded
};

// The first `{name}="…"` at or after `from` whose name follows white space;
// one without a closing quote is passed over.
std::optional<Attribute> find_attribute(std::string_view text, std::string_view name, size_t from);

// Removes the `data-od-action` attribute from `start` to `end` with the
// white space before it, and the `data-od-action-tip` of the same tag with
// the white space before that. Answers where a caller searches on from.
size_t remove_action_attributes(std::string& text, size_t start, size_t end);

// The text with every action that is exactly "slide:{id}" taken off.
std::string strip_actions_to(std::string_view text, std::string_view id);

// Turns the imported slide-number links ("slide:#{n}", n from 1) of a deck's
// slides into id links, asking `make_id` once for each slide a link names,
// and takes off those that name no slide. Answers each slide's id (none when
// no link names it) and the number of links taken off.
std::pair<std::vector<std::optional<std::string>>, size_t> strip_actions_not_in(
    std::vector<std::string>& slides, const std::function<std::string()>& make_id);

}  // namespace ovra::actions
