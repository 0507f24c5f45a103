/*
 * Cleans text meant for file names and titles. Apart from blank_reserved_chars, the functions step
 * through the text with char_length, so a multi-byte character is replaced, counted or dropped as
 * a whole and is not cut in the middle.
 */
#include "ovra/file_name_text.h"

#include "ovra/utf8.h"

namespace ovra {

namespace {

// The byte length of the character at s[i]; a byte that starts no valid
// sequence counts as one character of its own.
size_t char_length(std::string_view s, size_t i) {
  auto lead = static_cast<unsigned char>(s[i]);
  // Bytes 0x80 to 0xC1 cannot start a valid sequence, so they count as one; the validity check
  // below catches truncated and malformed longer ones.
  size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
  if (len == 1 || i + len > s.size() || !is_valid_utf8(s.substr(i, len))) return 1;
  return len;
}

bool ascii_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

template <class Keep>
std::string replace_others(std::string_view text, Keep keep) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t len = char_length(text, i);
    // A multi-byte character becomes a single underscore, so sanitize_import_name turns "Q1 é"
    // into "Q1__".
    out += len == 1 && keep(text[i]) ? text[i] : '_';
    i += len;
  }
  return out;
}

}  // namespace

std::string sanitize_import_name(std::string_view text) {
  return replace_others(text, [](char c) { return ascii_alnum(c) || c == '-'; });
}

std::string sanitize_file_stem(std::string_view text) {
  return replace_others(text, [](char c) { return ascii_alnum(c) || c == '_' || c == '-' || c == '.'; });
}

std::string blank_reserved_chars(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Going byte by byte is enough here: these are ASCII characters, which do not occur inside a
    // multi-byte UTF-8 sequence.
    if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = ' ';
  }
  return out;
}

std::string take_chars(std::string_view text, size_t n) {
  size_t i = 0;
  for (size_t taken = 0; taken < n && i < text.size(); ++taken) i += char_length(text, i);
  return std::string(text.substr(0, i));
}

std::string strip_control_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t len = char_length(text, i);
    auto b0 = static_cast<unsigned char>(text[i]);
    // The two-byte case covers U+0080 to U+009F, encoded as C2 80 to C2 9F. The no-break space, C2
    // A0, is kept.
    bool control = len == 1 ? (b0 < 0x20 || b0 == 0x7f)
                            : len == 2 && b0 == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (!control) out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

}  // namespace ovra
