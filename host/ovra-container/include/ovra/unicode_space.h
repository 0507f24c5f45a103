// Trimming by Unicode white space, the way names and versions typed by a
// person are cleaned before they are written into documents, and the way
// slide text is tested for being blank.
#pragma once

#include <string_view>

namespace ovra::detail {

// The text without leading and trailing characters of the Unicode
// White_Space property. Bytes that are not valid UTF-8 are never space.
std::string_view trim_unicode_space(std::string_view s);

}  // namespace ovra::detail
