// Slides read against their theme, master and layout: colours, backgrounds
// down the chain, inherited text, what is read once, and the real files
// whose colours and typefaces are known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovra/files.h"
#include "ovra/pptx_reader.h"
#include "pptx_package_fixture.h"
#include "ovra/test/corpus.h"

namespace {

using namespace ovra::pptx;
using namespace ovra::pptx::testing;

const char* kA = " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

// Ids follow the position in the list, from rId1. The type is a bare t, so the import under test
// has to find its way by the targets, which are relative to the part that owns the relationships.
std::string rels_to(const std::vector<std::string>& targets) {
  std::string out = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (size_t i = 0; i < targets.size(); ++i) {
    out += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"t\" Target=\"" + targets[i] + "\"/>";
  }
  return out + "</Relationships>";
}

// accent1 is a whole colour element, not a hex value, so a test can put any markup there. formats
// fills the format scheme, where background style references look up their fills; by default it is
// empty.
std::string theme_xml(const std::string& accent1 = "<a:srgbClr val=\"4472C4\"/>", const std::string& formats = "") {
  return std::string("<a:theme") + kA + "><a:themeElements><a:clrScheme name=\"T\">"
         "<a:dk1><a:srgbClr val=\"000000\"/></a:dk1><a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1>"
         "<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>"
         "<a:accent1>" + accent1 + "</a:accent1><a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink></a:clrScheme>"
         "<a:fontScheme name=\"F\"><a:majorFont><a:latin typeface=\"Major Face\"/></a:majorFont>"
         "<a:minorFont><a:latin typeface=\"Minor Face\"/></a:minorFont></a:fontScheme><a:fmtScheme>" + formats +
         "</a:fmtScheme></a:themeElements></a:theme>";
}

// before_tree is the place for a background. after follows the closing p:cSld, where a master has
// its colour map and text styles and a slide its map override.
std::string part_xml(const std::string& root, const std::string& before_tree, const std::string& shapes,
                     const std::string& after = "") {
  return "<p:" + root + kNs + "><p:cSld>" + before_tree + "<p:spTree>" + shapes + "</p:spTree></p:cSld>" + after + "</p:" + root + ">";
}

// Takes a colour element, so that the same background can hold a plain RGB value or a theme
// colour.
std::string solid_bg(const std::string& colour) {
  return "<p:bg><p:bgPr><a:solidFill>" + colour + "</a:solidFill><a:effectLst/></p:bgPr></p:bg>";
}

// A placeholder shape: type (or none), idx, optional frame, list style and
// paragraphs of raw run markup.
std::string ph_shape(int id, const std::string& type, const std::string& frame, const std::string& list,
                     const std::string& runs, const std::string& idx = "") {
  // Type and idx are left out when empty instead of written as empty attributes, since a missing
  // one and an empty one need not mean the same to the reader. An empty frame or list leaves those
  // values to be inherited.
  std::string ph = "<p:ph";
  if (!type.empty()) ph += " type=\"" + type + "\"";
  if (!idx.empty()) ph += " idx=\"" + idx + "\"";
  ph += "/>";
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"P\"/><p:cNvSpPr/><p:nvPr>" + ph +
         "</p:nvPr></p:nvSpPr><p:spPr>" + frame + "</p:spPr><p:txBody><a:bodyPr/><a:lstStyle>" + list +
         "</a:lstStyle><a:p>" + runs + "</a:p></p:txBody></p:sp>";
}

std::string frame_xml(long x, long y, long cx, long cy) {
  return "<a:xfrm><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" +
         std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/></a:xfrm>";
}

// Without props the run states just its language, so its size, typeface and colour have to come
// from further up the chain.
std::string run_xml(const std::string& text, const std::string& props = "") {
  return "<a:r><a:rPr lang=\"en-US\">" + props + "</a:rPr><a:t>" + text + "</a:t></a:r>";
}

// Sizes are in 100ths of a point: titles are 44 and body text 32. The names +mj-lt and +mn-lt
// stand for the theme's major and minor Latin typefaces, and tx1 and tx2 go through the colour map
// before they reach the theme.
const std::string kMasterStyles =
    "<p:txStyles><p:titleStyle><a:lvl1pPr algn=\"ctr\"><a:defRPr sz=\"4400\" b=\"1\"><a:solidFill><a:schemeClr val=\"tx1\"/>"
    "</a:solidFill><a:latin typeface=\"+mj-lt\"/></a:defRPr></a:lvl1pPr></p:titleStyle><p:bodyStyle><a:lvl1pPr>"
    "<a:defRPr sz=\"3200\"><a:solidFill><a:schemeClr val=\"tx2\"/></a:solidFill></a:defRPr></a:lvl1pPr></p:bodyStyle>"
    "<p:otherStyle><a:lvl1pPr><a:defRPr><a:latin typeface=\"+mn-lt\"/></a:defRPr></a:lvl1pPr></p:otherStyle></p:txStyles>";

// A whole presentation in parts, with a theme, a master and a colour map already set. A test
// changes the fields it cares about and calls pack_it, which reads them at that moment and leaves
// them as they are.
struct Deck {
  std::string theme = theme_xml();
  std::string master_bg;
  std::string master_shapes = ph_shape(2, "title", frame_xml(457200, 274638, 8229600, 1143000), "", "");
  // Names used on slides on the left, theme colours on the right: bg1 is lt1, white in the default
  // theme, and tx1 is dk1, black.
  std::string master_map = "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\"/>";
  std::vector<std::string> layouts;               // full layout parts
  // The layout number counts from 1, like the part names, and has to name an entry of layouts. The
  // 0 leaves the slide without relationships.
  std::vector<std::pair<std::string, int>> slides;  // slide part, layout number (0: none)
  Parts extra;

  // Writes the chain the import follows: presentation to slides, slide to layout, layout to
  // master, master to theme. Part names are numbered by position, so the order of the two lists
  // decides which file is which.
  std::string pack_it() const {
    Parts parts{{"ppt/presentation.xml", presentation_xml(slides.size())}};
    std::vector<std::string> targets;
    for (size_t i = 0; i < slides.size(); ++i) targets.push_back("slides/slide" + std::to_string(i + 1) + ".xml");
    parts.push_back({"ppt/_rels/presentation.xml.rels", rels_xml(targets)});
    parts.push_back({"ppt/theme/theme1.xml", theme});
    // The colour map goes before the text styles, both behind the master's shapes.
    parts.push_back({"ppt/slideMasters/slideMaster1.xml",
                     part_xml("sldMaster", master_bg, master_shapes, master_map + kMasterStyles)});
    parts.push_back({"ppt/slideMasters/_rels/slideMaster1.xml.rels", rels_to({"../theme/theme1.xml"})});
    for (size_t i = 0; i < layouts.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      parts.push_back({"ppt/slideLayouts/slideLayout" + n + ".xml", layouts[i]});
      // All layouts share the one master, so differences between slides come from the slides and
      // layouts themselves.
      parts.push_back({"ppt/slideLayouts/_rels/slideLayout" + n + ".xml.rels", rels_to({"../slideMasters/slideMaster1.xml"})});
    }
    for (size_t i = 0; i < slides.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      parts.push_back({"ppt/slides/slide" + n + ".xml", slides[i].first});
      // With layout 0 no relationship part is written, which cuts the slide off from layout,
      // master and theme together.
      if (slides[i].second) {
        parts.push_back({"ppt/slides/_rels/slide" + n + ".xml.rels",
                         rels_to({"../slideLayouts/slideLayout" + std::to_string(slides[i].second) + ".xml"})});
      }
    }
    for (const auto& p : extra) parts.push_back(p);
    return pack(parts);
  }
};

// nullopt has two causes here: no background shape was made, or one was made without a plain fill.
// The tests below treat both as no colour.
std::optional<std::string> background_of(const ImportedSlide& s) {
  for (const Shape& shape : s.shapes) {
    if (shape.background) return shape.fill;
  }
  return std::nullopt;
}

// Colours in reading order over shapes, paragraphs and runs. A run without a colour keeps its
// place as nullopt, so comparing the whole list also checks the number of runs.
std::vector<std::optional<std::string>> run_colours(const ImportedSlide& s) {
  std::vector<std::optional<std::string>> out;
  for (const Shape& shape : s.shapes) {
    for (const Paragraph& p : shape.paragraphs) {
      for (const TextRun& r : p.runs) out.push_back(r.colour);
    }
  }
  return out;
}

TEST(PptxSlideDesign, BackgroundsDownTheChainReadOnce) {
  Deck d;
  d.master_bg = solid_bg("<a:srgbClr val=\"00B050\"/>");
  // Layout 1 has a scheme-coloured background; layout 2 has none.
  d.layouts = {part_xml("sldLayout", solid_bg("<a:schemeClr val=\"bg1\"/>"), ""), part_xml("sldLayout", "", "")};
  // Swaps dark and light, so bg1 leads to the theme's dk1 and the layout's white background turns
  // black.
  const std::string dark_map =
      "<p:clrMapOvr><a:overrideClrMapping bg1=\"dk1\" tx1=\"lt1\" bg2=\"dk2\" tx2=\"lt2\"/></p:clrMapOvr>";
  d.slides = {
      {part_xml("sld", solid_bg("<a:srgbClr val=\"FF0000\"/>"), ""), 1},  // its own
      {part_xml("sld", "", ""), 1},                                     // the layout's, bg1 white
      {part_xml("sld", "", "", dark_map), 1},                           // the layout's under its own map
      {part_xml("sld", "", ""), 1},                                     // the first entry again
      {part_xml("sld", "", ""), 2},                                     // the master's
      {part_xml("sld", "", ""), 0},                                     // no layout: none
  };
  // Filled during the import with the number of times each part was read, by part name.
  PartReads reads;
  auto deck = read_presentation(d.pack_it(), &reads);
  ASSERT_TRUE(deck.ok()) << deck.error();
  std::vector<std::optional<std::string>> got;
  for (const auto& s : deck->slides) got.push_back(background_of(s));
  // The layout's bg1 is white through the master's map and black under the third slide's own. The
  // fourth slide comes after it and must be white again: what was kept for one map may not leak
  // into the other.
  EXPECT_EQ(got, (std::vector<std::optional<std::string>>{"#FF0000", "#FFFFFF", "#000000", "#FFFFFF", "#00B050", std::nullopt}));
  // Four slides use this layout, one of them under another map, and it is still read a single
  // time.
  EXPECT_EQ(reads.by_name["ppt/slideLayouts/slideLayout1.xml"], 1u);
  EXPECT_EQ(reads.by_name["ppt/slideMasters/slideMaster1.xml"], 2u);  // the design, then as the layouts' master
  EXPECT_EQ(reads.by_name["ppt/slideLayouts/_rels/slideLayout1.xml.rels"], 1u);

  // The background is drawn first, over the whole slide, behind the text.
  const std::string& html = deck->slides[0].html;
  // The element's id is the import's id, the slide's number from 1 and the word bg. The exact text
  // also fixes the order of the style properties.
  const std::string bg = "<div data-pptx=\"" + deck->import_id +
                         "/1/bg\" data-od-role=\"bg\" style=\"position: absolute; left: 0.00%; top: 0.00%; width: 100.00%; "
                         "height: 100.00%; background: #FF0000;\"></div>\n";
  EXPECT_NE(html.find("<div class=\"slide\">\n  " + bg), std::string::npos) << html;
}

TEST(PptxSlideDesign, PatternsAndInheritedPicturesAreDrawnPlain) {
  Deck d;
  // The master's relationships hold just rId1, so the picture's rId9 leads nowhere. The slide that
  // inherits it is still expected to import, with a note in place of the picture.
  d.master_bg = "<p:bg><p:bgPr><a:blipFill><a:blip r:embed=\"rId9\"/></a:blipFill></p:bgPr></p:bg>";
  d.layouts = {part_xml("sldLayout", "", "")};
  d.slides = {{part_xml("sld", "<p:bg><p:bgPr><a:pattFill prst=\"pct5\"/></p:bgPr></p:bg>", ""), 1},
              {part_xml("sld", "", ""), 1}};
  auto deck = read_presentation(d.pack_it());
  ASSERT_TRUE(deck.ok()) << deck.error();
  // One note for the slide with the pattern and one for the slide with the inherited picture.
  EXPECT_EQ(deck->skipped, (std::vector<std::string>(2, std::string(kPlainBackgroundNote))));
  EXPECT_EQ(background_of(deck->slides[0]), std::nullopt);
  EXPECT_EQ(background_of(deck->slides[1]), std::nullopt);
}

TEST(PptxSlideDesign, GradientsAndStyleReferences) {
  Deck d;
  d.theme = theme_xml("<a:srgbClr val=\"4472C4\"/>",
                      "<a:bgFillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:gradFill><a:gsLst>"
                      "<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"/></a:gs><a:gs pos=\"100000\"><a:schemeClr val=\"phClr\">"
                      "<a:shade val=\"50000\"/></a:schemeClr></a:gs></a:gsLst><a:lin ang=\"16200000\"/></a:gradFill>"
                      "</a:bgFillStyleLst>");
  // Background styles count from 1001, so 1002 picks the second entry, the gradient, and fills it
  // with accent1.
  d.master_bg = "<p:bg><p:bgRef idx=\"1002\"><a:schemeClr val=\"accent1\"/></p:bgRef></p:bg>";
  d.layouts = {part_xml("sldLayout", "", "")};
  d.slides = {{part_xml("sld", "", ""), 1}};
  auto deck = read_presentation(d.pack_it());
  ASSERT_TRUE(deck.ok()) << deck.error();
  const Shape& bg = deck->slides[0].shapes.at(0);
  ASSERT_TRUE(bg.gradient);
  // The plain fill is the first stop, kept below the gradient in the page's style.
  EXPECT_EQ(bg.fill, "#4472C4");
  // The shade of 50000 halves each channel: 44, 72 and C4 become 22, 39 and 62. The angle 16200000
  // is 270 degrees clockwise from pointing right; CSS counts from pointing up, which adds 90 and
  // gives 360, written as 0.
  EXPECT_NE(deck->slides[0].html.find("background: #4472C4; background-image: linear-gradient(0.0deg, #4472C4 0.0%, #223962 100.0%);"),
            std::string::npos)
      << deck->slides[0].html;
}

TEST(PptxSlideDesign, PlaceholderTextFromLayoutAndMaster) {
  Deck d;
  // The body placeholder has idx 1, the same as the second shape on the slide, and brings a frame,
  // an alignment, a size and a colour for it to inherit.
  d.layouts = {part_xml("sldLayout", "",
                        ph_shape(2, "body", frame_xml(1, 2, 3, 4),
                                 "<a:lvl1pPr algn=\"r\"><a:defRPr sz=\"2800\"><a:solidFill><a:srgbClr val=\"7030A0\"/>"
                                 "</a:solidFill></a:defRPr></a:lvl1pPr>",
                                 "", "1"))};
  // Four shapes, each taking its text from somewhere else: the title from the master, the first
  // body from the layout, the second body's colour from its own run, and a text box that is no
  // placeholder from its style.
  d.slides = {{part_xml("sld", "",
                        ph_shape(5, "title", "", "", run_xml("Title") + run_xml("Plain", "")) +
                            ph_shape(6, "body", "", "", run_xml("Body"), "1") +
                            ph_shape(7, "body", "", "", run_xml("Own", "<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>")) +
                            "<p:sp><p:nvSpPr><p:cNvPr id=\"8\" name=\"T\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr/>"
                            "<p:style><a:lnRef idx=\"1\"><a:srgbClr val=\"111111\"/></a:lnRef><a:fillRef idx=\"0\"><a:srgbClr "
                            "val=\"222222\"/></a:fillRef><a:effectRef idx=\"0\"/><a:fontRef idx=\"minor\"><a:srgbClr val=\"333333\"/>"
                            "</a:fontRef></p:style><p:txBody><a:bodyPr/><a:p>" +
                            run_xml("Box") + "</a:p></p:txBody></p:sp>"),
                1}};
  auto deck = read_presentation(d.pack_it());
  ASSERT_TRUE(deck.ok()) << deck.error();
  const auto& shapes = deck->slides[0].shapes;
  // The placeholders of the layout and the master lend their values but are not shapes of the
  // slide, so the count stays at four.
  ASSERT_EQ(shapes.size(), 4u);
  const TextRun& title = shapes[0].paragraphs[0].runs[0];
  EXPECT_EQ(std::make_tuple(shapes[0].x, shapes[0].y, shapes[0].cx, shapes[0].cy),
            std::make_tuple(457200.0, 274638.0, 8229600.0, 1143000.0));  // the master title's frame
  // Size, weight, typeface and colour come from the master's title style: the typeface by way of
  // the theme's major face, the colour by way of tx1 and dk1.
  EXPECT_EQ(title.size, 44);
  EXPECT_TRUE(title.bold);
  EXPECT_EQ(title.font, "Major Face");
  EXPECT_EQ(title.colour, "#000000");
  EXPECT_EQ(shapes[0].paragraphs[0].align, std::nullopt);  // the master placeholder states none
  const TextRun& body = shapes[1].paragraphs[0].runs[0];
  EXPECT_EQ(std::make_tuple(shapes[1].x, shapes[1].cy), std::make_tuple(1.0, 4.0));
  // The layout's 28 points win over the 32 of the master's body style.
  EXPECT_EQ(body.size, 28);
  EXPECT_EQ(body.colour, "#7030A0");  // the layout's body text fill
  // Neither the layout nor the master's body style names a typeface; the theme's minor face steps
  // in.
  EXPECT_EQ(body.font, "Minor Face");
  EXPECT_EQ(shapes[1].paragraphs[0].align, "r");
  // A colour on the run itself beats what the placeholder would inherit.
  EXPECT_EQ(shapes[2].paragraphs[0].runs[0].colour, "#00FF00");
  const TextRun& box = shapes[3].paragraphs[0].runs[0];
  EXPECT_EQ(box.colour, "#333333");  // the style's font colour
  EXPECT_EQ(box.size, 18);           // the presentation's default
  EXPECT_EQ(box.font, "Minor Face");
  // The style's line is kept in a field of its own, apart from a line the shape states itself.
  EXPECT_EQ(shapes[3].style_line, "#111111");
  EXPECT_EQ(shapes[3].style_fill, std::nullopt);  // fillRef 0 fills nothing

  const std::string& html = deck->slides[0].html;
  // 8.15vmin is 44 points on a slide whose shorter side is 540 points: 44 / 540 = 0.0815.
  EXPECT_NE(html.find("\"><span style=\"font-size: 8.15vmin;font-family: 'Major Face', sans-serif;font-weight: 700;"
                      "color: #000000;\">Title</span>"),
            std::string::npos)
      << html;
}

TEST(PptxSlideDesign, LightTextOnADarkBackground) {
  // background is a colour element, map an optional override that goes behind the slide's content,
  // and rule the CSS expected at the end of the style block.
  struct Case {
    const char* what;
    std::string background, map, rule;
  };
  const std::string white = "\n         .slide { --od-foreground: #FFFFFF; color: #FFFFFF; }";
  for (const auto& c : std::vector<Case>{
           {"black, the theme's tx1 dark: white", "<a:srgbClr val=\"000000\"/>", "", ""},
           {"black under a dark map: its light tx1", "<a:srgbClr val=\"000000\"/>",
            "<p:clrMapOvr><a:overrideClrMapping bg1=\"dk1\" tx1=\"lt1\" bg2=\"dk2\" tx2=\"lt2\"/></p:clrMapOvr>",
            "\n         .slide { --od-foreground: #FFFFFF; color: #FFFFFF; }"},
           {"white", "<a:srgbClr val=\"FFFFFF\"/>", "", ""},
       }) {
    SCOPED_TRACE(c.what);
    Deck d;
    d.layouts = {part_xml("sldLayout", "", "")};
    d.slides = {{part_xml("sld", solid_bg(c.background), text_shape(2, "", 0, {{"Words"}}), c.map), 1}};
    auto deck = read_presentation(d.pack_it());
    ASSERT_TRUE(deck.ok()) << deck.error();
    const std::string& html = deck->slides[0].html;
    // The rule is pinned between the h1 rule and the closing style tag, so a missing, different or
    // additional rule makes the search fail.
    EXPECT_NE(html.find("h1 { font-weight: normal; }" + c.rule + "\n</style>"), std::string::npos) << html;
  }
  // Without a theme, a black slide has no text colour and gets white.
  auto bare = read_presentation(deck_of({"</p:spTree>" + solid_bg("<a:srgbClr val=\"000000\"/>") + "<p:spTree>" +
                                         text_shape(2, "", 0, {{"Words"}})}));
  // The markup given above closes the shape tree, states the background and opens a tree again,
  // because the background has to stand outside the tree.
  ASSERT_TRUE(bare.ok()) << bare.error();
  EXPECT_NE(bare->slides[0].html.find("h1 { font-weight: normal; }" + white + "\n</style>"), std::string::npos)
      << bare->slides[0].html;
}

TEST(PptxSlideDesign, ALayoutOverThePartLimitStopsTheImport) {
  Deck d;
  // 129 times 2^20 spaces, one step over the limit in the message. They are not even markup, so
  // the size has to be refused before the part is parsed.
  d.layouts = {std::string(129u << 20, ' ')};
  d.slides = {{part_xml("sld", "", ""), 1}};
  auto deck = read_presentation(d.pack_it());
  // The whole import fails here; the slide is not brought in without its layout.
  ASSERT_FALSE(deck.ok());
  EXPECT_EQ(deck.error(),
            "The part ppt/slideLayouts/slideLayout1.xml unpacks to 129 MB (the limit is 128 MB). The file is not opened.");
}

TEST(PptxSlideDesign, FileValuesNeverReachTheSlideUnchecked) {
  // Values that would end an attribute or a CSS declaration, or bring in a url, if they were
  // copied into the page as they stand.
  const std::vector<std::string> vals = {"0\" onmouseover=\"alert(1)", "FF0000;background:url(x)", "url(a)", "F;00;00"};
  for (const std::string& v : vals) {
    SCOPED_TRACE(v);
    Deck d;
    // The attribute is in single quotes because the first value holds double ones. The theme stays
    // well-formed, and the value reaches the colour reader whole.
    d.theme = theme_xml("<a:srgbClr val='" + v + "'/>");
    d.layouts = {part_xml("sldLayout", "", "")};
    // The same value goes in along several ways: as the shape's fill, as a run's RGB colour, as
    // the last colour of a system colour, and through the theme's accent1.
    const std::string box = "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"B\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>"
                            "<a:solidFill><a:sysClr val=\"x\" lastClr='" + v + "'/></a:solidFill></p:spPr><p:txBody><a:bodyPr/><a:p>" +
                            run_xml("rgb", "<a:solidFill><a:srgbClr val='" + v + "'/></a:solidFill>") +
                            run_xml("system", "<a:solidFill><a:sysClr val=\"x\" lastClr='" + v + "'/></a:solidFill>") +
                            run_xml("theme", "<a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill>") +
                            "</a:p></p:txBody></p:sp>";
    // The first slide has the value in its own background; the second asks for accent1 through a
    // style reference.
    d.slides = {{part_xml("sld", solid_bg("<a:srgbClr val='" + v + "'/>"), box), 1},
                {part_xml("sld", "<p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"accent1\"/></p:bgRef></p:bg>", box), 1}};
    auto deck = read_presentation(d.pack_it());
    ASSERT_TRUE(deck.ok()) << deck.error();
    for (const auto& s : deck->slides) {
      for (const char* bad : {"onmouseover", "url(", "F;00", "FF0000;"}) EXPECT_EQ(s.html.find(bad), std::string::npos) << s.html;
      // A value that is no colour has to leave the colour unset. A default in its place would hide
      // that the value was refused.
      for (const auto& c : run_colours(s)) EXPECT_EQ(c, std::nullopt);
      EXPECT_EQ(background_of(s), std::nullopt);
    }
  }
}

// ---------------------------------------------------------------------------
// Real files.

std::optional<ImportedDeck> corpus_deck(const std::string& name) {
  // Missing and unparsable files both end as nullopt, as one failure for the macro below.
  auto bytes = ovra::read_whole_file(std::string(OVRA_SOURCE_DIR) + "/../shared/corpus/pptx/" + name);
  if (!bytes) return std::nullopt;
  auto deck = read_presentation(*bytes);
  if (!deck) return std::nullopt;
  return std::move(*deck);
}

#define CORPUS_DECK(var, name)                         \
  auto var = corpus_deck(name);                        \
  OVRA_NEED_CORPUS(var, std::string(OVRA_SOURCE_DIR) + "/../shared/corpus/pptx/" + name);

TEST(PptxSlideDesignCorpus, FontColours) {
  CORPUS_DECK(deck, "font-color.pptx");
  // The first run states no colour and inherits none, so it stays unset instead of being reported
  // as black.
  EXPECT_EQ(run_colours(deck->slides.at(0)),
            (std::vector<std::optional<std::string>>{std::nullopt, "#FF6600", "#4F81BD", "#604A7B", "#95B3D7"}));
}

TEST(PptxSlideDesignCorpus, SlideBackgrounds) {
  CORPUS_DECK(background, "sld-background.pptx");
  // The first slide has no background of its own, so its white shows that the chain was followed
  // in a real file.
  EXPECT_EQ(background_of(background->slides.at(0)), "#FFFFFF");  // the master's
  EXPECT_EQ(background_of(background->slides.at(1)), "#FF0000");
  CORPUS_DECK(slide, "sld-slide.pptx");
  EXPECT_EQ(background_of(slide->slides.at(1)), "#E6B9B8");
}

TEST(PptxSlideDesignCorpus, Typefaces) {
  CORPUS_DECK(deck, "txt-font-typeface.pptx");
  // Text and typeface are kept in pairs, because the sentences in this file say which typeface
  // they are set in and the checks below pick runs by their text.
  std::vector<std::pair<std::string, std::optional<std::string>>> got;
  for (const Shape& s : deck->slides.at(0).shapes) {
    for (const Paragraph& p : s.paragraphs) {
      for (const TextRun& r : p.runs) got.emplace_back(r.text, r.font);
    }
  }
  ASSERT_FALSE(got.empty());
  // The plain text box names no typeface, so Calibri has to come from the theme.
  EXPECT_EQ(got[0], (std::pair<std::string, std::optional<std::string>>{"Baseline default textbox, no adjustments of any kind", "Calibri"}));
  for (const auto& [text, font] : got) {
    if (text.find("Verdana") != std::string::npos) { EXPECT_EQ(font, "Verdana"); }
    if (text.find("multiple runs") != std::string::npos) { EXPECT_EQ(font, "Arial Black"); }
    if (text == "\xEF\xA3\xBF") { EXPECT_EQ(font, "Lucida Grande"); }
    // The trailing space belongs to the comparison: a run's text is expected as it is written, not
    // trimmed.
    if (text == "symbol ") { EXPECT_EQ(font, "Calibri"); }
  }
}

TEST(PptxSlideDesignCorpus, InheritedPlaceholderTitle) {
  CORPUS_DECK(deck, "ph-inherit-props.pptx");
  // Points into the deck's own shapes, so the deck has to outlive it. With more than one title the
  // last would be taken.
  const Shape* title = nullptr;
  for (const Shape& s : deck->slides.at(0).shapes) {
    if (s.placeholder_type == std::optional<std::string>("title")) title = &s;
  }
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(std::make_tuple(title->x, title->y, title->cx, title->cy), std::make_tuple(457200.0, 274638.0, 8229600.0, 1143000.0));
  // Both lists are checked before they are indexed, so a title without text ends the test with a
  // message and not with a bad access.
  ASSERT_FALSE(title->paragraphs.empty());
  ASSERT_FALSE(title->paragraphs[0].runs.empty());
  EXPECT_EQ(title->paragraphs[0].runs[0].size, 44);
}

}  // namespace
