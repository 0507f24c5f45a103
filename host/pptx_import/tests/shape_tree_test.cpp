/*
 * Builds small slides as strings and checks what read_shape_tree makes of them. The helpers nest:
 * sp and group give elements, xfrm and group_frame give their frames, and sld wraps the result
 * into a whole slide. The walk's cases turn the returned tree into text lines with summary and
 * compare these and the notes with a table, while the property checks look at single fields of a
 * Shape. The strings shared between tests are constants, so no test depends on another having run.
 */
#include <gtest/gtest.h>

#include "ovra/pptx_shape.h"

namespace {

using namespace ovra::pptx;

// Starts with a space so that it can follow an element name directly.
const std::string kNs =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";

// The tree's own properties take id 1, so the cases number their shapes from 2. The background
// goes in front of the shape tree, where the format has it.
std::string sld(const std::string& tree, const std::string& bg = "") {
  return "<p:sld" + kNs + "><p:cSld>" + bg + "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
         "</p:nvGrpSpPr><p:grpSpPr/>" + tree + "</p:spTree></p:cSld></p:sld>";
}

// attrs is pasted right behind the tag name and has to bring its own leading space, as the
// rotation case does.
std::string xfrm(long x, long y, long cx, long cy, const std::string& attrs = "") {
  return "<a:xfrm" + attrs + "><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" +
         std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/></a:xfrm>";
}

// A p:sp with an id, its spPr content, an optional p:style and words.
std::string sp(int id, const std::string& props, const std::string& style = "", const std::string& words = "",
               const std::string& element = "sp") {
  // Only the outer tag follows the element argument. The inner one stays p:nvSpPr for the cxnSp
  // cases too, and their ids are still expected to be found.
  std::string out = "<p:" + element + "><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"S\"/><p:cNvSpPr/><p:nvPr/>"
                    "</p:nvSpPr><p:spPr>" + props + "</p:spPr>" + style;
  // Empty words leave out the whole text body, not just its text. That difference decides whether
  // a line is read as a connector or as a shape.
  if (!words.empty()) out += "<p:txBody><a:bodyPr/><a:p><a:r><a:t>" + words + "</a:t></a:r></a:p></p:txBody>";
  return out + "</p:" + element + ">";
}

const std::string kFill = "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>";

// nv_extra lands inside p:cNvPr, the place of a click action. The frame may be empty, in which
// case the members keep their own coordinates, or may hold a fill for the members to take over.
std::string group(int id, const std::string& frame, const std::string& members, const std::string& nv_extra = "") {
  return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"G\">" + nv_extra +
         "</p:cNvPr><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>" + frame + "</p:grpSpPr>" + members + "</p:grpSp>";
}

// Offsets and the outer extent are the same on both axes. The child extent has two arguments so
// that a case can set one axis to 0.
std::string group_frame(long off, long ext, long ch_off, long ch_ext_x, long ch_ext_y) {
  return "<a:xfrm><a:off x=\"" + std::to_string(off) + "\" y=\"" + std::to_string(off) + "\"/><a:ext cx=\"" + std::to_string(ext) +
         "\" cy=\"" + std::to_string(ext) + "\"/><a:chOff x=\"" + std::to_string(ch_off) + "\" y=\"" + std::to_string(ch_off) +
         "\"/><a:chExt cx=\"" + std::to_string(ch_ext_x) + "\" cy=\"" + std::to_string(ch_ext_y) + "\"/></a:xfrm>";
}

// One line per record: kind, id, group, frame and the fallback mark.
std::vector<std::string> summary(const ShapeTree& t) {
  std::vector<std::string> out;
  for (const Shape& s : t.shapes) {
    // Indexed by the numeric value of the kind, so the names have to stay in the enum's order when
    // a kind is added or moved.
    static const char* kKinds[] = {"shape", "picture", "frame", "connector"};
    // The cast drops fractions: a frame mapped to 120.9 would print as 120.
    auto n = [](double v) { return std::to_string(static_cast<long long>(v)); };
    out.push_back(std::string(kKinds[static_cast<int>(s.kind)]) + " " + s.id.value_or("-") + " " + s.group.value_or("-") + " " +
                  n(s.x) + "," + n(s.y) + "," + n(s.cx) + "," + n(s.cy) + (s.from_fallback ? " fallback" : "") +
                  (s.background ? " bg " + s.fill.value_or("") : ""));
  }
  return out;
}

TEST(PptxShapeTree, TheWalk) {
  using Lines = std::vector<std::string>;
  // Shapes are compared with the lines of summary and notes with the tree's notes, both in order
  // and in full, so an extra record fails as surely as a missing one.
  struct Case {
    const char* what;
    std::string slide;
    Lines shapes;
    Lines notes;
  };
  const std::string line = "<a:prstGeom prst=\"line\"/><a:ln><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln>";
  // In the group cases 200 over a child extent of 100 doubles the members: 10 becomes 100 + (10 -
  // 0) * 2 = 120 and 20 becomes 40. With a child height of 0 the vertical factor is 1, so y is 110
  // and the height stays 20. In the cut case 28 is the length of the three closing tags that sld
  // adds, so the text ends 20 characters into the second shape, inside its p:cNvPr tag.
  const std::vector<Case> cases = {
      {"the background first, a second one dropped",
       sld(sp(2, xfrm(0, 0, 10, 10) + kFill),
           "<p:bg><p:bgPr><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill><a:solidFill><a:srgbClr val=\"0000FF\"/>"
           "</a:solidFill></p:bgPr></p:bg>"),
       {"shape bg - 0,0,0,0 bg #00FF00", "shape 2 - 0,0,10,10"},
       {}},
      {"a group maps its members", sld(group(7, group_frame(100, 200, 0, 100, 100), sp(3, xfrm(10, 10, 20, 20) + kFill))),
       {"shape 3 7 120,120,40,40"},
       {}},
      {"a child extent of 0 does not scale", sld(group(7, group_frame(100, 200, 0, 100, 0), sp(3, xfrm(10, 10, 20, 20) + kFill))),
       {"shape 3 7 120,110,40,20"},
       {}},
      {"nested groups take the outer id",
       sld(group(7, "", group(8, "", sp(3, xfrm(1, 1, 1, 1) + kFill)) + sp(4, xfrm(2, 2, 2, 2) + kFill)) + sp(5, xfrm(3, 3, 3, 3) + kFill)),
       {"shape 3 7 1,1,1,1", "shape 4 7 2,2,2,2", "shape 5 - 3,3,3,3"},
       {}},
      {"a line without words is a connector, with words a shape",
       sld(sp(2, xfrm(0, 0, 5, 0) + line) + sp(3, xfrm(0, 0, 5, 0) + line, "", "A")),
       {"connector 2 - 0,0,5,0", "shape 3 - 0,0,5,0"},
       {}},
      {"a bare rectangle is dropped", sld(sp(2, xfrm(0, 0, 5, 5) + "<a:prstGeom prst=\"rect\"/>")), {}, {}},
      {"a connector of no size is dropped, a wider one kept",
       sld(sp(2, xfrm(0, 0, 0, 0), "", "", "cxnSp") + sp(3, xfrm(0, 0, 9, 0), "", "", "cxnSp")),
       {"connector 3 - 0,0,9,0"},
       {}},
      {"both branches of an alternative",
       sld("<mc:AlternateContent><mc:Choice Requires=\"a14\">" + sp(2, xfrm(0, 0, 1, 1) + kFill) + "</mc:Choice><mc:Fallback>" +
           sp(2, xfrm(0, 0, 1, 1) + kFill) + "</mc:Fallback></mc:AlternateContent>"),
       {"shape 2 - 0,0,1,1", "shape 2 - 0,0,1,1 fallback"},
       {}},
      {"a group's click action", sld(group(7, "", sp(3, xfrm(1, 1, 1, 1) + kFill), "<a:hlinkClick r:id=\"rId1\"/>")),
       {"shape 3 7 1,1,1,1"},
       {"a click action on a group of shapes"}},
      {"cut markup keeps the shapes closed before the cut",
       sld(sp(2, xfrm(0, 0, 1, 1) + kFill) + sp(3, xfrm(0, 0, 1, 1) + kFill)).substr(0, sld(sp(2, xfrm(0, 0, 1, 1) + kFill)).size() - 28 + 20),
       {"shape 2 - 0,0,1,1"},
       {}},
      {"an empty group ends where it starts",
       sld("<p:grpSp/>" + sp(3, xfrm(1, 1, 1, 1) + kFill)),
       {"shape 3 - 1,1,1,1"},
       {}},
      {"an empty shape takes nothing of the next", sld("<p:sp/>" + group(7, "", sp(3, xfrm(1, 1, 1, 1) + kFill))),
       {"shape 3 7 1,1,1,1"},
       {}},
      {"embedded objects", sld("<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"O\"/></p:nvGraphicFramePr><a:graphic>"
                               "<a:graphicData><p:oleObj progId=\" Package \"/><p:oleObj progId=\"Foo.Bar.1\"/></a:graphicData>"
                               "</a:graphic></p:graphicFrame>"),
       {},
       {"an embedded package object (not kept, for safety)", "an embedded object (not shown here; kept in the PowerPoint original)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The colour table is empty, so the cases state their colours as plain RGB values.
    ShapeTree t = read_shape_tree(c.slide, {});
    EXPECT_EQ(summary(t), c.shapes);
    EXPECT_EQ(t.notes, c.notes);
  }
}

TEST(PptxShapeTree, ShapeProperties) {
  const ColourTable table{{"accent1", "#4472C4"}, {"tx1", "#000000"}};
  // The text w keeps a shape in the tree even when its properties draw nothing; a bare rectangle
  // without words would be dropped. If no shape is read, a default one comes back, so the checks
  // run without indexing an empty list.
  auto one = [&](const std::string& props, const std::string& style = "") {
    ShapeTree t = read_shape_tree(sld(sp(2, props, style, "w")), table);
    return t.shapes.empty() ? Shape{} : t.shapes[0];
  };
  // The rotation is in 60000ths of a degree, so 5400000 is 90. A flip counts when it is written as
  // 1, not as true, and the second frame is ignored because the first one holds.
  Shape turned = one(xfrm(1, 2, 3, 4, " rot=\"5400000\" flipH=\"true\" flipV=\"1\"") + xfrm(9, 9, 9, 9));
  EXPECT_EQ(turned.rotation, 90);
  EXPECT_FALSE(turned.flip_h);
  EXPECT_TRUE(turned.flip_v);
  EXPECT_EQ(std::make_tuple(turned.x, turned.y, turned.cx, turned.cy), std::make_tuple(1.0, 2.0, 3.0, 4.0));

  // An outline without a usable width gets 9525 EMU, which is 0.75 points at 12700 to the point.
  // No outline element at all gives 0, so the two cases can be told apart.
  EXPECT_EQ(one("<a:ln/>").line_width, 9525);
  EXPECT_EQ(one("<a:ln w=\"x\"/>").line_width, 9525);
  EXPECT_EQ(one("<a:ln w=\"25400\"/>").line_width, 25400);
  EXPECT_EQ(one("").line_width, 0);

  // Names are matched with their case, so Dash is unknown. Both an unknown name and solid leave
  // the dash unset.
  for (const auto& [val, want] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"sysDash", "sysDash"}, {"Dash", std::nullopt}, {"solid", std::nullopt}, {"lgDashDotDot", "lgDashDotDot"}}) {
    EXPECT_EQ(one("<a:ln><a:prstDash val=\"" + val + "\"/></a:ln>").dash, want) << val;
  }

  // An end of type none reads the same as an end without a type: no arrowhead. A width or length
  // left out becomes med.
  Shape ends = one("<a:ln><a:headEnd type=\"none\"/><a:tailEnd type=\"arrow\"/></a:ln>");
  EXPECT_FALSE(ends.head_end);
  ASSERT_TRUE(ends.tail_end);
  EXPECT_EQ(std::make_tuple(ends.tail_end->kind, ends.tail_end->width, ends.tail_end->length), std::make_tuple("arrow", "med", "med"));
  EXPECT_FALSE(one("<a:ln><a:headEnd/></a:ln>").head_end);
  Shape sized = one("<a:ln><a:headEnd type=\"triangle\" w=\"sm\" len=\"lg\"/><a:headEnd type=\"oval\"/></a:ln>");
  ASSERT_TRUE(sized.head_end);
  EXPECT_EQ(sized.head_end->kind, "oval");  // the later one replaces it

  // Alpha is in 1000ths of a percent, so 50000 becomes 0.50 and the colour changes from hex to
  // rgba.
  EXPECT_EQ(one("<a:solidFill><a:srgbClr val=\"FF0000\"><a:alpha val=\"50000\"/></a:srgbClr></a:solidFill>").fill,
            "rgba(255, 0, 0, 0.50)");
  // The table has no accent9, and an unknown theme colour gives no fill instead of a substitute.
  EXPECT_EQ(one("<a:solidFill><a:schemeClr val=\"accent9\"/></a:solidFill>").fill, std::nullopt);

  const std::string geom = "<a:prstGeom prst=\"rect\"/>";
  // Two line references, to show which one wins, and a variable fill index, because index 0 means
  // no fill whatever colour stands inside.
  auto style = [](const std::string& fill_idx) {
    return "<p:style><a:lnRef idx=\"1\"><a:srgbClr val=\"111111\"/></a:lnRef><a:lnRef idx=\"2\"><a:srgbClr val=\"222222\"/></a:lnRef>"
           "<a:fillRef idx=\"" + fill_idx + "\"><a:schemeClr val=\"accent1\"/></a:fillRef><a:fontRef idx=\"minor\">"
           "<a:schemeClr val=\"tx1\"/></a:fontRef></p:style>";
  };
  Shape styled = one(geom, style("1"));
  EXPECT_EQ(styled.line_colour, "#111111");  // the first line reference
  EXPECT_EQ(styled.fill, "#4472C4");
  EXPECT_EQ(styled.style_font, "#000000");
  EXPECT_EQ(one(geom, style("0")).fill, std::nullopt);
  // A noFill on the shape itself beats the fill its style offers.
  EXPECT_EQ(one(geom + "<a:noFill/><a:ln><a:noFill/></a:ln>", style("1")).fill, std::nullopt);

  Shape shadowed = one("<a:effectLst><a:outerShdw blurRad=\"50800\" dist=\"38100\" dir=\"2700000\"><a:prstClr val=\"black\">"
                       "<a:alpha val=\"40000\"/></a:prstClr></a:outerShdw></a:effectLst>");
  ASSERT_TRUE(shadowed.shadow);
  // The direction is turned into degrees, 2700000 / 60000 = 45, while distance and blur stay in
  // EMU.
  EXPECT_EQ(std::make_tuple(shadowed.shadow->distance, shadowed.shadow->direction, shadowed.shadow->blur),
            std::make_tuple(38100.0, 45.0, 50800.0));
  EXPECT_EQ(shadowed.shadow->colour, "rgba(0, 0, 0, 0.40)");

  Shape graded = one("<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"00FF00\"/></a:gs><a:gs pos=\"100000\">"
                     "<a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst></a:gradFill>");
  ASSERT_TRUE(graded.gradient);
  // A gradient also sets the plain fill, to the colour of its first stop.
  EXPECT_EQ(graded.fill, "#00FF00");

  // A group's fill reaches the members that ask for it.
  ShapeTree grouped = read_shape_tree(
      sld(group(7, kFill, sp(3, "<a:grpFill/>" + xfrm(0, 0, 1, 1)) + sp(4, "<a:grpFill/><a:prstGeom prst=\"rect\"/>"))), table);
  // The second member is a bare rectangle without words, which would be dropped if it had no fill.
  // Its presence shows that the group's fill reached it too.
  ASSERT_EQ(grouped.shapes.size(), 2u);
  EXPECT_EQ(grouped.shapes[0].fill, "#FF0000");
}

// A slide of more shapes than anyone can show keeps the first ones, and
// the note says how many more there were; the limit itself is drawn whole.
TEST(PptxShapeTree, ASlideOfTooManyShapesKeepsTheFirstOnes) {
  // Ids start at 2, after the tree's own 1, and the words keep each shape although it has neither
  // fill nor line.
  auto tree_of = [](size_t n) {
    std::string tree;
    for (size_t i = 0; i < n; ++i) tree += sp(static_cast<int>(i + 2), xfrm(0, 0, 10, 10), "", "w" + std::to_string(i));
    return read_shape_tree(sld(tree), {});
  };
  const ShapeTree at_limit = tree_of(kMostSlideShapes);
  EXPECT_EQ(at_limit.shapes.size(), kMostSlideShapes);
  EXPECT_TRUE(at_limit.notes.empty());
  const ShapeTree past = tree_of(kMostSlideShapes + 2);
  ASSERT_EQ(past.shapes.size(), kMostSlideShapes);
  // The last shape kept has index kMostSlideShapes - 1, and ids run 2 ahead of the index: with the
  // limit of 20000 that is id 20001.
  EXPECT_EQ(past.shapes.back().id, std::to_string(kMostSlideShapes + 1));
  EXPECT_EQ(past.notes, std::vector<std::string>{"2 shapes after the first 20000 on one slide (more than a slide can show)"});
}

}  // namespace
