// UTF-8 checks and the lossy conversion that replaces every invalid sequence
// with U+FFFD, the way reports show bytes that are not text.
#pragma once

#include <string>
#include <string_view>

namespace ovra {

bool is_valid_utf8(std::string_view bytes);
std::string utf8_lossy(std::string_view bytes);

}  // namespace ovra
