// Small text operations that turn text from the user into file names and
// list titles. All of them work character by character (Unicode scalar
// values), never byte by byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ovra {

// ASCII letters, digits and "-" stay; every other character becomes "_"
// (the stored name of an imported asset or chart data file).
std::string sanitize_import_name(std::string_view text);

// ASCII letters, digits, "_", "-" and "." stay; every other character
// becomes "_" (the stored name of an imported picture).
std::string sanitize_file_stem(std::string_view text);

// Each of / \ : * ? " < > | becomes a space; everything else stays
// (the file name a save dialog proposes).
std::string blank_reserved_chars(std::string_view text);

// The first n characters.
std::string take_chars(std::string_view text, size_t n);

// Without U+0000 to U+001F and U+007F to U+009F.
std::string strip_control_chars(std::string_view text);

}  // namespace ovra
