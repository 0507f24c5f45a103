// The deck's review comments written into the page's PowerPoint package as
// PowerPoint's own: one comment authors part, one comment list per slide
// that has comments, the relationships that reach them and their content
// types. The classic comment format has no resolved flag, so the first
// comment of a resolved thread opens with "[Resolved] " (the import takes
// it off again); replies are tied to their thread by PowerPoint 2012's
// threading extension.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/result.h"

namespace ovra::pptx {

// One comment as the page sends it.
struct ExportComment {
  std::string id;
  std::string author;
  std::string text;
  std::string created;
  bool resolved = false;
  std::optional<std::string> reply_to;
};

using CommentLists = std::vector<std::vector<ExportComment>>;

// Text for XML content and attribute values: " & < > escaped, carriage
// returns and what XML does not allow dropped, the apostrophe kept.
std::string escape_xml_text(std::string_view text);

// The part's text (invalid UTF-8 replaced by U+FFFD) with `text` inserted
// before the last `close`; "A part has no {close}" without one.
Result<std::string> append_before_close(std::string_view part, std::string_view close, std::string_view text);

// The first character of each word, upper-cased, cut to two; "?" for a
// name with no word.
std::string author_initials(std::string_view name);

// An RFC 3339 time as UTC with milliseconds and no zone designator;
// "2000-01-01T00:00:00.000" for anything else.
std::string comment_date(std::string_view created);

// The package with the comments added, list n (from 1) belonging to slide
// part n; every list empty gives the bytes back unopened.
Result<std::string> write_pptx_comments(std::string_view package, const CommentLists& comments);

}  // namespace ovra::pptx
