/*
 * Checks the action values a slide may carry, and edits action attributes in slide markup by
 * searching the text rather than parsing it. find_attribute is the scanner; the loops around it go
 * on from an offset that is valid in the text as just edited. strip_actions_to drops the links to
 * one slide, and strip_actions_not_in turns links by number into links by id and drops those that
 * match no slide. Dropping an action also drops the tip in the same tag.
 */
#include "ovra/actions.h"

#include <algorithm>
#include <charconv>

#include "ovra/unicode_space.h"

namespace ovra::actions {

namespace {

bool is_id_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '#';
}

bool starts_without_case(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (size_t i = 0; i < lower_prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

bool is_link_address(std::string_view address) {
  if (address.size() < 7) return false;
  if (!starts_without_case(address, "http://") && !starts_without_case(address, "https://") &&
      !starts_without_case(address, "mailto:"))
    return false;
  // Walks by character, not by byte, so that spaces and control characters outside ASCII are found
  // too.
  for (size_t i = 0; i < address.size();) {
    auto [cp, len] = detail::code_point_at(address, i);
    // A byte that starts no character is not something a link may carry.
    if (len == 0) return false;
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || detail::is_unicode_space(cp) || cp == '"' || cp == '<' ||
        cp == '>')
      return false;
    i += len;
  }
  return true;
}

}  // namespace

// Accepts the four fixed words, "slide:" with a non-empty id, or "url:" with a link address. As
// '#' is an id character, a link by number such as "slide:#3" is valid too.
bool is_valid(std::string_view value) {
  if (value == "next" || value == "previous" || value == "first" || value == "last") return true;
  if (value.starts_with("slide:")) {
    std::string_view id = value.substr(6);
    if (id.empty()) return false;
    for (char c : id)
      if (!is_id_char(c)) return false;
    return true;
  }
  if (value.starts_with("url:")) return is_link_address(value.substr(4));
  return false;
}

namespace {

constexpr std::string_view kAction = "data-od-action";
constexpr std::string_view kTip = "data-od-action-tip";

// The start of the code point that ends just before `at`.
size_t previous_start(std::string_view text, size_t at) {
  // Steps back over at most three continuation bytes, the most a UTF-8 character has after its
  // first byte. The offset must be above zero.
  size_t i = at - 1;
  while (i > 0 && at - i < 4 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

bool space_before(std::string_view text, size_t at) {
  if (at == 0) return false;
  size_t p = previous_start(text, at);
  auto [cp, len] = detail::code_point_at(text, p);
  // The decoded character must end exactly at the offset; a broken sequence before it does not
  // count as space.
  return len == at - p && detail::is_unicode_space(cp);
}

size_t back_over_space(std::string_view text, size_t at) {
  while (space_before(text, at)) at = previous_start(text, at);
  return at;
}

// The number of a slide-number link ("slide:#" then an optional "+" and
// decimal digits, no overflow), or none.
std::optional<uint64_t> slide_number(std::string_view value) {
  // Skips the seven characters of "slide:#", which callers must have checked for.
  std::string_view digits = value.substr(7);
  // from_chars does not accept a leading '+', so it is taken off first.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

}  // namespace

// Finds the next name="value" at or after the offset, with double quotes and white space in front,
// so a longer name that merely ends in this one is passed over. The end it reports is one past the
// closing quote.
std::optional<Attribute> find_attribute(std::string_view text, std::string_view name, size_t from) {
  const std::string pattern = std::string(name) + "=\"";
  size_t at = from;
  while (at <= text.size()) {
    size_t hit = text.find(pattern, at);
    if (hit == std::string_view::npos) return std::nullopt;
    at = hit + pattern.size();
    if (!space_before(text, hit)) continue;
    size_t close = text.find('"', at);
    if (close == std::string_view::npos) continue;
    return Attribute{hit, close + 1, std::string(text.substr(at, close - at))};
  }
  return std::nullopt;
}

// Cuts the attribute with the white space before it, so that <a data-od-action="next" b> becomes
// <a b>. It returns the offset in the shortened text from which a search can go on.
size_t remove_action_attributes(std::string& text, size_t start, size_t end) {
  size_t from = back_over_space(text, start);
  text.erase(from, end - from);
  // The tag's '<' is looked for before the cut; at offset zero there is nothing before it, and
  // from - 1 would wrap around.
  size_t lt = from == 0 ? std::string::npos : text.rfind('<', from - 1);
  size_t tag = lt == std::string::npos ? 0 : lt;
  size_t gt = text.find('>', tag);
  if (gt == std::string::npos) gt = text.size();
  if (auto tip = find_attribute(text, kTip, tag); tip && tip->start < gt) {
    size_t tip_from = back_over_space(text, tip->start);
    text.erase(tip_from, tip->end - tip_from);
    // The tip may stand before the action, and cutting it then shifts the later text to the left.
    // The smaller offset lies at or before both cuts, so no attribute is skipped.
    return std::min(tip_from, from);
  }
  return from;
}

std::string strip_actions_to(std::string_view text, std::string_view id) {
  std::string out(text);
  const std::string target = "slide:" + std::string(id);
  size_t at = 0;
  while (auto a = find_attribute(out, kAction, at)) {
    // After a removal the search resumes at the cut, as the following text has moved there;
    // otherwise it resumes after the attribute.
    at = a->value == target ? remove_action_attributes(out, a->start, a->end) : a->end;
  }
  return out;
}

// Works in two passes: the first makes one id for each slide that a link names by number, the
// second rewrites the links. With two slides, "slide:#2" fills ids[1] and becomes "slide:" with
// that id, while "slide:#3" is removed and counted. Slides that no such link names keep an empty
// entry.
std::pair<std::vector<std::optional<std::string>>, size_t> strip_actions_not_in(
    std::vector<std::string>& slides, const std::function<std::string()>& make_id) {
  const uint64_t count = slides.size();
  std::vector<std::optional<std::string>> ids(slides.size());
  for (const std::string& text : slides) {
    size_t at = 0;
    while (auto a = find_attribute(text, kAction, at)) {
      at = a->end;
      if (!a->value.starts_with("slide:#")) continue;
      auto n = slide_number(a->value);
      if (n && *n >= 1 && *n <= count && !ids[*n - 1]) ids[*n - 1] = make_id();
    }
  }
  size_t removed = 0;
  for (std::string& text : slides) {
    size_t at = 0;
    while (auto a = find_attribute(text, kAction, at)) {
      if (!a->value.starts_with("slide:#")) {
        at = a->end;
        continue;
      }
      auto n = slide_number(a->value);
      if (n && *n >= 1 && *n <= count) {
        // The id is present because the first pass used the same range test on the same links; the
        // two tests must stay alike.
        const std::string written = std::string(kAction) + "=\"slide:" + *ids[*n - 1] + "\"";
        text.replace(a->start, a->end - a->start, written);
        // Goes on after the new text, so an id just written is not examined again.
        at = a->start + written.size();
      } else {
        // Reached for zero, for a number above the slide count, and for text after the '#' that is
        // not a number.
        at = remove_action_attributes(text, a->start, a->end);
        ++removed;
      }
    }
  }
  return {std::move(ids), removed};
}

}  // namespace ovra::actions
