// PowerPoint review comments in both of PowerPoint's formats, read into the
// deck's comment model: ids that carry the slide's number, threads one level
// deep, and the resolved state shared by a whole thread. The authors reader
// and the attribute lookup are shared with the PowerPoint export.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/pptx_reader.h"

namespace ovra::pptx {

// Author id to name, from ppt/commentAuthors.xml or ppt/authors.xml; what
// stands before the first fault of the markup.
std::map<std::string, std::string> read_comment_authors(std::string_view authors);

// The first attribute of a start tag with this local name, its references
// decoded; none when absent or undecodable.
std::optional<std::string> find_attr_value(std::string_view tag, std::string_view name);

// A creation time as the deck keeps it: UTC times without an offset gain Z.
std::string normalise_comment_time(std::string_view time);

std::map<std::string, std::optional<std::string>> comment_parent_map(const std::vector<ImportedComment>& comments);
std::vector<std::string> resolved_comment_ids(const std::vector<ImportedComment>& comments);

// Reads one part by name; none when it is missing or refused.
using PartReader = std::function<std::optional<std::string>(const std::string&)>;

// The comments of slide `slide` (counted from 1) from its comment parts.
std::vector<ImportedComment> read_pptx_comments(const PartReader& read, const std::vector<std::string>& parts,
                                                size_t slide);

inline constexpr size_t kMostReplyMoves = 16;

}  // namespace ovra::pptx
