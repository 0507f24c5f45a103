// What an imported slide shows of its file, checked on small packages made
// here: the pieces of a slide that a person sees and that the reading must
// not lose on the way to the page.
#include <gtest/gtest.h>

#include <string>

#include "ovra/pptx_reader.h"
#include "pptx_package_fixture.h"

namespace {

using namespace ovra::pptx;
using namespace ovra::pptx::testing;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The page of each slide of a package made of the given slide trees.
std::vector<std::string> pages_of(const std::vector<std::string>& slides, const std::string& more = "") {
  auto deck = read_presentation(deck_of(slides, more));
  EXPECT_TRUE(deck) << (deck ? "" : deck.error());
  std::vector<std::string> out;
  if (deck) {
    for (const ImportedSlide& s : deck->slides) out.push_back(s.html);
  }
  return out;
}

std::string cell(const std::string& paragraphs) {
  return "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/>" + paragraphs + "</a:txBody><a:tcPr/></a:tc>";
}

std::string para(const std::string& runs) { return "<a:p>" + runs + "</a:p>"; }
std::string run(const std::string& text) { return "<a:r><a:rPr lang=\"en-US\"/><a:t>" + text + "</a:t></a:r>"; }

std::string table_frame(const std::string& rows) {
  return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Table 3\"/><p:cNvGraphicFramePr/><p:nvPr/>"
         "</p:nvGraphicFramePr><p:xfrm><a:off x=\"838200\" y=\"1825625\"/><a:ext cx=\"10515600\" cy=\"1483360\"/></p:xfrm>"
         "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblPr firstRow=\"1\"/>"
         "<a:tblGrid><a:gridCol w=\"5257800\"/><a:gridCol w=\"5257800\"/></a:tblGrid>" +
         rows + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
}

// A cell's paragraphs and line breaks stay on lines of their own; blank
// paragraphs between them add no empty line.
TEST(ImportedSlideLooks, TableCellsKeepTheirLines) {
  const std::string rows =
      "<a:tr h=\"370840\">" + cell(para(run("Sales")) + para(run("Sales again"))) +
      cell(para(run("North") + "<a:br><a:rPr lang=\"en-US\"/></a:br>" + run("and South"))) + "</a:tr><a:tr h=\"370840\">" +
      cell(para(run("one")) + "<a:p><a:endParaRPr lang=\"en-US\"/></a:p>" + para(run("two &lt; three"))) + cell(para(run("x"))) +
      "</a:tr>";
  const auto pages = pages_of({table_frame(rows)});
  ASSERT_EQ(pages.size(), 1u);
  const std::string& page = pages[0];
  EXPECT_TRUE(has(page, ">Sales<br>Sales again</th>")) << page;
  EXPECT_TRUE(has(page, ">North<br>and South</th>")) << page;
  EXPECT_TRUE(has(page, ">one<br>two &lt; three</td>")) << page;
}

std::string box(int id, const std::string& placeholder, const std::string& paragraphs) {
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"B\"/><p:cNvSpPr/><p:nvPr>" +
         (placeholder.empty() ? "" : "<p:ph type=\"" + placeholder + "\"/>") +
         "</p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2000000\" cy=\"400000\"/></a:xfrm></p:spPr>"
         "<p:txBody><a:bodyPr/>" +
         paragraphs + "</p:txBody></p:sp>";
}

std::string number_field(const std::string& cached) {
  return "<a:fld id=\"{B6F15528-21DE-4FAA-801E-634DDDAF4B2B}\" type=\"slidenum\"><a:rPr lang=\"en-US\" sz=\"1200\"/><a:t>" + cached +
         "</a:t></a:fld>";
}

// A slide-number field shows the slide's own number, never the one the
// file last wrote into it (a slide copied from slide 28 of another deck
// says 28 until PowerPoint draws it again); other text stays as written.
TEST(ImportedSlideLooks, SlideNumberFieldsShowTheSlidesOwnNumber) {
  // One numbered slide of three: the deck draws no numbers of its own, so
  // the slide keeps its number box.
  const auto pages = pages_of({box(2, "sldNum", para(number_field("28"))),
                               box(2, "", para(run("28 days"))),
                               box(2, "", para(run("Page ") + number_field("&lt;#&gt;")))});
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_TRUE(has(pages[0], "vmin;\">1</span>")) << pages[0];
  EXPECT_FALSE(has(pages[0], "28")) << pages[0];
  EXPECT_TRUE(has(pages[1], "28 days"));
  EXPECT_TRUE(has(pages[2], "vmin;\">3</span>")) << pages[2];
  EXPECT_FALSE(has(pages[2], "&lt;#&gt;"));
}

// A line break inside a title's first paragraph is a space in the slide's
// title, which the slide list and the title box show on one line: a box
// that drops breaks would make "theCurrent" of "the" and "Current".
TEST(ImportedSlideLooks, ATitleWithALineBreakIsOneLine) {
  const std::string br = "<a:br><a:rPr lang=\"en-US\"/></a:br>";
  struct Case {
    std::string paragraph;
    std::string title;
  } cases[] = {
      {para(run("the") + br + run("Current")), "the Current"},
      {para(run("Foo Bar ") + br + run(" Baz Zoo ") + br + br + run("1")), "Foo Bar Baz Zoo 1"},
      {para(run("Q3") + "<a:br/>" + run("results")), "Q3 results"},
      {para(run("  two  spaces  ")), "two  spaces"},
  };
  for (const Case& c : cases) {
    auto deck = read_presentation(deck_of({box(2, "title", c.paragraph)}));
    ASSERT_TRUE(deck) << deck.error();
    ASSERT_EQ(deck->slides.size(), 1u);
    EXPECT_EQ(deck->slides[0].title, c.title);
    // The slide itself keeps its break.
    EXPECT_EQ(has(deck->slides[0].html, "<br>"), has(c.paragraph, "<a:br")) << c.title;
  }
}

}  // namespace
