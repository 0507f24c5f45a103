// Click actions: the value of a slide element's `data-od-action`, which
// moves the show to another slide or opens an address when the element is
// clicked. The link opener asks the same rule before it opens anything, so
// a deck from elsewhere can only ever open web and mail addresses.
#pragma once

#include <string_view>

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

}  // namespace ovra::actions
