#include "ovra/base64.h"

#include <array>
#include <cstdint>

namespace ovra {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> kValues = [] {
  std::array<int8_t, 256> v{};
  v.fill(-1);
  for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return v;
}();

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(n >> s) & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t n = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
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
  return "the last character carries bits that no byte uses";
}

}  // namespace ovra
