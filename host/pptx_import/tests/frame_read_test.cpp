/*
 * Checks how read_shape_tree turns slide XML into Shape records for pictures, picture fills,
 * backgrounds, charts and tables. The helpers wrap small pieces of markup into a whole slide,
 * which is parsed from one string and compared field by field. Many cases use sparse or damaged
 * input, such as unreadable numbers, missing attributes and empty cells. A table's texts, cell
 * records and row heights come out as separate parallel lists, so an empty cell or row must still
 * take its place in them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ovra/pptx_shape.h"

namespace {

using namespace ovra::pptx;

const std::string kNs =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\""
    " xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"";

// bg lands before the shape tree as its sibling, and tree goes inside it after the group's own
// properties. The namespaces sit on the root so that the prefixes in the pasted parts are
// declared.
std::string sld(const std::string& tree, const std::string& bg = "") {
  return "<p:sld" + kNs + "><p:cSld>" + bg + "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
         "</p:nvGrpSpPr><p:grpSpPr/>" + tree + "</p:spTree></p:cSld></p:sld>";
}

const std::string kFrame = "<p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"6000000\" cy=\"2000000\"/></p:xfrm>";

// A picture whose blip holds `effects` and whose fill ends with `after`.
std::string pic(const std::string& effects, const std::string& after = "") {
  // after is placed beside the blip, not in it, because a crop (srcRect) belongs to the fill while
  // the effects are children of the blip.
  return "<p:pic><p:nvPicPr><p:cNvPr id=\"4\" name=\"P\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip "
         "r:embed=\"rId2\">" + effects + "</a:blip>" + after + "<a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr>"
         "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/></a:xfrm></p:spPr></p:pic>";
}

std::string table_frame(const std::string& table) {
  return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"5\" name=\"T\"/><p:cNvGraphicFramePr/><p:nvPr/>"
         "</p:nvGraphicFramePr>" + kFrame + "<a:graphic><a:graphicData uri=\"t\"><a:tbl>" + table +
         "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
}

std::string cell(const std::string& attrs, const std::string& paragraphs, const std::string& props = "<a:tcPr/>") {
  // attrs is pasted straight behind the tag name, so it must begin with a space; props replaces
  // the whole tcPr element.
  return "<a:tc" + attrs + "><a:txBody><a:bodyPr/><a:lstStyle/>" + paragraphs + "</a:txBody>" + props + "</a:tc>";
}

// One paragraph of one run; `attrs` and `children` go into its run properties.
std::string para(const std::string& text, const std::string& attrs = "", const std::string& children = "",
                 const std::string& ppr = "") {
  // Without text there is no run, so attrs and children are dropped and only ppr is kept.
  if (text.empty()) return "<a:p>" + ppr + "<a:endParaRPr/></a:p>";
  return "<a:p>" + ppr + "<a:r><a:rPr lang=\"en-GB\"" + attrs + ">" + children + "</a:rPr><a:t>" + text + "</a:t></a:r></a:p>";
}

const Shape& only(const ShapeTree& t) {
  // Static because a reference is returned. If the tree does not hold exactly one shape, the
  // caller gets this default instead of the front of a possibly empty list.
  static const Shape none;
  return t.shapes.size() == 1 ? t.shapes.front() : none;
}

TEST(PptxPictureReading, EffectsOfTheBlip) {
  struct Case {
    const char* what;
    std::string effects, after;
    std::function<void(const Shape&)> check;
  };
  // Percentages are written in thousandths. Crop sides stay as written, while alpha, threshold and
  // brightness are divided by 100000: 20000 becomes 0.2, and 150000 becomes 1.5, held to 1. The
  // 50000 tint moves each channel halfway to white: D9, 217, becomes 236, EC; C3 becomes E1 and A5
  // becomes D2.
  const std::vector<Case> cases = {
      {"a crop keeps the written numbers", "", "<a:srcRect l=\"25000\" r=\"25000\"/>",
       [](const Shape& s) {
         ASSERT_TRUE(s.crop);
         EXPECT_EQ(s.crop->l, 25000);
         EXPECT_EQ(s.crop->t, 0);
         EXPECT_EQ(s.crop->r, 25000);
         EXPECT_EQ(s.crop->b, 0);
       }},
      {"a crop of nothing is none", "", "<a:srcRect l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><a:srcRect/>",
       [](const Shape& s) { EXPECT_FALSE(s.crop); }},
      {"an unreadable side counts as 0", "", "<a:srcRect l=\"nan\" t=\"x\" b=\"10\"/>",
       [](const Shape& s) {
         // One readable side other than 0 is enough for a crop; the unreadable ones do not void
         // the element.
         ASSERT_TRUE(s.crop);
         EXPECT_EQ(s.crop->l, 0);
         EXPECT_EQ(s.crop->b, 10);
       }},
      {"alpha is held to 1", "<a:alphaModFix amt=\"150000\"/>", "", [](const Shape& s) { EXPECT_EQ(s.alpha, 1.0); }},
      {"alpha without amt is none", "<a:alphaModFix/>", "", [](const Shape& s) { EXPECT_FALSE(s.alpha); }},
      {"black and white without a threshold", "<a:biLevel/>", "", [](const Shape& s) { EXPECT_EQ(s.bilevel, 0.5); }},
      {"black and white at 25 %", "<a:biLevel thresh=\"25000\"/>", "", [](const Shape& s) { EXPECT_EQ(s.bilevel, 0.25); }},
      {"lum of nothing is none", "<a:lum bright=\"0\" contrast=\"0\"/>", "", [](const Shape& s) { EXPECT_FALSE(s.lum); }},
      {"brightness alone", "<a:lum bright=\"20000\"/>", "",
       [](const Shape& s) {
         ASSERT_TRUE(s.lum);
         EXPECT_DOUBLE_EQ(s.lum->first, 0.2);
         EXPECT_EQ(s.lum->second, 0);
       }},
      {"grey", "<a:grayscl/>", "", [](const Shape& s) { EXPECT_TRUE(s.grayscale); }},
      {"duotone colours in order, with their modifiers",
       "<a:duotone><a:prstClr val=\"black\"/><a:srgbClr val=\"D9C3A5\"><a:tint val=\"50000\"/></a:srgbClr></a:duotone>", "",
       [](const Shape& s) { EXPECT_EQ(s.duotone, (std::vector<std::string>{"#000000", "#ECE1D2"})); }},
      {"a colour change, to a half-transparent colour",
       "<a:clrChange><a:clrFrom><a:srgbClr val=\"FFFFFF\"/></a:clrFrom><a:clrTo><a:srgbClr val=\"00FF00\"><a:alpha "
       "val=\"50000\"/></a:srgbClr></a:clrTo></a:clrChange>",
       "",
       [](const Shape& s) {
         ASSERT_TRUE(s.colour_change);
         EXPECT_EQ(s.colour_change->from, "#FFFFFF");
         EXPECT_EQ(s.colour_change->to, "rgba(0, 255, 0, 0.50)");
       }},
      {"the picture's relationship", "", "", [](const Shape& s) {
         EXPECT_EQ(s.kind, ShapeKind::picture);
         EXPECT_EQ(s.image, "rId2");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // only() returns a reference into the temporary tree, which lives until the end of this
    // statement, so check may read the shape but must not keep it.
    c.check(only(read_shape_tree(sld(pic(c.effects, c.after)), {})));
  }
}

TEST(PptxPictureReading, PictureFillsBackgroundsAndCharts) {
  // A box filled with a picture keeps its kind.
  const ShapeTree filled = read_shape_tree(
      sld("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"S\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:blipFill><a:blip "
          "r:embed=\"rId7\"/></a:blipFill></p:spPr></p:sp>"),
      {});
  EXPECT_EQ(only(filled).kind, ShapeKind::shape);
  EXPECT_EQ(only(filled).image, "rId7");

  // A background becomes a picture in the shape list, told apart by its flag and the fixed id bg.
  const ShapeTree bg = read_shape_tree(
      sld("", "<p:bg><p:bgPr><a:blipFill><a:blip r:embed=\"rId9\"/></a:blipFill></p:bgPr></p:bg>"), {});
  ASSERT_EQ(bg.shapes.size(), 1u);
  EXPECT_EQ(bg.shapes[0].kind, ShapeKind::picture);
  EXPECT_EQ(bg.shapes[0].id, "bg");
  EXPECT_TRUE(bg.shapes[0].background);
  EXPECT_EQ(bg.shapes[0].image, "rId9");

  // A chart outside a graphicFrame makes no shape and is reported as a note; inside a frame its
  // relationship id goes into the shape and no note is made.
  const ShapeTree loose = read_shape_tree(sld("<c:chart r:id=\"rId3\"/>"), {});
  EXPECT_TRUE(loose.shapes.empty());
  EXPECT_EQ(loose.notes, std::vector<std::string>{"a chart"});

  const ShapeTree framed = read_shape_tree(
      sld("<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"6\" name=\"C\"/><p:cNvGraphicFramePr/><p:nvPr/>"
          "</p:nvGraphicFramePr>" + kFrame + "<a:graphic><a:graphicData uri=\"c\"><c:chart r:id=\"rId3\"/></a:graphicData>"
          "</a:graphic></p:graphicFrame>"),
      {});
  EXPECT_EQ(only(framed).chart, "rId3");
  EXPECT_TRUE(framed.notes.empty());
}

TEST(PptxTableReading, GridRowsAndCellText) {
  // The second column's unreadable width is dropped, leaving two widths, whereas the second row's
  // missing height is kept as 0 so that heights still match rows.
  const std::string table =
      "<a:tblPr firstRow=\"1\" bandRow=\"1\" lastCol=\"true\"><a:tableStyleId> {5C22544A} </a:tableStyleId></a:tblPr>"
      "<a:tblGrid><a:gridCol w=\"3000000\"/><a:gridCol w=\"x\"/><a:gridCol w=\"1000000\"/></a:tblGrid>"
      "<a:tr h=\"370840\">" +
      cell("", para("A") + para("B")) + cell(" gridSpan=\"0\" rowSpan=\"2\"", para("") + para("B", " b=\"1\" sz=\"2000\"", "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
                                          "<a:latin typeface=\"Georgia\"/>", "<a:pPr algn=\"ctr\"/>")) +
      "</a:tr><a:tr>" + cell(" hMerge=\"1\"", para("")) + cell(" vMerge=\"true\"", para("x &amp; y")) + "</a:tr>";
  const ShapeTree tree = read_shape_tree(sld(table_frame(table)), {});
  const Shape& s = only(tree);
  EXPECT_EQ(s.kind, ShapeKind::frame);
  // Both 1 and true switch an option on; bandRow is set too but is not listed.
  EXPECT_EQ(s.table_options, (std::vector<std::string>{"firstRow", "lastCol"}));
  EXPECT_EQ(s.table_style, "{5C22544A}");
  EXPECT_EQ(s.grid_columns, (std::vector<double>{3000000, 1000000}));
  EXPECT_EQ(s.row_heights, (std::vector<double>{370840, 0}));
  // Paragraphs are joined by a line break, but the empty one before B adds none. A merged cell
  // keeps its text here; it is the drawing that leaves it out.
  EXPECT_EQ(s.table_texts, (std::vector<std::vector<std::string>>{{"A\nB", "B"}, {"", "x & y"}}));
  ASSERT_EQ(s.table_cells.size(), 2u);
  ASSERT_EQ(s.table_cells[0].size(), 2u);
  const TableCell& b = s.table_cells[0][1];
  // A span of 0 is raised to 1. Further down, sz is in hundredths of a point, so 2000 gives 20.
  EXPECT_EQ(b.grid_span, 1u);
  EXPECT_EQ(b.row_span, 2u);
  EXPECT_TRUE(b.bold);
  EXPECT_EQ(b.size, 20.0);
  EXPECT_EQ(b.colour, "#FF0000");
  EXPECT_EQ(b.font, "Georgia");
  EXPECT_EQ(b.align, "ctr");
  EXPECT_TRUE(s.table_cells[1][0].merged);
  EXPECT_TRUE(s.table_cells[1][1].merged);
  EXPECT_FALSE(s.table_cells[0][0].merged);
  // The first sized run and the first font of any cell paragraph.
  EXPECT_EQ(s.table_text_size, 20.0);
  EXPECT_EQ(s.table_font, "Georgia");
  // Cell text never reaches the frame's own paragraphs.
  EXPECT_TRUE(s.paragraphs.empty());
}

TEST(PptxTableReading, CellBordersFillsAndMargins) {
  const std::string props =
      "<a:tcPr marL=\"0\" marT=\"x\" marB=\"91440\">"
      "<a:lnL w=\"12700\"><a:noFill/></a:lnL>"
      "<a:lnT w=\"25400\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:lnT>"
      "<a:lnB w=\"25400\"/>"
      "<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></a:tcPr>";
  const std::string unfilled = "<a:tcPr><a:lnB><a:noFill/></a:lnB><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>"
                               "<a:noFill/></a:tcPr>";
  const ShapeTree tree = read_shape_tree(
      sld(table_frame("<a:tr h=\"1\">" + cell("", para("a"), props) + cell("", para("b"), unfilled) + "</a:tr>")), {});
  const Shape& s = only(tree);
  ASSERT_EQ(s.table_cells.size(), 1u);
  ASSERT_EQ(s.table_cells[0].size(), 2u);
  const TableCell& a = s.table_cells[0][0];
  // A written 0 is a real margin and differs from an absent one; the unreadable marT counts as
  // absent.
  EXPECT_EQ(a.margins[0], 0.0);
  EXPECT_FALSE(a.margins[1]);
  EXPECT_FALSE(a.margins[2]);
  EXPECT_EQ(a.margins[3], 91440.0);
  // noFill sets border_none, while a line with a width but no fill keeps its width, has no colour
  // and is not marked none.
  EXPECT_TRUE(a.border_none[0]);
  EXPECT_FALSE(a.borders[0].colour);
  EXPECT_EQ(a.borders[2].colour, "#FF0000");
  EXPECT_EQ(a.borders[2].width, 25400);
  EXPECT_FALSE(a.borders[3].colour);
  EXPECT_EQ(a.borders[3].width, 25400);
  EXPECT_FALSE(a.border_none[3]);
  EXPECT_EQ(a.fill, "#00FF00");
  const TableCell& b = s.table_cells[0][1];
  // A line without w gets 12700 EMU, one point, even when it is switched off. The cell's own
  // noFill comes after the green fill and cancels it.
  EXPECT_EQ(b.borders[3].width, 12700);
  EXPECT_TRUE(b.border_none[3]);
  EXPECT_FALSE(b.fill);
}

TEST(PptxTableReading, CellsAndRowsWrittenEmptyKeepTheirPlace) {
  // The self-closed cell and row each need an entry: without them C would move to the first column
  // and the height 30 would no longer line up with D's row.
  const ShapeTree tree = read_shape_tree(
      sld(table_frame("<a:tr h=\"10\"><a:tc/>" + cell("", para("C")) + "</a:tr><a:tr h=\"20\"/><a:tr h=\"30\">" +
                      cell("", para("D")) + "</a:tr>")),
      {});
  const Shape& s = only(tree);
  EXPECT_EQ(s.table_texts, (std::vector<std::vector<std::string>>{{"", "C"}, {}, {"D"}}));
  EXPECT_EQ(s.row_heights, (std::vector<double>{10, 20, 30}));
  ASSERT_EQ(s.table_cells.size(), 3u);
  EXPECT_EQ(s.table_cells[0].size(), 2u);
}

}  // namespace
