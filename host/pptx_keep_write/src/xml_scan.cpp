/*
 * Finds tags, attributes and element ranges in XML text by byte offset, without building a tree,
 * so a caller can cut and join the original bytes. The tag helpers are plain string searches,
 * while the two functions that need nesting run an xml::Reader and count depth. An element's span
 * starts from a textual match of its opening tag, whose offset goes to the depth count to find the
 * matching close; the child spans start from that same close. Offsets handed back are relative to
 * the text passed in, so positions read from a substring are shifted first. Input that breaks off
 * yields nullopt or an empty list.
 */
#include "ovra/pptx_keep_write/xml_scan.h"

#include "ovra/unicode_space.h"
#include "ovra/utf8.h"
#include "ovra/xml/reader.h"

namespace ovra::pptx {
namespace {

// Where a tag name that starts at `from` ends: at white space, "/" or ">",
// or at the end of the text.
size_t name_end(std::string_view text, size_t from) {
  size_t i = from;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '/' || c == '>' || c == ' ' || (c >= 0x09 && c <= 0x0D)) return i;
      ++i;
      continue;
    }
    // Bytes from 0x80 up are decoded, because a Unicode space ends a name just as an ASCII one
    // does.
    auto [cp, len] = detail::code_point_at(text, i);
    if (len == 0) {
      // A byte that does not decode counts as part of the name. Stepping over it singly keeps the
      // loop moving on broken UTF-8.
      ++i;
      continue;
    }
    if (detail::is_unicode_space(cp)) return i;
    i += len;
  }
  return i;
}

// `from` must not be empty: the search resumes at hit + from.size(), which would then never
// advance.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  if (s.find(from) == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  size_t at = 0;
  for (size_t hit; (hit = s.find(from, at)) != std::string::npos; at = hit + from.size()) {
    out.append(s, at, hit - at);
    out += to;
  }
  out.append(s, at);
  s = std::move(out);
}

}  // namespace

size_t tag_end(std::string_view text, size_t from) { return text.find('>', from); }

std::string lossy_text(std::string_view bytes) { return utf8_lossy(bytes); }

std::vector<std::string_view> start_tags(std::string_view text, std::string_view local) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (true) {
    size_t lt = text.find('<', at);
    if (lt == std::string_view::npos) break;
    size_t end_of_name = name_end(text, lt + 1);
    size_t gt = text.find('>', lt);
    // Without a ">" behind this "<" no later tag can be complete either, so the scan stops.
    if (gt == std::string_view::npos) break;
    std::string_view name = text.substr(lt + 1, end_of_name - lt - 1);
    if (local_name(name) == local) out.push_back(text.substr(lt, gt - lt + 1));
    at = gt + 1;
  }
  return out;
}

std::string_view local_name(std::string_view tag) {
  size_t from = 0;
  while (from < tag.size() && tag[from] == '<') ++from;
  // Takes a whole tag or a bare name: "<p:cNvPr id=..." and "p:cNvPr" both give "cNvPr". A closing
  // tag gives an empty name, since its "/" ends the name at once.
  std::string_view name = tag.substr(from, name_end(tag, from) - from);
  size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::optional<std::string> tag_attr(std::string_view tag, std::string_view name) {
  for (char quote : {'"', '\''}) {
    // The leading space keeps "id" from matching inside "r:id" or "spid".
    std::string pattern = " ";
    pattern += name;
    pattern += '=';
    pattern += quote;
    size_t at = tag.find(pattern);
    if (at == std::string_view::npos) continue;
    size_t from = at + pattern.size();
    size_t close = tag.find(quote, from);
    if (close == std::string_view::npos) return std::nullopt;
    std::string value(tag.substr(from, close - from));
    replace_all(value, "&quot;", "\"");
    replace_all(value, "&apos;", "'");
    replace_all(value, "&lt;", "<");
    replace_all(value, "&gt;", ">");
    // The ampersand comes last, so "&amp;lt;" turns into "&lt;" and is not decoded a second time
    // into "<".
    replace_all(value, "&amp;", "&");
    return value;
  }
  return std::nullopt;
}

// `start` must be the offset of an opening tag. The result is where the matching closing tag
// begins, not ends: for "<a><b/></a>" from 0 it is 7. A closing or self-closing tag met at depth 0
// means there is nothing to close.
std::optional<size_t> element_close(std::string_view text, size_t start) {
  if (start > text.size()) return std::nullopt;
  xml::Reader reader(text.substr(start));
  xml::Event e;
  size_t depth = 0;
  while (reader.next(e)) {
    switch (e.kind) {
      case xml::Kind::start_tag:
        ++depth;
        break;
      case xml::Kind::end_tag:
        if (depth == 0) return std::nullopt;
        if (depth == 1) return start + e.start;
        --depth;
        break;
      case xml::Kind::empty_tag:
        if (depth == 0) return std::nullopt;
        break;
      case xml::Kind::end:
        return std::nullopt;
      default:
        break;
    }
  }
  return std::nullopt;
}

std::optional<Span> element_span(std::string_view text, std::string_view qname) {
  std::string pattern = "<";
  pattern += qname;
  size_t p = 0;
  while (true) {
    p = text.find(pattern, p);
    if (p == std::string_view::npos) return std::nullopt;
    size_t behind = p + pattern.size();
    if (behind >= text.size()) return std::nullopt;
    // The name has to end here, otherwise "<p:ext" would stop at "<p:extLst>".
    if (name_end(text, behind) == behind) break;
    ++p;
  }
  size_t gt = text.find('>', p);
  std::string_view open = text.substr(p, (gt == std::string_view::npos ? text.size() : gt) - p);
  // A self-closing element has no closing tag to look for, so its span is the tag itself.
  if (open.ends_with('/')) {
    if (gt == std::string_view::npos) return std::nullopt;
    return Span{p, gt + 1};
  }
  auto close = element_close(text, p);
  if (!close) return std::nullopt;
  size_t end = text.find('>', *close);
  if (end == std::string_view::npos) return std::nullopt;
  return Span{p, end + 1};
}

std::vector<Span> child_spans(std::string_view text, size_t start) {
  std::vector<Span> out;
  auto close = element_close(text, start);
  // A self-closing parent lands here too, and so has no children.
  if (!close) return out;
  size_t gt = text.find('>', start);
  if (gt == std::string_view::npos || gt + 1 > *close) return out;
  const size_t b = gt + 1;
  xml::Reader reader(text.substr(b, *close - b));
  xml::Event e;
  size_t depth = 0;
  size_t open = 0;
  while (reader.next(e)) {
    switch (e.kind) {
      case xml::Kind::start_tag:
        // Only a child's own opening tag sets `open`; deeper tags just move the depth. In
        // "<a><b/><c>x</c></a>" the spans are 3 to 7 and 7 to 15, with `b` = 3 added to the
        // reader's offsets.
        if (depth == 0) open = e.start;
        ++depth;
        break;
      case xml::Kind::end_tag:
        if (depth > 1) {
          --depth;
        } else {
          out.push_back({b + open, b + e.end});
          depth = 0;
        }
        break;
      case xml::Kind::empty_tag:
        if (depth == 0) out.push_back({b + e.start, b + e.end});
        break;
      case xml::Kind::end:
        return out;
      default:
        break;
    }
  }
  return out;
}

}  // namespace ovra::pptx
