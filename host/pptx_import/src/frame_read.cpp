/*
 * Collects the pictures, charts and tables of a slide while its XML is walked element by element.
 * start, text and end follow the tags, and paragraphs and colours arrive through calls of their
 * own, told apart by the stack of open elements. A table builds up in stages: the current cell is
 * filled, end_cell moves it to the row, and end_row moves the row to the shape. Since the cell,
 * row and open border are shared state, calls must come in document order.
 */
#include "frame_read.h"

#include <algorithm>
#include <cmath>

#include "ovra/pptx_draw.h"
#include "ovra/pptx_reader.h"
#include "ovra/unicode_space.h"

namespace ovra::pptx {
namespace {

// Looks at any depth of the stack, not only at the nearest parent.
bool has(const FrameReading::Stack& open, std::string_view local) {
  return std::find(open.begin(), open.end(), local) != open.end();
}

// A number that reads and is finite; an infinite or NaN crop or width
// would only turn into nonsense further on.
std::optional<double> finite(const std::optional<std::string>& text) {
  auto v = number_of(text);
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}

// The numbers index borders and border_none, and draw_table reads them in the same order: left,
// right, top, bottom.
std::optional<int> border_side(std::string_view local) {
  if (local == "lnL") return 0;
  if (local == "lnR") return 1;
  if (local == "lnT") return 2;
  if (local == "lnB") return 3;
  return std::nullopt;
}

bool on(const std::optional<std::string>& v) { return v && (*v == "true" || *v == "1"); }

bool blank(std::string_view s) { return detail::trim_unicode_space(s).empty(); }

}  // namespace

// True means the element was dealt with here. shape may be null, and cells and rows are then still
// tracked so that the state stays in step.
bool FrameReading::start(Shape* shape, std::string_view tag, std::string_view local, bool empty, const Stack& open,
                         std::vector<std::string>& notes, std::vector<Shape>& backgrounds) {
  if (local == "blip") {
    auto id = xml_attr(tag, "embed");
    if (shape) {
      if (id) shape->image = id;
    } else if (has(open, "bg") && id) {
      Shape bg;
      bg.kind = ShapeKind::picture;
      bg.id = "bg";
      bg.background = true;
      bg.image = id;
      backgrounds.push_back(std::move(bg));
    }
    return true;
  }
  if (local == "chart") {
    if (shape) shape->chart = xml_attr(tag, "id");
    else notes.emplace_back("a chart");
    return true;
  }
  if (local == "tc") {
    cell_ = TableCell{};
    cell_text_.clear();
    cell_has_text_ = false;
    border_.reset();
    cell_.grid_span = attr_count(tag, "gridSpan");
    cell_.row_span = attr_count(tag, "rowSpan");
    cell_.merged = on(xml_attr(tag, "hMerge")) || on(xml_attr(tag, "vMerge"));
    // Written empty it is still a cell, so the later cells keep their columns.
    if (empty) end_cell();
    return true;
  }
  if (local == "tr") {
    row_texts_.clear();
    row_cells_.clear();
    // An unreadable height is stored as 0 instead of being skipped, which keeps heights and rows
    // at the same index; draw_table then omits the height.
    if (shape) shape->row_heights.push_back(finite(xml_attr(tag, "h")).value_or(0));
    if (empty) end_row(shape);
    return true;
  }
  if (local == "tcPr") {
    static constexpr std::string_view kMargins[] = {"marL", "marR", "marT", "marB"};
    // A missing margin stays unset, so the drawing side can apply its default.
    for (size_t i = 0; i < 4; ++i) cell_.margins[i] = finite(xml_attr(tag, kMargins[i]));
    return true;
  }
  if (auto side = border_side(local); side && has(open, "tcPr")) {
    auto w = finite(xml_attr(tag, "w"));
    // Without a width the line is 12700 EMU, one point. border_ then stays set until the side's
    // end tag, so colours and noFill in between go to the border and not to the cell's fill.
    cell_.borders[*side] = CellBorder{std::nullopt, w.value_or(12700)};
    if (!empty) border_ = side;
    return true;
  }
  if (local == "noFill" && has(open, "tcPr")) {
    if (border_) {
      // Recorded apart from the missing colour, because a border switched off draws nothing while
      // an unstated one gets the default line.
      cell_.border_none[*border_] = true;
      cell_.borders[*border_].colour.reset();
    } else {
      cell_.fill.reset();
    }
    return true;
  }
  if (!shape) return false;
  Shape& s = *shape;
  if (local == "srcRect") {
    Crop c{finite(xml_attr(tag, "l")).value_or(0), finite(xml_attr(tag, "t")).value_or(0),
           finite(xml_attr(tag, "r")).value_or(0), finite(xml_attr(tag, "b")).value_or(0)};
    // A crop of zero on all four sides is the same as none and is not stored.
    if (c.l != 0 || c.t != 0 || c.r != 0 || c.b != 0) s.crop = c;
    return true;
  }
  if (local == "tblPr") {
    s.table_options = collect_true_flags(tag, {"firstRow", "firstCol", "lastRow", "lastCol"});
    return true;
  }
  if (local == "tableStyleId") {
    // An engaged style_id_ is what tells text() to gather; end() trims the result and disengages
    // it.
    if (empty) s.table_style.reset();
    else style_id_.emplace();
    return true;
  }
  if (local == "gridCol") {
    if (auto w = finite(xml_attr(tag, "w"))) s.grid_columns.push_back(*w);
    return true;
  }
  if (!has(open, "blip")) return false;
  if (local == "alphaModFix") {
    auto amt = finite(xml_attr(tag, "amt"));
    // Amounts are in hundred-thousandths, so 50000 gives 0.5; without a readable amount any
    // earlier alpha is removed.
    s.alpha = amt ? std::optional<double>(std::clamp(*amt / 100000, 0.0, 1.0)) : std::nullopt;
  } else if (local == "biLevel") {
    auto thresh = finite(xml_attr(tag, "thresh"));
    s.bilevel = thresh ? std::clamp(*thresh / 100000, 0.0, 1.0) : 0.5;
  } else if (local == "lum") {
    const double bright = attr_unit_fraction(tag, "bright"), contrast = attr_unit_fraction(tag, "contrast");
    if (bright != 0 || contrast != 0) s.lum = {bright, contrast};
  } else if (local == "grayscl") {
    s.grayscale = true;
  } else if (local == "duotone") {
    // Emptied here so that only the colours picture_colour adds from this element remain.
    s.duotone.clear();
  } else if (local == "clrChange") {
    s.colour_change = ColourChange{};
  } else {
    return false;
  }
  return true;
}

void FrameReading::end(Shape* shape, std::string_view local) {
  if (local == "tc") {
    end_cell();
  } else if (local == "tr") {
    end_row(shape);
  } else if (border_side(local)) {
    border_.reset();
  } else if (local == "tableStyleId" && style_id_) {
    if (shape) {
      std::string_view trimmed = detail::trim_unicode_space(*style_id_);
      shape->table_style = trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
    }
    style_id_.reset();
  }
}

void FrameReading::text(std::string_view piece, const Stack& open) {
  if (open.empty()) return;
  if (open.back() == "tableStyleId" && style_id_) {
    *style_id_ += piece;
  } else if (open.back() == "t" && has(open, "tc") && !has(open, "oMath")) {
    cell_text_ += piece;
  }
}

// The enclosing element decides where the colour goes; an unresolved duotone colour is skipped,
// whereas the two ends of a colour change may be left empty.
void FrameReading::picture_colour(Shape& shape, const std::optional<std::string>& value, const Stack& open) {
  if (has(open, "duotone")) {
    if (value) shape.duotone.push_back(*value);
  } else if (shape.colour_change && has(open, "clrFrom")) {
    shape.colour_change->from = value;
  } else if (shape.colour_change && has(open, "clrTo")) {
    shape.colour_change->to = value;
  }
}

void FrameReading::cell_colour(const std::optional<std::string>& value) {
  if (border_) cell_.borders[*border_].colour = value;
  else cell_.fill = value;
}

// False tells the caller that the paragraph is not in a table cell. The first size and font found
// in the table become its defaults, against which cell_style compares each cell.
bool FrameReading::cell_paragraph(Shape& shape, const Paragraph& p, const Stack& open) {
  if (!has(open, "tc")) return false;
  if (!shape.table_text_size) {
    for (const TextRun& r : p.runs) {
      if (r.size) {
        shape.table_text_size = r.size;
        break;
      }
    }
  }
  if (!shape.table_font) shape.table_font = first_run_font(p.runs);
  const std::string joined = runs_text(p.runs);
  // The first run with visible text sets the look of the whole cell, and its paragraph the
  // alignment; later runs do not change either.
  if (!cell_has_text_ && !blank(joined)) {
    cell_has_text_ = true;
    for (const TextRun& r : p.runs) {
      if (blank(r.text)) continue;
      cell_.bold = r.bold;
      cell_.not_bold = r.not_bold;
      cell_.size = r.size;
      cell_.font = r.font;
      cell_.colour = r.colour;
      break;
    }
    cell_.align = p.align;
  }
  // The feed goes in front of a paragraph with text, so "a" and "b" give "a\nb" and no feed trails
  // after the last one.
  if (!cell_text_.empty() && !blank(joined)) cell_text_ += "\n";
  cell_text_ += joined;
  return true;
}

void FrameReading::end_cell() {
  row_texts_.push_back(std::move(cell_text_));
  row_cells_.push_back(std::move(cell_));
  // Moving leaves the old contents unspecified, so the cell and its text are reset explicitly
  // before the next one.
  cell_ = TableCell{};
  cell_text_.clear();
  cell_has_text_ = false;
  border_.reset();
}

void FrameReading::end_row(Shape* shape) {
  if (shape) {
    // Texts and cells are handed over together, which keeps both tables paired by row and column.
    // Without a shape the row is discarded.
    shape->table_texts.push_back(std::move(row_texts_));
    shape->table_cells.push_back(std::move(row_cells_));
  }
  row_texts_.clear();
  row_cells_.clear();
}

}  // namespace ovra::pptx
