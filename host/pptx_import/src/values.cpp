/*
 * Turns attribute text from presentation XML into checked numbers, names, fonts and plain text,
 * and formats numbers back into text. Readers that return an optional leave it empty when the text
 * is absent or unusable, while attr_number and attr_count fall back to 0 and 1. Floating-point
 * values go through parse_number, which takes the whole text or nothing, so the percent and
 * fraction helpers only scale and bound its result. The functions share no state.
 */
#include "ovra/pptx_values.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "ovra/pptx_reader.h"
#include "ovra/unicode_space.h"

namespace ovra::pptx {
namespace {

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Takes the whole text or nothing: "+7" reads as 7, while "7a", "++7", "-7" and values past 64
// bits give nullopt.
std::optional<uint64_t> parse_u64(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+' || s[0] == '-') return std::nullopt;
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<double> parse_number(std::string_view s) {
  // One leading "+" is part of the syntax; from_chars only knows "-".
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) return std::nullopt;
  }
  // from_chars also accepts nan with a bracketed suffix, so "(" is refused here; plain "nan" and
  // "inf" still read, and callers must expect them.
  if (s.empty() || s.find('(') != std::string_view::npos) return std::nullopt;
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Tested before the range error, so a huge number followed by other text is refused instead of
  // becoming infinity.
  if (p != s.data() + s.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too large reads as infinity, too small as zero, as the usual decimal
    // reading of a float does.
    bool negative = s[0] == '-';
    size_t e = s.find_first_of("eE");
    bool tiny = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
    if (tiny) return negative ? -0.0 : 0.0;
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (ec != std::errc()) return std::nullopt;
  return v;
}

std::optional<double> number_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return parse_number(std::string_view(*text));
}

// A missing attribute and an unreadable one both give 0, so callers cannot tell them from a
// written 0.
double attr_number(std::string_view tag, std::string_view name) { return number_of(xml_attr(tag, name)).value_or(0); }

std::pair<double, double> attr_number_pair(std::string_view tag, std::string_view a, std::string_view b) {
  return {attr_number(tag, a), attr_number(tag, b)};
}

std::pair<uint32_t, double> column_gap(std::string_view tag, uint32_t count) { return {count, attr_number(tag, "spcCol")}; }

// Falls back to 1 for missing, malformed, zero or over-32-bit text, so the result is never 0.
uint32_t attr_count(std::string_view tag, std::string_view name) {
  auto text = xml_attr(tag, name);
  if (!text) return 1;
  auto v = parse_u64(*text);
  if (!v || *v == 0 || *v > std::numeric_limits<uint32_t>::max()) return 1;
  return static_cast<uint32_t>(*v);
}

// Reads two notations of one fraction: "50%" is divided by 100 and "50000" by 100000, both giving
// 0.5. Infinity and nan are refused.
std::optional<double> parse_percent(std::string_view text) {
  std::string_view t = detail::trim_unicode_space(text);
  std::optional<double> v;
  if (t.ends_with('%')) {
    t.remove_suffix(1);
    v = parse_number(detail::trim_unicode_space(t));
    if (v) *v /= 100;
  } else {
    v = parse_number(t);
    if (v) *v /= 100000;
  }
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::optional<double> attr_percent(std::string_view tag, std::string_view name) {
  auto text = xml_attr(tag, name);
  if (!text) return std::nullopt;
  return parse_percent(*text);
}

double attr_unit_fraction(std::string_view tag, std::string_view name) {
  double v = attr_number(tag, name) / 100000;
  // Both comparisons below are false for nan, which would otherwise pass through the clamp.
  if (std::isnan(v)) return 0;
  return v < -1 ? -1 : (v > 1 ? 1 : v);
}

std::optional<std::string> keep_hex_text(const std::optional<std::string>& text) {
  if (!text || text->empty() || (*text)[0] != '#') return std::nullopt;
  return text;
}

// The limit counts bytes, and empty text passes because the loop finds nothing to refuse.
std::optional<std::string> keep_scheme_name(const std::optional<std::string>& text) {
  if (!text || text->size() > 40) return std::nullopt;
  for (char c : *text) {
    if (!is_ascii_alnum(c)) return std::nullopt;
  }
  return text;
}

std::optional<std::string> keep_vertical(const std::optional<std::string>& text) {
  if (!text || *text == "horz") return std::nullopt;
  return text;
}

std::optional<std::string> colour_table_get(const ColourTable& table, std::string_view key) {
  auto it = table.find(key);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// Decodes only when the whole text is one reference, such as "&amp;"; anything else comes back
// unchanged.
std::string decode_single_entity(std::string_view text) {
  if (text.size() >= 2 && text.front() == '&' && text.back() == ';' && text.find('&', 1) == std::string_view::npos &&
      text.find(';') == text.size() - 1) {
    if (auto one = resolve_entity(text.substr(1, text.size() - 2))) return *one;
  }
  return std::string(text);
}

// All or nothing: one unknown or unclosed reference returns the input untouched, even if earlier
// ones decoded. Decoded text is not scanned again, so "&amp;lt;" becomes "&lt;".
std::string unescape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out.push_back(text[i++]);
      continue;
    }
    size_t semi = text.find(';', i + 1);
    if (semi == std::string_view::npos) return std::string(text);
    auto one = resolve_entity(text.substr(i + 1, semi - i - 1));
    if (!one) return std::string(text);
    out += *one;
    i = semi + 1;
  }
  return out;
}

std::optional<size_t> find_tag_end(std::string_view text) {
  size_t at = text.find('>');
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

// Searches from the innermost element outwards. "lvl3pPr" gives 3, the number as written, and a
// name with no number between its ends is passed over.
std::optional<uint64_t> list_level_on_stack(const std::vector<std::string_view>& open) {
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    std::string_view n = *it;
    if (n.size() > 6 && n.starts_with("lvl") && n.ends_with("pPr")) {
      if (auto level = parse_u64(n.substr(3, n.size() - 6))) return level;
    }
  }
  return std::nullopt;
}

std::optional<std::string> resolve_typeface(std::string_view typeface, const ColourTable& theme_fonts) {
  std::string_view t = detail::trim_unicode_space(typeface);
  if (t.empty()) return std::nullopt;
  size_t chars = 0;
  for (size_t i = 0; i < t.size(); ++chars) {
    auto [cp, len] = detail::code_point_at(t, i);
    // A zero length still advances one byte, so the loop ends on any input.
    i += len ? len : 1;
  }
  if (chars > 64) return std::nullopt;
  if (t[0] != '+') return std::string(t);
  // The key keeps its leading "+", so the table must hold it too; an unlisted theme font gives
  // nullopt.
  return colour_table_get(theme_fonts, t);
}

std::string fixed(double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  char buf[400];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "0";
  std::string out(buf, p);
  // Drops the sign from a rounded zero: -0.001 with two decimals prints "-0.00" and leaves as
  // "0.00".
  if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

}  // namespace ovra::pptx
