// UTF-8 checks, the lossy conversion that replaces every invalid sequence
// with U+FFFD (the way reports show bytes that are not text), and the
// writing of one code point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

bool is_valid_utf8(std::string_view bytes);

// The first invalid sequence: where it starts and how many bytes of it are
// wrong (the longest prefix that could still have become valid, at least
// one); `length` 0 means the input ends inside an unfinished sequence.
struct Utf8Fault {
  size_t index = 0;
  size_t length = 0;
};
std::optional<Utf8Fault> first_utf8_fault(std::string_view bytes);
std::string utf8_lossy(std::string_view bytes);

// Appends the code point's one to four bytes. The caller gives a scalar
// value (at most U+10FFFF, no surrogate); readers replace others first.
void append_utf8(std::string& out, uint32_t code_point);

}  // namespace ovra
