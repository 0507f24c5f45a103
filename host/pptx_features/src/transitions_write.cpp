/*
 * Stamps the slides of a .pptx with their transitions and turns the deck's number and date boxes
 * into PowerPoint fields. The package is rewritten entry for entry; a slide part's number, taken
 * from its name, picks its items in the two lists. A deck name and a time become one transition
 * element, which goes into the slide as text at a fixed place. Field boxes are then found by their
 * name text, renamed, and where their row has a type, their first run is converted. All edits are
 * plain string searches, with no XML parser, so they depend on how the markup is spelled.
 */
#include "ovra/pptx_features/transitions_write.h"

#include <array>
#include <limits>

#include "ovra/pptx_features/package_pass.h"
#include "ovra/pptx_transitions.h"
#include "ovra/unicode_space.h"
#include "ovra/utf8.h"

namespace ovra::pptx {
namespace {

// The names the show still reads, for the row they stand for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kLegacy{{
    {"slide-left", "push-left"},
    {"slide-right", "push-right"},
    {"zoom", "zoom-in"},
    {"split-in", "split-h"},
    {"blinds", "blinds-h"},
}};

// One kind of deck box and what becomes of it. The type and id go into the a:fld element as they
// stand; a row with an empty type only has its box renamed and needs no id.
struct FieldRow {
  std::string_view shape;     // the name the export gives the box
  std::string_view renamed;   // PowerPoint's own name for it
  std::string_view type;      // empty: the box keeps its text
  std::string_view id;
};

// In this order: "OvraDeck date" must not be taken for the start of
// "OvraDeck date today", which the closing quote of a name text sees to.
constexpr std::array<FieldRow, 3> kFields{{
    {"OvraDeck slide number", "Slide Number", "slidenum", "{4D9A4C1E-6B0D-4E8A-9F1A-1A5C0B2E3D01}"},
    {"OvraDeck date today", "Date", "datetime1", "{4D9A4C1E-6B0D-4E8A-9F1A-1A5C0B2E3D02}"},
    {"OvraDeck date", "Date", "", ""},
}};

// The two code points bracket an origin mark inside a name. They are searched for as their three
// UTF-8 bytes.
constexpr std::string_view kMarkOpen = "\xEE\x80\x86";   // U+E006
constexpr std::string_view kMarkClose = "\xEE\x80\x87";  // U+E007

// Changes A to Z alone, whatever the locale. Bytes of multi-byte UTF-8 characters pass through
// untouched.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A name text of `shape` in the part: name="{shape}", or name="{shape}"
// with one origin mark before the closing quote.
struct NameText {
  // Offset of the n in name=, and the length up to and including the closing quote. The mark holds
  // its two brackets as well, is empty when there is none, and views the searched text, so it must
  // be copied before that text changes.
  size_t at = 0;
  size_t length = 0;
  std::string_view mark;
};

// Returns the first match whose shape name is complete. For the shape "OvraDeck date", the text
// name="OvraDeck date today" has a space after the opening, neither a quote nor a mark, so the
// search moves on.
std::optional<NameText> find_name_text(std::string_view text, std::string_view shape) {
  const std::string opening = "name=\"" + std::string(shape);
  for (size_t at = text.find(opening); at != std::string_view::npos; at = text.find(opening, at + 1)) {
    const size_t after = at + opening.size();
    if (after < text.size() && text[after] == '"') return NameText{at, after + 1 - at, {}};
    if (text.substr(after).starts_with(kMarkOpen)) {
      const size_t close = text.find(kMarkClose, after + kMarkOpen.size());
      if (close == std::string_view::npos) continue;
      const std::string_view inside = text.substr(after + kMarkOpen.size(), close - after - kMarkOpen.size());
      const size_t end = close + kMarkClose.size();
      // No quote inside keeps the match within one attribute value. With two marks in a row, the
      // byte after the first close is not the quote, so the name is not taken.
      if (inside.find('"') == std::string_view::npos && inside.find(kMarkOpen) == std::string_view::npos &&
          end < text.size() && text[end] == '"') {
        return NameText{at, end + 1 - at, text.substr(after, end - after)};
      }
    }
  }
  return std::nullopt;
}

// The segment's first run as a field of the row's type, and for a slide
// number whatever followed its digits as a plain run after it. A run
// without its markers, or with no text to show, is left as it is.
void convert_first_run(std::string& segment, const FieldRow& row) {
  // With its closing bracket the pattern cannot match <a:rPr. The 5 used below is this tag's
  // length, and the 6 that of </a:r>.
  const size_t start = segment.find("<a:r>");
  if (start == std::string::npos) return;
  const size_t close = segment.find("</a:r>", start);
  if (close == std::string::npos) return;
  const size_t end = close + 6;
  const std::string_view run = std::string_view(segment).substr(start, end - start);
  // The tag is left open in the pattern so that a text element with attributes, such as xml:space,
  // is found too; the next search finds where the tag ends.
  const size_t t = run.find("<a:t", 5);
  if (t == std::string_view::npos) return;
  const size_t gt = run.find('>', t);
  if (gt == std::string_view::npos) return;
  const size_t text_end = run.find("</a:t>", gt + 1);
  if (text_end == std::string_view::npos) return;
  // Whatever lies between the run's start and its text, normally the run properties. It is copied
  // into the field and into the trailing run, so both keep the same look.
  const std::string_view props = run.substr(5, t - 5);
  const std::string_view text = run.substr(gt + 1, text_end - gt - 1);

  std::string_view shown = text;
  std::string_view rest;
  if (row.type == "slidenum") {
    // "12 of 30" gives 12 as the field's text and " of 30" as the rest. "Slide 7" has no leading
    // digit, so the run stays plain text.
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) return;
    shown = text.substr(0, digits);
    rest = text.substr(digits);
  } else if (text.empty()) {
    return;
  }
  std::string field = "<a:fld id=\"" + std::string(row.id) + "\" type=\"" + std::string(row.type) + "\">";
  field.append(props).append("<a:t>").append(shown).append("</a:t></a:fld>");
  // The rest often starts with a blank, as in " of 30", which xml:space="preserve" asks the reader
  // to keep.
  if (!rest.empty()) field.append("<a:r>").append(props).append("<a:t xml:space=\"preserve\">").append(rest).append("</a:t></a:r>");
  // The views above point into the segment, so the field is built in full before this replaces the
  // run.
  segment.replace(start, end - start, field);
}

// A slide past the end of the list is treated like one whose item has no value.
std::optional<uint32_t> entry_at(const std::vector<std::optional<uint32_t>>& list, uint64_t k) {
  return k < list.size() ? list[k] : std::nullopt;
}

}  // namespace

// Accepts one leading plus and leading zeros, so slide012.xml gives 12 and slide+3.xml gives 3. A
// result is at least 1, which lets the caller subtract one for a list index.
std::optional<uint64_t> slide_part_number(std::string_view name) {
  constexpr std::string_view kStart = "ppt/slides/slide";
  constexpr std::string_view kEnd = ".xml";
  if (name.size() <= kStart.size() + kEnd.size() || !name.starts_with(kStart) || !name.ends_with(kEnd)) {
    return std::nullopt;
  }
  std::string_view digits = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    // The test divides instead of multiplying, so n * 10 + d cannot wrap. Once n is at the
    // maximum, further digits leave it there.
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // A number past any list only needs to stay past it.
    n = n > (std::numeric_limits<uint64_t>::max() - d) / 10 ? std::numeric_limits<uint64_t>::max() : n * 10 + d;
  }
  if (n == 0) return std::nullopt;
  return n;
}

// Gives nothing only when the name has no row in the table and there is no time. A time of 0 is
// still a time: "none" with 0 gives a bare element with advTm="0".
std::optional<std::string> transition_xml(std::string_view name, std::optional<uint32_t> advance_ms) {
  std::string advance;
  if (advance_ms) advance = " advClick=\"1\" advTm=\"" + std::to_string(*advance_ms) + "\"";
  std::string wanted = ascii_lower(detail::trim_unicode_space(name));
  for (const auto& [legacy, current] : kLegacy) {
    // None of the current names is itself a legacy name, so going on through the list cannot
    // replace the name twice.
    if (wanted == legacy) wanted = std::string(current);
  }
  if (!wanted.empty()) {
    for (const TransitionElement& row : transition_elements()) {
      if (row.name != wanted) continue;
      std::string out = "<p:transition spd=\"med\"" + advance + "><p:" + std::string(row.element);
      if (!row.orient.empty()) out += " orient=\"" + std::string(row.orient) + "\"";
      if (!row.dir.empty()) out += " dir=\"" + std::string(row.dir) + "\"";
      return out + "/></p:transition>";
    }
  }
  if (!advance_ms) return std::nullopt;
  return "<p:transition spd=\"med\"" + advance + "/>";
}

// A transition anywhere in the slide, even inside an mc:Choice, leaves the slide as it is. The new
// one goes before p:timing because the slide schema fixes that order; with neither a timing nor a
// closing tag, nothing is inserted.
std::string with_transition(std::string slide, std::string_view transition) {
  if (slide.find("<p:transition") != std::string::npos) return slide;
  size_t at = slide.find("<p:timing");
  if (at == std::string::npos) at = slide.rfind("</p:sld>");
  if (at == std::string::npos) return slide;
  slide.insert(at, transition);
  return slide;
}

// Each round replaces one matching name text with a name that no row looks for, so the loop runs
// out of matches. A box with no </p:sp> after it ends its row, and the next row still runs.
std::string with_fields(std::string slide) {
  for (const FieldRow& row : kFields) {
    while (auto name = find_name_text(slide, row.shape)) {
      const size_t end = slide.find("</p:sp>", name->at);
      if (end == std::string::npos) break;
      std::string segment = slide.substr(name->at, end - name->at);
      // The mark is a view into the slide, so it is copied here before the slide is changed.
      const std::string renamed = "name=\"" + std::string(row.renamed) + std::string(name->mark) + "\"";
      if (!row.type.empty()) convert_first_run(segment, row);
      // The name text opens the segment; the run lies after it.
      segment.replace(0, name->length, renamed);
      slide.replace(name->at, end - name->at, segment);
    }
  }
  return slide;
}

Result<std::string> write_pptx_transitions(std::string_view package,
                                           const std::vector<std::optional<std::string>>& transitions,
                                           const std::vector<std::optional<uint32_t>>& advance_ms) {
  return rewrite_package(package, [&](const std::string& name, std::string& bytes) {
    const auto number = slide_part_number(name);
    if (!number) return;
    // The number is at least 1, so this cannot wrap, and one that stopped at the maximum still
    // lies past the end of both lists.
    const uint64_t k = *number - 1;
    const std::string_view deck_name = k < transitions.size() && transitions[k] ? std::string_view(*transitions[k]) : "";
    const auto transition = transition_xml(deck_name, entry_at(advance_ms, k));
    // A slide that is not UTF-8 keeps its bytes exactly, though its entry is packed again with the
    // others.
    if (!is_valid_utf8(bytes)) return;
    if (transition) bytes = with_transition(std::move(bytes), *transition);
    // The three shape names share this start, so a slide without it skips the per-row searches.
    if (bytes.find("name=\"OvraDeck ") != std::string::npos) bytes = with_fields(std::move(bytes));
  });
}

}  // namespace ovra::pptx
