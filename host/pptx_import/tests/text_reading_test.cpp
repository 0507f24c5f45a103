// Paragraph, bullet and run properties read from small text bodies, and
// the text of real files as the slide pages draw it.
#include <gtest/gtest.h>

#include <functional>

#include "ovra/files.h"
#include "ovra/pptx_reader.h"
#include "ovra/pptx_shape.h"
#include "pptx_package_fixture.h"
#include "ovra/test/corpus.h"

namespace {

using namespace ovra::pptx;

// The body goes in as raw XML, so callers supply the bodyPr and paragraphs themselves and escape
// their own text.
std::string slide_with(const std::string& body) {
  return ovra::pptx::testing::slide_xml(
      "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"T\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/><p:txBody>" + body +
      "</p:txBody></p:sp>");
}

// The result refers into the tree, so the tree must be a named variable that outlives it. When
// there is no shape or paragraph, the shared empty paragraph is returned, and checks then fail on
// default values instead of indexing past the end.
const Paragraph& first_paragraph(const ShapeTree& tree) {
  static const Paragraph none;
  if (tree.shapes.empty() || tree.shapes[0].paragraphs.empty()) return none;
  return tree.shapes[0].paragraphs[0];
}

TEST(PptxTextReading, ParagraphsAndBullets) {
  // Only the theme colour case needs this table; the other cases run with it unchanged.
  const ColourTable table = {{"accent2", "#C0504D"}};
  struct Case {
    const char* what;
    std::string ppr;
    // An ASSERT inside a check returns from that check alone, and the loop goes on with the next
    // case.
    std::function<void(const Paragraph&)> check;
  };
  const std::vector<Case> cases = {
      {"level, margins and alignment", "<a:pPr lvl=\"2\" marL=\"342900\" indent=\"-342900\" algn=\"ctr\"/>",
       [](const Paragraph& p) {
         EXPECT_EQ(p.level, 2);
         // Margins and indents are kept in the file's own units, with their sign.
         EXPECT_EQ(p.margin_left, 342900);
         EXPECT_EQ(p.indent, -342900);
         EXPECT_EQ(p.align, "ctr");
       }},
      {"a level of 300 is level 0", "<a:pPr lvl=\"300\"/>", [](const Paragraph& p) { EXPECT_EQ(p.level, 0); }},
      {"a negative level is level 0", "<a:pPr lvl=\"-1\"/>", [](const Paragraph& p) { EXPECT_EQ(p.level, 0); }},
      {"spacing as a fraction and in points",
       "<a:pPr><a:lnSpc><a:spcPct val=\"150000\"/></a:lnSpc><a:spcBef><a:spcPts val=\"600\"/></a:spcBef>"
       "<a:spcAft><a:spcPct val=\"50000\"/></a:spcAft></a:pPr>",
       [](const Paragraph& p) {
         // Percentages are stored in thousandths of a percent, so 150000 becomes 1.5.
         EXPECT_EQ(p.line_spacing_pct, 1.5);
         // The ASSERT guards the dereferences after it.
         ASSERT_TRUE(p.space_before.has_value());
         EXPECT_TRUE(p.space_before->points);
         // Point spacing is in hundredths, so 600 is 6 points. The points flag tells this apart
         // from a fraction such as the 0.5 below.
         EXPECT_EQ(p.space_before->value, 6);
         ASSERT_TRUE(p.space_after.has_value());
         EXPECT_FALSE(p.space_after->points);
         EXPECT_EQ(p.space_after->value, 0.5);
       }},
      {"a red, one and a half size Wingdings bullet",
       "<a:pPr><a:buClr><a:srgbClr val=\"FF0000\"/></a:buClr><a:buSzPct val=\"150000\"/><a:buFont typeface=\"Wingdings\"/>"
       "<a:buChar char=\"&#167;\"/></a:pPr>",
       [](const Paragraph& p) {
         EXPECT_TRUE(p.has_bullet);
         // The numeric reference 167 is decoded to one character, which takes two bytes in UTF-8.
         EXPECT_EQ(p.bullet_char, "\xC2\xA7");
         EXPECT_EQ(p.bullet_font, "Wingdings");
         EXPECT_EQ(p.bullet_colour, "#FF0000");
         EXPECT_EQ(p.bullet_size_pct, 1.5);
       }},
      {"a theme colour bullet", "<a:pPr><a:buClr><a:schemeClr val=\"accent2\"/></a:buClr><a:buChar char=\"-\"/></a:pPr>",
       [](const Paragraph& p) { EXPECT_EQ(p.bullet_colour, "#C0504D"); }},
      {"a named reference other than the five stays", "<a:pPr><a:buChar char=\"&bull;\"/></a:pPr>",
       [](const Paragraph& p) { EXPECT_EQ(p.bullet_char, "&bull;"); }},
      {"numbering from 3 in letters", "<a:pPr><a:buChar char=\"x\"/><a:buAutoNum type=\"alphaLcPeriod\" startAt=\"3\"/></a:pPr>",
       [](const Paragraph& p) {
         EXPECT_EQ(p.auto_number, "alphaLcPeriod");
         EXPECT_EQ(p.start_at, 3u);
         // A character and a number exclude each other and the later element wins: the x read
         // first is dropped once the numbering follows.
         EXPECT_EQ(p.bullet_char, std::nullopt);
       }},
      {"a 41-letter scheme and start 0", "<a:pPr><a:buAutoNum type=\"" + std::string(41, 'a') + "\" startAt=\"0\"/></a:pPr>",
       [](const Paragraph& p) {
         // A scheme name longer than 40 letters is replaced by arabicPeriod, not cut short, and a
         // start of 0 becomes 1. The case of exactly 40 letters below marks the limit.
         EXPECT_EQ(p.auto_number, "arabicPeriod");
         EXPECT_EQ(p.start_at, 1u);
       }},
      {"a scheme with a quote in it", "<a:pPr><a:buAutoNum type=\"a&quot;b\"/></a:pPr>",
       [](const Paragraph& p) { EXPECT_EQ(p.auto_number, "arabicPeriod"); }},
      {"a scheme of 40 letters stays", "<a:pPr><a:buAutoNum type=\"" + std::string(40, 'b') + "\"/></a:pPr>",
       [](const Paragraph& p) { EXPECT_EQ(p.auto_number, std::string(40, 'b')); }},
      {"a character after numbering ends the numbering", "<a:pPr><a:buAutoNum type=\"romanUcPeriod\"/><a:buChar char=\"o\"/></a:pPr>",
       [](const Paragraph& p) {
         // The same rule in the other order: the later character clears the scheme.
         EXPECT_EQ(p.auto_number, std::nullopt);
         EXPECT_EQ(p.bullet_char, "o");
       }},
      {"bullet sizes at their bounds", "<a:pPr><a:buSzPct val=\"20%\"/><a:buSzPts val=\"100\"/></a:pPr>",
       [](const Paragraph& p) {
         EXPECT_EQ(p.bullet_size_pct, std::nullopt);
         // Sizes in points are in hundredths as well: 100 gives 1 point and is accepted, while 99
         // in the next case is not.
         EXPECT_EQ(p.bullet_size_pts, 1);
       }},
      {"and just inside or outside", "<a:pPr><a:buSzPct val=\"400000\"/><a:buSzPts val=\"99\"/></a:pPr>",
       [](const Paragraph& p) {
         // 400000 gives 4 and is still accepted. The rejected point size after it does not clear
         // the percentage already read.
         EXPECT_EQ(p.bullet_size_pct, 4);
         EXPECT_EQ(p.bullet_size_pts, std::nullopt);
       }},
      {"no bullet", "<a:pPr><a:buNone/></a:pPr>", [](const Paragraph& p) { EXPECT_TRUE(p.no_bullet); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShapeTree tree = read_shape_tree(slide_with("<a:bodyPr/><a:p>" + c.ppr + "<a:r><a:t>x</a:t></a:r></a:p>"), table);
    // This ASSERT stands in the test body itself, so a failure here ends the loop and the
    // remaining cases do not run.
    ASSERT_EQ(tree.shapes.size(), 1u);
    c.check(first_paragraph(tree));
  }
}

TEST(PptxTextReading, EquationsKeepTheirMarkup) {
  const std::string declared =
      "<m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><m:r><m:t>x</m:t></m:r></m:oMath>";
  ShapeTree kept = read_shape_tree(slide_with("<a:bodyPr/><a:p>" + declared + "</a:p>"), {});
  ASSERT_EQ(first_paragraph(kept).runs.size(), 1u);
  // An equation that declares both namespaces is kept character for character, and the run's text
  // is only a placeholder.
  EXPECT_EQ(first_paragraph(kept).runs[0].math, declared);
  EXPECT_EQ(first_paragraph(kept).runs[0].text, "[equation]");

  ShapeTree bare = read_shape_tree(slide_with("<a:bodyPr/><a:p><m:oMath><m:r><m:t>y</m:t></m:r></m:oMath></a:p>"), {});
  ASSERT_EQ(first_paragraph(bare).runs.size(), 1u);
  // Here the equation element has no declarations of its own. The reader adds both to its root, so
  // the stored string can be parsed outside the slide.
  EXPECT_EQ(first_paragraph(bare).runs[0].math,
            "<m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><m:r><m:t>y</m:t></m:r></m:oMath>");
}

// ---------------------------------------------------------------------------

const std::string kCorpus = std::string(OVRA_SOURCE_DIR) + "/../shared/corpus/pptx/";

// A file that cannot be read and a deck that the reader rejects both give no value, so callers
// cannot tell the two apart.
std::optional<ImportedDeck> corpus_deck(const std::string& name) {
  auto bytes = ovra::read_whole_file(kCorpus + name);
  if (!bytes) return std::nullopt;
  auto deck = read_presentation(*bytes);
  if (!deck) return std::nullopt;
  return std::move(*deck);
}

// This expands to two statements and declares the variable in the enclosing scope, so a test can
// load several decks under different names but cannot use it as the body of an unbraced if. The
// variable is an optional, hence the arrow in the tests.
#define CORPUS_DECK(var, name) \
  auto var = corpus_deck(name); \
  OVRA_NEED_CORPUS(var, kCorpus + name);

// The style of the span that holds exactly `text`, none when there is none.
std::optional<std::string> span_style(const std::string& html, const std::string& text) {
  // The pattern takes in the end of the opening tag and the closing tag, so the text must fill the
  // whole span and be spelled as in the HTML. The first match counts.
  const size_t at = html.find("\">" + text + "</span>");
  if (at == std::string::npos) return std::nullopt;
  const size_t open = html.rfind("<span style=\"", at);
  if (open == std::string::npos) return std::nullopt;
  // 13 is the length of the opening up to and including the quote, so only the style's content is
  // returned.
  return html.substr(open + 13, at - open - 13);
}

// The style of the element whose content starts with `text`.
std::optional<std::string> element_style(const std::string& html, const std::string& text) {
  size_t at = html.find(text);
  if (at == std::string::npos) return std::nullopt;
  // Searching backwards for a style that begins with a zero margin steps over the styles of spans
  // between the paragraph's tag and the text.
  const size_t open = html.rfind(" style=\"margin: 0; ", at);
  if (open == std::string::npos) return std::nullopt;
  const size_t end = html.find('"', open + 8);
  // 8 is the length of the attribute's name, equals sign and quote with the leading space, so the
  // result starts at the margin.
  return html.substr(open + 8, end - open - 8);
}

TEST(PptxTextCorpus, RunStyles) {
  CORPUS_DECK(deck, "txt-font-props.pptx");
  auto style = [&](size_t slide, const std::string& text) { return span_style(deck->slides.at(slide).html, text).value_or(""); };
  auto has = [](const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; };
  EXPECT_TRUE(has(style(0, "Italic = True"), "font-style: italic;"));
  // The leading space belongs to the run's text, and without it the exact match would find no
  // span.
  EXPECT_FALSE(has(style(0, " Italic = False"), "font-style"));
  // 42 / 540 is 0.0778, which is 7.78 hundredths of the slide's shorter side.
  EXPECT_TRUE(has(style(1, "42pt text"), "font-size: 7.78vmin;")) << style(1, "42pt text");  // 42 pt of a 540 pt slide
  EXPECT_TRUE(has(style(2, "Bold on"), "font-weight: 700;"));
  EXPECT_FALSE(has(style(2, "Bold off"), "font-weight"));
  EXPECT_TRUE(has(style(3, "Underline on"), "text-decoration: underline;"));
  EXPECT_FALSE(has(style(3, "Underline off"), "text-decoration"));
  // The wavy style is not carried over: such text gets a plain underline.
  EXPECT_TRUE(has(style(3, "Underline wavy"), "text-decoration: underline;"));
}

TEST(PptxTextCorpus, ParagraphSpacingAndFit) {
  CORPUS_DECK(spacing, "txt-paragraph-spacing.pptx");
  const std::string& lines = spacing->slides.at(2).html;
  // 18 / 540 gives 3.33vmin, so this looks for a paragraph that opens with text of the default
  // size.
  EXPECT_NE(element_style(lines, "<span style=\"font-size: 3.33vmin;").value_or(""), "");
  // Returns the declaration with its semicolon, or an empty string when the paragraph sets no line
  // height.
  auto line_height = [&](const std::string& text) {
    std::string s = element_style(lines, "Paragraph having line spacing of " + text).value_or("");
    size_t at = s.find("line-height: ");
    return at == std::string::npos ? std::string() : s.substr(at, s.find(';', at) - at + 1);
  };
  // 1.5 lines are written as 1.80, a factor of 1.2 for each line, whereas a height in points is
  // divided by the text size alone: 20 / 18 is 1.11.
  EXPECT_EQ(line_height("1.5 lines"), "line-height: 1.80;");
  EXPECT_EQ(line_height("20pt"), "line-height: 1.11;");  // 20 pt over the 18 pt default text
  EXPECT_EQ(line_height("no explicit setting"), "");
  // Space before is measured against the slide, not the text: 6 / 540 is 1.11vmin.
  EXPECT_NE(element_style(spacing->slides.at(0).html, "Paragraph having space before of 6 pt").value_or("").find("margin-top: 1.11vmin;"),
            std::string::npos);

  CORPUS_DECK(frame, "txt-text-frame.pptx");
  const std::string& html = frame->slides.at(0).html;
  const size_t fit = html.find(" data-od-fit=\"100000 0\"");
  ASSERT_NE(fit, std::string::npos) << html;
  // The search starts at the attribute, so the text must come after it.
  EXPECT_NE(html.find("TEXT_TO_FIT_SHAPE", fit), std::string::npos);
  EXPECT_EQ(html.find(" data-od-fit=", fit + 1), std::string::npos);  // only the shrinking box
}

// XML may write a run's characters as a CDATA section: the run keeps them,
// as it keeps text written with references.
TEST(PptxTextReading, CdataIsText) {
  ShapeTree tree = read_shape_tree(
      slide_with("<a:bodyPr/><a:p><a:r><a:t><![CDATA[5 < 6 & <b>]]></a:t></a:r><a:r><a:t>&amp;<![CDATA[]]>!</a:t></a:r></a:p>"), {});
  const Paragraph& p = first_paragraph(tree);
  ASSERT_EQ(p.runs.size(), 2u);
  // Inside CDATA the less-than sign and the ampersand are plain characters, so nothing is decoded
  // or read as a tag.
  EXPECT_EQ(p.runs[0].text, "5 < 6 & <b>");
  // The reference, the empty CDATA section and the exclamation mark join into one text, and the
  // empty section adds nothing.
  EXPECT_EQ(p.runs[1].text, "&!");
}

}  // namespace
