// Positional scans over PowerPoint XML held as text. The keep writer edits
// parts by copying, cutting and replacing byte ranges, so that everything
// outside an edited range stays as the stored source or the export wrote
// it; these scans find the ranges. `start_tags`, `local_name` and
// `tag_attr` are plain text searches; `element_close` and `child_spans` run
// the XML reader over a stretch of the text to find where elements end.
//
// Positions are byte offsets into the whole text; a range holds its start
// and not its end. Names compare byte for byte.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra::pptx {

struct Span {
  size_t start = 0;
  size_t end = 0;
  std::string_view of(std::string_view text) const { return text.substr(start, end - start); }
  bool operator==(const Span&) const = default;
};

// Every start tag (self-closing ones too) whose local name is `local`, from
// its "<" to the first ">" after it, in document order. The search is by
// text: a tag inside a comment counts, and a ">" inside a value ends it.
std::vector<std::string_view> start_tags(std::string_view text, std::string_view local);

// The name of a tag (leading "<"s skipped) after its last ":"; an end tag
// has the empty name.
std::string_view local_name(std::string_view tag);

// The value of ` {name}="..."` (else ` {name}='...'`) in a start tag, with
// the five predefined entities decoded once each; none when neither is
// written, or when the value found first is never closed.
std::optional<std::string> tag_attr(std::string_view tag, std::string_view name);

// The offset of the "<" of the closing tag of the element whose "<" is at
// `start`; none for a self-closing element or text that does not read.
std::optional<size_t> element_close(std::string_view text, size_t start);

// The first element named exactly `qname` ("p:sldIdLst"), from its "<" to
// just behind its closing ">"; only the first is tried.
std::optional<Span> element_span(std::string_view text, std::string_view qname);

// The ranges of the direct children of the element whose "<" is at `start`.
std::vector<Span> child_spans(std::string_view text, size_t start);

// The first ">" at or after `from`, or npos.
size_t tag_end(std::string_view text, size_t from);

// Part bytes as text, invalid UTF-8 replaced by U+FFFD.
std::string lossy_text(std::string_view bytes);

}  // namespace ovra::pptx
