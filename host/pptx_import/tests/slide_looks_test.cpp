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

}  // namespace
