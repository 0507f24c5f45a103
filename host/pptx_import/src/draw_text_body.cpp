// A text body in one pass over its paragraphs: blank ones in the middle
// become spacers, list items gather into ul and ol elements whose numbering
// carries across deeper levels, and items whose marker has its own colour
// or size get one marker rule each.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>

#include "ovra/omml.h"
#include "ovra/pptx_actions.h"
#include "ovra/pptx_draw.h"
#include "ovra/pptx_marker_rules.h"
#include "ovra/pptx_reader.h"
#include "ovra/pptx_text_draw.h"
#include "ovra/unicode_space.h"

namespace ovra::pptx {
namespace {

constexpr double kEmuPerPoint = 12700;

// Converts lengths to vmin of the slide height, itself held in points; with no positive height
// each length becomes 0.
struct Vmin {
  double slide_points;
  double of_points(double points) const { return slide_points > 0 ? points / slide_points * 100 : 0; }
  double of_emu(double emu) const { return of_points(emu / kEmuPerPoint); }
};

// The shortest text that reads back as the same number.
std::string plain(double v) {
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, p) : "0";
}

// Halves away from zero; out of range saturates, not-a-number is 0.
int64_t rounded_i64(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  // The literal rounds to 2^63 as a double, the first value that does not fit, so the test must be
  // >=. Casting such a value would be undefined behaviour.
  if (r >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

bool is_blank(const Paragraph& p) { return detail::trim_unicode_space(runs_text(p.runs)).empty(); }

bool is_title(const Shape& s) {
  return s.placeholder_type && (*s.placeholder_type == "title" || *s.placeholder_type == "ctrTitle");
}

// Encodes one code point by its size: 0x2022 needs three bytes and gives E2 80 A2.
std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// What the symbol fonts' code points draw; every other one is a bullet.
char32_t symbol_character(char32_t code) {
  switch (code) {
    case 0x6C: return 0x25CF;
    case 0x6E: return 0x25A0;
    case 0x71: return 0x2751;
    case 0x76: return 0x2756;
    case 0xA7: return 0x25AA;
    case 0xD8: return 0x27A2;
    case 0xE8: return 0x2794;
    case 0xFB: return 0x2717;
    case 0xFC: return 0x2713;
    default: return 0x2022;
  }
}

// The first seven characters carry letter kind and case, so "alphaLcPeriod" gives lower-alpha; the
// punctuation after them is ignored and "arabicPeriod" falls through to decimal.
std::string list_style_of(std::string_view scheme) {
  const std::string_view head = scheme.substr(0, 7);
  if (head == "alphaLc") return "lower-alpha";
  if (head == "alphaUc") return "upper-alpha";
  if (head == "romanLc") return "lower-roman";
  if (head == "romanUc") return "upper-roman";
  return "decimal";
}

std::string align_of(std::string_view algn) {
  if (algn == "r") return "right";
  if (algn == "ctr") return "center";
  if (algn == "just") return "justify";
  return "left";
}

std::string box_style(const Shape& s, const Vmin& v) {
  // Insets are held as left, top, right, bottom, unlike the cell margins of a table, so the CSS
  // order takes indices 1, 2, 3, 0.
  const auto pad = insets_vmin(v.slide_points, s.insets, {91440, 45720, 91440, 45720}, 0, 4);
  std::string out = " box-sizing: border-box; padding: " + fixed(pad[1], 2) + "vmin " + fixed(pad[2], 2) + "vmin " +
                    fixed(pad[3], 2) + "vmin " + fixed(pad[0], 2) + "vmin;";
  if (s.no_wrap) out += " white-space: nowrap;";
  if (s.columns) {
    out += " column-count: " + std::to_string(s.columns->count) + "; column-gap: " + fixed(v.of_emu(s.columns->gap), 2) + "vmin;";
  }
  if (s.vert) {
    const std::string& w = *s.vert;
    if (w == "vert" || w == "wordArtVertRtl") {
      out += " writing-mode: vertical-rl;";
    } else if (w == "eaVert" || w == "wordArtVert" || w == "mongolianVert") {
      out += " writing-mode: vertical-rl; text-orientation: upright;";
    } else if (w == "vert270") {
      // CSS vertical-rl reads downwards; the half turn makes the text read upwards.
      out += " writing-mode: vertical-rl; transform-origin: center; rotate: 180deg;";
    }
  }
  out += " line-height: normal;";
  // A flex container ignores column-count, so a body with columns gives up its vertical anchoring.
  // Other anchors stay at the top by normal flow.
  if (!s.columns && s.anchor) {
    if (*s.anchor == "b") out += " display: flex; flex-direction: column; justify-content: flex-end;";
    else if (*s.anchor == "ctr") out += " display: flex; flex-direction: column; justify-content: center;";
  }
  return out;
}

// Spacing that is not in points is a fraction of a line, taken as 1.2em: 0.5 becomes 0.6em of the
// paragraph's font size. The negated comparison also turns away not-a-number.
std::string spacing_piece(const std::optional<Spacing>& spacing, std::string_view side, const Vmin& v) {
  if (!spacing || !(spacing->value > 0)) return "";
  if (spacing->points) return "margin-" + std::string(side) + ": " + fixed(v.of_points(spacing->value), 2) + "vmin;";
  return "margin-" + std::string(side) + ": " + fixed(spacing->value * 1.2, 2) + "em;";
}

// The first run with the largest size among those that show words.
const TextRun* largest_sized_run(const Paragraph& p) {
  const TextRun* best = nullptr;
  for (const TextRun& r : p.runs) {
    if (r.math || r.text == "\n" || !r.size || detail::trim_unicode_space(r.text).empty()) continue;
    if (!best || *r.size > *best->size) best = &r;
  }
  return best;
}

// The last number given out at a level. paragraph() clears a level before adding to it, so no
// level has two entries.
struct Counter {
  std::string scheme;
  uint8_t level = 0;
  int32_t number = 0;
};

// Writes one body and is then spent, because write() moves the output away; the shape is held by
// reference and must outlive the writer. open_list_ names the list element now open, while
// counters_ lives on after that element closes, which is how numbering resumes in a later one.
class BodyWriter {
 public:
  BodyWriter(const Shape& s, double slide_height) : s_(s), heading_(is_title(s)), v_{slide_height / kEmuPerPoint}, height_(slide_height) {}

  std::string write() {
    // Blank paragraphs after the last one with text are dropped. If all are blank, last stays
    // empty and the result is an empty string.
    std::optional<size_t> last;
    for (size_t i = 0; i < s_.paragraphs.size(); ++i) {
      if (!is_blank(s_.paragraphs[i])) last = i;
    }
    for (size_t i = 0; last && i <= *last; ++i) {
      const Paragraph& p = s_.paragraphs[i];
      if (is_blank(p)) spacer(p);
      else paragraph(p);
    }
    close_list();
    if (!rules_.empty()) {
      out_ += "<style data-pptx-style>";
      for (const std::string& r : rules_) out_ += r;
      out_ += "</style>";
    }
    return std::move(out_);
  }

 private:
  // The key is exactly "ul" for bullets and starts with "ol" for numbered lists, so one comparison
  // picks the closing tag.
  void close_list() {
    if (!open_list_) return;
    out_ += *open_list_ == "ul" ? "</ul>" : "</ol>";
    open_list_.reset();
  }

  void spacer(const Paragraph& p) {
    // The spacer may not sit inside a list, but counters_ is left alone: items 1 and 2, a blank,
    // then a third item open a new list with start 3.
    close_list();
    // Height is 1.15 times the paragraph's end size, else that of the last sized run seen; 20.7 is
    // the same factor applied to 18 points.
    const double points = p.end_size ? *p.end_size * 1.15 : last_run_size_ ? *last_run_size_ * 1.15 : 20.7;
    out_ += "<p style=\"margin: 0; height: " + fixed(v_.of_points(points), 2) + "vmin;\"></p>";
    first_element_ = false;
  }

  void paragraph(const Paragraph& p) {
    for (const TextRun& r : p.runs) {
      if (r.size) {
        last_run_size_ = r.size;
        break;
      }
    }
    // Paragraphs of a body placeholder count as list items unless they explicitly switch the
    // bullet off.
    const bool item = p.has_bullet || (s_.placeholder_type == std::optional<std::string>("body") && !p.no_bullet);
    // Going back to a shallower level ends the numbering below it, so after 1, a, b, 2 the next
    // sub-item starts afresh.
    std::erase_if(counters_, [&](const Counter& c) { return c.level > p.level; });
    std::optional<std::string> key;
    int32_t number = 0;
    if (item && p.auto_number) {
      const std::string& scheme = *p.auto_number;
      // start_at counts only when a sequence begins; with the same scheme at the same level the
      // number goes on by one, and stops at INT32_MAX instead of overflowing.
      number = static_cast<int32_t>(p.start_at);
      for (const Counter& c : counters_) {
        if (c.level == p.level && c.scheme == scheme) number = c.number == INT32_MAX ? c.number : c.number + 1;
      }
      std::erase_if(counters_, [&](const Counter& c) { return c.level == p.level; });
      counters_.push_back({scheme, p.level, number});
      // Scheme and level are both in the key, so a change of either closes the list. Levels are
      // therefore successive lists, not nested ones, and the start attribute carries the count
      // across.
      key = "ol " + scheme + " " + std::to_string(p.level);
    } else {
      // A paragraph without a number ends the sequence at its own level, while shallower ones go
      // on: bullets at level 1 after item 2 still let item 3 follow.
      std::erase_if(counters_, [&](const Counter& c) { return c.level == p.level; });
      if (item) key = "ul";
    }
    if (!(open_list_ && open_list_ == key)) {
      close_list();
      if (key) open(p, *key, number);
    }

    std::string style = margin_pieces(p, item);
    // The paragraph itself takes the largest run's size and font, so that its em spacing and list
    // marker scale with the visible text instead of an inherited size.
    if (const TextRun* big = largest_sized_run(p); big && height_ > 0) {
      style += "font-size: " + fixed(v_.of_points(*big->size), 2) + "vmin;";
      if (big->font) style += "font-family: " + font_stack(*big->font) + ";";
    }
    if (p.align) style += "text-align: " + align_of(*p.align) + ";";
    // The three forms exclude one another, in this order. The percentage is relative to a line of
    // 1.2, so single spacing, 1.0, gives 1.2.
    if (p.line_spacing_pct) style += "line-height: " + fixed(*p.line_spacing_pct * 1.2, 2) + ";";
    else if (p.line_height) style += "line-height: " + fixed(*p.line_height, 2) + ";";
    else if (p.line_spacing_pts) style += "line-height: " + fixed(v_.of_points(*p.line_spacing_pts), 2) + "vmin;";
    // Space before is dropped at the top of the body; a leading spacer already counts as the first
    // element.
    if (!first_element_) style += spacing_piece(p.space_before, "top", v_);
    style += spacing_piece(p.space_after, "bottom", v_);
    if (item && key == std::optional<std::string>("ul") && p.bullet_char && !p.bullet_char->empty()) {
      style += "list-style-type: '" + bullet_marker(*p.bullet_char, p.bullet_font) + "  ';";
    }

    const char* element = item ? "li" : heading_ ? "h1" : "p";
    std::string attrs;
    if (item) {
      // marker_rule numbers its rule one past the current size, and the class is named after the
      // push, so both give the same number. Adding to rules_ between the two would break the
      // match.
      if (auto rule = marker_rule(p)) {
        rules_.push_back(std::move(*rule));
        attrs += " class=\"pptx-bu-" + std::to_string(rules_.size()) + "\"";
      }
      if (p.level != 0) attrs += " data-od-level=\"" + std::to_string(p.level) + "\"";
    }
    out_ += std::string("<") + element + attrs + " style=\"margin: 0; " + style + "\">" + draw_runs(p.runs, height_) + "</" +
            element + ">";
    first_element_ = false;
  }

  // The list's padding comes from the margin of the item that opens it; later items in the same
  // list do not alter it.
  void open(const Paragraph& p, const std::string& key, int32_t number) {
    double padding = 3.0;
    if (p.margin_left && v_.of_emu(*p.margin_left) > 0) padding = v_.of_emu(*p.margin_left);
    if (key == "ul") {
      out_ += "<ul data-od-role=\"bullets\" style=\"margin: 0; padding-left: " + fixed(padding, 2) + "vmin;\">";
    } else {
      out_ += "<ol data-od-role=\"bullets\" data-od-num=\"" + escape_markup(*p.auto_number) + "\" start=\"" +
              std::to_string(static_cast<uint32_t>(number)) + "\" style=\"margin: 0; padding-left: " + fixed(padding, 2) +
              "vmin; list-style-type: " + list_style_of(*p.auto_number) + ";\">";
    }
    open_list_ = key;
  }

  std::string margin_pieces(const Paragraph& p, bool item) const {
    std::string out;
    const std::string by_level = p.level != 0 ? "margin-left: " + plain(p.level * 2.5) + "vmin;" : "";
    // Items are stepped by level only, 2.5vmin each, so level 2 gives 5vmin; their own margin
    // already went into the list's padding. Other paragraphs prefer their margin, then the
    // inherited one, and use the level only when both are missing.
    if (item || (!p.margin_left && !p.inherited_margin)) {
      out += by_level;
    } else {
      const double m = p.margin_left ? *p.margin_left : *p.inherited_margin;
      if (m > 0) out += "margin-left: " + fixed(v_.of_emu(m), 2) + "vmin;";
    }
    if (!item && p.indent && *p.indent != 0) out += "text-indent: " + fixed(v_.of_emu(*p.indent), 2) + "vmin;";
    return out;
  }

  std::optional<std::string> marker_rule(const Paragraph& p) const {
    // The rule is tied to the shape's id, so without one the marker keeps its default look.
    if (!s_.pptx_id) return std::nullopt;
    MarkerRule rule;
    rule.shape_id = *s_.pptx_id;
    rule.colour = p.bullet_colour;
    // A size within half a percent of the text's own is treated as unchanged. Clamping before the
    // cast matters, as a negative or huge value would not fit the unsigned type.
    if (p.bullet_size_pct && std::abs(*p.bullet_size_pct - 1) > 0.005) {
      const double percent = std::round(*p.bullet_size_pct * 100);
      rule.size_percent = static_cast<uint32_t>(std::clamp(percent, 0.0, 4294967295.0));
    }
    rule.item = rules_.size() + 1;
    return bullet_marker_rule(rule);
  }

  const Shape& s_;
  bool heading_;
  Vmin v_;
  double height_;
  std::string out_;
  std::optional<std::string> open_list_;
  std::vector<Counter> counters_;
  std::vector<std::string> rules_;
  bool first_element_ = true;
  std::optional<double> last_run_size_;
};


}  // namespace

// Uses only the first code point. The result is meant for a single-quoted CSS string inside an
// attribute, hence the backslash first and the markup escape last.
std::string bullet_marker(const std::string& bullet_char, const std::optional<std::string>& bullet_font) {
  auto [c, len] = detail::code_point_at(bullet_char, 0);
  if (!len) return "";
  // Symbol fonts place their glyphs at 0xF000 plus the code: 0xF0A7 becomes 0xA7 and draws a small
  // square. With a Wingdings font the code comes bare, so "l", 0x6C, draws a filled circle.
  if (c >= 0xF020 && c <= 0xF0FF) {
    c = symbol_character(c - 0xF000);
  } else if (bullet_font) {
    std::string lower = *bullet_font;
    for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    if (lower.starts_with("wingdings")) c = symbol_character(c);
  }
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return "";
  std::string quoted = utf8_of(c);
  if (c == '\'' || c == '\\') quoted.insert(0, "\\");
  return escape_markup(quoted);
}

// Wraps from the inside out: escaped text, style span, sup or sub, then the action span, so that a
// link covers the run whole. Breaks and equations return early and take none of these.
std::string run_html(const TextRun& run, double slide_height) {
  if (run.text == "\n") return "<br>";
  if (run.math) return equation_html(*run.math);
  const std::string css = run_css(run, slide_height);
  std::string body = escape_markup(run.text);
  if (!css.empty()) body = "<span style=\"" + css + "\">" + body + "</span>";
  if (run.baseline > 0) body = "<sup>" + body + "</sup>";
  else if (run.baseline < 0) body = "<sub>" + body + "</sub>";
  if (!run.action) return body;
  return "<span" + action_attributes(run.action, run.link) + ">" + body + "</span>";
}

std::string draw_runs(const std::vector<TextRun>& runs, double slide_height) {
  std::string out;
  for (const TextRun& r : runs) {
    // The test is on the text alone, so an equation run needs some text to be drawn.
    if (!r.text.empty()) out += run_html(r, slide_height);
  }
  return out;
}

TextBodyHtml draw_text_body(const Shape& shape, double slide_height) {
  TextBodyHtml out;
  // A title keeps its role even when blank; for other shapes the role tells text from an empty
  // box.
  if (is_title(shape)) {
    out.role = "title";
    out.heading = true;
  } else {
    out.role = all_paragraphs_blank(shape.paragraphs) ? "shape" : "body";
  }
  out.box_style = box_style(shape, Vmin{slide_height / kEmuPerPoint});
  out.content = BodyWriter(shape, slide_height).write();
  if (shape.autofit && !shape.paragraphs.empty()) {
    // Both fractions are written in hundred-thousandths: a scale of 0.9 with a reduction of 0.1
    // gives "90000 10000".
    out.fit = " data-od-fit=\"" + std::to_string(rounded_i64(shape.autofit->font_scale * 100000)) + " " +
              std::to_string(rounded_i64(shape.autofit->line_reduction * 100000)) + "\"";
  }
  return out;
}

}  // namespace ovra::pptx
