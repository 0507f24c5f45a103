/*
 * Checks the HTML and SVG text that draw_shape and its helper routines write for one slide shape.
 * Lengths go in as EMU, 12700 to the point, and come out as percentages of the slide for the frame
 * and as vmin for insets and shadows. A plain box becomes a styled div, an outlined geometry adds
 * an svg behind the text, and a connector becomes an svg alone. Whole-fragment comparisons also
 * pin attribute order and number format, while the substring checks look at one detail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ovra/pptx_draw.h"

namespace {

using namespace ovra::pptx;

// 960 by 540 points. One vmin is a hundredth of the shorter side, here the height, so 68580 EMU
// make 1vmin and an inset of 91440 is written as 1.33vmin.
constexpr double W = 12192000, H = 6858000;

Shape box(double x, double y, double cx, double cy) {
  Shape s;
  s.x = x, s.y = y, s.cx = cx, s.cy = cy;
  return s;
}

std::string style_of(const std::string& fragment) {
  size_t a = fragment.find(" style=\"");
  if (a == std::string::npos) return "";
  a += 8;
  return fragment.substr(a, fragment.find('"', a) - a);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(PptxDrawShape, BoxStyles) {
  Shape framed = box(1219200, 685800, 2438400, 1371600);
  framed.fill = "#112233";
  EXPECT_EQ(draw_shape(framed, W, H, {}),
            "  <div data-od-role=\"shape\" data-od-shape=\"rect\" style=\"position: absolute; left: 10.00%; top: 10.00%; width: "
            "20.00%; height: 20.00%; background: #112233; box-sizing: border-box; padding: 0.67vmin 1.33vmin 0.67vmin 1.33vmin; line-height: normal;\"></div>\n");

  // in_style is looked for in the first style attribute, not_in_style in the whole fragment, so
  // the second also catches text that lands in another attribute. An empty string skips its check.
  struct Case {
    const char* what;
    std::function<void(Shape&)> change;
    std::string in_style;
    std::string not_in_style;
  };
  // The shadow lies 38100 EMU off at 45 degrees, so about 26941 each way or 0.39vmin, and its blur
  // of 50800 is 0.74vmin. Gradient angles gain 90 because CSS counts clockwise from upwards: 0
  // gives 90.0deg and 270 wraps round to 0.0deg. Entrance times are milliseconds in and seconds
  // out, delay before duration.
  const std::vector<Case> cases = {
      {"no width", [](Shape& s) { s.cx = 0; }, "top: 10.00%; height: 20.00%;", "width:"},
      {"a tiny rotation", [](Shape& s) { s.rotation = 0.005; }, "", "transform"},
      {"a rotation", [](Shape& s) { s.rotation = -30; }, " transform: rotate(-30.00deg);", ""},
      {"a flipped shape is not mirrored", [](Shape& s) { s.rotation = 90, s.flip_h = true; }, "rotate(90.00deg);", "scale"},
      {"an entrance", [](Shape& s) { s.entrance = Entrance{"fade", 500, 1250}; },
       "height: 20.00%; animation-delay: 0.50s; animation-duration: 1.25s;", ""},
      {"a shadow", [](Shape& s) { s.shadow = Shadow{38100, 45, 50800, std::nullopt}; }, " box-shadow: 0.39vmin 0.39vmin 0.74vmin #000000;", ""},
      {"a linear gradient at 0", [](Shape& s) { s.gradient = Gradient{0, std::nullopt, {0, 0}, {{0, "#000000"}, {1, "#FFFFFF"}}}; },
       " background-image: linear-gradient(90.0deg, #000000 0.0%, #FFFFFF 100.0%);", ""},
      {"a linear gradient at 270", [](Shape& s) { s.gradient = Gradient{270, std::nullopt, {0, 0}, {{0, "#000000"}, {1, "#FFFFFF"}}}; },
       "linear-gradient(0.0deg, ", ""},
      {"a radial circle", [](Shape& s) { s.gradient = Gradient{0, true, {0.5, 0.5}, {{0, "#000000"}, {1, "#FFFFFF"}}}; },
       "radial-gradient(circle farthest-corner at 50.0% 50.0%, #000000 0.0%, #FFFFFF 100.0%)", ""},
      {"a border", [](Shape& s) { s.line_colour = "#112233"; }, " border: 1.00px solid #112233; box-sizing: border-box;", ""},
      {"a dotted border", [](Shape& s) { s.line_colour = "#112233", s.dash = "sysDot"; }, "1.00px dotted", ""},
      {"a dashed border", [](Shape& s) { s.line_colour = "#112233", s.dash = "lgDash"; }, "1.00px dashed", ""},
      {"an ellipse", [](Shape& s) { s.geometry = "ellipse"; }, " border-radius: 50%;", ""},
      {"a rounded box", [](Shape& s) { s.geometry = "roundRect", s.flip_h = true; }, " border-radius: 1.5vmin;", ""},
      {"a fill with a quote", [](Shape& s) { s.fill = "#112233\" onclick=\"x"; }, "", "onclick"},
      {"a fill with a rule in it", [](Shape& s) { s.fill = "red;background:url(x)"; }, "", "url("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Shape s = framed;
    c.change(s);
    const std::string f = draw_shape(s, W, H, {});
    const std::string style = style_of(f);
    if (!c.in_style.empty()) { EXPECT_TRUE(has(style, c.in_style)) << f; }
    if (!c.not_in_style.empty()) { EXPECT_FALSE(has(f, c.not_in_style)) << f; }
    // Boxes drawn by CSS carry no flip mark, even in the two cases that set flip_h; svg outlines
    // do carry it.
    EXPECT_FALSE(has(f, "data-od-flip")) << f;
  }

  // The copy still has a fill, so the empty result comes from its kind and not from having nothing
  // to paint.
  Shape picture = framed;
  picture.kind = ShapeKind::picture;
  picture.rotation = 90, picture.flip_h = true;
  picture.image = "rId2";
  EXPECT_EQ(draw_shape(picture, W, H, {}), "");  // pictures are not drawn yet
  Shape empty = box(0, 0, 10, 10);
  EXPECT_EQ(draw_shape(empty, W, H, {}), "");

  Shape words = framed;
  Paragraph p;
  TextRun r;
  r.text = "Hi <there>";
  p.runs = {r};
  words.paragraphs = {p};
  words.placeholder_type = "title";
  EXPECT_EQ(draw_shape(words, W, H, {}),
            "  <div data-od-role=\"title\" style=\"position: absolute; left: 10.00%; top: 10.00%; width: 20.00%; height: 20.00%; "
            "background: #112233; box-sizing: border-box; padding: 0.67vmin 1.33vmin 0.67vmin 1.33vmin; line-height: normal;\"><h1 style=\"margin: 0; \">Hi &lt;there&gt;</h1></div>\n");
}

TEST(PptxDrawShape, SmallRoutines) {
  EXPECT_EQ(hash_hex(""), "cbf29ce484222325");
  EXPECT_EQ(hash_hex("a"), "af63dc4c8601ec8c");
  // Dash lengths are multiples of the line width, here 4 3 1 3 times 2. A solid or unset dash
  // writes no attribute at all.
  EXPECT_EQ(dash_array("dashDot", 2), " stroke-dasharray=\"8.00 6.00 2.00 6.00\"");
  EXPECT_EQ(dash_array("solid", 2), "");
  EXPECT_EQ(dash_array(std::nullopt, 2), "");
  EXPECT_EQ(polygon_path({{0, 0}, {10, 0}, {5, 5}}), "M0.00 0.00 L10.00 0.00 L5.00 5.00 Z");
  // Points are fractions of the frame, scaled here by 10 and 2, so (1, 0.5) becomes 10.00 1.00.
  // polygon_path takes its points as they are.
  EXPECT_EQ(path_d({{'M', {0, 0}}, {'L', {1, 0.5}}, {'Z', {}}, {'M', {0.5, 0.5}}}, 10, 2), "M0.00 0.00 L10.00 1.00 ZM5.00 1.00");
  EXPECT_EQ(svg_gradient_stops({{0.5, "#FF0000"}}), "<stop offset=\"0.500\" stop-color=\"#FF0000\"/>");
  EXPECT_EQ(svg_gradient_stops({}), "");

  EXPECT_EQ(fe_func_table({{0, 0.5, 0, 1}, {1, 0.25, 1, 1}}, 'G', 1), "<feFuncG type=\"table\" tableValues=\"0.5000 0.2500\"/>");
  auto levels = colour_change_levels(0, 0, 64);
  ASSERT_EQ(levels.size(), 64u);
  EXPECT_EQ(std::count(levels.begin(), levels.end(), "1"), 3);
  EXPECT_EQ(levels[3], "0");
  // The height is in points here, not EMU: 91440 EMU is 7.2 pt, and 7.2 / 405 is 1.7778%. The odd
  // indexes are the 45720 insets, half as large.
  auto insets = insets_vmin(405, {}, {91440, 45720, 91440, 45720}, 0, 4);
  ASSERT_EQ(insets.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(insets[i], i % 2 ? 0.8889 : 1.7778, 0.0001);
  EXPECT_EQ(insets_vmin(0, {}, {91440, 45720, 91440, 45720}, 0, 4), (std::vector<double>{0, 0, 0, 0}));
  // A stated 0 wins over the default, so zero and unset must stay distinct.
  EXPECT_EQ(insets_vmin(405, {0, std::nullopt, std::nullopt, 12700}, {91440, 45720, 91440, 45720}, 0, 1), (std::vector<double>{0}));
  EXPECT_EQ(collect_dash_lengths({4, 3}, 1.5), (std::vector<std::string>{"6.00", "4.50"}));
  EXPECT_EQ(collect_true_flags("<a:tblPr firstRow=\"1\" bandRow=\"1\" lastCol=\"true\" firstCol=\"0\"/>",
                               {"firstRow", "firstCol", "lastRow", "lastCol"}),
            (std::vector<std::string>{"firstRow", "lastCol"}));
  // B, counted once, gets no id and uses up no number, so C becomes g2 and not g3.
  EXPECT_EQ(assign_group_ids({"A", "B", "C"}, {{"A", 3}, {"B", 1}, {"C", 2}}),
            (std::map<std::string, std::string>{{"A", "g1"}, {"C", "g2"}}));
  std::vector<std::string> notes{"kept"};
  // An empty text is kept as an entry, but the unset one ends the copying, so "lost" is not added.
  append_trimmed_texts({" one ", "", std::nullopt, "lost"}, notes);
  EXPECT_EQ(notes, (std::vector<std::string>{"kept", "one", ""}));
  auto pieces = collect_arc_segments({0, 1, 0, 1, 0, 1, 0}, 2, 5);
  EXPECT_EQ(pieces.size(), 3u);
}

// An outlined geometry is an svg path whose viewBox is the frame in points, 144 by 72 for the
// triangle. The fill moves from the div to the path. z-index -1 puts the svg behind the text, and
// isolation: isolate stops it from slipping behind the div's own surroundings.
TEST(PptxDrawShape, Outlines) {
  Shape tri = box(0, 0, 144 * 12700, 72 * 12700);
  tri.geometry = "triangle";
  tri.fill = "#00FF00";
  EXPECT_EQ(draw_shape(tri, W, H, {}),
            "  <div data-od-role=\"shape\" data-od-shape=\"triangle\" style=\"position: absolute; left: 0.00%; top: 0.00%; width: "
            "15.00%; height: 13.33%; isolation: isolate; box-sizing: border-box; padding: 0.67vmin 1.33vmin 0.67vmin 1.33vmin; line-height: normal;\"><svg data-od-geom aria-hidden=\"true\" viewBox=\"0 0 144.00 72.00\" "
            "preserveAspectRatio=\"none\" style=\"position: absolute; left: 0; top: 0; width: 100%; height: 100%; overflow: visible; "
            "z-index: -1; pointer-events: none;\"><path d=\"M72.00 0.00 L144.00 72.00 L0.00 72.00 Z\" fill=\"#00FF00\"/></svg></div>\n");

  // Mirroring is a transform in viewBox units: translate(100 0) scale(-1 1) sends x = 30 to 70.
  // With both flips the second pair sends y = 10 to 40.
  Shape arrow = box(0, 0, 100 * 12700, 50 * 12700);
  arrow.geometry = "rightArrow";
  arrow.fill = "#00FF00";
  arrow.flip_h = true;
  std::string one = draw_shape(arrow, W, H, {});
  EXPECT_TRUE(has(one, " data-od-flip=\"h\"")) << one;
  EXPECT_TRUE(has(one, " transform=\"translate(100.00 0) scale(-1 1)\"")) << one;
  arrow.flip_v = true;
  std::string both = draw_shape(arrow, W, H, {});
  EXPECT_TRUE(has(both, " data-od-flip=\"hv\"")) << both;
  EXPECT_TRUE(has(both, " transform=\"translate(100.00 0) scale(-1 1) translate(0 50.00) scale(1 -1)\"")) << both;

  // outline_svg gives nothing for a frame without height, a custom geometry without a path, or a
  // width of three billion points, so its result must be tested before use.
  Shape star = tri;
  star.geometry = "star5";
  star.cy = 0;
  EXPECT_FALSE(outline_svg(star));
  Shape wide = tri;
  wide.geometry = "custom";
  EXPECT_FALSE(outline_svg(wide));  // no path
  // The flags false and true drop the fill but keep the stroke, so the green taken over from tri
  // turns into fill="none". The point (1, 1) lands on 144, 72.
  wide.custom_path = CustomPath{{{'M', {0, 0}}, {'L', {1, 1}}}, false, true};
  wide.line_colour = "#000000";
  auto custom = outline_svg(wide);
  ASSERT_TRUE(custom);
  EXPECT_TRUE(has(*custom, "<path d=\"M0.00 0.00 L144.00 72.00\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.00\"")) << *custom;
  wide.cx = 3000000000.0 * 12700;
  EXPECT_FALSE(outline_svg(wide));

  // The same shadow on a box has a blur of 0.74vmin. drop-shadow takes the standard deviation,
  // which is half of what box-shadow calls blur, hence 0.37.
  Shape shadowed = tri;
  shadowed.shadow = Shadow{38100, 45, 50800, std::nullopt};
  EXPECT_TRUE(has(draw_shape(shadowed, W, H, {}), "pointer-events: none; filter: drop-shadow(0.39vmin 0.39vmin 0.37vmin #000000);"));

  // Gradients: ends by angle, radius by centre, one id per gradient and frame.
  Shape graded = tri;
  // An unset radial flag means a linear gradient. Its ends are fractions of the frame: angle 0
  // runs left to right at half height, 90 runs top to bottom at half width.
  graded.gradient = Gradient{0, std::nullopt, {0, 0}, {{0, "#000000"}, {1, "#FFFFFF"}}};
  std::string linear = *outline_svg(graded);
  EXPECT_TRUE(has(linear, "x1=\"0.000\" y1=\"0.500\" x2=\"1.000\" y2=\"0.500\"")) << linear;
  graded.gradient->angle = 90;
  EXPECT_TRUE(has(*outline_svg(graded), "x1=\"0.500\" y1=\"0.000\" x2=\"0.500\" y2=\"1.000\""));
  // Either value of the flag makes the gradient radial. The radius reaches the farthest corner:
  // from (0.5, 0.5) that is the root of 0.5, or 0.707, and from (0, 0) the root of 2, or 1.414.
  graded.gradient->radial = true;
  graded.gradient->centre = {0.5, 0.5};
  std::string radial = *outline_svg(graded);
  EXPECT_TRUE(has(radial, " data-circle=\"1\" cx=\"0.500\" cy=\"0.500\" fx=\"0.500\" fy=\"0.500\" r=\"0.707\"")) << radial;
  graded.gradient->centre = {0, 0};
  graded.gradient->radial = false;
  EXPECT_TRUE(has(*outline_svg(graded), "\" cx=\"0.000\" cy=\"0.000\" fx=\"0.000\" fy=\"0.000\" r=\"1.414\""));
  auto id_of = [](const std::string& svg) {
    size_t a = svg.find("id=\"g");
    return svg.substr(a + 4, 17);
  };
  // Ids are shared by a whole HTML page, so equal gradients on different frames need different
  // ids, while drawing the same shape twice must give the same one.
  Shape moved = graded;
  moved.x = 12700;
  EXPECT_EQ(id_of(*outline_svg(graded)), id_of(*outline_svg(graded)));
  EXPECT_NE(id_of(*outline_svg(graded)), id_of(*outline_svg(moved)));
  EXPECT_TRUE(has(*outline_svg(graded), "fill=\"url(#" + id_of(*outline_svg(graded)) + ")\""));
}

// Without line ends a connector runs corner to corner in a stretched 100 by 100 viewBox, and
// non-scaling-stroke keeps the line width out of the stretching. The frame has no height, so the
// svg is given 1px instead of collapsing.
TEST(PptxDrawShape, Connectors) {
  Shape c = box(914400, 457200, 1828800, 0);
  c.kind = ShapeKind::connector;
  EXPECT_EQ(draw_shape(c, W, H, {}),
            "  <svg data-od-role=\"shape\" data-od-shape=\"line\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"none\" "
            "style=\"position: absolute; left: 7.50%; top: 6.67%; width: 15.00%; height: 1px; overflow: visible;\"><line x1=\"0\" "
            "y1=\"0\" x2=\"100\" y2=\"100\" stroke=\"var(--od-foreground)\" stroke-width=\"1.00\" vector-effect=\"non-scaling-stroke\"/>"
            "</svg>\n");
  c.flip_h = true;
  EXPECT_TRUE(has(draw_shape(c, W, H, {}), "<line x1=\"100\" y1=\"0\" x2=\"0\" y2=\"100\""));
  c.flip_h = false;

  // An end mark switches the viewBox to points. The size "sm" becomes markerHeight 2 and "lg"
  // markerWidth 5, because a marker's width runs along the line. The head belongs to the start of
  // the line, hence marker-start.
  Shape head = c;
  head.line_width = 12700;
  head.head_end = LineEnd{"triangle", "sm", "lg"};
  std::string h = draw_shape(head, W, H, {});
  EXPECT_TRUE(has(h, "data-od-shape=\"line\" data-od-head=\"triangle\" viewBox")) << h;
  EXPECT_FALSE(has(h, "data-od-tail")) << h;
  EXPECT_TRUE(has(h, "markerWidth=\"5\" markerHeight=\"2\"")) << h;
  EXPECT_TRUE(has(h, "<marker id=\"od-head-914400-457200-1828800-0-")) << h;
  EXPECT_TRUE(has(h, " marker-start=\"url(#od-head-914400-457200-1828800-0-")) << h;
  EXPECT_FALSE(has(h, "marker-end")) << h;
  EXPECT_TRUE(has(h, "viewBox=\"0 0 156.000 12.000\"")) << h;  // 144 pt long, a margin of 6 pt

  // 6350 EMU is 0.5 pt, yet the stroke is written as 0.750. The margin is 3.25 on each side: 144 +
  // 6.5 gives 150.5, 0 + 6.5 gives 6.5, and the line runs from 3.25 to 147.25.
  Shape both = c;
  both.line_width = 6350;
  both.head_end = LineEnd{"oval", "med", "med"};
  both.tail_end = LineEnd{"arrow", "med", "med"};
  both.line_colour = "#FF0000";
  both.entrance = Entrance{"fade", 250, 500};
  std::string b = draw_shape(both, W, H, {});
  EXPECT_TRUE(has(b, "viewBox=\"0 0 150.500 6.500\"")) << b;
  EXPECT_TRUE(has(b, "<line x1=\"3.250\" y1=\"3.250\" x2=\"147.250\" y2=\"3.250\" stroke=\"#FF0000\" stroke-width=\"0.750\"")) << b;
  EXPECT_TRUE(has(b, "data-od-head=\"oval\" data-od-tail=\"arrow\"")) << b;
  EXPECT_TRUE(has(b, "animation-delay: 0.25s; animation-duration: 0.50s;")) << b;
  EXPECT_TRUE(has(b, "refX=\"5\"")) << b;

  // Two lines on one frame with different tails get different markers.
  Shape other = both;
  other.tail_end = LineEnd{"stealth", "med", "med"};
  auto tail_id = [](const std::string& svg) {
    size_t a = svg.find("marker-end=\"url(#");
    return svg.substr(a + 17, svg.find(')', a) - a - 17);
  };
  EXPECT_NE(tail_id(b), tail_id(draw_shape(other, W, H, {})));
  EXPECT_EQ(tail_id(b), tail_id(draw_shape(both, W, H, {})));
}

}  // namespace
