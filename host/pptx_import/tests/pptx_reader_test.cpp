/*
 * Feeds packages built in memory, and a folder of real decks, to read_presentation and checks the
 * slides, titles, sections and page markup that come out. Most tests make shapes with text_shape,
 * wrap them in slide parts, pack them into a zip and compare the deck with literal values. A fault
 * that concerns the whole file comes back as an error sentence, while a fault in one slide or link
 * still gives a deck and adds a line to its skipped list. The corpus tests at the end read real
 * files, and two of them damage those files with random numbers from a fixed seed, so their cases
 * repeat from run to run.
 */
#include "ovra/pptx_reader.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ovra/files.h"
#include "pptx_package_fixture.h"
#include "ovra/test/corpus.h"

namespace {

using namespace ovra::pptx;
using namespace ovra::pptx::testing;

// Folds both outcomes into one string, so a file that opens when it should be refused shows up as
// "slides 1" in the failed comparison.
std::string answer(const std::string& bytes) {
  auto deck = read_presentation(bytes);
  return deck ? "slides " + std::to_string(deck->slides.size()) : deck.error();
}

TEST(PptxPackage, RefusalsAreOneSentenceAndReadNothing) {
  // The presentation part, 19999 media entries and the content types part that pack adds make
  // 20001, one over the limit of 20000.
  Parts many{{"ppt/presentation.xml", presentation_xml(0)}};
  // With the content types part the package is one entry over.
  for (int i = 0; i < 19999; ++i) many.push_back({"ppt/media/p" + std::to_string(i) + ".bin", ""});
  // 129 MiB, one over the limit for a part; the MB in the sentence counts units of 1 << 20 bytes.
  // Spaces pack very tightly too, so the size limit has to be reported ahead of the packing ratio.
  const std::string big_slide(129u << 20, ' ');
  // Both headers claim 1024 bytes for a stream that unpacks to 200 MiB. A check of declared sizes
  // sees nothing wrong, so the unpacking itself has to stop at the declared size.
  const std::string lying = understating(
      pack({{"ppt/presentation.xml", presentation_xml(1)},
            {"ppt/_rels/presentation.xml.rels", rels_xml({"slides/slide1.xml"})},
            {"ppt/slides/slide1.xml", std::string(200u << 20, ' ')}}),
      "ppt/slides/slide1.xml", 1024);
  struct Case {
    const char* what;
    std::string bytes;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"a text file", "These are my notes, not a presentation.\n",
       "Not a readable PowerPoint file: i/o error: not a readable zip package: there is no end-of-directory record "
       "at its end"},
      {"a zip without the presentation part", pack({{"word/document.xml", "<w/>"}}),
       "This file has no ppt/presentation.xml, so it is not a PowerPoint deck"},
      {"20,001 entries", pack(many), "The file has 20001 parts; the most it may have is 20000. The file is not opened."},
      {"a part declared over 128 MiB", pack({{"ppt/presentation.xml", presentation_xml(0)}, {"ppt/slides/slide1.xml", big_slide}}),
       "The part ppt/slides/slide1.xml unpacks to 129 MB (the limit is 128 MB). The file is not opened."},
      {"a deflate bomb", pack({{"ppt/presentation.xml", presentation_xml(0)}, {"ppt/media/image1.png", std::string(100u << 20, '\0')}}),
       ""},
      {"a slide whose directory understates its size", lying,
       "The part ppt/slides/slide1.xml cannot be read (it unpacks to more than the 1024 bytes its directory declares). "
       "The file is not opened."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = answer(c.bytes);
    // An empty sentence marks the case whose wording is checked only at its two ends; what stands
    // between the part's name and "unpacked" is left open.
    if (c.sentence.empty()) {
      EXPECT_TRUE(got.starts_with("The part ppt/media/image1.png is ")) << got;
      EXPECT_TRUE(got.ends_with(" unpacked, more than 200 to 1. The file is not opened.")) << got;
    } else {
      EXPECT_EQ(got, c.sentence);
    }
  }
}

TEST(PptxPackage, SlideTargetsStayInsideThePackage) {
  // The targets are read as names inside the package, from the folder ppt. The first climbs past
  // the top and stops there as etc/passwd. The second gives ppt/etc/passwd in spite of its leading
  // slash, and the third loses its empty segments and becomes ppt/file:/etc/passwd. None of these
  // is a part, so one slide of four remains.
  Parts parts{{"ppt/presentation.xml", presentation_xml(4)},
              {"ppt/_rels/presentation.xml.rels",
               rels_xml({"../../../../etc/passwd", "/etc/passwd", "file:///etc/passwd", "slides/slide1.xml"})},
              {"ppt/slides/slide1.xml", slide_xml(text_shape(2, "title", 0, {{"Kept"}}))}};
  auto deck = read_presentation(pack(parts));
  ASSERT_TRUE(deck.ok()) << deck.error();
  ASSERT_EQ(deck->slides.size(), 1u);
  EXPECT_EQ(deck->skipped, (std::vector<std::string>{"slide part etc/passwd is missing", "slide part ppt/etc/passwd is missing",
                                                     "slide part ppt/file:/etc/passwd is missing",
                                                     "a link to outside the file (not kept, for safety)"}));
}

TEST(PptxPackage, ASlideThatIsNotXmlImportsWithItsLine) {
  // The first slide is faulty from its start. The second breaks only after a whole shape, where
  // p:nvSpPr is still open when p:sp ends, so its text can still be read.
  auto deck = read_presentation(pack({
      {"ppt/presentation.xml", presentation_xml(2)},
      {"ppt/_rels/presentation.xml.rels", rels_xml({"slides/slide1.xml", "slides/slide2.xml"})},
      {"ppt/slides/slide1.xml", "this is not <markup"},
      {"ppt/slides/slide2.xml", slide_xml(text_shape(2, "", 0, {{"Two"}}) + "<p:sp><p:nvSpPr></p:sp>")},
  }));
  ASSERT_TRUE(deck.ok()) << deck.error();
  ASSERT_EQ(deck->slides.size(), 2u);
  // Nothing could be read, so the title falls back to the slide's number.
  EXPECT_EQ(deck->slides[0].title, "Slide 1");
  EXPECT_EQ(deck->slides[1].title, "Two");  // read up to the fault
  // The first two lines come from reading the slides, one for each. The last concerns keeping the
  // parts with the deck, and there the same message for both slides is merged into one line with a
  // count.
  EXPECT_EQ(deck->skipped, (std::vector<std::string>{"the rest of slide 1 after a fault in its markup",
                                                     "the rest of slide 2 after a fault in its markup",
                                                     "a part that is not well-formed XML 2 times (not kept, for safety)"}));
}

TEST(PptxPresentation, SlideSizeTextSizeAndMargins) {
  struct Case {
    const char* what;
    std::string more;
    double width, height, text;
    std::array<double, 9> margins;
  };
  // Nine levels, each 457200 further in than the one before, which is half an inch in PowerPoint's
  // units of 914400 to the inch. Level n stands at index n - 1.
  const std::array<double, 9> plain = {0, 457200, 914400, 1371600, 1828800, 2286000, 2743200, 3200400, 3657600};
  std::array<double, 9> third = plain;
  // Index 2 is level 3. Its neighbours keep their defaults, so a margin given for one level does
  // not shift the others.
  third[2] = 685800;
  // Each value falls back by itself: the width "wide" becomes 12192000 while the height beside it
  // is still read as 5143500. Text sizes are in hundredths of a point, so 2000 gives 20, and an
  // unreadable "big" is passed over for the next one. Levels 0 and 10 lie outside the nine and
  // must not write outside the array.
  const std::vector<Case> cases = {
      {"no sldSz", "", 12192000, 6858000, 18, plain},
      {"a width alone", "<p:sldSz cx=\"9144000\"/>", 9144000, 6858000, 18, plain},
      {"a width that is no number", "<p:sldSz cx=\"wide\" cy=\"5143500\"/>", 12192000, 5143500, 18, plain},
      {"the first readable size counts",
       "<p:defaultTextStyle><a:lvl1pPr><a:defRPr sz=\"big\"/></a:lvl1pPr><a:lvl1pPr><a:defRPr sz=\"2000\"/></a:lvl1pPr>"
       "</p:defaultTextStyle>",
       12192000, 6858000, 20, plain},
      {"a size outside the default style does not", "<a:lvl1pPr><a:defRPr sz=\"2400\"/></a:lvl1pPr>", 12192000, 6858000,
       18, plain},
      {"level 3 alone, levels 0 and 10 change nothing",
       "<p:defaultTextStyle><a:lvl3pPr marL=\"685800\"/><a:lvl0pPr marL=\"1\"/><a:lvl10pPr marL=\"1\"/>"
       "</p:defaultTextStyle>",
       12192000, 6858000, 18, third},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Works on the XML text directly, so no package is needed.
    auto f = read_presentation_facts(presentation_xml(1, c.more));
    EXPECT_EQ(f.slide_width, c.width);
    EXPECT_EQ(f.slide_height, c.height);
    EXPECT_EQ(f.default_text_size, c.text);
    EXPECT_EQ(f.level_margins, c.margins);
  }
}

// A refused file gives an empty list, which fails the comparison without touching the slides of a
// failed result.
std::vector<std::string> titles(const ovra::Result<ImportedDeck>& deck) {
  std::vector<std::string> out;
  if (deck) {
    for (const auto& s : deck->slides) out.push_back(s.title);
  }
  return out;
}

TEST(PptxSlideOrder, ListedOrderThenPartNumbers) {
  // The list names parts 3, 1, 2 in that order.
  Parts listed{{"ppt/presentation.xml", presentation_xml(3)},
               {"ppt/_rels/presentation.xml.rels", rels_xml({"slides/slide3.xml", "slides/slide1.xml", "slides/slide2.xml"})}};
  // Each title carries its part number, so the list of titles shows the order in which the parts
  // were taken.
  for (int i = 1; i <= 3; ++i) {
    listed.push_back({"ppt/slides/slide" + std::to_string(i) + ".xml",
                      slide_xml(text_shape(2, "title", 0, {{"Part " + std::to_string(i)}}))});
  }
  EXPECT_EQ(titles(read_presentation(pack(listed))), (std::vector<std::string>{"Part 3", "Part 1", "Part 2"}));

  // No list: by number, then a lettered one.
  Parts unlisted{{"ppt/presentation.xml", presentation_xml(0)}};
  // Added out of order, so the result cannot come from the order in the zip. A plain text sort
  // would put 10 ahead of 2.
  for (const char* n : {"10", "x", "2", "1"}) {
    unlisted.push_back({std::string("ppt/slides/slide") + n + ".xml",
                        slide_xml(text_shape(2, "title", 0, {{std::string("Part ") + n}}))});
  }
  EXPECT_EQ(titles(read_presentation(pack(unlisted))),
            (std::vector<std::string>{"Part 1", "Part 2", "Part 10", "Part x"}));

  // A listed part that is missing is told; the rest import, numbered as read.
  Parts missing{{"ppt/presentation.xml", presentation_xml(3)},
                {"ppt/_rels/presentation.xml.rels", rels_xml({"slides/slide1.xml", "slides/slide7.xml", "slides/slide3.xml"})},
                {"ppt/slides/slide1.xml", slide_xml("")},
                {"ppt/slides/slide3.xml", slide_xml("")}};
  auto deck = read_presentation(pack(missing));
  // The second title belongs to slide3.xml: the fallback number counts the slides that were read,
  // not the part's number or its place in the list.
  EXPECT_EQ(titles(deck), (std::vector<std::string>{"Slide 1", "Slide 2"}));
  ASSERT_TRUE(deck.ok());
  EXPECT_EQ(deck->skipped, std::vector<std::string>{"slide part ppt/slides/slide7.xml is missing"});
}

TEST(PptxSections, FirstSlideOfEachNamedSection) {
  // Slide ids run from 256, as presentation_xml gives them, so 258 is the third slide. The section
  // without slides marks nothing, and the two blank names, one a plain pair of spaces and one a
  // reference to a space, leave their slides without a section.
  const std::string sections =
      "<p:extLst><p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\"><p14:sectionLst xmlns:p14=\"urn:p14\">"
      "<p14:section name=\"Intro\" id=\"{A}\"><p14:sldIdLst><p14:sldId id=\"256\"/><p14:sldId id=\"257\"/></p14:sldIdLst></p14:section>"
      "<p14:section name=\"Main &amp; more\" id=\"{B}\"><p14:sldIdLst><p14:sldId id=\"258\"/></p14:sldIdLst></p14:section>"
      "<p14:section name=\"  \" id=\"{C}\"><p14:sldIdLst><p14:sldId id=\"259\"/></p14:sldIdLst></p14:section>"
      "<p14:section name=\"Empty\" id=\"{D}\"><p14:sldIdLst/></p14:section>"
      "<p14:section name=\"&#32;\" id=\"{E}\"><p14:sldIdLst><p14:sldId id=\"260\"/></p14:sldIdLst></p14:section>"
      "<p14:section name=\"Caf&#xE9; &bad; &lt;\" id=\"{F}\"><p14:sldIdLst><p14:sldId id=\"261\"/></p14:sldIdLst></p14:section>"
      "<p14:section name=\"R&#233;sum&#xe9; &lt;2&gt;\" id=\"{G}\"><p14:sldIdLst><p14:sldId id=\"262\"/></p14:sldIdLst></p14:section>"
      "</p14:sectionLst></p:ext></p:extLst>";
  // Seven empty slides, for the ids 256 to 262.
  auto deck = read_presentation(deck_of({"", "", "", "", "", "", ""}, sections));
  ASSERT_TRUE(deck.ok()) << deck.error();
  ASSERT_EQ(deck->slides.size(), 7u);
  EXPECT_EQ(deck->slides[0].section, "Intro");
  // The second slide of Intro: a section's name goes on its first slide alone.
  EXPECT_EQ(deck->slides[1].section, std::nullopt);
  // Names are the user's text, references read as what they stand for.
  EXPECT_EQ(deck->slides[2].section, "Main & more");
  EXPECT_EQ(deck->slides[3].section, std::nullopt);
  EXPECT_EQ(deck->slides[4].section, std::nullopt);  // blank once read
  // One unknown reference leaves the whole name undecoded, so the valid &#xE9; and &lt; beside it
  // stay as written too.
  EXPECT_EQ(deck->slides[5].section, "Caf&#xE9; &bad; &lt;");  // a reference that names nothing: as written
  EXPECT_EQ(deck->slides[6].section, "R\xC3\xA9sum\xC3\xA9 <2>");
}

TEST(PptxTitles, PlaceholderThenLargestThenHighest) {
  const std::string eighty(80, 'T');
  // Character 77 is the first of the two spaces. Cutting there leaves 76 letters and a space, and
  // the space goes before the dots are added.
  const std::string long_title = std::string(76, 'L') + "  and more words";
  struct Case {
    const char* what;
    std::string shapes;
    std::string title;
  };
  // A title placeholder with text wins, then the largest text, then the higher box. In the tie
  // both boxes are size 28, and the one at 100 beats the one at 900 although it comes second in
  // the slide. A title of 81 characters becomes 77 and three dots, so the result is again 80 long.
  const std::vector<Case> cases = {
      {"a placeholder title, trimmed", text_shape(2, "title", 0, {{"  Hello ", "world  "}}), "Hello world"},
      {"a centred title", text_shape(2, "ctrTitle", 0, {{}, {"Second paragraph"}}), "Second paragraph"},
      {"a blank title: the larger text box",
       text_shape(2, "title", 0, {{"  "}}) + text_shape(3, "", 900, {{"Small"}}, 18) + text_shape(4, "", 800, {{"Large"}}, 28),
       "Large"},
      {"equal sizes: the higher box", text_shape(3, "", 900, {{"Lower"}}, 28) + text_shape(4, "", 100, {{"Higher"}}, 28),
       "Higher"},
      {"80 characters are kept", text_shape(2, "title", 0, {{eighty}}), eighty},
      {"81 are cut to 77 and three dots", text_shape(2, "title", 0, {{eighty + "U"}}), std::string(77, 'T') + "..."},
      {"trailing spaces of the cut go", text_shape(2, "title", 0, {{long_title}}), std::string(76, 'L') + "..."},
      {"references in the title", text_shape(2, "title", 0, {{"A &amp; B &#8226; &lt;C&gt;"}}), "A & B \xE2\x80\xA2 <C>"},
      {"no text at all", "", "Slide 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(titles(read_presentation(deck_of({c.shapes}))), std::vector<std::string>{c.title});
  }
}

// The fixed start of every slide page, compared character for character, comments and line breaks
// included. A change to the page written by the importer has to be made here as well.
const std::string kTemplateHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n<title>Slide</title>\n<style>\n"
    "* { margin: 0; padding: 0; box-sizing: border-box; }\n"
    "html, body { width: 100%; height: 100%; overflow: hidden; }\n"
    "body { background: var(--od-background); color: var(--od-foreground);\n"
    "       font-family: system-ui, -apple-system, 'Segoe UI', sans-serif; }\n"
    "/* Imported slides are positioned the way PowerPoint positioned them,\n"
    "   as percentages of the slide so they still scale. */\n"
    ".slide { position: relative; width: 100%; height: 100%; }\n"
    "li { margin-bottom: 0.8vmin; }\n"
    "/* A title is a heading for what it is, and bold only where PowerPoint\n"
    "   set it bold (a run, the layout or the master says so). */\n"
    "h1 { font-weight: normal; }\n</style>\n</head>\n<body>\n<div class=\"slide\">\n";
const std::string kTemplateTail = "</div>\n</body>\n</html>\n";

TEST(PptxSlidePage, TextDrawingInShapeOrder) {
  // A slide without shapes fixes the frame first, so a failure further down points at the shapes.
  auto empty = read_presentation(deck_of({""}));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->slides[0].html, kTemplateHead + kTemplateTail);  // the 24 lines exactly
  // 21 line breaks come from the head and 3 from the tail.
  EXPECT_EQ(std::count(empty->slides[0].html.begin(), empty->slides[0].html.end(), '\n'), 24);

  // The fourth shape holds only spaces and must leave no element in the page. The body's empty
  // paragraph splits its bullets into two lists.
  auto deck = read_presentation(deck_of({text_shape(2, "title", 0, {{"&lt;Title&gt;"}}) +
                                         text_shape(3, "body", 10, {{"a &amp; b", "\n", "&#8226; c"}, {}, {"d"}}) +
                                         text_shape(4, "", 20, {{"   "}})}));
  ASSERT_TRUE(deck.ok());
  // The id belongs to this import, so the expected page is built with the deck's own value. Each
  // data-pptx joins the import id, the slide number and the shape id with slashes.
  const std::string& id = deck->import_id;
  ASSERT_EQ(id.size(), 10u);
  // Each shape where it stands: text_shape puts shape n at (0, top) sized 100 EMU.
  // A body placeholder's paragraphs are bullets; the empty one between is a spacer.
  const std::string kBox = " box-sizing: border-box; padding: 0.67vmin 1.33vmin 0.67vmin 1.33vmin; line-height: normal;";
  // The positions all read 0.00% because 100 units of a slide 12192000 wide are about 0.0008%,
  // lost in two decimals. Text comes out escaped again, while &#8226; becomes the bullet character
  // itself.
  EXPECT_EQ(deck->slides[0].html,
            kTemplateHead + "  <div data-pptx=\"" + id +
                "/1/2\" data-od-role=\"title\" style=\"position: absolute; left: 0.00%; top: 0.00%; width: 0.00%; height: 0.00%;" +
                kBox + "\"><h1 style=\"margin: 0; \">&lt;Title&gt;</h1></div>\n" +
                "  <div data-pptx=\"" + id +
                "/1/3\" data-od-role=\"body\" style=\"position: absolute; left: 0.00%; top: 0.00%; width: 0.00%; height: 0.00%;" +
                kBox +
                "\"><ul data-od-role=\"bullets\" style=\"margin: 0; padding-left: 3.00vmin;\"><li style=\"margin: 0; \">a &amp; b<br>"
                "\xE2\x80\xA2 c</li></ul><p style=\"margin: 0; height: 3.83vmin;\"></p><ul data-od-role=\"bullets\" "
                "style=\"margin: 0; padding-left: 3.00vmin;\"><li style=\"margin: 0; \">d</li></ul></div>\n" +
                kTemplateTail);
}

TEST(PptxParts, NamesAndRelationships) {
  // Folder, target and expected name. Steps up past the top of the package are dropped, so
  // ../../../x.xml from ppt/slides ends at x.xml. A target that starts with docProps stays at the
  // top instead of going under ppt.
  const std::vector<std::tuple<std::string, std::string, std::string>> paths = {
      {"ppt/slideLayouts", "../slides/slide2.xml", "ppt/slides/slide2.xml"},
      {"ppt/slides", "/ppt/media/image1.png", "ppt/media/image1.png"},
      {"ppt/slides", "../../../x.xml", "x.xml"},
      {"ppt", "slides/./slide1.xml", "ppt/slides/slide1.xml"},
      {"ppt", "docProps/app.xml", "docProps/app.xml"},
  };
  for (const auto& [folder, target, want] : paths) EXPECT_EQ(resolve_part_path(folder, target), want) << target;

  EXPECT_TRUE(slide_part_order("ppt/slides/slide2.xml", "ppt/slides/slide10.xml"));
  // "+3" counts as the number 3; read as letters it would sort after 4.
  EXPECT_TRUE(slide_part_order("ppt/slides/slide+3.xml", "ppt/slides/slide4.xml"));
  // 4294967296 is one more than 32 bits hold. Wrapped round it would become 0 and sort first.
  EXPECT_TRUE(slide_part_order("ppt/slides/slide4294967294.xml", "ppt/slides/slide4294967296.xml"));
  // A name without a number must not come ahead of even the largest 32-bit number.
  EXPECT_FALSE(slide_part_order("ppt/slides/slideA.xml", "ppt/slides/slide4294967295.xml"));

  // Entries without an id or a relationship are dropped, and so is the last one, cut off inside
  // its attribute. That leaves 256 and 257.
  auto ids = read_slide_ids("<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/><p:sldId id=\"300\"/>"
                            "<p:sldId r:id=\"rId9\"/><p:sldId id=\"257\" r:id=\"rId3\"/><p:sldId id=\"258\" r:i");
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[1].id, "257");
  EXPECT_EQ(ids[1].rel_id, "rId3");

  // When an id is given twice the later target wins, and a relationship without an id is left out.
  auto rels = read_rels("<Relationships><Relationship Id=\"rId1\" Target=\"a.xml\"/><Relationship Id=\"rId1\" "
                        "Target=\"b.xml\"/><Relationship Target=\"c.xml\"/></Relationships>");
  EXPECT_EQ(rels, (std::map<std::string, std::string>{{"rId1", "b.xml"}}));

  // There is no presentation part, so pack adds no content types and the package has exactly two
  // entries. Index 0 is a folder and index 2 lies past the end, and neither has a name to give.
  const std::string pkg = pack({{"ppt/media/", ""}, {"ppt/media/image1.png", "png"}});
  auto zip = ovra::ZipArchive::open_memory(pkg);
  ASSERT_TRUE(zip.ok());
  EXPECT_EQ(package_entry_name(*zip, 0), std::nullopt);
  EXPECT_EQ(package_entry_name(*zip, 1), "ppt/media/image1.png");
  EXPECT_EQ(package_entry_name(*zip, 2), std::nullopt);
}

TEST(PptxCorpus, EveryRealPresentationImportsOrSaysItHasNoSlides) {
  const std::string corpus = std::string(OVRA_SOURCE_DIR) + "/../shared/corpus/pptx";
  DIR* dir = ::opendir(corpus.c_str());
  // Has to stand before the loop, since readdir needs a folder that was really opened.
  OVRA_NEED_CORPUS(dir, corpus);
  std::vector<std::string> files;
  while (dirent* e = ::readdir(dir)) {
    std::string n = e->d_name;
    if (n.ends_with(".pptx")) files.push_back(n);
  }
  ::closedir(dir);
  int without_slides = 0;
  for (const std::string& n : files) {
    auto bytes = ovra::read_whole_file(corpus + "/" + n);
    ASSERT_TRUE(bytes.ok());
    auto zip = ovra::ZipArchive::open_memory(*bytes);
    ASSERT_TRUE(zip.ok());
    // Counted from the names in the zip, apart from the reader's own slide list, so a slide lost
    // on the way shows up as a difference.
    size_t slide_parts = 0;
    for (uint64_t i = 0; i < zip->count(); ++i) {
      const std::string name = zip->name(i);
      if (name.starts_with("ppt/slides/slide") && name.ends_with(".xml")) ++slide_parts;
    }
    auto deck = read_presentation(*bytes);
    // A presentation without slide parts has to be refused with this sentence, not returned as an
    // empty deck.
    if (slide_parts == 0) {
      ASSERT_FALSE(deck.ok()) << n;
      EXPECT_EQ(deck.error(), "No slides could be read from that file") << n;
      ++without_slides;
      continue;
    }
    ASSERT_TRUE(deck.ok()) << n << ": " << deck.error();
    EXPECT_EQ(deck->slides.size(), slide_parts) << n;
    for (const auto& s : deck->slides) EXPECT_FALSE(s.title.empty()) << n;
  }
  // Tied to the files in the corpus: adding or removing a deck without slides changes this number.
  EXPECT_EQ(without_slides, 8);
}

// Mutated real files: bytes flipped and files cut at places chosen by a
// fixed seed. Every one gets a deck or one sentence; none may crash.
TEST(PptxCorpus, MutatedFilesGetADeckOrASentence) {
  const std::string corpus = std::string(OVRA_SOURCE_DIR) + "/../shared/corpus/pptx";
  DIR* dir = ::opendir(corpus.c_str());
  OVRA_NEED_CORPUS(dir, corpus);
  std::vector<std::string> files;
  while (dirent* e = ::readdir(dir)) {
    std::string n = e->d_name;
    if (n.ends_with(".pptx")) files.push_back(n);
  }
  ::closedir(dir);
  // readdir gives no fixed order, and the random sequence runs on from file to file, so without
  // the sort a file would get different damage from one machine to another.
  std::sort(files.begin(), files.end());
  uint64_t seed = 0x9E3779B97F4A7C15ULL;
  // A xorshift generator. Its state must not start at zero, since it would then give zero for
  // ever.
  auto next = [&] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  for (const std::string& n : files) {
    auto bytes = ovra::read_whole_file(corpus + "/" + n);
    ASSERT_TRUE(bytes.ok());
    for (int round = 0; round < 6; ++round) {
      std::string mutated = *bytes;
      // Rounds 0 to 4 overwrite eight bytes each, and round 5 cuts the file to a random length,
      // possibly to nothing. Each round starts from the undamaged bytes, so damage does not add
      // up.
      if (round == 5) {
        mutated.resize(next() % mutated.size());
      } else {
        for (int k = 0; k < 8; ++k) mutated[next() % mutated.size()] = static_cast<char>(next());
      }
      auto deck = read_presentation(mutated);
      // Either outcome is accepted here; a refusal only has to say something.
      if (!deck) {
        EXPECT_FALSE(deck.error().empty()) << n << " round " << round;
      }
    }
  }
}

}  // namespace

namespace {

// Every part of a real file, unpacked, so a mutation reaches the XML
// readers instead of failing the zip's checksum.
Parts unpacked(const std::string& bytes) {
  Parts parts;
  auto zip = ovra::ZipArchive::open_memory(bytes);
  // A file that cannot be opened gives no parts, and the caller then passes over it.
  if (!zip) return parts;
  for (uint64_t i = 0; i < zip->count(); ++i) {
    // An entry that fails to read, or is larger than 64 MiB, is left out, so the repacked file can
    // have fewer parts than the real one.
    auto data = zip->read(i, 64u << 20);
    if (data) parts.push_back({zip->name(i), *data});
  }
  return parts;
}

// Cuts that end a part inside a tag, an attribute or a reference, and
// swaps that put markup where text or other markup stood.
std::string mutate_part(std::string text, uint64_t r1, uint64_t r2) {
  // Must come first, because the size is the divisor on the next line.
  if (text.empty()) return text;
  const size_t at = r1 % text.size();
  static const char* const kInserts[] = {"<", ">", "&", "&#x", "\"", "</p:sp>", "<p:grpSp>", "<a:p>", "\xC3", "<![CDATA[",
                                         "<p:sldId id=\"9\" r:id=\"rId9\"/>", "sz=\"-1\"", "x=\"9999999999999999999\""};
  // The remainder picks the kind of change and the quotient its details. With r2 = 11, 11 % 5 is
  // 1, an insertion, and 11 / 5 is 2, which picks "&".
  switch (r2 % 5) {
    case 0: text.resize(at); break;
    case 1: text.insert(at, kInserts[(r2 / 5) % (sizeof kInserts / sizeof *kInserts)]); break;
    // Takes out 0 to 63 bytes; erase stops at the end of the text if fewer are left.
    case 2: text.erase(at, (r2 / 5) % 64); break;
    case 3: text[at] = static_cast<char>(r2 >> 8); break;
    // Repeats up to 511 bytes in place. substr makes its copy before the insertion moves the text.
    default: text.insert(at, text.substr(at, (r2 / 5) % 512)); break;
  }
  return text;
}

}  // namespace

// A short fuzz run: parts of every real file mutated one at a time with a
// fixed seed and packed again. Each gets a deck or one sentence.
TEST(PptxCorpus, MutatedPartsGetADeckOrASentence) {
  const std::string corpus = std::string(OVRA_SOURCE_DIR) + "/../shared/corpus/pptx";
  DIR* dir = ::opendir(corpus.c_str());
  OVRA_NEED_CORPUS(dir, corpus);
  std::vector<std::string> files;
  while (dirent* e = ::readdir(dir)) {
    std::string n = e->d_name;
    if (n.ends_with(".pptx")) files.push_back(n);
  }
  ::closedir(dir);
  std::sort(files.begin(), files.end());
  uint64_t seed = 0xD1B54A32D192ED03ULL;
  auto next = [&] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  // Guards against an empty success: if every changed file were refused, the checks on the slides
  // would never run.
  size_t decks = 0;
  for (const std::string& n : files) {
    auto bytes = ovra::read_whole_file(corpus + "/" + n);
    ASSERT_TRUE(bytes.ok());
    const Parts parts = unpacked(*bytes);
    // Positions of the markup parts, so the changes are not spent on images and other media.
    std::vector<size_t> xml;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].first.ends_with(".xml") || parts[i].first.ends_with(".rels")) xml.push_back(i);
    }
    // Avoids a division by zero when a part is picked below.
    if (xml.empty()) continue;
    for (int round = 0; round < 12; ++round) {
      Parts changed = parts;
      auto& part = changed[xml[next() % xml.size()]];
      // One, two or three changes in turn, all to the same part, each working on the result of the
      // last.
      for (int k = 0; k < 1 + round % 3; ++k) part.second = mutate_part(part.second, next(), next());
      auto deck = read_presentation(pack(changed));
      if (deck) {
        ++decks;
        // Even a slide with broken markup has its page frame, so empty HTML means the page was not
        // written at all.
        for (const auto& s : deck->slides) EXPECT_FALSE(s.html.empty()) << n << " round " << round << " " << part.first;
      } else {
        EXPECT_FALSE(deck.error().empty()) << n << " round " << round << " " << part.first;
      }
    }
  }
  EXPECT_GT(decks, 0u);
}
