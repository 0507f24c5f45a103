/*
 * Turns PowerPoint click links into the deck's own action texts, such as "next" or "slide:#3", and
 * writes those as element attributes. The two passes over a slide's shapes, one for text runs and
 * one for whole shapes, both go through read_click_action; where it returns none they add a note
 * instead, worded by what runs_a_program says. Slide numbers come from positions in slide_parts,
 * so that list must be in the order the deck numbers its slides.
 */
#include <algorithm>

#include "ovra/pptx_actions.h"
#include "ovra/pptx_reader.h"
#include "ovra/pptx_values.h"
#include "ovra/unicode_space.h"

namespace ovra::pptx {
namespace {

constexpr std::string_view kSlideJump = "ppaction://hlinksldjump";
constexpr std::string_view kShowJump = "ppaction://hlinkshowjump?jump=";

// Changes ASCII letters alone, so the bytes of UTF-8 characters pass through unchanged.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

}  // namespace

// A link without an action URI can only become a web or mail address; one with a URI is matched
// case-sensitively against the known forms, and anything else gives none.
std::optional<std::string> read_click_action(const ClickAction& link, const Relationships& rels,
                                             std::string_view folder, const std::vector<std::string>& slide_parts) {
  std::optional<std::string> target;
  if (link.rel_id) {
    if (auto it = rels.find(*link.rel_id); it != rels.end()) target = it->second;
  }
  if (!link.action_uri) {
    if (!target) return std::nullopt;
    // References are expanded here because action_attributes escapes the result again; an "&amp;"
    // left as written would be escaped twice.
    const std::string resolved = unescape_text(detail::trim_unicode_space(*target));
    const std::string lower = ascii_lower(resolved);
    if (lower.size() >= 7 && (lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("mailto:"))) {
      return "url:" + resolved;
    }
    return std::nullopt;
  }
  const std::string& action = *link.action_uri;
  if (action == kSlideJump) {
    if (!target) return std::nullopt;
    const std::string part = resolve_part_path(folder, *target);
    auto at = std::find(slide_parts.begin(), slide_parts.end(), part);
    if (at == slide_parts.end()) return std::nullopt;
    // Counted from 1: a part found at index 2 gives "slide:#3".
    return "slide:#" + std::to_string(at - slide_parts.begin() + 1);
  }
  if (action.size() > kShowJump.size() && action.starts_with(kShowJump)) {
    const std::string_view rest = std::string_view(action).substr(kShowJump.size());
    if (rest == "nextslide") return "next";
    if (rest == "previousslide") return "previous";
    if (rest == "firstslide") return "first";
    if (rest == "lastslide") return "last";
  }
  return std::nullopt;
}

bool runs_a_program(const std::optional<std::string>& action) {
  // An absent action counts as empty text and so matches no prefix.
  const std::string lower = ascii_lower(detail::trim_unicode_space(action.value_or("")));
  for (std::string_view prefix : {"ppaction://program", "ppaction://ole", "ppaction://macro", "ppaction://hlinkfile"}) {
    if (lower.starts_with(prefix)) return true;
  }
  return false;
}

void apply_word_links(std::vector<Shape>& shapes, const Relationships& rels, std::string_view folder,
                      const std::vector<std::string>& slide_parts, const ColourTable& colours,
                      std::vector<std::string>& notes) {
  const auto hlink = colour_table_get(colours, "hlink");
  for (Shape& s : shapes) {
    for (Paragraph& p : s.paragraphs) {
      for (TextRun& r : p.runs) {
        if (!r.link) continue;
        if (auto action = read_click_action(*r.link, rels, folder, slide_parts)) {
          r.action = std::move(action);
          r.underline = true;
          // A colour the run states itself wins over the theme's link colour.
          if (!r.own_colour && hlink) r.colour = hlink;
        } else {
          notes.emplace_back(runs_a_program(r.link->action_uri) ? kWordsProgramNote : kWordsNoEquivalentNote);
        }
      }
    }
  }
}

void apply_shape_actions(std::vector<Shape>& shapes, const Relationships& rels, std::string_view folder,
                         const std::vector<std::string>& slide_parts, std::vector<std::string>& notes) {
  for (Shape& s : shapes) {
    if (!s.click) continue;
    if (auto action = read_click_action(*s.click, rels, folder, slide_parts)) {
      s.action = std::move(action);
    } else {
      notes.emplace_back(runs_a_program(s.click->action_uri) ? kShapeProgramNote : kShapeNoEquivalentNote);
    }
  }
}

std::string action_attributes(const std::optional<std::string>& action, const std::optional<ClickAction>& link) {
  if (!action) return "";
  // The leading space lets the result be appended straight after a tag's name or another
  // attribute.
  std::string out = " data-od-action=\"" + escape_markup(*action) + "\"";
  // The tip is written only beside an action, and a blank one is dropped.
  if (link && link->tooltip && !detail::trim_unicode_space(*link->tooltip).empty()) {
    out += " data-od-action-tip=\"" + escape_markup(*link->tooltip) + "\"";
  }
  return out;
}

}  // namespace ovra::pptx
