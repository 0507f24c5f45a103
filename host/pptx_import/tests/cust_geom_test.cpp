/*
 * Tests the conversion of custom shape geometry into path commands with coordinates scaled to the
 * path's box. Builders assemble custGeom text, and a helper reduces the result to either the
 * refusal note or the command letters. Two notes are told apart: one for numbers that are not
 * plain literals, the other for paths that cannot be drawn. The last test goes through the shape
 * tree, where a limit on commands is shared by the shapes of a slide.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ovra/pptx_shape.h"

namespace {

using namespace ovra::pptx;

std::string geom(const std::string& paths) {
  return "<a:custGeom><a:avLst/><a:gdLst/><a:rect l=\"0\" t=\"0\" r=\"r\" b=\"b\"/><a:pathLst>" + paths + "</a:pathLst></a:custGeom>";
}

std::string path(const std::string& body, const std::string& attrs = " w=\"100\" h=\"100\"") {
  return "<a:path" + attrs + ">" + body + "</a:path>";
}

std::string pt(const std::string& x, const std::string& y = "0") { return "<a:pt x=\"" + x + "\" y=\"" + y + "\"/>"; }
std::string move(const std::string& x, const std::string& y = "0") { return "<a:moveTo>" + pt(x, y) + "</a:moveTo>"; }
std::string line(const std::string& x, const std::string& y = "0") { return "<a:lnTo>" + pt(x, y) + "</a:lnTo>"; }

// The note, or "ok" with the command letters.
std::string outcome(const std::string& text, double cx = 1270000, double cy = 1270000) {
  // The result holds either a note or a path. The "ok " prefix is three characters long, which the
  // length check on the 4,000-command path relies on.
  auto r = cust_geom_path(text, cx, cy);
  if (auto* note = std::get_if<std::string_view>(&r)) return std::string(*note);
  std::string letters = "ok ";
  for (const auto& c : std::get<CustomPath>(r).commands) letters.push_back(c.letter);
  return letters;
}

TEST(PptxCustomGeometry, NumbersAndLimits) {
  const std::string formula(kFormulaNote), cannot(kCannotDrawNote);
  struct Case {
    const char* what;
    std::string x;
    std::string want;
  };
  // With a box 100 wide, x may run from -1000 to 1100, that is from ten widths before the origin
  // to eleven after it. Text that is not a plain number gives the formula note, while a number out
  // of range gives the other one.
  for (const auto& c : std::vector<Case>{
           {"spaces around", " 5 ", "ok ML"},
           {"a trailing point", "5.", "ok ML"},
           {"a leading point", ".5", "ok ML"},
           {"an exponent", "-1.5e1", "ok ML"},
           {"a guide name", "w", formula},
           {"the word inf", "inf", formula},
           {"a lone point", ".", formula},
           {"a bare exponent", "1e", formula},
           {"empty", "", formula},
           {"the largest magnitude", "27273042316900", "ok ML"},
           {"one more", "27273042316901", cannot},
           {"eleven boxes out", "1100", "ok ML"},
           {"past eleven", "1101", cannot},
           {"ten boxes back", "-1000", "ok ML"},
           {"past ten back", "-1001", cannot},
       }) {
    SCOPED_TRACE(c.what);
    // The largest magnitude fits only a box that large.
    const bool huge = std::string(c.what).find("magnitude") != std::string::npos || std::string(c.what) == "one more";
    const std::string attrs = huge ? " w=\"27273042316900\" h=\"100\"" : " w=\"100\" h=\"100\"";
    EXPECT_EQ(outcome(geom(path(move("0") + line(c.x), attrs))), c.want);
  }
  EXPECT_EQ(outcome(geom(path("<a:moveTo><a:pt y=\"0\"/></a:moveTo>"))), formula);  // an absent x
  EXPECT_EQ(outcome(geom(path(move("0") + line("5"), " w=\"0\" h=\"100\""))), "ok ML");  // w 0: the shape's width
  // Neither the path nor the shape gives a size, so there is nothing to scale by.
  EXPECT_EQ(outcome(geom(path(move("0") + line("5"), "")), 0, 0), cannot);               // no box at all
  // A cubic curve needs three points and a move takes one; any other count refuses the path.
  EXPECT_EQ(outcome(geom(path("<a:cubicBezTo>" + pt("1") + pt("2") + "</a:cubicBezTo>"))), cannot);
  EXPECT_EQ(outcome(geom(path("<a:moveTo>" + pt("1") + pt("2") + "</a:moveTo>" + line("1")))), cannot);
  EXPECT_EQ(outcome(geom(path(move("0") + "<a:lnTo/>" + pt("3") + line("1")))), "ok ML");  // empty lnTo and stray pt add nothing
  EXPECT_EQ(outcome(geom(path(move("0") + "<a:close/>"))), cannot);                        // only move and close
  // Paths are merged into one, so they must agree on fill. The next line is the counterpart: "0"
  // and "false" mean the same for stroke, and the merge succeeds even though the second path has
  // no move.
  EXPECT_EQ(outcome(geom(path(move("0") + line("5"), " fill=\"none\"") + path(line("9"), ""))), cannot);
  EXPECT_EQ(outcome(geom(path(move("0") + line("5"), " stroke=\"0\"") + path(line("9"), " stroke=\"false\""))), "ok MLL");
  EXPECT_EQ(outcome(geom("")), cannot);
  EXPECT_EQ(outcome("<a:custGeom><a:pathLst><a:path><a:moveTo></a:lnTo>"), cannot);

  std::string many = move("0");
  // The modulo keeps x between 0 and 99, inside the box, so only the count of commands can cause a
  // refusal. The move is one of the 4,000.
  for (int i = 1; i < 4000; ++i) many += line(std::to_string(i % 100));
  EXPECT_EQ(outcome(geom(path(many))).size(), 3u + 4000u);
  EXPECT_EQ(outcome(geom(path(many + line("1")))), cannot);

  auto flags = std::get<CustomPath>(cust_geom_path(geom(path(move("0") + line("5"), " fill=\"none\" stroke=\"0\"")), 1, 1));
  EXPECT_FALSE(flags.fill);
  EXPECT_FALSE(flags.stroke);
}

TEST(PptxCustomGeometry, Arcs) {
  auto read = [](const std::string& arc) {
    return cust_geom_path(geom(path(move("0", "50") + "<a:arcTo " + arc + "/>")), 1270000, 1270000);
  };
  // Angles are in 60,000ths of a degree: start 180, sweep 90. From (0, 50) with radius 50 the
  // centre is (50, 50) and the arc ends at (50, 0), which scales to (0.5, 0). The control offset
  // is 0.5 - 0.5 * 0.5523 = 0.2239.
  auto quarter = std::get<CustomPath>(read("wR=\"50\" hR=\"50\" stAng=\"10800000\" swAng=\"5400000\""));
  ASSERT_EQ(quarter.commands.size(), 2u);
  const auto& c = quarter.commands[1];
  ASSERT_EQ(c.letter, 'C');
  const std::vector<double> want = {0, 0.2239, 0.2239, 0, 0.5, 0};
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(c.coords[i], want[i], 0.0001) << i;

  // A full turn is cut into four quarter curves, which with the move makes five commands.
  auto full = std::get<CustomPath>(read("wR=\"50\" hR=\"50\" stAng=\"0\" swAng=\"21600000\""));
  EXPECT_EQ(full.commands.size(), 5u);
  EXPECT_NEAR(full.commands.back().coords[4], 0, 1e-9);  // back where it started
  EXPECT_NEAR(full.commands.back().coords[5], 0.5, 1e-9);

  EXPECT_EQ(std::get<std::string_view>(read("wR=\"50\" hR=\"50\" stAng=\"0\" swAng=\"0\"")), kCannotDrawNote);  // no pieces: move only
  EXPECT_TRUE(arc_to_beziers(0, 0, 0, 5, 0, 90).empty());
  EXPECT_EQ(arc_to_beziers(0, 0, 5, 5, 0, 90).size(), 1u);
  // Each piece covers at most 90 degrees, so a sweep of 200 in either direction needs three.
  EXPECT_EQ(arc_to_beziers(0, 0, 5, 5, 0, -200).size(), 3u);
  // The sweep is zero as well, but the unreadable radius decides the note.
  EXPECT_EQ(std::get<std::string_view>(read("wR=\"x\" hR=\"50\" stAng=\"0\" swAng=\"0\"")), kFormulaNote);
  // A one-degree sweep ends close to where it began, well inside the box. The refusal comes from
  // the radius itself, 50 box widths.
  EXPECT_EQ(std::get<std::string_view>(read("wR=\"5000\" hR=\"50\" stAng=\"0\" swAng=\"60000\"")), kCannotDrawNote);
}

TEST(PptxCustomGeometry, TheSlideBudget) {
  auto shape = [](int id, int commands) {
    std::string body = move("0");
    for (int i = 1; i < commands; ++i) body += line(std::to_string(i % 100));
    // The preset rect precedes the custom geometry, so a shape whose path is refused still has a
    // geometry name.
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"F\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>"
           "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1270000\" cy=\"1270000\"/></a:xfrm><a:prstGeom prst=\"rect\"/>" +
           geom(path(body)) + "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></p:spPr></p:sp>";
  };
  // 4,000 is the most one shape may have, so five shapes fill the budget.
  std::string tree;
  for (int i = 0; i < 5; ++i) tree += shape(2 + i, 4000);
  tree += shape(9, 2);
  // Five shapes use up 20,000 commands. The sixth has just two and would pass alone, so its
  // refusal shows that the count runs across shapes.
  ShapeTree t = read_shape_tree("<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><p:cSld><p:spTree>" + tree + "</p:spTree></p:cSld></p:sld>", {});
  ASSERT_EQ(t.shapes.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(t.shapes[i].geometry, "custom") << i;
  EXPECT_EQ(t.shapes[5].geometry, "rect");
  EXPECT_FALSE(t.shapes[5].custom_path);
  EXPECT_EQ(t.notes, std::vector<std::string>{std::string(kCannotDrawNote)});
}

}  // namespace
