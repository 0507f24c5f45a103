/*
 * Walks a tag's raw attribute bytes, one attribute per `next`, checking the syntax on the way and
 * adding `base_` to turn local positions into input offsets. The end or the first error sets
 * `done_`, which ends the walk for good. Names and values are views, so the input must outlive
 * them.
 */
#include "ovra/xml/attributes.h"

#include <algorithm>

namespace ovra::xml {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool ends_attr_name(char c) {
  return is_space(c) || c == '=' || c == '"' || c == '\'' || c == '/' || c == '>' || c == '<';
}

constexpr size_t kFewNames = 8;

}  // namespace

// The tag's body must be a view into `input`, since the offset is a pointer difference: for <a
// b="1"> at byte 0 the body begins at 2 and `name_start` is 3.
Attributes::Attributes(std::string_view input, const Event& tag)
    : raw_(tag.body), base_(static_cast<size_t>(tag.body.data() - input.data())) {}

bool Attributes::fail(size_t at, const char* reason) {
  done_ = true;
  error_ = Error{base_ + at, reason};
  return false;
}

bool Attributes::seen_before(std::string_view name) {
  if (many_.empty()) {
    if (std::find(few_.begin(), few_.end(), name) != few_.end()) return true;
    few_.push_back(name);
    // The ninth name moves all nine into the set, and the list is not consulted again.
    if (few_.size() > kFewNames) many_.insert(few_.begin(), few_.end());
    return false;
  }
  return !many_.insert(name).second;
}

bool Attributes::next(Attribute& a) {
  if (done_) return false;
  const size_t n = raw_.size();
  size_t p = pos_;
  size_t spaces = p;
  while (p < n && is_space(raw_[p])) ++p;
  if (p >= n) {
    done_ = true;
    return false;
  }
  // `pos_` stands just after the last closing quote, so a="1"b="2" fails at the b.
  if (p == spaces) return fail(p, "attributes must be separated by white space");
  const size_t name_start = p;
  while (p < n && !ends_attr_name(raw_[p])) ++p;
  if (p == name_start) return fail(p, "an attribute without a name");
  const std::string_view name = raw_.substr(name_start, p - name_start);
  while (p < n && is_space(raw_[p])) ++p;
  if (p >= n || raw_[p] != '=') return fail(name_start, "an attribute without \"=\" and a value");
  ++p;
  while (p < n && is_space(raw_[p])) ++p;
  if (p >= n || (raw_[p] != '"' && raw_[p] != '\'')) return fail(p, "an attribute value without quotes");
  const char quote = raw_[p];
  const size_t close = raw_.find(quote, p + 1);
  if (close == std::string_view::npos) return fail(p, "an attribute value that is never closed");
  a.name = name;
  a.value = raw_.substr(p + 1, close - p - 1);
  a.name_start = base_ + name_start;
  a.value_start = base_ + p + 1;
  a.repeated = seen_before(name);
  pos_ = close + 1;
  return true;
}

}  // namespace ovra::xml
