/*
 * Decodes UTF-8 one character at a time and builds trimming and counting on top. A malformed byte
 * is reported with length 0, and callers must handle that themselves, since adding 0 to the index
 * would loop for ever.
 */
#include "ovra/unicode_space.h"

#include <utility>

namespace ovra {
namespace detail {

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// `i` must be inside `s`, as the first byte is read unchecked.
std::pair<char32_t, size_t> code_point_at(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) return {b, 1};
  size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (len == 0 || i + len > s.size()) return {0, 0};
  // The mask keeps the lead byte's payload bits. For E2 80 83 it is 0x0F, leaving 2, and the two
  // following bytes turn that into 0x2003.
  char32_t cp = b & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  return {cp, len};
}

namespace {

// Where the run of white space starting at `i` ends.
size_t skip_space(std::string_view s, size_t i) {
  while (i < s.size()) {
    auto [cp, len] = code_point_at(s, i);
    if (len == 0 || !is_unicode_space(cp)) break;
    i += len;
  }
  return i;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view s) {
  size_t start = skip_space(s, 0);
  // The end is the end of the last character that is not space.
  size_t end = start;
  size_t i = start;
  while (i < s.size()) {
    auto [cp, len] = code_point_at(s, i);
    if (len == 0) {
      // A malformed byte counts as content, so it is never trimmed away.
      end = ++i;
      continue;
    }
    i += len;
    if (!is_unicode_space(cp)) end = i;
  }
  return s.substr(start, end - start);
}

size_t code_point_count(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) {
    auto [cp, len] = code_point_at(s, i);
    i += len ? len : 1;
  }
  return n;
}

}  // namespace detail

}  // namespace ovra
