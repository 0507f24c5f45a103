// Trimming by Unicode white space, the way names and versions typed by a
// person are cleaned before they are written into documents, and the way
// slide text is tested for being blank.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace ovra::detail {

// Whether the code point has the Unicode White_Space property.
bool is_unicode_space(char32_t c);

// The code point starting at s[i] and its length in bytes, or length 0 when
// the bytes there are not a well-formed sequence.
std::pair<char32_t, size_t> code_point_at(std::string_view s, size_t i);

// How many code points the text holds; a byte that starts no well-formed
// sequence counts as one.
size_t code_point_count(std::string_view s);

// The text without leading and trailing characters of the Unicode
// White_Space property. Bytes that are not valid UTF-8 are never space.
std::string_view trim_unicode_space(std::string_view s);

}  // namespace ovra::detail
