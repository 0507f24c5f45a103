// Percent-encoding of URL paths, for the addresses the program serves on
// its own scheme.
#pragma once

#include <string>
#include <string_view>

namespace ovra {

// Appends `path` with every byte but letters, digits, "/", "-", ".", "_"
// and "~" written as %XX (upper-case hex), so that it reads back whole,
// "?", "#" and "%" included.
void append_percent_encoded(std::string& out, std::string_view path);

// %XX sequences as their bytes; a "%" not followed by two hex digits stays
// as it is.
std::string percent_decode(std::string_view in);

}  // namespace ovra
