/*
 * Checks the markup that draw_picture, draw_table and draw_shape return for pictures, tables and
 * charts, by building Shape records in memory and comparing strings. A test takes a plain picture
 * or table, alters a few fields and draws again. draw_picture yields a style, a content and a
 * recolour part, which draw_shape puts on one positioned element. Lengths go in as EMU and come
 * out as percentages of the slide or as vmin. Where whole strings are compared, attribute order,
 * spacing and rounding are part of what is tested.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ovra/pptx_frames.h"

namespace {

using namespace ovra::pptx;

// The slide size in EMU, 12700 to the point. One vmin is 6858000 / 100 = 68580 EMU, so a border of
// 25400 is written as 0.37vmin and 18 pt text, 228600 EMU, as 3.33vmin.
constexpr double W = 12192000, H = 6858000;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Returns the value of the first style attribute, or an empty string if there is none. The 8 skips
// the searched text with its leading space and opening quote; the value ends at the next double
// quote, so single-quoted font names do not cut it short.
std::string style_of(const std::string& fragment) {
  size_t a = fragment.find(" style=\"");
  if (a == std::string::npos) return "";
  a += 8;
  return fragment.substr(a, fragment.find('"', a) - a);
}

Shape picture() {
  Shape s;
  s.kind = ShapeKind::picture;
  s.image = "rId2";
  s.cx = W / 2, s.cy = H / 2;
  return s;
}

const MediaMap kMedia = {{"rId2", "images/pptx-1.png"}};

TEST(PptxPictureDrawing, StylesContentAndRecolourText) {
  struct Case {
    const char* what;
    std::function<void(Shape&)> change;
    std::string added_style;  // what the picture adds to the element's style
    std::string content;      // empty: not checked
    std::string recolour;
  };
  const std::string plain = "<img src=\"images/pptx-1.png\" alt=\"\" style=\"width: 100%; height: 100%; object-fit: contain;\">";
  // Crop sides are in thousandths of a percent, and the image is enlarged until the kept part
  // fills the box. With 25000 cut left and right, half remains: the width is 100 / 0.5 = 200% and
  // left is -25 / 0.5 = -50%. With 60000 and 39500 only 0.5% would remain; it is raised to 1%,
  // giving 10000% and -6000%. Brightness and contrast are written as 1 plus the stored value, so
  // -0.3 becomes 0.70.
  const std::vector<Case> cases = {
      {"a plain picture", [](Shape&) {}, "", plain, ""},
      {"half transparent", [](Shape& s) { s.alpha = 0.5; }, " opacity: 0.50;", plain, " data-od-recolour=\"alpha 0.500\""},
      {"wholly opaque", [](Shape& s) { s.alpha = 1; }, "", plain, ""},
      {"brighter", [](Shape& s) { s.lum = {0.2, 0}; }, " filter: brightness(1.20);", plain,
       " data-od-recolour=\"lum 0.200 0.000\""},
      {"grey with less contrast", [](Shape& s) { s.grayscale = true, s.lum = {0, -0.3}; }, " filter: grayscale(1) contrast(0.70);",
       plain, " data-od-recolour=\"grey; lum 0.000 -0.300\""},
      {"a crop of a quarter on each side",
       [](Shape& s) { s.crop = Crop{25000, 0, 25000, 0}; }, " overflow: hidden;",
       "<img src=\"images/pptx-1.png\" alt=\"\" style=\"position: absolute; width: 200.000%; height: 100.000%; left: -50.000%; "
       "top: 0.000%; max-width: none;\">",
       ""},
      {"a crop keeping under 1 % keeps 1 %", [](Shape& s) { s.crop = Crop{60000, 0, 39500, 0}; }, " overflow: hidden;",
       "<img src=\"images/pptx-1.png\" alt=\"\" style=\"position: absolute; width: 10000.000%; height: 100.000%; left: "
       "-6000.000%; top: 0.000%; max-width: none;\">",
       ""},
      {"a background picture covers", [](Shape& s) { s.background = true; }, "",
       "<img src=\"images/pptx-1.png\" alt=\"\" style=\"width: 100%; height: 100%; object-fit: cover;\">", ""},
      {"a picture the deck does not have", [](Shape& s) { s.image = "rId9"; }, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shape s = picture();
    c.change(s);
    const PictureDrawing d = draw_picture(s, kMedia);
    EXPECT_EQ(d.style, c.added_style);
    EXPECT_EQ(d.content, c.content);
    EXPECT_EQ(d.recolour, c.recolour);
  }
  // Without its file and without recolouring nothing is drawn at all.
  Shape missing = picture();
  missing.image = "rId9";
  EXPECT_EQ(draw_shape(missing, W, H, kMedia), "");
}

TEST(PptxPictureDrawing, RecolouringGoesIntoOneHiddenFilter) {
  Shape change = picture();
  // No target colour means fully transparent: the marker's second colour is eight zeros, alpha
  // included, and the flood has opacity 0.
  change.colour_change = ColourChange{"#FFFFFF", std::nullopt};
  PictureDrawing d = draw_picture(change, kMedia);
  EXPECT_EQ(d.recolour, " data-od-recolour=\"clr FFFFFF 00000000\"");
  EXPECT_TRUE(has(d.content, "<feFlood flood-color=\"rgb(0, 0, 0)\" flood-opacity=\"0.0000\" result=\"cto\"/>"));
  // White's levels: only the last three windows of 64 lie near 1.
  std::string white;
  // A discrete table cuts 0 to 1 into equal steps, here 1/64 wide, so entries 61 to 63 let a
  // channel through from 61/64, about 0.953.
  for (int i = 0; i < 64; ++i) white += std::string(i ? " " : "") + (i >= 61 ? "1" : "0");
  EXPECT_TRUE(has(d.content, "<feFuncR type=\"discrete\" tableValues=\"" + white + "\"/>"));
  // The marker stores alpha as a hex byte, 0.50 * 255 = 127.5, rounded to 128 or 80, while the
  // flood takes it as a fraction.
  change.colour_change->to = "rgba(0, 255, 0, 0.50)";
  d = draw_picture(change, kMedia);
  EXPECT_EQ(d.recolour, " data-od-recolour=\"clr FFFFFF 00FF0080\"");
  EXPECT_TRUE(has(d.content, "flood-color=\"rgb(0, 255, 0)\" flood-opacity=\"0.5000\""));

  Shape bw = picture();
  bw.bilevel = 0.5;
  d = draw_picture(bw, kMedia);
  const size_t open = d.content.find("<filter id=\"od-recolour-");
  ASSERT_NE(open, std::string::npos);
  const std::string id = d.content.substr(open + 12, 12 + 16);
  const size_t body_start = d.content.find('>', open) + 1;
  const std::string body = d.content.substr(body_start, d.content.find("</filter>") - body_start);
  // The id is a hash of the filter's body, so a change to the primitives also changes the id that
  // the image's style must refer to.
  EXPECT_EQ(id, "od-recolour-" + hash_hex(body));
  // The colour is first weighted into grey, then stretched hard around the threshold; the
  // intercept is -0.5 * 255 = -127.5. A grey of 0.4 gives 102 - 127.5 = -25.5, clamped to 0, and
  // 0.6 gives 25.5, clamped to 1.
  EXPECT_EQ(body,
            "<feColorMatrix in=\"SourceGraphic\" type=\"matrix\" values=\"0.2126 0.7152 0.0722 0 0 0.2126 0.7152 0.0722 0 0 "
            "0.2126 0.7152 0.0722 0 0 0 0 0 1 0\" result=\"bg\"/><feComponentTransfer in=\"bg\" result=\"bl\"><feFuncR "
            "type=\"linear\" slope=\"255\" intercept=\"-127.5000\"/><feFuncG type=\"linear\" slope=\"255\" "
            "intercept=\"-127.5000\"/><feFuncB type=\"linear\" slope=\"255\" intercept=\"-127.5000\"/></feComponentTransfer>");
  EXPECT_EQ(d.style, " filter: url(#" + id + ");");
  EXPECT_EQ(d.recolour, " data-od-recolour=\"bilevel 0.500\"");
  EXPECT_TRUE(d.content.starts_with("<img "));

  // With a duotone the second stage reads the first's result, in the same filter.
  bw.duotone = {"#000000", "#FF8000"};
  d = draw_picture(bw, kMedia);
  size_t filters = 0;
  for (size_t at = d.content.find("<filter "); at != std::string::npos; at = d.content.find("<filter ", at + 1)) ++filters;
  EXPECT_EQ(filters, 1u);
  EXPECT_TRUE(has(d.content, "<feColorMatrix in=\"bl\" type=\"matrix\""));
  // The table runs from the first duotone colour to the second; for green that is 00 to 80, and
  // 128 / 255 = 0.5020.
  EXPECT_TRUE(has(d.content, "<feFuncG type=\"table\" tableValues=\"0.0000 0.5020\"/>"));
  EXPECT_EQ(d.recolour, " data-od-recolour=\"bilevel 0.500; duotone 000000 FF8000\"");
}

TEST(PptxPictureDrawing, TheElement) {
  Shape s = picture();
  s.crop = Crop{25000, 0, 25000, 0};
  s.alpha = 0.5;
  s.flip_h = true;
  const std::string fragment = draw_shape(s, W, H, kMedia);
  EXPECT_TRUE(fragment.starts_with("  <div data-od-role=\"image\" data-od-recolour=\"alpha 0.500\" style=\"position: absolute; "
                                   "left: 0.00%; top: 0.00%; width: 50.00%; height: 50.00%; transform: scale(-1, 1); opacity: "
                                   "0.50; overflow: hidden;\"><img "))
      << fragment;
}

Shape table(size_t rows, size_t columns) {
  Shape s;
  s.kind = ShapeKind::frame;
  s.cx = W, s.cy = H / 2;
  s.table_texts.assign(rows, std::vector<std::string>(columns, "x"));
  s.table_cells.assign(rows, std::vector<TableCell>(columns));
  return s;
}

TEST(PptxTableDrawing, TheDefaultTwoByTwo) {
  // Stops after the opening of the end tag, so one text serves both kinds of cell: the first row
  // is written with th, the second with td.
  const std::string cell =
      " style=\"border-left: 0.12vmin solid var(--od-border);border-right: 0.12vmin solid var(--od-border);border-top: 0.12vmin "
      "solid var(--od-border);border-bottom: 0.12vmin solid var(--od-border);padding: 0.67vmin 1.33vmin 0.67vmin "
      "1.33vmin;text-align: left;\">x</";
  const std::string expected = "<table style=\"width: 100%; border-collapse: collapse; table-layout: fixed; font-size: "
                               "3.33vmin;\"><tr><th" + cell + "th><th" + cell + "th></tr><tr><td" + cell + "td><td" + cell +
                               "td></tr></table>";
  EXPECT_EQ(draw_table(table(2, 2), H), expected);
  // Without any cell records the cells look the same.
  Shape bare = table(2, 2);
  bare.table_cells.clear();
  EXPECT_EQ(draw_table(bare, H), expected);
}

TEST(PptxTableDrawing, OneTableOfEveryRule) {
  Shape s = table(2, 3);
  s.grid_columns = {1, 3};
  // A height of 0 writes no style on its row, as the first tr below shows; 370840 / 68580 gives
  // 5.41vmin.
  s.row_heights = {0, 370840};
  s.table_style = "{5C22544A}";
  s.table_texts[0] = {"span", "covered", "  a < b  "};
  // The span becomes a colspan, and the cell it covers is marked merged so that it is skipped;
  // otherwise the row would have one cell too many.
  s.table_cells[0][0].grid_span = 2;
  s.table_cells[0][1].merged = true;
  // Border slots run left, right, top, bottom. Here the left line is switched off, the right keeps
  // the default and the top has its own colour and width.
  s.table_cells[0][2].border_none[0] = true;
  s.table_cells[0][2].borders[2] = CellBorder{"#FF0000", 25400};
  // 18.005 pt prints as 3.33vmin, the same as the table's own size, so the cell states none; 18.5
  // pt is 3.426 and is written as 3.43vmin.
  s.table_cells[1][0].size = 18.005;
  s.table_cells[1][1].size = 18.5;
  s.table_cells[1][2].bold = true;
  s.table_cells[1][2].fill = "#00FF00";
  s.table_cells[1][2].colour = "url(x)";  // not a colour: left out
  s.table_cells[1][2].font = "Georgia";
  s.table_cells[1][2].align = "ctr";
  const std::string out = draw_table(s, H);
  EXPECT_TRUE(has(out, "<colgroup><col style=\"width: 25.00%\"><col style=\"width: 75.00%\"></colgroup>"));
  EXPECT_TRUE(has(out, "</colgroup><tr><th colspan=\"2\" style="));
  EXPECT_FALSE(has(out, "covered"));
  EXPECT_TRUE(has(out, "border-left: none;border-right: 0.12vmin solid var(--od-border);border-top: 0.37vmin solid #FF0000;"));
  EXPECT_TRUE(has(out, "text-align: left;font-weight: 400;\">a &lt; b</th>"));
  EXPECT_TRUE(has(out, "<tr style=\"height: 5.41vmin;\"><td style="));
  EXPECT_TRUE(has(out, "text-align: left;\">x</td><td style="));
  EXPECT_TRUE(has(out, "text-align: left;font-size: 3.43vmin;\">x</td>"));
  EXPECT_TRUE(has(out, "text-align: center;background: #00FF00;font-weight: 700;font-family: 'Georgia', serif;\">x</td>"));
  EXPECT_FALSE(has(out, "url(x)"));
  // The header weight follows the table style, not the first-row option.
  s.table_style.reset();
  EXPECT_FALSE(has(draw_table(s, H), "font-weight: 400;"));

  // A slide without height writes every length as 0.00 and no table size.
  const std::string flat = draw_table(s, 0);
  EXPECT_TRUE(has(flat, "<table style=\"width: 100%; border-collapse: collapse; table-layout: fixed;\">"));
  EXPECT_TRUE(has(flat, "padding: 0.00vmin 0.00vmin 0.00vmin 0.00vmin;"));
  EXPECT_TRUE(has(flat, "border-top: 0.00vmin solid #FF0000;"));
  EXPECT_TRUE(has(flat, "<tr style=\"height: 0.00vmin;\">"));
}

TEST(PptxTableDrawing, FramesWithoutRowsAndChartsWithoutAPicture) {
  Shape chart;
  chart.kind = ShapeKind::frame;
  chart.chart = "rId3";
  chart.cx = W / 2, chart.cy = H / 2;
  // With neither a rendered chart nor rows, the frame falls back to an empty table and still takes
  // its place on the slide.
  EXPECT_EQ(draw_shape(chart, W, H, {}),
            "  <div data-od-role=\"table\" style=\"position: absolute; left: 0.00%; top: 0.00%; width: 50.00%; height: 50.00%;\">"
            "<table style=\"width: 100%; border-collapse: collapse; table-layout: fixed; font-size: 3.33vmin;\"></table></div>\n");
  Shape fonts = table(1, 1);
  fonts.table_font = "Calibri";
  fonts.table_cells[0][0].font = "Calibri";
  const std::string out = draw_table(fonts, H);
  EXPECT_TRUE(has(out, " font-family: 'Calibri', 'Carlito', sans-serif;\">"));
  // The cell's font equals the table's, so the cell inherits it and does not write it again.
  EXPECT_FALSE(has(style_of(out.substr(out.find("<th"))), "font-family"));
}

}  // namespace

namespace {

TEST(PptxChartElement, ThePictureWithItsBindingAndSeries) {
  Shape chart;
  chart.kind = ShapeKind::frame;
  chart.chart = "rId3";
  chart.cx = W / 2, chart.cy = H / 2;
  // The strings are the SVG, the binding and the series. The SVG goes in as markup, but the
  // binding is escaped: a bare quote from the JSON would end the attribute early.
  chart.chart_render = ChartRender{"<svg></svg>", R"({"type":"column","x":"A & <B>"})", "[]"};
  EXPECT_EQ(draw_shape(chart, W, H, {}),
            "  <div data-od-role=\"chart\" data-od-chart=\"{&quot;type&quot;:&quot;column&quot;,&quot;x&quot;:&quot;A &amp; &lt;B&gt;&quot;}\" "
            "data-od-chart-series=\"[]\" style=\"position: absolute; left: 0.00%; top: 0.00%; width: 50.00%; height: 50.00%;\">"
            "<svg></svg></div>\n");
  chart.fill = "#FF0000";
  chart.rotation = 90;
  const std::string styled = draw_shape(chart, W, H, {});
  EXPECT_NE(styled.find(" transform: rotate(90.00deg); background: #FF0000;\"><svg></svg></div>"), std::string::npos) << styled;
  EXPECT_EQ(styled.find("data-od-shape"), std::string::npos);
}

}  // namespace
