// A table frame as one HTML table: the column grid in percentages, row
// heights and cell lengths in vmin of the slide height, one cell element
// per cell that is not covered by a neighbour's span, and each cell's
// flattened text, escaped, its paragraphs and breaks on lines of their own.
#include <cmath>
#include <string>

#include "ovra/pptx_frames.h"
#include "ovra/unicode_space.h"

namespace ovra::pptx {
namespace {

// Points, used when the shape carries no table_text_size. draw_table writes the size on the table
// element, and a cell restates its own only when it differs.
constexpr double kTableSize = 18;  // points
// EMU, 12700 to the point, so 7.2 points at the sides and 3.6 above and below; a margin the cell
// leaves unset takes its value from here.
constexpr std::array<double, 4> kCellMargins = {91440, 91440, 45720, 45720};  // left, right, top, bottom

// On a slide 540 points high, 18 points come to 3.33; a slide height of zero gives 0 instead of a
// division by zero.
std::string vmin_of_points(double points, double h_pt) { return fixed(h_pt > 0 ? points / h_pt * 100 : 0, 2); }

// A null cell means there is a text without a cell record; it still gets the default borders,
// padding and left alignment.
std::string cell_style(const TableCell* cell, bool plain_header, double h_pt, const std::optional<std::string>& table_font,
                       double table_size) {
  static constexpr const char* kSides[] = {"left", "right", "top", "bottom"};
  std::string css;
  for (size_t i = 0; i < 4; ++i) {
    const std::string side = kSides[i];
    // A usable colour wins over border_none, and a side with neither gets the thin theme border.
    // The index i means the same side in kSides, borders and border_none, so the three orders must
    // stay alike.
    auto colour = cell ? markup_colour(cell->borders[i].colour) : std::nullopt;
    if (colour) {
      css += "border-" + side + ": " + vmin_of_points(cell->borders[i].width / 12700, h_pt) + "vmin solid " + *colour + ";";
    } else if (cell && cell->border_none[i]) {
      css += "border-" + side + ": none;";
    } else {
      css += "border-" + side + ": 0.12vmin solid var(--od-border);";
    }
  }
  const std::array<std::optional<double>, 4> none{};
  const auto pad = insets_vmin(h_pt, cell ? cell->margins : none, kCellMargins, 0, 4);
  // CSS wants top, right, bottom, left while pad is held as left, right, top, bottom, hence the
  // indices 2, 1, 3, 0.
  css += "padding: " + fixed(pad[2], 2) + "vmin " + fixed(pad[1], 2) + "vmin " + fixed(pad[3], 2) + "vmin " + fixed(pad[0], 2) +
         "vmin;";
  const std::string align = cell && cell->align ? *cell->align : "";
  css += std::string("text-align: ") + (align == "r" ? "right" : align == "ctr" ? "center" : "left") + ";";
  if (!cell) return css;
  if (auto fill = markup_colour(cell->fill)) css += "background: " + *fill + ";";
  if (auto colour = markup_colour(cell->colour)) css += "color: " + *colour + ";";
  // Browsers draw th in bold, so a header row in a styled table needs an explicit 400 unless the
  // cell itself is bold.
  if (cell->bold) css += "font-weight: 700;";
  else if (plain_header) css += "font-weight: 400;";
  if (cell->font && cell->font != table_font) css += "font-family: " + escape_markup(font_stack(*cell->font)) + ";";
  if (cell->size && std::abs(*cell->size - table_size) > 0.01) css += "font-size: " + vmin_of_points(*cell->size, h_pt) + "vmin;";
  return css;
}

// The flattened text keeps a line feed between paragraphs and for each
// break; markup would fold it into a space.
std::string cell_markup(std::string_view text) {
  std::string out;
  for (size_t at = 0;;) {
    const size_t feed = text.find('\n', at);
    out += escape_markup(text.substr(at, feed == std::string_view::npos ? std::string_view::npos : feed - at));
    if (feed == std::string_view::npos) return out;
    out += "<br>";
    at = feed + 1;
  }
}

}  // namespace

std::string draw_table(const Shape& s, double slide_height) {
  const double h_pt = slide_height / 12700;
  const double table_size = s.table_text_size.value_or(kTableSize);
  std::string out = "<table style=\"width: 100%; border-collapse: collapse; table-layout: fixed;";
  if (h_pt > 0) out += " font-size: " + vmin_of_points(table_size, h_pt) + "vmin;";
  if (s.table_font) out += " font-family: " + escape_markup(font_stack(*s.table_font)) + ";";
  out += "\">";
  double sum = 0;
  for (double w : s.grid_columns) sum += w;
  // Widths become shares of their sum: columns of 100 and 300 give 25% and 75%. Without a positive
  // sum the colgroup is left out.
  if (sum > 0) {
    out += "<colgroup>";
    for (double w : s.grid_columns) out += "<col style=\"width: " + fixed(w / sum * 100, 2) + "%\">";
    out += "</colgroup>";
  }
  // The texts decide how many rows and cells are drawn; heights and cell records may be shorter
  // and are bounds-checked before use.
  for (size_t i = 0; i < s.table_texts.size(); ++i) {
    if (i < s.row_heights.size() && s.row_heights[i] > 0) {
      out += "<tr style=\"height: " + vmin_of_points(s.row_heights[i] / 12700, h_pt) + "vmin;\">";
    } else {
      out += "<tr>";
    }
    const char* tag = i == 0 ? "th" : "td";
    const bool plain_header = i == 0 && s.table_style;
    const auto& texts = s.table_texts[i];
    for (size_t j = 0; j < texts.size(); ++j) {
      const TableCell* cell = i < s.table_cells.size() && j < s.table_cells[i].size() ? &s.table_cells[i][j] : nullptr;
      // The span of a neighbouring cell already fills this place, so emitting an element here
      // would push the rest of the row to the right.
      if (cell && cell->merged) continue;
      std::string attributes;
      if (cell && cell->grid_span > 1) attributes += " colspan=\"" + std::to_string(cell->grid_span) + "\"";
      if (cell && cell->row_span > 1) attributes += " rowspan=\"" + std::to_string(cell->row_span) + "\"";
      // Trimming comes before cell_markup, so line feeds at either end of the text do not turn
      // into empty lines.
      out += std::string("<") + tag + attributes + " style=\"" + cell_style(cell, plain_header, h_pt, s.table_font, table_size) +
             "\">" + cell_markup(detail::trim_unicode_space(texts[j])) + "</" + tag + ">";
    }
    out += "</tr>";
  }
  return out + "</table>";
}

}  // namespace ovra::pptx
