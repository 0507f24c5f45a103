/*
 * Turns bytes into Base64 text and back through two tables built at compile time, and puts a
 * refusal into words. Encoding sizes the output once and fills it in place, three bytes to four
 * characters. Decoding works in groups of four characters and gives up at the first fault without
 * saying which; base64_fault runs it first and looks for the cause only after a refusal.
 */
#include "ovra/base64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace ovra {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 marks a byte outside the alphabet; `=` is one of them, so padding in the wrong place is
// refused like a bad character.
constexpr std::array<int8_t, 256> kValues = [] {
  std::array<int8_t, 256> v{};
  v.fill(-1);
  for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return v;
}();

// Every 12-bit group to its two characters, so three bytes take two table
// reads and two 2-byte stores.
constexpr std::array<char, 8192> kPairs = [] {
  std::array<char, 8192> t{};
  for (int i = 0; i < 4096; ++i) {
    t[2 * i] = kAlphabet[i >> 6];
    t[2 * i + 1] = kAlphabet[i & 63];
  }
  return t;
}();

}  // namespace

// Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, and 0 bytes give 0.
size_t base64_size(size_t bytes) { return (bytes + 2) / 3 * 4; }

void base64_append(std::string& out, std::string_view bytes) {
  const size_t start = out.size();
  out.resize(start + base64_size(bytes.size()));
  char* o = out.data() + start;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t whole = bytes.size() / 3 * 3;
  for (size_t i = 0; i < whole; i += 3, o += 4) {
    // "Man" is 0x4D616E: the upper half 0x4D6 gives "TW" and the lower half 0x16E gives "Fu".
    const uint32_t n = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8 | in[i + 2];
    std::memcpy(o, &kPairs[2 * (n >> 12)], 2);
    std::memcpy(o + 2, &kPairs[2 * (n & 0xFFF)], 2);
  }
  const size_t rest = bytes.size() - whole;
  if (rest > 0) {
    // Absent bytes count as zero: "M" alone becomes 0x4D0000 and ends as "TQ==".
    const uint32_t n = uint32_t{in[whole]} << 16 | (rest == 2 ? uint32_t{in[whole + 1]} << 8 : 0);
    o[0] = kAlphabet[(n >> 18) & 63];
    o[1] = kAlphabet[(n >> 12) & 63];
    o[2] = rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    o[3] = '=';
  }
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  base64_append(out, bytes);
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    size_t digits = last ? 4 - pad : 4;
    uint32_t n = 0;
    for (size_t k = 0; k < 4; ++k) {
      int v = 0;
      if (k < digits) {
        v = kValues[static_cast<unsigned char>(text[i + k])];
        if (v < 0) return std::nullopt;
      }
      n = n << 6 | static_cast<uint32_t>(v);
    }
    // "TQ==" leaves 0x4D0000 and passes, while "TR==" leaves 0x4D1000, whose low 16 bits are not
    // zero, and is refused.
    out += static_cast<char>(n >> 16);
    if (digits > 2) out += static_cast<char>(n >> 8);
    if (digits > 3) out += static_cast<char>(n);
    // Bits the padding leaves unused must be zero.
    if ((digits == 2 && (n & 0xFFFF)) || (digits == 3 && (n & 0xFF))) return std::nullopt;
  }
  return out;
}

std::string base64_fault(std::string_view text) {
  if (base64_decode(text)) return "";
  const size_t end = text.size();
  size_t pad_from = end;
  while (pad_from > 0 && text[pad_from - 1] == '=') --pad_from;
  for (size_t i = 0; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '=' && i >= pad_from) continue;
    if (c == '=') return "padding before the end, at offset " + std::to_string(i);
    if (kValues[c] < 0) {
      std::string shown = c >= 32 && c < 127 ? std::string("'") + static_cast<char>(c) + "'"
                                             : "byte " + std::to_string(c);
      return "invalid character " + shown + " at offset " + std::to_string(i);
    }
  }
  if (end - pad_from > 2) return "too much padding at the end";
  if (end % 4 != 0) return "the length " + std::to_string(end) + " is not a multiple of 4";
  // Characters, padding and length have passed by now, so only the check on unused bits can have
  // refused the text.
  return "the last character carries bits that no byte uses";
}

}  // namespace ovra
