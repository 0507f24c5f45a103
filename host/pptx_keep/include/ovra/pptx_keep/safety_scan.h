// The one gate a PowerPoint package passes before its parts are stored with
// a deck or written back into a file: whatever runs code, opens files or
// reaches outside the package is taken out (or refuses the package as a
// whole when it sits in a part the package cannot do without), and every
// relationships part is written again from what is left. What was taken out
// is said in short notes ("macros"), which `refusal_lines` turns into the
// lines a person reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ovra/pptx_keep/package.h"
#include "ovra/xml/reader.h"

namespace ovra::pptx {

struct ScanKept {
  PartMap parts;
  std::vector<std::string> notes;  // in the order found
};

// The parts that may be kept and the notes, or why none may: "the original
// is too large", "its list of content types could not be read", "{note} in
// {part}" for a core part, "a list of links in it could not be read".
using ScanAnswer = std::variant<ScanKept, std::string>;

inline constexpr size_t kMostKeptParts = 20000;
inline constexpr uint64_t kMostKeptBytes = 1073741824;
inline constexpr std::string_view kTooLarge = "the original is too large";

ScanAnswer scan_pptx_package(PartMap parts);

// The first refusal note an XML part earns (a reader fault or document type,
// an action that runs a program or opens a file, a package object), or none.
std::optional<std::string> check_xml_part(std::string_view text);

// The decoded value of the first attribute of a start tag whose local name
// is `name`; none when there is none. `failed` is set when the attribute
// list or the matching value cannot be read.
std::optional<std::string> attr_value(std::string_view input, const xml::Event& tag, std::string_view name,
                                      bool& failed);

// "macros" or "an ActiveX control" by the part's name alone.
std::optional<std::string> name_refusal(std::string_view name);
bool is_xml_part(std::string_view name, std::string_view content_type);
// Parts a presentation cannot do without: refused content there refuses
// the whole package.
bool is_core_part(std::string_view name, std::string_view content_type);

// One line per distinct note, in first order: "{what} (not kept, for
// safety)" or "{what} {n} times (not kept, for safety)".
std::vector<std::string> refusal_lines(const std::vector<std::string>& notes);
std::string refusal_line(std::string_view note, size_t count);

}  // namespace ovra::pptx
