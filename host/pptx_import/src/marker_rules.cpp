/*
 * Writes, reads back and prunes the CSS rules that colour and size list bullets inside a page's
 * marked style blocks. prune_pptx_style finds each block and hands its content to
 * kept_marker_rules, which cuts it at closing braces and parses each piece. The parser accepts
 * only what bullet_marker_rule would write for the same values, so writer and parser have to
 * change together. Whatever else stands in such a block is dropped, while text outside the blocks
 * is copied unchanged.
 */
#include "ovra/pptx_marker_rules.h"

#include <charconv>

#include "ovra/unicode_space.h"

namespace ovra {

namespace {

constexpr std::string_view kOpen = "<style data-pptx-style>";
constexpr std::string_view kClose = "</style>";
constexpr std::string_view kRulePrefix = "[data-pptx=\"";
constexpr std::string_view kItemPrefix = "\"] li.pptx-bu-";
constexpr std::string_view kMarker = "::marker { ";
// The writer spells these two property names out itself. Changing them here alone would make the
// parser reject the rules the writer produces.
constexpr std::string_view kColour = "color: ";
constexpr std::string_view kSize = "font-size: ";

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The permitted characters leave out quotes and brackets, so an id cannot end the attribute
// selector it is written into.
bool valid_shape_id(std::string_view id) {
  if (id.empty() || id.size() > 200) return false;
  for (char c : id) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
              c == '/' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Empty text passes, so callers check for that themselves.
bool all_ascii_digits(std::string_view t) {
  for (char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Decimal digits after an optional "+"; none for anything else or overflow.
template <class T>
std::optional<T> parse_unsigned(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || !all_ascii_digits(t)) return std::nullopt;
  T v{};
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

// The largest 64-bit value has 20 digits, so the buffer is long enough and the conversion result
// needs no check.
std::string decimal(uint64_t v) {
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return std::string(buf, end);
}

}  // namespace

bool is_hex_colour(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return false;
  for (size_t i = 1; i < 7; ++i) {
    if (!is_hex_digit(text[i])) return false;
  }
  return true;
}

// An unusable colour or size is left out and the other still written; with neither, there is no
// rule. Shape s1, item 2, #FF0000 and 80 percent give [data-pptx="s1"] li.pptx-bu-2::marker {
// color: #FF0000;font-size: 80%; }.
std::optional<std::string> bullet_marker_rule(const MarkerRule& rule) {
  if (!valid_shape_id(rule.shape_id) || rule.item == 0) return std::nullopt;
  std::string declarations;
  if (rule.colour && is_hex_colour(*rule.colour)) declarations += "color: " + *rule.colour + ";";
  if (rule.size_percent && *rule.size_percent >= 1 && *rule.size_percent <= 1000) {
    declarations += "font-size: " + decimal(*rule.size_percent) + "%;";
  }
  if (declarations.empty()) return std::nullopt;
  return std::string(kRulePrefix) + rule.shape_id + std::string(kItemPrefix) + decimal(rule.item) +
         std::string(kMarker) + declarations + " }";
}

std::optional<MarkerRule> parse_bullet_marker_rule(std::string_view text) {
  std::string_view t = detail::trim_unicode_space(text);
  if (t.size() < 12 || !t.starts_with(kRulePrefix)) return std::nullopt;
  std::string_view rest = t.substr(kRulePrefix.size());
  size_t item_at = rest.find(kItemPrefix);
  if (item_at == std::string_view::npos) return std::nullopt;
  MarkerRule rule;
  rule.shape_id = std::string(rest.substr(0, item_at));
  rest = rest.substr(item_at + kItemPrefix.size());
  size_t marker_at = rest.find(kMarker);
  if (marker_at == std::string_view::npos) return std::nullopt;
  std::string_view item_text = rest.substr(0, marker_at);
  rest = rest.substr(marker_at + kMarker.size());
  // The marker text itself ends in a space, so an empty body leaves just the brace here. Requiring
  // two characters keeps that space from being counted twice.
  if (rest.size() < 2 || !t.ends_with(" }")) return std::nullopt;
  std::string_view decl = rest.substr(0, rest.size() - 2);

  auto item = parse_unsigned<uint64_t>(item_text);
  if (!item || *item == 0 || *item > 999999) return std::nullopt;
  rule.item = *item;

  // Colour must come before size. For "color: #FF0000;font-size: 80%;" the semicolon is at 14, and
  // removing 15 characters leaves the 15 of the size part, which must then be used up completely.
  if (decl.size() >= 7) {
    if (decl.starts_with(kColour)) {
      size_t semi = decl.find(';');
      if (semi == std::string_view::npos) return std::nullopt;
      std::string_view colour = decl.substr(kColour.size(), semi - kColour.size());
      if (!is_hex_colour(colour)) return std::nullopt;
      rule.colour = std::string(colour);
      decl.remove_prefix(semi + 1);
    }
    if (decl.size() > 10) {
      if (!decl.starts_with(kSize)) return std::nullopt;
      std::string_view after = decl.substr(kSize.size());
      size_t pct = after.find("%;");
      if (pct == std::string_view::npos) return std::nullopt;
      std::string_view number = after.substr(0, pct);
      if (number.empty() || number.size() > 4 || !all_ascii_digits(number)) return std::nullopt;
      if (!after.substr(pct + 2).empty()) return std::nullopt;
      auto size = parse_unsigned<uint32_t>(number);
      if (!size) return std::nullopt;
      rule.size_percent = *size;
    } else if (!decl.empty()) {
      return std::nullopt;
    }
  } else if (!decl.empty()) {
    return std::nullopt;
  }

  // Only the exact written form is a rule.
  auto again = bullet_marker_rule(rule);
  // An item written as 02 or +2 parses as 2 but is printed differently, so it fails here. An id
  // the writer refuses, or a size of 0 or above 1000, fails the same way.
  if (!again || *again != t) return std::nullopt;
  return rule;
}

std::string kept_marker_rules(std::string_view inside, std::string_view page) {
  std::string out;
  size_t at = 0;
  while (at < inside.size()) {
    size_t brace = inside.find('}', at);
    // A last piece without a brace runs to the end of the block and then fails to parse, because a
    // rule must end in one.
    size_t end = brace == std::string_view::npos ? inside.size() : brace + 1;
    std::string_view piece = inside.substr(at, end - at);
    at = end;
    auto rule = parse_bullet_marker_rule(piece);
    if (!rule) continue;
    const std::string shape = "data-pptx=\"" + rule->shape_id + "\"";
    // The closing quote keeps item 1 from matching item 12. It also means that the class attribute
    // must hold this class and no other.
    const std::string item = "class=\"pptx-bu-" + decimal(rule->item) + "\"";
    if (page.find(shape) == std::string_view::npos || page.find(item) == std::string_view::npos) continue;
    if (auto text = bullet_marker_rule(*rule)) out += *text;
  }
  return out;
}

std::string prune_pptx_style(std::string_view page) {
  if (page.find(kOpen) == std::string_view::npos) return std::string(page);
  std::string out;
  out.reserve(page.size());
  size_t at = 0;
  while (true) {
    size_t open = page.find(kOpen, at);
    if (open == std::string_view::npos) break;
    size_t close = page.find(kClose, open + kOpen.size());
    // A block that is never closed ends the loop, and the final append copies it as it stands,
    // opening tag included.
    if (close == std::string_view::npos) break;
    out.append(page.substr(at, open - at));
    std::string kept = kept_marker_rules(page.substr(open + kOpen.size(), close - open - kOpen.size()), page);
    // A block that keeps no rule disappears together with its tags.
    if (!kept.empty()) out.append(kOpen).append(kept).append(kClose);
    at = close + kClose.size();
  }
  out.append(page.substr(at));
  return out;
}

}  // namespace ovra
