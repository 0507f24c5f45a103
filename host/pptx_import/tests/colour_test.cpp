/*
 * Checks how drawing colours and fills become CSS colour text and how that text is parsed back.
 * The tests run from single colour elements and their modifiers, through colour maps and per-slide
 * tables, to gradients and luminance. Most are tables of cases in which an empty optional means
 * that no colour may come out. Reading and modifying are separate steps: read_colour gives plain
 * colour text, and apply_colour_mods then works on that text.
 */
#include "ovra/pptx_colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace ovra::pptx;

using Opt = std::optional<std::string>;

TEST(PptxColour, OneElementAndItsModifiers) {
  // The lower-case entry shows that results are normalised to upper case, and "odd" gives a scheme
  // key whose value must not come out as a colour.
  const ColourTable table{{"accent1", "#4472c4"}, {"bg1", "#FFFFFF"}, {"odd", "not a colour"}};
  // The placeholder stands in for the scheme value phClr; leaving it empty means that nothing was
  // handed in, and phClr then gives no colour.
  struct Case {
    const char* what;
    std::string local, tag;
    Opt placeholder;
    std::vector<ColourModifier> mods;
    Opt want;
  };
  // Shade, tint and lumMod scale plain channel values here: white at lumMod 0.75 is 191.25,
  // rounded to BF, and shade 0.5 is 127.5, rounded up to 80. Shades multiply, so two of 0.5 give
  // 63.75, or 40. Of repeated lumMod entries the last wins: 4472C4 has lightness of about 0.518,
  // and 0.518 x 0.6 + 0.4 is about 0.711, the lightness of 8FAADC.
  const std::vector<Case> cases = {
      {"rgb, lower case", "srgbClr", "<a:srgbClr val=\"1f4e79\"/>", {}, {}, "#1F4E79"},
      {"eight digits", "srgbClr", "<a:srgbClr val=\"FF000080\"/>", {}, {}, std::nullopt},
      {"leading marks", "srgbClr", "<a:srgbClr val=\" ##ff8800\"/>", {}, {}, "#FF8800"},
      {"system colour by its last value", "sysClr", "<a:sysClr val=\"windowText\" lastClr=\"000000\"/>", {}, {}, "#000000"},
      {"system colour without one", "sysClr", "<a:sysClr val=\"windowText\"/>", {}, {}, std::nullopt},
      {"scheme colour", "schemeClr", "<a:schemeClr val=\"accent1\"/>", {}, {}, "#4472C4"},
      {"scheme key that is no colour", "schemeClr", "<a:schemeClr val=\"odd\"/>", {}, {}, std::nullopt},
      {"phClr with nothing handed in", "schemeClr", "<a:schemeClr val=\"phClr\"/>", {}, {}, std::nullopt},
      {"phClr with a colour", "schemeClr", "<a:schemeClr val=\"phClr\"/>", "#4472c4", {}, "#4472C4"},
      {"preset, exact case", "prstClr", "<a:prstClr val=\"Red\"/>", {}, {}, std::nullopt},
      {"preset grey", "prstClr", "<a:prstClr val=\"grey\"/>", {}, {}, "#808080"},
      {"preset gray", "prstClr", "<a:prstClr val=\"gray\"/>", {}, {}, "#808080"},
      {"another element", "hslClr", "<a:hslClr hue=\"0\"/>", {}, {}, std::nullopt},
      {"lumMod", "srgbClr", "<a:srgbClr val=\"FFFFFF\"/>", {}, {{"lumMod", 0.75}}, "#BFBFBF"},
      {"tint", "srgbClr", "<a:srgbClr val=\"000000\"/>", {}, {{"tint", 0.5}}, "#808080"},
      {"shade", "srgbClr", "<a:srgbClr val=\"FFFFFF\"/>", {}, {{"shade", 0.5}}, "#808080"},
      {"shade twice", "srgbClr", "<a:srgbClr val=\"FFFFFF\"/>", {}, {{"shade", 0.5}, {"shade", 0.5}}, "#404040"},
      {"alpha", "srgbClr", "<a:srgbClr val=\"4472C4\"/>", {}, {{"alpha", 0.5}}, "rgba(68, 114, 196, 0.50)"},
      {"alpha nearly whole", "srgbClr", "<a:srgbClr val=\"4472C4\"/>", {}, {{"alpha", 0.9995}}, "#4472C4"},
      {"satMod is never applied", "srgbClr", "<a:srgbClr val=\"4472C4\"/>", {}, {{"satMod", 0.2}}, "#4472C4"},
      {"lumMod and lumOff, the last of each", "srgbClr", "<a:srgbClr val=\"4472C4\"/>", {},
       {{"lumMod", 0.1}, {"lumMod", 0.6}, {"lumOff", 0.4}}, "#8FAADC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto value = read_colour(c.local, c.tag, table, c.placeholder);
    // Modifiers are applied only when a colour was read, so an empty result cannot turn into text
    // here.
    Opt got = value ? Opt(apply_colour_mods(*value, c.mods)) : std::nullopt;
    EXPECT_EQ(got, c.want);
  }
}

// Calls the modifier step on text that need not come from read_colour. Only text starting with "#"
// is changed; rgba text, names and empty text come back as they were, even with modifiers given.
TEST(PptxColour, ModifierArithmeticOnTexts) {
  struct Case {
    std::string colour;
    std::vector<ColourModifier> mods;
    std::string want;
  };
  // An alpha of -2 is held at 0 and one that is nan is ignored. Halving the lightness of 808080
  // takes 128 to 64, which is 40 in hex.
  const std::vector<Case> cases = {
      {"#1f4e79", {}, "#1F4E79"},
      {"rgba(1, 2, 3, 0.50)", {{"shade", 0.5}}, "rgba(1, 2, 3, 0.50)"},
      {"red", {{"shade", 0.5}}, "red"},
      {"", {{"alpha", 0.5}}, ""},
      {"##+F00zz", {}, "#0F0000"},  // a signed pair reads, a broken pair is 0
      {"#FF0000", {{"alpha", -2}}, "rgba(255, 0, 0, 0.00)"},
      {"#FF0000", {{"alpha", std::numeric_limits<double>::quiet_NaN()}}, "#FF0000"},
      {"#000000", {{"lumOff", 1.5}}, "#FFFFFF"},  // lightness held within 0..1
      {"#808080", {{"lumMod", 0.5}}, "#404040"},
  };
  for (const auto& c : cases) EXPECT_EQ(apply_colour_mods(c.colour, c.mods), c.want) << c.colour;
}

// The parser gives red, green, blue and opacity as fractions, which lets later steps compute with
// colours that were already written as CSS.
TEST(PptxColour, CssColourTextParsedBack) {
  using Rgba = std::array<double, 4>;
  struct Case {
    std::string text;
    std::optional<Rgba> want;
  };
  // Channels are divided by 255 and then held within 0 to 1, so 510 becomes 1 and -3 becomes 0; an
  // opacity of 7 becomes 1. The accepted spelling is narrow: a leading space, three-digit hex,
  // "rgb(" and colour names are refused.
  const std::vector<Case> cases = {
      {"rgba(255, 0, 0, 0.5)", Rgba{1, 0, 0, 0.5}},
      {"rgba(510, -3, 0, 7)", Rgba{1, 0, 0, 1}},
      {"rgba(255, x, 0, 0.5)", std::nullopt},
      {"#GG0000", std::nullopt},
      {" #FF0000", std::nullopt},
      {"#F00", std::nullopt},
      {"rgb(255, 0, 0)", std::nullopt},
      {"red", std::nullopt},
      {"#FF0000", Rgba{1, 0, 0, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_css_colour(c.text), c.want) << c.text;

  // The last entry is seven bytes long, one "#" and three two-byte characters, so a length check
  // alone would accept it.
  for (const auto& [text, want] : std::vector<std::pair<std::string, bool>>{
           {"#abcdef", true}, {"#ABCDEF", true}, {"#abcde", false}, {"abcdef0", false}, {"#abcdeg", false}, {"#\xC3\xA9\xC3\xA9\xC3\xA9", false}}) {
    EXPECT_EQ(is_hex_colour(text), want) << text;
  }
  EXPECT_EQ(hex_of_colour("#FF8000"), (std::pair<std::string, uint8_t>{"FF8000", 255}));
  // Opacity comes back as a byte: 0.5 x 255 is 127.5, rounded to 128.
  EXPECT_EQ(hex_of_colour("rgba(255, 128, 0, 0.5)"), (std::pair<std::string, uint8_t>{"FF8000", 128}));
  EXPECT_EQ(hex_of_colour("red"), std::nullopt);
  // Opacity is dropped, hex is raised to upper case, and text that is no colour is skipped without
  // leaving a gap.
  EXPECT_EQ(collect_hex_colours({"rgba(255, 128, 0, 0.4)", "#00ff00", "red"}), (std::vector<std::string>{"FF8000", "00FF00"}));
  EXPECT_EQ(collect_css_colours({"#000000", "blue"}).size(), 1u);
}

TEST(PptxColour, ColourMapsAndSlideTables) {
  // The tx2 entry points at an accent and accent1 is not a background or text slot, so neither may
  // appear in the mapping read from this element.
  const std::string map = "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"accent2\" accent1=\"accent1\"/>";
  EXPECT_EQ(colour_map_entry(map, "bg1"), (std::pair<std::string, std::string>{"bg1", "lt1"}));
  EXPECT_EQ(colour_map_entry(map, "tx2"), std::nullopt);
  // The second bg1 would be valid, but an unusable first one must not make the search go on to it.
  EXPECT_EQ(colour_map_entry("<p:clrMap bg1=\"accent1\" bg1=\"lt1\"/>", "bg1"), std::nullopt);  // the first word decides
  // The element is found even though other markup stands before it, and the unusable tx2 is left
  // out without voiding the other entries.
  EXPECT_EQ(theme_colour_map("<x/>" + map, "<p:clrMap "),
            (ColourMapping{{"bg1", "lt1"}, {"tx1", "dk1"}, {"bg2", "lt2"}}));
  // A tag that is absent gives nullopt rather than an empty mapping, so a caller can fall back to
  // another map.
  EXPECT_EQ(theme_colour_map(map, "<a:overrideClrMapping "), std::nullopt);

  // Title appears twice: "fill:title" keeps the fill markup, and "colour:title" keeps the colour
  // resolved from it. Only the markup can be resolved again when a slide changes what tx1 means.
  ColourTable import{{"dk1", "#000000"}, {"lt1", "#FFFFFF"}, {"dk2", "#1F497D"}, {"lt2", "#EEECE1"},
                     {"bg1", "#FFFFFF"}, {"tx1", "#000000"}, {"bg2", "#EEECE1"}, {"tx2", "#1F497D"},
                     {"fill:title", "<a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill>"},
                     {"colour:title", "#000000"}};
  // Kept to show that building a slide's table leaves the import's table alone, since the same
  // table serves the following slide.
  const ColourTable before = import;
  // Swaps the light and dark slots, so tx1 turns from black to white and the title must follow.
  const std::string dark_slide = "<p:sld><p:clrMapOvr><a:overrideClrMapping bg1=\"dk1\" tx1=\"lt1\" bg2=\"dk2\" "
                                 "tx2=\"lt2\"/></p:clrMapOvr></p:sld>";
  ColourTable first = slide_colour_table(import, dark_slide, nullptr);
  EXPECT_EQ(first["bg1"], "#000000");
  EXPECT_EQ(first["tx1"], "#FFFFFF");
  EXPECT_EQ(first["colour:title"], "#FFFFFF");  // resolved again under the slide's map
  EXPECT_EQ(import, before);
  // A slide without an override, built after the dark one, must get the import's own colours back;
  // a swap left over from the first call would show here.
  ColourTable second = slide_colour_table(import, "<p:sld/>", nullptr);
  EXPECT_EQ(second["bg1"], "#FFFFFF");
  EXPECT_EQ(second["colour:title"], "#000000");

  // A layout's map stands in for a slide without one, and its placeholder
  // fills give per-type colours: the first of a type, and "body" for none.
  const std::string layout =
      "<p:sldLayout><p:clrMapOvr><a:overrideClrMapping bg1=\"dk1\"/></p:clrMapOvr>"
      "<p:sp><p:nvSpPr><p:nvPr><p:ph type=\"title\"/></p:nvPr></p:nvSpPr><p:txBody><a:lstStyle><a:lvl1pPr>"
      "<a:defRPr><a:solidFill><a:srgbClr val=\"C00000\"/></a:solidFill></a:defRPr></a:lvl1pPr></a:lstStyle></p:txBody></p:sp>"
      "<p:sp><p:nvSpPr><p:nvPr><p:ph type=\"title\"/></p:nvPr></p:nvSpPr><p:txBody><a:lstStyle><a:lvl1pPr>"
      "<a:defRPr><a:solidFill><a:srgbClr val=\"00C000\"/></a:solidFill></a:defRPr></a:lvl1pPr></a:lstStyle></p:txBody></p:sp>"
      "<p:sp><p:nvSpPr><p:nvPr><p:ph idx=\"1\"/></p:nvPr></p:nvSpPr><p:txBody><a:lstStyle><a:lvl1pPr>"
      "<a:defRPr><a:solidFill><a:schemeClr val=\"bg1\"/></a:solidFill></a:defRPr></a:lvl1pPr></a:lstStyle></p:txBody></p:sp>"
      "<p:sp useBgFill=\"1\"><p:nvSpPr><p:nvPr><p:ph type=\"ftr\"/></p:nvPr></p:nvSpPr><p:txBody><a:lstStyle><a:lvl1pPr>"
      "<a:defRPr><a:solidFill><a:srgbClr val=\"0000C0\"/></a:solidFill></a:defRPr></a:lvl1pPr></a:lstStyle></p:txBody></p:sp>"
      "</p:sldLayout>";
  // The layout is read once into a value that slide_colour_table then takes by pointer; a null
  // pointer, as used above, means that no layout takes part.
  LayoutColours lc = read_layout_colours(layout);
  // Four placeholders give two fills: the second title repeats a type, and the footer shape, which
  // has useBgFill set, adds none.
  ASSERT_EQ(lc.fills.size(), 2u);
  EXPECT_EQ(lc.fills[1].first, "body");
  ColourTable on_layout = slide_colour_table(import, "<p:sld/>", &lc);
  EXPECT_EQ(on_layout["bg1"], "#000000");
  EXPECT_EQ(on_layout["colour:ph:title"], "#C00000");
  // The body fill names bg1, which the layout maps to dk1, so it must be black; resolved under the
  // import's own map it would be white.
  EXPECT_EQ(on_layout["colour:ph:body"], "#000000");
  EXPECT_FALSE(on_layout.contains("colour:ph:ftr"));
}

TEST(PptxColour, UnsafeValuesGiveNoColour) {
  // Single-quoted attributes may hold double quotes; none of these may come
  // out as a colour, whichever way the colour is read.
  const std::vector<std::string> vals = {"0\" onmouseover=\"alert(1)", "FF0000;background:url(x)", "url(a)",
                                         "F;00;00", "FF0000\" x=\"", "#FF000;"};
  for (const std::string& v : vals) {
    SCOPED_TRACE(v);
    // Single quotes let the value hold double quotes and still be one well-formed attribute.
    const std::string srgb = "<a:srgbClr val='" + v + "'/>";
    const std::string sys = "<a:sysClr val='x' lastClr='" + v + "'/>";
    // Puts the same text behind a scheme key, because a table value also ends up as a colour and
    // needs the same check.
    const ColourTable slot{{"accent1", "#" + v}};
    EXPECT_EQ(read_colour("srgbClr", srgb, {}, std::nullopt), std::nullopt);
    EXPECT_EQ(read_colour("sysClr", sys, {}, std::nullopt), std::nullopt);
    EXPECT_EQ(read_colour("schemeClr", "<a:schemeClr val=\"accent1\"/>", slot, std::nullopt), std::nullopt);
    // The chart resolver gets the bare value instead of a tag, so it is a separate way in and is
    // checked on its own.
    auto chart = chart_colour_resolver(slot);
    EXPECT_EQ(chart("srgbClr", v, {}), std::nullopt);
    EXPECT_EQ(chart("schemeClr", "accent1", {{"alpha", 0.5}}), std::nullopt);
    EXPECT_TRUE(read_gradient("<a:solidFill>" + srgb + "</a:solidFill>", {}, std::nullopt).none());
  }
  // Shows that the resolver does return colours for good input, so the refusals in the loop are
  // not simply its answer to everything.
  auto chart = chart_colour_resolver({{"accent1", "#4472C4"}});
  EXPECT_EQ(chart("schemeClr", "accent1", {{"alpha", 0.5}}), "rgba(68, 114, 196, 0.50)");
  EXPECT_EQ(chart("srgbClr", "ff0000", {}), "#FF0000");
}

TEST(PptxGradient, FillsReadIntoPaint) {
  const ColourTable table{{"accent1", "#4472C4"}};
  // Lists position and colour pairs for comparison; a paint without a gradient gives an empty
  // list, so a failed read shows up as a mismatch.
  auto stops_of = [](const Paint& p) {
    std::vector<std::pair<double, std::string>> out;
    if (p.gradient) {
      for (const auto& s : p.gradient->stops) out.emplace_back(s.position, s.colour);
    }
    return out;
  };
  auto grad = [](const std::string& inner) { return "<a:gradFill rotWithShape=\"1\"><a:gsLst>" + inner + "</a:gsLst></a:gradFill>"; };
  const std::string red = "<a:srgbClr val=\"FF0000\"/>", blue = "<a:srgbClr val=\"0000FF\"/>";

  // Stops are written in reverse and must come out sorted, with 100000 read as 1.
  Paint reordered = read_gradient(grad("<a:gs pos=\"100000\">" + red + "</a:gs><a:gs pos=\"0\">" + blue + "</a:gs>"), table, {});
  EXPECT_EQ(stops_of(reordered), (std::vector<std::pair<double, std::string>>{{0, "#0000FF"}, {1, "#FF0000"}}));
  // Stops at one position keep their written order, which decides the colour on each side of a
  // hard edge; 500 / 100000 is 0.005.
  Paint equal = read_gradient(grad("<a:gs pos=\"500\">" + red + "</a:gs><a:gs pos=\"500\">" + blue + "</a:gs>"), table, {});
  EXPECT_EQ(stops_of(equal), (std::vector<std::pair<double, std::string>>{{0.005, "#FF0000"}, {0.005, "#0000FF"}}));
  // Positions are held within 0 to 1 and a missing one counts as 0. Blue and the last red
  // therefore meet at 0, in written order, and the first red lands at 1.
  Paint clamped = read_gradient(grad("<a:gs pos=\"120000\">" + red + "</a:gs><a:gs pos=\"-5000\">" + blue +
                                     "</a:gs><a:gs>" + red + "</a:gs>"), table, {});
  EXPECT_EQ(stops_of(clamped), (std::vector<std::pair<double, std::string>>{{0, "#0000FF"}, {0, "#FF0000"}, {1, "#FF0000"}}));

  std::string forty;
  // Positions fall from 100000 in steps of 1000, and the first 32 stops are red. This lets the
  // checks tell a cap applied before sorting from one applied after it.
  for (int i = 0; i < 40; ++i) forty += "<a:gs pos=\"" + std::to_string(100000 - i * 1000) + "\">" + (i < 32 ? red : blue) + "</a:gs>";
  Paint capped = read_gradient(grad(forty), table, {});
  ASSERT_TRUE(capped.gradient);
  EXPECT_EQ(capped.gradient->stops.size(), 32u);
  // The 32nd stop written is at 100000 - 31 x 1000 = 69000, or 0.69. Sorting before the cap would
  // have kept the blue stops, which start at 0.61.
  EXPECT_EQ(capped.gradient->stops.front().position, 0.69);
  for (const auto& s : capped.gradient->stops) EXPECT_EQ(s.colour, "#FF0000");

  // Angles are written in 60000ths of a degree and wrapped into one turn: -5400000 is -90, so 270,
  // and 27000000 is 450, so 90. Unreadable text counts as 0.
  for (const auto& [ang, want] : std::vector<std::pair<std::string, double>>{
           {"5400000", 90}, {"-5400000", 270}, {"27000000", 90}, {" 0 ", 0}, {"x", 0}}) {
    Paint p = read_gradient("<a:gradFill><a:gsLst><a:gs pos=\"0\">" + red + "</a:gs><a:gs pos=\"100000\">" + blue +
                                "</a:gs></a:gsLst><a:lin ang=\"" + ang + "\"/></a:gradFill>",
                            table, {});
    ASSERT_TRUE(p.gradient) << ang;
    EXPECT_EQ(p.gradient->angle, want) << ang;
    EXPECT_FALSE(p.gradient->radial.has_value());
  }

  // The radial field has three states: empty for a gradient without a path, true for a circle, and
  // false for other paths, including one that names no kind.
  struct Shape {
    const char* what;
    std::string extra;
    std::optional<bool> radial;
    std::pair<double, double> centre;
  };
  // The expected centres fit the midpoint between the left edge and 1 minus the right edge, and
  // likewise for top and bottom: with all edges 0 that is (0 + 1) / 2 = 0.5. Edges far outside the
  // box end at 1 and 0. The rect row has no fillToRect, so its centre stays at 0, 0.
  for (const auto& c : std::vector<Shape>{
           {"no path", "", std::nullopt, {0, 0}},
           {"circle, centred", "<a:path path=\"circle\"><a:fillToRect l=\"50000\" t=\"50000\" r=\"50000\" b=\"50000\"/></a:path>", true, {0.5, 0.5}},
           {"all edges 0", "<a:path path=\"circle\"><a:fillToRect/></a:path>", true, {0.5, 0.5}},
           {"rect", "<a:path path=\"rect\"/>", false, {0, 0}},
           {"edges past the box", "<a:path><a:fillToRect l=\"300000\" t=\"-300000\"/></a:path>", false, {1, 0}},
       }) {
    SCOPED_TRACE(c.what);
    Paint p = read_gradient("<a:gradFill><a:gsLst><a:gs pos=\"0\">" + red + "</a:gs><a:gs pos=\"100000\">" + blue +
                                "</a:gs></a:gsLst>" + c.extra + "</a:gradFill>",
                            table, {});
    ASSERT_TRUE(p.gradient);
    EXPECT_EQ(p.gradient->radial, c.radial);
    EXPECT_EQ(p.gradient->centre, c.centre);
  }

  struct Solid {
    const char* what;
    std::string fill;
    std::optional<std::string> placeholder;
    Opt want;
  };
  // None of these may leave a gradient. Stops whose colour cannot be resolved are dropped first,
  // so two stops can shrink to one, which becomes a solid fill. A modifier counts only while its
  // colour element is open, and mismatched closing tags discard even a colour already read.
  for (const auto& c : std::vector<Solid>{
           {"one stop is solid", grad("<a:gs pos=\"0\">" + red + "</a:gs>"), {}, "#FF0000"},
           {"no stop is nothing", grad(""), {}, std::nullopt},
           {"a stop of an unknown scheme colour is dropped",
            grad("<a:gs pos=\"0\"><a:schemeClr val=\"accent9\"/></a:gs><a:gs pos=\"0\">" + blue + "</a:gs>"), {}, "#0000FF"},
           {"phClr without a colour is dropped", grad("<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"/></a:gs>"), {}, std::nullopt},
           {"phClr with one", "<a:solidFill><a:schemeClr val=\"phClr\"><a:shade val=\"50000\"/></a:schemeClr></a:solidFill>",
            "#FFFFFF", "#808080"},
           {"two colours: the first", "<a:solidFill>" + red + blue + "</a:solidFill>", {}, "#FF0000"},
           {"a modifier before the colour changes nothing",
            "<a:solidFill><a:lumMod val=\"50000\"/><a:srgbClr val=\"FFFFFF\"/></a:solidFill>", {}, "#FFFFFF"},
           {"a modifier after it closed changes nothing",
            "<a:solidFill><a:srgbClr val=\"FFFFFF\"></a:srgbClr><a:lumMod val=\"50000\"/></a:solidFill>", {}, "#FFFFFF"},
           {"modifiers inside", "<a:solidFill><a:schemeClr val=\"accent1\"><a:alpha val=\" 50000 \"/></a:schemeClr></a:solidFill>",
            {}, "rgba(68, 114, 196, 0.50)"},
           {"noFill", "<a:noFill/>", {}, std::nullopt},
           {"pattern", "<a:pattFill prst=\"pct5\"><a:fgClr>" + red + "</a:fgClr></a:pattFill>", {}, std::nullopt},
           {"picture", "<a:blipFill><a:blip r:embed=\"rId2\"/></a:blipFill>", {}, std::nullopt},
           {"broken markup", "<a:solidFill>" + red + "</a:gradFill>", {}, std::nullopt},
       }) {
    SCOPED_TRACE(c.what);
    Paint p = read_gradient(c.fill, table, c.placeholder);
    EXPECT_FALSE(p.gradient.has_value());
    EXPECT_EQ(p.solid, c.want);
  }

  // Stops are written in the order given, without sorting, and each position becomes a percentage
  // with one decimal: 0.3333 gives 33.3%.
  EXPECT_EQ(gradient_stops({{0.5, "#FF0000"}, {0.3333, "#00FF00"}}), (std::vector<std::string>{"#FF0000 50.0%", "#00FF00 33.3%"}));
}

// Translucent colours are measured as seen on white: black at opacity 0.5 gives 0.5 x 0 + 0.5 x 1
// = 0.5.
TEST(PptxColour, LuminanceOverWhite) {
  struct Case {
    std::string colour;
    std::optional<double> want;
  };
  // This reader is looser than parse_css_colour: it accepts surrounding spaces and "rgb(", and an
  // unreadable opacity counts as opaque. A missing channel or a colour name still gives nothing.
  for (const auto& c : std::vector<Case>{{"#000000", 0}, {" #ffffff ", 1}, {"rgb(255, 0, 0)", 0.2126},
                                         {"rgba(0, 0, 0, 0.5)", 0.5}, {"rgba(0, 0, 0, x)", 0}, {"rgb(0, 0)", std::nullopt},
                                         {"black", std::nullopt}}) {
    auto got = colour_luminance(c.colour);
    // Stops the test on a mismatch, so the expected value is not dereferenced below when it is
    // empty.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.colour;
    if (got) { EXPECT_NEAR(*got, *c.want, 1e-9) << c.colour; }
  }
}

}  // namespace
