/*
 * Tests what an import takes from a deck's design: theme colours and fonts, fill and table styles,
 * backgrounds, and the placeholders of layouts and masters. Theme and master text are read
 * together into one string table, which holds colours under their scheme names and text defaults
 * under keys such as "font:title". Background reading then uses such a table along with the
 * theme's fill styles. Much of the input is deliberately incomplete or out of order, to fix what
 * is skipped and which of several candidates wins.
 */
#include "ovra/pptx_design.h"

#include <gtest/gtest.h>

namespace {

using namespace ovra::pptx;

using Opt = std::optional<std::string>;

Opt get(const ColourTable& t, const std::string& key) { return colour_table_get(t, key); }

std::string theme(const std::string& scheme, const std::string& fonts = "", const std::string& formats = "") {
  // A second colour scheme follows the real one, with its own dk1 and an accent6 that the first
  // lacks. Reading past the first scheme would show up as a wrong dk1 or as an accent6 that should
  // be absent.
  return "<a:theme xmlns:a=\"urn:a\"><a:themeElements><a:clrScheme name=\"Office\">" + scheme +
         "</a:clrScheme><a:fontScheme name=\"F\">" + fonts + "</a:fontScheme><a:fmtScheme>" + formats +
         "</a:fmtScheme></a:themeElements><a:extraClrSchemeLst><a:extraClrScheme><a:clrScheme name=\"Other\">"
         "<a:dk1><a:srgbClr val=\"123456\"/></a:dk1><a:accent6><a:srgbClr val=\"654321\"/></a:accent6>"
         "</a:clrScheme></a:extraClrScheme></a:extraClrSchemeLst></a:theme>";
}

// dk2 refers to another scheme colour and hlink has no value, so both must stay unset. The
// lower-case accent1 checks that the letters are passed through unchanged.
const std::string kScheme =
    "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1><a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1>"
    "<a:dk2><a:schemeClr val=\"dk1\"/></a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"4472c4\"/></a:accent1><a:accent2><a:srgbClr val=\"ED7D31\"/></a:accent2>"
    "<a:hlink><a:srgbClr/></a:hlink>";

std::string master(const std::string& map, const std::string& styles) {
  return "<p:sldMaster xmlns:p=\"urn:p\" xmlns:a=\"urn:a\"><p:cSld/>" + map + "<p:txStyles>" + styles + "</p:txStyles></p:sldMaster>";
}

std::string style(const std::string& name, const std::string& lvl1, const std::string& lvl2 = "") {
  return "<p:" + name + "><a:lvl1pPr>" + lvl1 + "</a:lvl1pPr><a:lvl2pPr>" + lvl2 + "</a:lvl2pPr></p:" + name + ">";
}

// Without a map, tx1, bg1, tx2 and bg2 stand for dk1, lt1, dk2 and lt2. A map may exchange these
// four, but a target without a value leaves the alias as it was: in the dark map bg2 points to the
// unset dk2 and so keeps lt2's #EEECE1.
TEST(PptxTheme, ColoursAliasesAndColourMaps) {
  struct Case {
    const char* what;
    std::string map;
    std::map<std::string, Opt> want;
  };
  const std::vector<Case> cases = {
      {"no map: the aliases stand",
       "",
       {{"dk1", "#000000"}, {"lt1", "#FFFFFF"}, {"tx1", "#000000"}, {"bg1", "#FFFFFF"}, {"accent1", "#4472c4"},
        {"dk2", std::nullopt}, {"tx2", std::nullopt}, {"bg2", "#EEECE1"}, {"hlink", std::nullopt},
        {"accent6", std::nullopt}}},
      {"a dark map swaps them",
       "<p:clrMap bg1=\"dk1\" tx1=\"lt1\" bg2=\"dk2\" tx2=\"lt2\" accent1=\"accent1\"/>",
       {{"bg1", "#000000"}, {"tx1", "#FFFFFF"}, {"bg2", "#EEECE1"}, {"tx2", "#EEECE1"}}},
      {"a map naming another theme colour keeps the alias",
       "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"accent2\"/>",
       {{"tx2", std::nullopt}, {"bg2", "#EEECE1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ColourTable t = read_design_colours(theme(kScheme), master(c.map, ""));
    for (const auto& [key, value] : c.want) EXPECT_EQ(get(t, key), value) << key;
  }
  // tx2 stays at dk2's value when the map says accent2.
  ColourTable t = read_design_colours(theme("<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2><a:accent2><a:srgbClr val=\"C0504D\"/></a:accent2>"),
                                      master("<p:clrMap tx2=\"accent2\"/>", ""));
  EXPECT_EQ(get(t, "tx2"), "#1F497D");
}

// The title falls back to the major face, body and other text to the minor one. A face in the
// master's level 1 style overrides that, and a reference such as +mn-lt is resolved to the face it
// names.
TEST(PptxTheme, FontsFromLevelOneOnly) {
  auto fonts = [](const std::string& major, const std::string& minor) {
    return "<a:majorFont><a:latin typeface=\"" + major + "\"/><a:ea typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"" +
           minor + "\"/></a:minorFont>";
  };
  struct Case {
    const char* what;
    std::string theme_fonts, styles;
    std::map<std::string, Opt> want;
  };
  // In the last case the theme's major face is itself a reference. It is dropped and not followed,
  // so the title ends up without a face although a minor one exists.
  const std::vector<Case> cases = {
      {"the theme's faces, trimmed",
       fonts(" Calibri Light ", " Calibri "),
       "",
       {{"+mj-lt", "Calibri Light"}, {"+mn-lt", "Calibri"}, {"font:title", "Calibri Light"}, {"font:body", "Calibri"},
        {"font:other", "Calibri"}}},
      {"a face only at level 2 is not the title's",
       fonts("Major", "Minor"),
       style("titleStyle", "", "<a:defRPr><a:latin typeface=\"Level Two\"/></a:defRPr>"),
       {{"font:title", "Major"}}},
      {"a style naming the minor face",
       fonts("Major", "Minor"),
       style("titleStyle", "<a:defRPr><a:latin typeface=\"+mn-lt\"/></a:defRPr>"),
       {{"font:title", "Minor"}}},
      {"the first face of a style wins",
       fonts("Major", "Minor"),
       style("bodyStyle", "<a:defRPr><a:latin typeface=\"First\"/></a:defRPr><a:defRPr><a:latin typeface=\"Second\"/></a:defRPr>"),
       {{"font:body", "First"}}},
      {"a blank minor face leaves body and other without one",
       fonts("Major", "  "),
       "",
       {{"+mn-lt", std::nullopt}, {"font:body", std::nullopt}, {"font:other", std::nullopt}, {"font:title", "Major"}}},
      {"a reference as the theme face sets nothing",
       fonts("+mn-lt", "Minor"),
       "",
       {{"+mj-lt", std::nullopt}, {"font:title", std::nullopt}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ColourTable t = read_design_colours(theme(kScheme, c.theme_fonts), master("", c.styles));
    // Only the listed keys are compared, so a case says nothing about other entries of the table.
    for (const auto& [key, value] : c.want) EXPECT_EQ(get(t, key), value) << key;
  }
}

TEST(PptxTheme, MasterTitleAndBodyColours) {
  const std::string title = style("titleStyle", "<a:defRPr sz=\"4400\"><a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill></a:defRPr>");
  const std::string body = style("bodyStyle", "<a:defRPr><a:solidFill><a:srgbClr val=\"595959\"/></a:solidFill></a:defRPr>");
  // The map makes tx1 mean lt1, so the title's colour comes out white. The fill is stored as raw
  // markup and still says tx1, so whoever resolves it later needs the mapped table.
  ColourTable dark = read_design_colours(theme(kScheme), master("<p:clrMap bg1=\"dk1\" tx1=\"lt1\"/>", title + body));
  EXPECT_EQ(get(dark, "colour:title"), "#FFFFFF");  // tx1 after the map
  EXPECT_EQ(get(dark, "fill:title"), "<a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill>");
  EXPECT_EQ(get(dark, "colour:body"), "#595959");
  // A defRPr without a fill must create neither key, so that absence can be told from a stated
  // colour.
  ColourTable empty_props = read_design_colours(theme(kScheme), master("", style("titleStyle", "<a:defRPr sz=\"4400\"/>")));
  EXPECT_EQ(get(empty_props, "fill:title"), std::nullopt);
  EXPECT_EQ(get(empty_props, "colour:title"), std::nullopt);
}

TEST(PptxTheme, FillStylesAndTableStyles) {
  std::string nine;
  // Each fill carries its index as the last digit of its colour, which shows which ones were kept:
  // eight, with 000007 the last. The ninth is dropped.
  for (int i = 0; i < 9; ++i) nine += "<a:solidFill><a:srgbClr val=\"00000" + std::to_string(i) + "\"/></a:solidFill>";
  ThemeFillStyles styles = read_theme_fill_styles(theme(kScheme, "", "<a:fillStyleLst>" + nine +
                                                                        "</a:fillStyleLst><a:bgFillStyleLst><a:noFill/><a:gradFill><a:gsLst>"
                                                                        "<a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs></a:gsLst></a:gradFill>"
                                                                        "</a:bgFillStyleLst>"));
  ASSERT_EQ(styles.fills.size(), 8u);
  EXPECT_EQ(styles.fills[7], "<a:solidFill><a:srgbClr val=\"000007\"/></a:solidFill>");
  ASSERT_EQ(styles.background_fills.size(), 2u);
  // Fills are kept as markup, nested elements and attributes included, and noFill takes up a place
  // in the list. Leaving it out would shift the entries that a background picks by index.
  EXPECT_EQ(styles.background_fills[0], "<a:noFill/>");
  EXPECT_EQ(styles.background_fills[1],
            "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs></a:gsLst></a:gradFill>");

  TableStyles tables = read_table_styles(
      "<a:tblStyleLst><a:tblStyle styleId=\"{A}\"><a:wholeTbl><a:tcTxStyle b=\"off\"/></a:wholeTbl>"
      "<a:band1H><a:tcTxStyle b=\"on\"/></a:band1H><a:firstRow><a:tcTxStyle b=\"on\"/></a:firstRow>"
      "<a:lastCol><a:tcTxStyle/></a:lastCol></a:tblStyle><a:tblStyle><a:firstRow><a:tcTxStyle b=\"on\"/></a:firstRow>"
      "</a:tblStyle><a:tblStyle styleId=\"{B}\"><a:tcTxStyle b=\"on\"/><a:lastRow><a:tcTxStyle b=\"on\"/></a:lastRow></a:tblStyle>"
      "</a:tblStyleLst>");
  // An entry exists only where a known region states b. lastCol states none, band1H is not among
  // the regions kept, the style without an id is dropped, and the tcTxStyle directly under {B}
  // belongs to no region. An "off" is recorded as false, which differs from no entry.
  EXPECT_EQ(tables, (TableStyles{{"{A}", {{"wholeTbl", false}, {"firstRow", true}}}, {"{B}", {{"lastRow", true}}}}));
  EXPECT_TRUE(read_table_styles("").empty());
}

TEST(PptxBackground, OnePartsBackground) {
  const ColourTable table{{"bg1", "#FFFFFF"}, {"accent1", "#4472C4"}};
  ThemeFillStyles styles;
  // phClr stands for the colour given inside the bgRef. The two lists are told apart by index
  // range: 1 is the first ordinary fill, 1001 the first background fill.
  styles.fills = {"<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"};
  styles.background_fills = {"<a:solidFill><a:schemeClr val=\"phClr\"><a:shade val=\"50000\"/></a:schemeClr></a:solidFill>",
                             "<a:pattFill/>"};
  auto part = [](const std::string& bg) {
    return "<p:sld xmlns:p=\"urn:p\" xmlns:a=\"urn:a\"><p:cSld>" + bg + "<p:spTree/></p:cSld></p:sld>";
  };
  using K = BackgroundResult::Kind;
  struct Case {
    const char* what;
    std::string bg;
    K kind;
    Opt solid;
  };
  // absent means that the part has no background of its own; not_drawable means that it has one
  // which cannot be painted. For bgRef 1001, white shaded to 50% gives 255 * 0.5 = 127.5, rounded
  // to 128, hence #808080. Index 1003 would be a third background fill, and there are two. The
  // last case closes cSld early, which puts bg beside it and not inside.
  const std::vector<Case> cases = {
      {"solid", "<p:bg><p:bgPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:effectLst/></p:bgPr></p:bg>", K::paint, "#FF0000"},
      {"a picture", "<p:bg><p:bgPr><a:blipFill><a:blip r:embed=\"rId2\"/></a:blipFill></p:bgPr></p:bg>", K::not_drawable, {}},
      {"only noFill", "<p:bg><p:bgPr><a:noFill/></p:bgPr></p:bg>", K::not_drawable, {}},
      {"an empty solid fill", "<p:bg><p:bgPr><a:solidFill/></p:bgPr></p:bg>", K::not_drawable, {}},
      {"a fill that gives no colour", "<p:bg><p:bgPr><a:solidFill><a:srgbClr val=\"red\"/></a:solidFill></p:bgPr></p:bg>",
       K::not_drawable, {}},
      {"an empty bgPr is passed over", "<p:bg><p:bgPr/></p:bg>", K::not_drawable, {}},
      {"bgRef 1001 with bg1 as phClr", "<p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>", K::paint,
       "#808080"},
      {"bgRef 1 names the fill styles", "<p:bg><p:bgRef idx=\"1\"><a:schemeClr val=\"accent1\"/></p:bgRef></p:bg>", K::paint,
       "#4472C4"},
      {"bgRef 0", "<p:bg><p:bgRef idx=\"0\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>", K::not_drawable, {}},
      {"bgRef 1000", "<p:bg><p:bgRef idx=\"1000\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>", K::not_drawable, {}},
      {"bgRef past the end", "<p:bg><p:bgRef idx=\"1003\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>", K::not_drawable, {}},
      {"bgRef to a pattern style", "<p:bg><p:bgRef idx=\"1002\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>", K::not_drawable, {}},
      {"an alpha colour passes no phClr",
       "<p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"><a:alpha val=\"50000\"/></a:schemeClr></p:bgRef></p:bg>",
       K::not_drawable, {}},
      {"no bg", "", K::absent, {}},
      {"a bg outside cSld is none", "</p:cSld><p:bg><p:bgPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></p:bgPr></p:bg><p:cSld>",
       K::absent, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BackgroundResult r = read_background(part(c.bg), table, styles);
    EXPECT_EQ(r.kind, c.kind);
    // For the refused cases solid is expected to be empty too, so no half-read colour is left in
    // the result.
    EXPECT_EQ(r.paint.solid, c.solid);
  }
  BackgroundResult g = read_background(
      part("<p:bg><p:bgPr><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"000000\"/></a:gs><a:gs pos=\"100000\">"
           "<a:srgbClr val=\"FFFFFF\"/></a:gs></a:gsLst><a:lin ang=\"5400000\"/></a:gradFill></p:bgPr></p:bg>"),
      table, styles);
  ASSERT_EQ(g.kind, K::paint);
  ASSERT_TRUE(g.paint.gradient);
  // The angle is converted from 60,000ths of a degree: 5400000 / 60000 = 90.
  EXPECT_EQ(g.paint.gradient->angle, 90);
}

TEST(PptxPlaceholders, ReadFromLayoutsAndMasters) {
  // The first shape has a ph without a type, one bad extent, and a second lvl1pPr inside a
  // paragraph. The second shape has its ext before its off and two defRPr elements. The last two
  // must be skipped: a shape without a ph, and a picture, although that has one.
  const std::string layout =
      "<p:sldLayout xmlns:p=\"urn:p\" xmlns:a=\"urn:a\"><p:cSld><p:spTree>"
      "<p:sp><p:nvSpPr><p:nvPr><p:ph/></p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"bad\"/>"
      "</a:xfrm></p:spPr><p:txBody><a:lstStyle><a:lvl1pPr algn=\"ctr\"><a:defRPr sz=\"4400\" b=\"true\"/>"
      "</a:lvl1pPr></a:lstStyle><a:p><a:pPr><a:lvl1pPr algn=\"r\"/></a:pPr></a:p></p:txBody></p:sp>"
      "<p:sp><p:nvSpPr><p:nvPr><p:ph type=\"title\" idx=\"3\"/></p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:ext cx=\"5\" cy=\"6\"/>"
      "<a:off x=\"7\" y=\"8\"/></a:xfrm></p:spPr><p:txBody><a:lstStyle><a:lvl1pPr><a:defRPr sz=\"x\"/><a:defRPr sz=\"2000\" b=\"1\"/>"
      "</a:lvl1pPr></a:lstStyle></p:txBody></p:sp>"
      "<p:sp><p:nvSpPr><p:nvPr/></p:nvSpPr></p:sp>"
      "<p:pic><p:nvPicPr><p:nvPr><p:ph type=\"pic\"/></p:nvPr></p:nvPicPr></p:pic>"
      "</p:spTree></p:cSld></p:sldLayout>";
  PlaceholderTable t = read_placeholders(layout);
  ASSERT_EQ(t.placeholders.size(), 2u);
  const LayoutPlaceholder& body = t.placeholders[0];
  // A ph without a type counts as body.
  EXPECT_EQ(body.type, "body");
  EXPECT_TRUE(body.has_frame);
  // One unreadable extent voids the pair, so the good cx of 3 becomes 0 as well, while the offset
  // stands and still counts as a frame.
  EXPECT_EQ(std::make_tuple(body.x, body.y, body.cx, body.cy), std::make_tuple(1.0, 2.0, 0.0, 0.0));
  // Sizes are given in hundredths of a point: 4400 is 44.
  EXPECT_EQ(body.size, 44);
  EXPECT_EQ(body.bold, Bold::no);  // "true" is not "1"
  // The alignment comes from the list style; the "r" in the paragraph's own properties must not
  // replace it.
  EXPECT_EQ(body.align, "ctr");
  const LayoutPlaceholder& title = t.placeholders[1];
  EXPECT_EQ(title.idx, "3");
  EXPECT_FALSE(title.has_frame);  // an ext before any off
  // The first defRPr has an unreadable size, so the second one supplies it. Size and weight can
  // thus come from different elements.
  EXPECT_EQ(title.size, 20);
  EXPECT_EQ(title.bold, Bold::unstated);  // from the first defRPr, which states none
  // This comes from the text styles of a master, which a layout does not have.
  EXPECT_EQ(t.title_size, std::nullopt);

  PlaceholderTable m = read_placeholders(
      "<p:sldMaster xmlns:p=\"urn:p\" xmlns:a=\"urn:a\"><p:txStyles><p:titleStyle><a:lvl1pPr><a:defRPr b=\"1\"/>"
      "<a:defRPr sz=\"4400\" b=\"1\"/></a:lvl1pPr></p:titleStyle><p:bodyStyle><a:lvl2pPr><a:defRPr sz=\"2000\"/></a:lvl2pPr>"
      "<a:lvl1pPr><a:defRPr sz=\"3200\"/></a:lvl1pPr></p:bodyStyle></p:txStyles></p:sldMaster>");
  // The first defRPr of the title style has no size, so 44 is taken from the second. For the body,
  // level 2 stands first in the text and must still be ignored in favour of level 1.
  EXPECT_EQ(m.title_size, 44);
  EXPECT_TRUE(m.title_bold);
  EXPECT_EQ(m.body_size, 32);
  EXPECT_EQ(read_placeholders("<p:sldMaster><p:txStyles><p:titleStyle><a:lvl2pPr><a:defRPr sz=\"4400\"/></a:lvl2pPr>"
                              "</p:titleStyle></p:txStyles></p:sldMaster>")
                .title_size,
            std::nullopt);

  // Matching: idx first, then type, then kind.
  std::vector<LayoutPlaceholder> list(4);
  // The obj entry has idx 3 but a different type from the one asked for, which lets the first case
  // show that idx outranks type. With by_idx false the same request falls to the body entry.
  list[0].type = "body", list[0].idx = "1";
  list[1].type = "title";
  list[2].type = "obj", list[2].idx = "3";
  list[3].type = "dt";
  struct Match {
    const char* what;
    std::string type;
    Opt idx;
    bool by_idx;
    int want;
  };
  // An idx that nothing matches falls back to type. ctrTitle then settles for title and subTitle
  // for body, but sldNum does not settle for dt.
  for (const auto& c : std::vector<Match>{
           {"idx over type", "body", "3", true, 2},
           {"an idx no layout placeholder has", "body", "9", true, 0},
           {"idx not asked for", "body", "3", false, 0},
           {"ctrTitle by kind", "ctrTitle", std::nullopt, true, 1},
           {"subTitle by kind", "subTitle", std::nullopt, true, 0},
           {"none", "sldNum", std::nullopt, true, -1},
       }) {
    const LayoutPlaceholder* got = find_placeholder(list, c.type, c.idx, c.by_idx);
    // The result points into the list, so subtracting the start of its storage gives the index.
    // Null is mapped to -1.
    EXPECT_EQ(got ? static_cast<int>(got - list.data()) : -1, c.want) << c.what;
  }
}

}  // namespace
