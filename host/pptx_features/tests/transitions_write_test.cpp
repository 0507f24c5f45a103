// The transitions pass: the transition element each deck name and time
// becomes, where it goes in a slide part, the deck's field boxes turned
// into PowerPoint fields, and the package rewritten entry for entry.
#include <gtest/gtest.h>

#include "ovra/pptx_features/transitions_write.h"
#include "ovra/pptx_transitions.h"
#include "package_fixture.h"

namespace ovra::pptx {
namespace {

using testing::Part;

// The names show trimming, letter case and legacy spellings: " Fade " matches fade, and slide-left
// is written as push-left. The direction need not echo the name, as wipe-left writes dir="r". The
// times cover 0, which still counts as a time, and 4294967295, the largest 32-bit value.
TEST(TransitionXml, EachDeckNameAndTimeBecomesItsElement) {
  struct Case {
    const char* name;
    std::optional<uint32_t> ms;
    std::optional<std::string> xml;
  };
  const Case cases[] = {
      {" Fade ", std::nullopt, R"(<p:transition spd="med"><p:fade/></p:transition>)"},
      {"slide-left", std::nullopt, R"(<p:transition spd="med"><p:push dir="l"/></p:transition>)"},
      {"wipe-left", std::nullopt, R"(<p:transition spd="med"><p:wipe dir="r"/></p:transition>)"},
      {"split-v", 5000u,
       R"(<p:transition spd="med" advClick="1" advTm="5000"><p:split orient="vert" dir="out"/></p:transition>)"},
      {"BLINDS", std::nullopt, R"(<p:transition spd="med"><p:blinds dir="horz"/></p:transition>)"},
      {"flip", 1u, R"(<p:transition spd="med" advClick="1" advTm="1"><p:fade/></p:transition>)"},
      {"zoom-out", 4294967295u,
       R"(<p:transition spd="med" advClick="1" advTm="4294967295"><p:zoom dir="out"/></p:transition>)"},
      // No element to write: the time alone, or nothing.
      {"none", 0u, R"(<p:transition spd="med" advClick="1" advTm="0"/>)"},
      {"", 2500u, R"(<p:transition spd="med" advClick="1" advTm="2500"/>)"},
      {"swirl", 2500u, R"(<p:transition spd="med" advClick="1" advTm="2500"/>)"},
      {"none", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"swirl", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(transition_xml(c.name, c.ms), c.xml) << '"' << c.name << '"';
}

// Goes through the table itself, so a row added later is tested without a change here.
TEST(TransitionXml, ReadsTheImportsTableForEveryName) {
  // Written forwards and read backwards, the table names the same slide.
  for (const TransitionElement& row : transition_elements()) {
    // No time is given, so a result can come from the row alone; a name that found no row would
    // give nothing and stop the test.
    auto xml = transition_xml(row.name, std::nullopt);
    ASSERT_TRUE(xml) << row.name;
    EXPECT_NE(xml->find("<p:" + std::string(row.element)), std::string::npos) << *xml;
    // More than one name can write the same element, as flip and fade both write p:fade, so
    // reading back cannot return the name for each row. The flag picks the rows where it must.
    if (row.read_back) {
      // An empty direction or orientation in the table means that the attribute is not written, so
      // it is passed on as absent and not as an empty value.
      EXPECT_EQ(name_for_element(row.element, row.dir.empty() ? std::nullopt : std::optional(row.dir),
                                 row.orient.empty() ? std::nullopt : std::optional(row.orient)),
                std::string(row.name));
    }
  }
}

// The first of two timings is the one used. The transition is a made-up tag, as the function
// inserts the text without looking at it, and a slide with no closing tag comes back unchanged.
TEST(WithTransition, GoesBeforeTheTimingElseTheLastEndOfTheSlide) {
  const std::string t = "<T/>";
  struct Case {
    const char* slide;
    const char* after;
  };
  const Case cases[] = {
      {"<p:sld><p:cSld/><p:clrMapOvr/><p:timing/><p:timing/></p:sld>",
       "<p:sld><p:cSld/><p:clrMapOvr/><T/><p:timing/><p:timing/></p:sld>"},
      {"<p:sld><p:cSld/></p:sld>", "<p:sld><p:cSld/><T/></p:sld>"},
      {"<p:sld><p:cSld/>", "<p:sld><p:cSld/>"},
      // One already there stays, without the slide's time.
      {"<p:sld><mc:Choice><p:transition spd=\"slow\"/></mc:Choice><p:timing/></p:sld>",
       "<p:sld><mc:Choice><p:transition spd=\"slow\"/></mc:Choice><p:timing/></p:sld>"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_transition(c.slide, t), c.after) << c.slide;
}

// The 23-digit name does not fail but stops at the largest value, which lies past the end of a
// list. Zero is refused because the number serves as a position counted from 1. The relationships
// parts fail on their ending or their folder, and the layout on its folder.
TEST(SlidePartNumber, OnlyNumberedSlidePartsFromOne) {
  struct Case {
    const char* name;
    std::optional<uint64_t> n;
  };
  const Case cases[] = {
      {"ppt/slides/slide1.xml", 1},
      {"ppt/slides/slide012.xml", 12},
      {"ppt/slides/slide+3.xml", 3},
      {"ppt/slides/slide99999999999999999999999.xml", UINT64_MAX},
      {"ppt/slides/slide0.xml", std::nullopt},
      {"ppt/slides/slide.xml", std::nullopt},
      {"ppt/slides/slide+.xml", std::nullopt},
      {"ppt/slides/slide-1.xml", std::nullopt},
      {"ppt/slides/slidex.xml", std::nullopt},
      {"ppt/slides/slide1.xml.rels", std::nullopt},
      {"ppt/slides/_rels/slide1.xml.rels", std::nullopt},
      {"ppt/slideLayouts/slideLayout1.xml", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(slide_part_number(c.name), c.n) << c.name;
}

// A box as the export writes it, named `name`, holding one paragraph.
std::string box(const std::string& name, const std::string& runs) {
  // The name and the runs go in unescaped, so a test can place origin marks, character references
  // or broken runs in the box as they are.
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"4\" name=\"" + name + "\"/></p:nvSpPr><p:txBody><a:p>" + runs +
         "</a:p></p:txBody></p:sp>";
}
// Its properties are the same text as kProps below. The expected fields are built from that
// constant, so the two must change together.
std::string run(const std::string& text) { return "<a:r><a:rPr lang=\"en-GB\" sz=\"1200\"/><a:t>" + text + "</a:t></a:r>"; }

// The ids and types are spelled out here and not taken from the pass's own table, so a change to
// that table shows up as a failure.
const std::string kNumberField = "<a:fld id=\"{4D9A4C1E-6B0D-4E8A-9F1A-1A5C0B2E3D01}\" type=\"slidenum\">";
const std::string kDateField = "<a:fld id=\"{4D9A4C1E-6B0D-4E8A-9F1A-1A5C0B2E3D02}\" type=\"datetime1\">";
const std::string kProps = "<a:rPr lang=\"en-GB\" sz=\"1200\"/>";

// The expected slides are compared whole, which also shows that nothing outside the name and the
// first run was touched: the second run "later" comes through as it was.
TEST(WithFields, DeckBoxesBecomeFieldsAndTakePowerPointsNames) {
  // An origin mark as the pass looks for it: an opening code point, some text without a quote, and
  // a closing one.
  const std::string mark = "\xEE\x80\x86" "sp7#0" "\xEE\x80\x87";
  struct Case {
    const char* what;
    std::string slide;
    std::string after;
  };
  // In the last case the slide-number row runs first, finds no </p:sp> after its name and gives
  // up, and the date rows still rename the box before it. In the case with two numbers, both boxes
  // are converted because the search starts again after each replacement.
  const Case cases[] = {
      {"a number and the words after it",
       box("OvraDeck slide number", run("12 of 30") + run("later")),
       box("Slide Number", kNumberField + kProps + "<a:t>12</a:t></a:fld><a:r>" + kProps +
                               "<a:t xml:space=\"preserve\"> of 30</a:t></a:r>" + run("later"))},
      {"a number alone", box("OvraDeck slide number", run("7")),
       box("Slide Number", kNumberField + kProps + "<a:t>7</a:t></a:fld>")},
      {"words first: only the name", box("OvraDeck slide number", run("Slide 7")), box("Slide Number", run("Slide 7"))},
      {"a date kept current, its references as written", box("OvraDeck date today", run("5 May &amp; 6 May")),
       box("Date", kDateField + kProps + "<a:t>5 May &amp; 6 May</a:t></a:fld>")},
      {"a fixed date: only the name", box("OvraDeck date", run("5 May 2026")), box("Date", run("5 May 2026"))},
      {"two numbers on one slide", box("OvraDeck slide number", run("3")) + box("OvraDeck slide number", run("3 / 9")),
       box("Slide Number", kNumberField + kProps + "<a:t>3</a:t></a:fld>") +
           box("Slide Number", kNumberField + kProps + "<a:t>3</a:t></a:fld><a:r>" + kProps +
                                   "<a:t xml:space=\"preserve\"> / 9</a:t></a:r>")},
      {"a box that keeps its source: converted, its mark kept for the merge",
       box("OvraDeck slide number" + mark, run("4")),
       box("Slide Number" + mark, kNumberField + kProps + "<a:t>4</a:t></a:fld>")},
      {"anything else after the name is another name", box("OvraDeck slide number 2", run("4")),
       box("OvraDeck slide number 2", run("4"))},
      {"two marks are not one", box("OvraDeck slide number" + mark + mark, run("4")),
       box("OvraDeck slide number" + mark + mark, run("4"))},
      {"a run without its text", box("OvraDeck slide number", "<a:r><a:rPr/></a:r>"),
       box("Slide Number", "<a:r><a:rPr/></a:r>")},
      {"an empty date", box("OvraDeck date today", run("")), box("Date", run(""))},
      {"a number with no end of its shape, then a date",
       box("OvraDeck date", run("today")) + "<p:sp><p:nvSpPr><p:cNvPr id=\"5\" name=\"OvraDeck slide number\"/>" + run("2"),
       box("Date", run("today")) + "<p:sp><p:nvSpPr><p:cNvPr id=\"5\" name=\"OvraDeck slide number\"/>" + run("2")},
  };
  // `what` is shown on a failure, as the slides themselves are long and look much alike.
  for (const Case& c : cases) EXPECT_EQ(with_fields(c.slide), c.after) << c.what;
}

// The source mixes stored and deflated entries, all dated 2020, so finding them deflated and dated
// 1980 shows that they were all written again. Slide 2 stands before slide 1 to show that the
// number in the name picks the list item, not the place in the package.
TEST(WritePptxTransitions, RewritesEveryEntryInItsOrderAndStampsTheSlides) {
  const std::string plain = "<p:sld><p:cSld/><p:clrMapOvr/></p:sld>";
  const std::string timed = "<p:sld><p:cSld/><p:timing/></p:sld>";
  // The byte 0xFF does not occur in UTF-8. This slide has a transition and a time in the lists
  // below and must still keep its bytes.
  const std::string not_text = std::string("<p:sld>\xff</p:sld>");
  // The folder entry and the picture are no slide parts, but they are still read and written like
  // the rest; the folder has no bytes at all.
  const std::vector<Part> source = {
      {"[Content_Types].xml", "<Types/>", true},
      {"ppt/slides/", "", true},
      {"ppt/slides/slide2.xml", timed},
      {"ppt/slides/slide1.xml", plain, true},
      {"ppt/slides/slide3.xml", plain},
      {"ppt/slides/slide4.xml", not_text},
      {"ppt/slides/slide0.xml", plain},
      {"ppt/slides/_rels/slide1.xml.rels", "<Relationships/>"},
      {"ppt/media/image1.png", std::string("\x89PNG\r\n\x1a\n", 8), true},
  };
  // The lists differ in length and have gaps: slide 1 has a name alone, slide 2 a time alone,
  // slide 3 a name alone, slide 4 both. The fifth time, 7, has no slide and is ignored.
  auto out = write_pptx_transitions(testing::pack(source), {"fade", std::nullopt, "push-top", "fade"},
                                    {std::nullopt, 5000u, std::nullopt, 1u, 7u});
  ASSERT_TRUE(out) << out.error();
  const auto entries = testing::unpack(*out);
  // An ASSERT, because the loop below indexes the source by the result's positions.
  ASSERT_EQ(entries.size(), source.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, source[i].name);
    EXPECT_TRUE(entries[i].deflated) << entries[i].name;
    EXPECT_TRUE(entries[i].dated_1980) << entries[i].name;
  }
  // Takes the result of the lookup without testing for null, so it must be given a name that is in
  // the source list.
  auto bytes = [&](const char* name) { return testing::find(entries, name)->bytes; };
  EXPECT_EQ(bytes("ppt/slides/slide1.xml"),
            "<p:sld><p:cSld/><p:clrMapOvr/><p:transition spd=\"med\"><p:fade/></p:transition></p:sld>");
  EXPECT_EQ(bytes("ppt/slides/slide2.xml"),
            "<p:sld><p:cSld/><p:transition spd=\"med\" advClick=\"1\" advTm=\"5000\"/><p:timing/></p:sld>");
  EXPECT_EQ(bytes("ppt/slides/slide3.xml"),
            "<p:sld><p:cSld/><p:clrMapOvr/><p:transition spd=\"med\"><p:push dir=\"d\"/></p:transition></p:sld>");
  EXPECT_EQ(bytes("ppt/slides/slide4.xml"), not_text);
  // slide0.xml has a slide's content but a number that is refused, so it is copied unchanged.
  EXPECT_EQ(bytes("ppt/slides/slide0.xml"), plain);
  EXPECT_EQ(bytes("ppt/slides/_rels/slide1.xml.rels"), "<Relationships/>");
  EXPECT_EQ(bytes("ppt/media/image1.png"), source.back().bytes);
  EXPECT_EQ(bytes("ppt/slides/"), "");
}

// There is no slide for the "fade" to go to, yet the entries are still packed anew: the stored
// a.xml comes back deflated, and both carry the 1980 date.
TEST(WritePptxTransitions, APackageWithoutSlidesIsStillWrittenAgain) {
  auto out = write_pptx_transitions(testing::pack({{"a.xml", "<a/>", true}, {"b.bin", "bb"}}), {"fade"}, {});
  ASSERT_TRUE(out) << out.error();
  const auto entries = testing::unpack(*out);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].deflated && entries[0].dated_1980 && entries[1].deflated && entries[1].dated_1980);
  EXPECT_EQ(entries[0].bytes, "<a/>");
}

// The inputs are nothing at all, a zip entry's signature with no directory behind it, and plain
// text. They are expected to fail on opening with the same start of message, before the lists
// matter.
TEST(WritePptxTransitions, BytesThatAreNoPackageAreRefused) {
  for (const std::string& bytes : {std::string(), std::string("PK\x03\x04 not really"), std::string("notes.txt")}) {
    auto out = write_pptx_transitions(bytes, {"fade"}, {1u});
    ASSERT_FALSE(out);
    EXPECT_TRUE(out.error().starts_with("Not a readable .pptx: ")) << out.error();
  }
}

}  // namespace
}  // namespace ovra::pptx
