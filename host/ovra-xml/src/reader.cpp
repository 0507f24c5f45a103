/*
 * Cuts a byte slice into adjoining events: `next` chooses by the byte at `pos_`, and `read_markup`
 * by the byte after "<". A successful read starts its event at `pos_` and moves `pos_` to the
 * event's end, so no byte is skipped. Start tags push their names on `open_`, and end tags must
 * match its top. Errors go through `fail`, which makes them permanent. Events and open names are
 * views, so the input must outlive them.
 */
#include "ovra/xml/reader.h"

#include <cstring>
#include <utility>

namespace ovra::xml {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Ends a name: white space or a character that only markup uses.
bool ends_name(char c) { return is_space(c) || c == '/' || c == '>' || c == '<'; }

// Searches from `from` up to but not including `to`, which must not be smaller; the answer counts
// from the start of `s`, not from `from`.
size_t find_char(std::string_view s, size_t from, size_t to, char c) {
  const void* hit = std::memchr(s.data() + from, c, to - from);
  return hit ? static_cast<size_t>(static_cast<const char*>(hit) - s.data()) : std::string_view::npos;
}

}  // namespace

std::string Error::text() const { return reason + " at byte " + std::to_string(offset); }

bool Reader::fail(size_t at, std::string reason) {
  failed_ = true;
  error_ = Error{at, std::move(reason)};
  // Moving `pos_` to the fault lets `position` report it; `failed_` keeps reading from resuming
  // there.
  pos_ = at;
  return false;
}

bool Reader::next(Event& e) {
  if (failed_) return false;
  const size_t n = in_.size();
  if (pos_ >= n) {
    // The end event is empty and leaves `pos_` alone, so later calls come back to it.
    e = Event{Kind::end, n, n, {}, {}};
    return true;
  }
  const char c = in_[pos_];
  if (c == '<') return read_markup(e);
  if (c == '&') {
    // The ";" must come before the next markup, so that a stray "&" cannot
    // swallow the tags after it.
    size_t lt = find_char(in_, pos_ + 1, n, '<');
    size_t stop = lt == std::string_view::npos ? n : lt;
    size_t semi = find_char(in_, pos_ + 1, stop, ';');
    if (semi == std::string_view::npos) return fail(pos_, "a reference without \";\" before the next markup");
    // An empty name, as in "&;", passes here; `decode` is what refuses it.
    e = Event{Kind::reference, pos_, semi + 1, in_.substr(pos_ + 1, semi - pos_ - 1), {}};
    pos_ = semi + 1;
    return true;
  }
  size_t lt = find_char(in_, pos_, n, '<');
  size_t stop = lt == std::string_view::npos ? n : lt;
  // The byte at `pos_` is neither "<" nor "&", so a text event holds at least one byte and reading
  // always advances.
  size_t amp = find_char(in_, pos_, stop, '&');
  if (amp != std::string_view::npos) stop = amp;
  e = Event{Kind::text, pos_, stop, {}, in_.substr(pos_, stop - pos_)};
  pos_ = stop;
  return true;
}

bool Reader::read_markup(Event& e) {
  if (pos_ + 1 >= in_.size()) return fail(pos_, "unterminated tag");
  switch (in_[pos_ + 1]) {
    case '/': return read_end_tag(e);
    case '!': return read_bang(e);
    case '?': return read_pi(e);
    default: return read_tag(e);
  }
}

bool Reader::read_tag(Event& e) {
  const size_t n = in_.size();
  size_t p = pos_ + 1;
  while (p < n && !ends_name(in_[p])) ++p;
  if (p == pos_ + 1) return fail(pos_, "a tag without a name");
  const std::string_view name = in_.substr(pos_ + 1, p - pos_ - 1);
  const size_t name_end = p;
  // A ">" inside a quoted value does not end the tag.
  while (p < n) {
    const char c = in_[p];
    if (c == '>') break;
    if (c == '"' || c == '\'') {
      size_t close = find_char(in_, p + 1, n, c);
      if (close == std::string_view::npos) return fail(pos_, "unterminated tag <" + std::string(name));
      p = close + 1;
      continue;
    }
    // This error points at the inner "<" itself, while the unterminated cases point at the start
    // of the tag.
    if (c == '<') return fail(p, "\"<\" inside the tag <" + std::string(name));
    ++p;
  }
  if (p >= n) return fail(pos_, "unterminated tag <" + std::string(name));
  // In <a/> at byte 0, `name_end` is 2 and `p` is 3, so the "/" at 2 marks the tag empty and stays
  // out of the body. The first test keeps the look back from reaching into the name, as in <a>,
  // where both are 2.
  const bool empty = p > name_end && in_[p - 1] == '/';
  const size_t attrs_end = empty ? p - 1 : p;
  if (!empty) {
    // Only start tags count towards the limit: the 1025th open element is refused, while an empty
    // tag at that depth still passes because it opens nothing.
    if (open_.size() >= kMaxDepth) return fail(pos_, "more than 1024 open elements");
    open_.push_back(name);
  }
  e = Event{empty ? Kind::empty_tag : Kind::start_tag, pos_, p + 1, name,
            in_.substr(name_end, attrs_end - name_end)};
  pos_ = p + 1;
  return true;
}

bool Reader::read_end_tag(Event& e) {
  const size_t n = in_.size();
  size_t p = pos_ + 2;
  while (p < n && !ends_name(in_[p])) ++p;
  const std::string_view name = in_.substr(pos_ + 2, p - pos_ - 2);
  if (name.empty()) return fail(pos_, "an end tag without a name");
  while (p < n && is_space(in_[p])) ++p;
  if (p >= n) return fail(pos_, "unterminated end tag </" + std::string(name));
  if (in_[p] != '>') return fail(pos_, "the end tag </" + std::string(name) + " holds more than its name");
  if (open_.empty()) return fail(pos_, "the end tag </" + std::string(name) + "> closes no element");
  // Names are compared byte for byte, prefix included, so two prefixes bound to the same namespace
  // do not match.
  if (open_.back() != name) {
    return fail(pos_, "the end tag </" + std::string(name) + "> does not match the open element <" +
                          std::string(open_.back()) + ">");
  }
  open_.pop_back();
  e = Event{Kind::end_tag, pos_, p + 1, name, {}};
  pos_ = p + 1;
  return true;
}

bool Reader::read_bang(Event& e) {
  const std::string_view rest = in_.substr(pos_);
  if (rest.starts_with("<!--")) {
    // The search begins after the four opening bytes, so their dashes cannot serve as the close:
    // <!--> stays open, and <!----> is an empty comment.
    size_t close = in_.find("-->", pos_ + 4);
    if (close == std::string_view::npos) return fail(pos_, "unterminated comment");
    e = Event{Kind::comment, pos_, close + 3, {}, in_.substr(pos_ + 4, close - pos_ - 4)};
    pos_ = close + 3;
    return true;
  }
  if (rest.starts_with("<![CDATA[")) {
    size_t close = in_.find("]]>", pos_ + 9);
    if (close == std::string_view::npos) return fail(pos_, "unterminated CDATA section");
    e = Event{Kind::cdata, pos_, close + 3, {}, in_.substr(pos_ + 9, close - pos_ - 9)};
    pos_ = close + 3;
    return true;
  }
  if (rest.starts_with("<!DOCTYPE")) return read_doctype(e);
  return fail(pos_, "\"<!\" begins no comment, CDATA section or document type");
}

bool Reader::read_pi(Event& e) {
  // Starting after "<?" keeps the "?" of "<?>" from closing the instruction it opens.
  size_t close = in_.find("?>", pos_ + 2);
  if (close == std::string_view::npos) return fail(pos_, "unterminated processing instruction");
  size_t p = pos_ + 2;
  while (p < close && !is_space(in_[p])) ++p;
  const std::string_view target = in_.substr(pos_ + 2, p - pos_ - 2);
  if (target.empty()) return fail(pos_, "a processing instruction without a target");
  // Only the exact target "xml" makes a declaration; "xml-stylesheet" is an ordinary instruction.
  // The body keeps the white space after the target.
  e = Event{target == "xml" ? Kind::declaration : Kind::processing_instruction, pos_, close + 2, target,
            in_.substr(p, close - p)};
  pos_ = close + 2;
  return true;
}

bool Reader::read_doctype(Event& e) {
  // The declaration is passed over, never interpreted: quoted literals,
  // comments and processing instructions are skipped so that a "]" or ">"
  // inside them does not end it early.
  const size_t n = in_.size();
  size_t p = pos_ + 9;
  bool subset = false;
  // Gives the byte after `close`, or `n` when it is not found, which ends the loop and leads to
  // the error at the bottom.
  auto skip_to = [&](std::string_view close, size_t from) {
    size_t at = in_.find(close, from);
    return at == std::string_view::npos ? n : at + close.size();
  };
  while (p < n) {
    const char c = in_[p];
    if (c == '"' || c == '\'') {
      size_t close = find_char(in_, p + 1, n, c);
      p = close == std::string_view::npos ? n : close + 1;
    } else if (subset && in_.compare(p, 4, "<!--") == 0) {
      p = skip_to("-->", p + 4);
    } else if (subset && in_.compare(p, 2, "<?") == 0) {
      p = skip_to("?>", p + 2);
    } else if (c == '[' && !subset) {
      subset = true;
      ++p;
    } else if (c == ']' && subset) {
      subset = false;
      // In <!DOCTYPE a [<!ENTITY b "]>">]> the quoted "]>" is skipped whole and the next ">" is
      // passed over inside the subset. The last "]" then leaves the subset, so the final ">" ends
      // the event.
      ++p;
    } else if (c == '>' && !subset) {
      e = Event{Kind::doctype, pos_, p + 1, {}, in_.substr(pos_ + 9, p - pos_ - 9)};
      pos_ = p + 1;
      return true;
    } else {
      ++p;
    }
  }
  return fail(pos_, "unterminated document type declaration");
}

}  // namespace ovra::xml
