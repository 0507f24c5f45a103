// What a slide's shapes take from elsewhere once they are read: their list
// style's sizes, the presentation's text defaults, the frame, size,
// alignment and weight of the layout's and master's placeholders, and the
// corrections that can only be made once sizes are known.
#include <algorithm>

#include "ovra/pptx_shape.h"
#include "ovra/unicode_space.h"

namespace ovra::pptx {
namespace {

// List levels past 8 share the entry for level 8, so a level of 12 reads index 8 and never runs
// past a nine-entry table.
size_t capped_level(uint8_t level) { return std::min<size_t>(level, 8); }

bool is_title_type(std::string_view t) { return t == "title" || t == "ctrTitle"; }

// With no runs the answer is false, so a blank shape is never taken for a field. One run of plain
// text among the fields is enough to fail.
bool all_fields_of(const std::vector<const TextRun*>& runs, std::string_view prefix) {
  if (runs.empty()) return false;
  for (const TextRun* r : runs) {
    if (!r->field || !r->field->starts_with(prefix)) return false;
  }
  return true;
}

}  // namespace

// Only fills sizes still unset, as the later size passes do, so the pass that runs first wins.
// Math runs are left without a size here.
void apply_list_style_sizes(std::vector<Shape>& shapes) {
  for (Shape& s : shapes) {
    if (s.kind != ShapeKind::shape) continue;
    for (Paragraph& p : s.paragraphs) {
      for (TextRun& r : p.runs) {
        if (!r.size && !r.math) r.size = s.level_sizes[capped_level(p.level)];
      }
    }
  }
}

// Placeholders are skipped because apply_placeholders gives them their sizes from the layout and
// master instead.
void apply_text_defaults(std::vector<Shape>& shapes, const TextDefaults& defaults) {
  for (Shape& s : shapes) {
    if (s.kind != ShapeKind::shape || s.placeholder_type) continue;
    for (Paragraph& p : s.paragraphs) {
      for (TextRun& r : p.runs) {
        if (!r.size && !r.math) r.size = defaults.default_text_size;
      }
      // Level 0 gets no inherited margin; deeper levels take the default for their own level.
      if (p.level >= 1) p.inherited_margin = defaults.level_margins[capped_level(p.level)];
    }
  }
}

// Without a layout nothing is inherited, even when a master is given. A missing master is replaced
// by an empty table so the lookups below need no null checks.
void apply_placeholders(std::vector<Shape>& shapes, const PlaceholderTable* layout, const PlaceholderTable* master) {
  if (!layout) return;
  static const PlaceholderTable kNone;
  if (!master) master = &kNone;
  for (Shape& s : shapes) {
    if (!s.placeholder_type) continue;
    const std::string& type = *s.placeholder_type;
    const LayoutPlaceholder* from_layout = find_placeholder(layout->placeholders, type, s.placeholder_idx, true);
    const LayoutPlaceholder* from_master = find_placeholder(master->placeholders, type, std::nullopt, false);
    // The frame is borrowed whole, and only when both extents are missing. A shape with a width
    // but zero height, such as a flat line, keeps its own position and size.
    if (s.cx <= 0 && s.cy <= 0) {
      const LayoutPlaceholder* framed = from_layout && from_layout->has_frame ? from_layout
                                        : from_master && from_master->has_frame ? from_master
                                                                                : nullptr;
      if (framed) s.x = framed->x, s.y = framed->y, s.cx = framed->cx, s.cy = framed->cy;
    }
    // The layout's size wins over the master's placeholder, and the master's general title or body
    // size is the last resort. Other types may end with no size at all.
    std::optional<double> size;
    if (from_layout && from_layout->size) size = from_layout->size;
    else if (from_master && from_master->size) size = from_master->size;
    else if (is_title_type(type)) size = master->title_size;
    else if (type == "body" || type == "obj" || type == "subTitle") size = master->body_size;
    std::optional<std::string> align;
    if (from_layout && from_layout->align) align = from_layout->align;
    else if (from_master && from_master->align) align = from_master->align;
    // An explicit "not bold" in the layout settles the matter, so a bold master is not consulted;
    // only an unstated weight falls through.
    bool bold = false;
    if (from_layout && from_layout->bold != Bold::unstated) bold = from_layout->bold == Bold::yes;
    else if (from_master && from_master->bold != Bold::unstated) bold = from_master->bold == Bold::yes;
    else bold = is_title_type(type) && master->title_bold;
    for (Paragraph& p : s.paragraphs) {
      if (p.level == 0 && !p.align && align) p.align = align;
      for (TextRun& r : p.runs) {
        if (!r.size) r.size = size;
        // Inheritance can only switch bold on, and a run that states its own weight keeps it.
        if (bold && !r.states_weight()) r.bold = true;
      }
    }
  }
}

void apply_size_factors(std::vector<Shape>& shapes) {
  for (Shape& s : shapes) {
    for (Paragraph& p : s.paragraphs) {
      for (TextRun& r : p.runs) {
        if (r.size_scale && r.size) *r.size *= *r.size_scale;
        r.size_scale.reset();
      }
    }
  }
}

// Turns spacing in points into a multiple of the text size, so sizes must be final first. With 24
// points, a font scale of 1 and a first sized run of 20, the line height becomes 1.2.
void apply_point_line_spacing(std::vector<Shape>& shapes) {
  for (Shape& s : shapes) {
    const double scale = s.autofit ? s.autofit->font_scale : 1;
    for (Paragraph& p : s.paragraphs) {
      if (!p.line_spacing_pts) continue;
      const double points = *p.line_spacing_pts;
      p.line_spacing_pts.reset();
      // A line height that is already set wins, and the point value is discarded.
      if (p.line_height) continue;
      for (const TextRun& r : p.runs) {
        if (!r.size) continue;
        // The first run with a size decides alone. If that size is zero or the ratio falls outside
        // 0.2 to 4, the line height stays unset and later runs are not tried.
        if (*r.size > 0) {
          const double ratio = points * scale / *r.size;
          if (ratio > 0.2 && ratio <= 4) p.line_height = ratio;
        }
        break;
      }
    }
  }
}

// When several shapes qualify for the same field, the last one wins because each match overwrites
// the one before.
SlideFields find_slide_fields(const std::vector<Shape>& shapes) {
  SlideFields f;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const Shape& s = shapes[i];
    std::string text;
    std::vector<const TextRun*> counted;
    for (size_t k = 0; k < s.paragraphs.size(); ++k) {
      if (k) text += " ";
      for (const TextRun& r : s.paragraphs[k].runs) {
        text += r.text;
        // Blank runs don't count, so spaces around a field do not stop the shape from being
        // recognised as one.
        if (!detail::trim_unicode_space(r.text).empty()) counted.push_back(&r);
      }
    }
    text = std::string(detail::trim_unicode_space(text));
    const std::string type = s.placeholder_type.value_or("");
    if (s.placeholder_type && type == "sldNum") {
      f.slide_number = i;
      continue;
    }
    if (s.placeholder_type && type == "ftr" && !text.empty()) {
      f.footer = std::pair<size_t, std::string>{i, text};
      continue;
    }
    if (s.placeholder_type && type == "dt" && !text.empty()) {
      bool automatic = false;
      // In a date placeholder a single datetime field among typed text makes the date automatic,
      // whereas an ordinary shape below must consist of such fields entirely.
      for (const TextRun* r : counted) automatic = automatic || (r->field && r->field->starts_with("datetime"));
      f.date = SlideFields::Date{i, automatic, text};
      continue;
    }
    if (all_fields_of(counted, "slidenum")) f.slide_number = i;
    else if (all_fields_of(counted, "datetime")) f.date = SlideFields::Date{i, true, text};
  }
  return f;
}

}  // namespace ovra::pptx
