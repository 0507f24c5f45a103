/*
 * Turns small pieces of Office math markup into MathML and compares the result character for
 * character, so a change of attribute order or spacing in the converter shows up here. Helpers
 * build the input, and converted() strips the math frame so that a case states just the content,
 * or "none" where no result is expected. Later tests follow an equation further, first into the
 * span a slide shows and then through read_presentation with a packed slide. They hold to one
 * rule: an equation that cannot be converted becomes a visible box that keeps its source, and the
 * rest of the slide is still read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovra/omml.h"

namespace {

using namespace ovra::pptx;

// Closed by math(), or by hand where a case needs a wrong end tag. The case with two equations
// binds the prefix to plain "m" and converts all the same, so the cases do not hang on this
// address.
const std::string kOpen = "<m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\">";

std::string math(const std::string& inner) { return kOpen + inner + "</m:oMath>"; }
// The text goes in unescaped, so callers write references themselves, as in x&lt;y. With no style
// the whole m:rPr element is left out, which tests the converter's default of italic letters.
std::string run(const std::string& text, const std::string& sty = "") {
  return "<m:r>" + (sty.empty() ? "" : "<m:rPr><m:sty m:val=\"" + sty + "\"/></m:rPr>") + "<m:t>" + text + "</m:t></m:r>";
}
// The name comes without its prefix: arg("e", run("x")) puts the run inside m:e.
std::string arg(const std::string& name, const std::string& inner) { return "<m:" + name + ">" + inner + "</m:" + name + ">"; }

// The content of the math element, or "none".
std::string converted(const std::string& omml) {
  // Asks for the inline form. With true the math tag also carries display="block", and the frame
  // check below would refuse it.
  auto out = omml_to_mathml(omml, false);
  if (!out) return "none";
  const std::string head = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">";
  // A wrong frame comes back as text, so the failed comparison prints what the converter really
  // gave.
  if (!out->starts_with(head) || !out->ends_with("</math>")) return "bad frame: " + *out;
  // The 7 is the length of </math>. Both ends were checked just above, so the subtraction cannot
  // go below zero.
  return out->substr(head.size(), out->size() - head.size() - 7);
}

TEST(Omml, Conversions) {
  // Shared by the integral and sum cases, which then differ only in their properties: the operator
  // sign, where the limits stand, and which limit is hidden.
  const std::string both = arg("sub", run("0")) + arg("sup", run("n")) + arg("e", run("x"));
  struct Case {
    const char* what;
    std::string omml;
    // The content without its math frame, or "none" where the converter must give no result.
    std::string mathml;
  };
  // Italic letters get one mi each, while upright text stays together, so "sin" gives three
  // elements or one. A dot belongs to a number only beside digits: "3.14," splits into 3.14 and a
  // comma, and the dot in "a . b" is an operator. Limits stand beside an integral and above and
  // below a sum unless limLoc says subSup. A closing fence that is not given becomes ")", while
  // one given as empty is left out. A missing denominator still gets an empty mrow, since mfrac
  // needs two children.
  const std::vector<Case> cases = {
      {"x squared", math("<m:sSup>" + arg("e", run("x")) + arg("sup", run("2")) + "</m:sSup>"),
       "<msup><mrow><mi>x</mi></mrow><mrow><mn>2</mn></mrow></msup>"},
      {"upright sin", math(run("sin", "p")), "<mi mathvariant=\"normal\">sin</mi>"},
      {"italic sin", math(run("sin")), "<mi>s</mi><mi>i</mi><mi>n</mi>"},
      {"bold sin", math(run("sin", "b")),
       "<mi mathvariant=\"bold\">s</mi><mi mathvariant=\"bold\">i</mi><mi mathvariant=\"bold\">n</mi>"},
      {"normal text", math("<m:r><m:rPr><m:nor/></m:rPr><m:t>ab</m:t></m:r>"), "<mi mathvariant=\"normal\">ab</mi>"},
      {"numbers", math(run("3.14,") + run(".5") + run("a . b")),
       "<mn>3.14</mn><mo>,</mo><mn>.5</mn><mi>a</mi><mo>.</mo><mi>b</mi>"},
      {"an operator", math(run("x&lt;y")), "<mi>x</mi><mo>&lt;</mo><mi>y</mi>"},
      {"Greek letters", math(run("\u03B1\u03B2", "p")), "<mi mathvariant=\"normal\">\u03B1\u03B2</mi>"},
      {"a linear fraction",
       math("<m:f><m:fPr><m:type m:val=\"lin\"/></m:fPr>" + arg("num", run("1")) + arg("den", run("2")) + "</m:f>"),
       "<mrow><mrow><mn>1</mn></mrow><mo>/</mo><mrow><mn>2</mn></mrow></mrow>"},
      {"a skewed fraction",
       math("<m:f><m:fPr><m:type m:val=\"skw\"/></m:fPr>" + arg("num", run("1")) + arg("den", run("2")) + "</m:f>"),
       "<mfrac><mrow><mn>1</mn></mrow><mrow><mn>2</mn></mrow></mfrac>"},
      {"no bar", math("<m:f><m:fPr><m:type m:val=\"noBar\"/></m:fPr>" + arg("num", run("1")) + "</m:f>"),
       "<mfrac linethickness=\"0\"><mrow><mn>1</mn></mrow><mrow></mrow></mfrac>"},
      {"an integral", math("<m:nary>" + both + "</m:nary>"),
       "<mrow><msubsup><mo largeop=\"true\">\u222B</mo><mrow><mn>0</mn></mrow><mrow><mi>n</mi></mrow></msubsup><mrow><mi>x</mi></mrow></mrow>"},
      {"a sum", math("<m:nary><m:naryPr><m:chr m:val=\"\u2211\"/></m:naryPr>" + both + "</m:nary>"),
       "<mrow><munderover><mo largeop=\"true\">\u2211</mo><mrow><mn>0</mn></mrow><mrow><mi>n</mi></mrow></munderover><mrow><mi>x</mi></mrow></mrow>"},
      {"a sum with scripts",
       math("<m:nary><m:naryPr><m:chr m:val=\"\u2211\"/><m:limLoc m:val=\"subSup\"/></m:naryPr>" + both + "</m:nary>"),
       "<mrow><msubsup><mo largeop=\"true\">\u2211</mo><mrow><mn>0</mn></mrow><mrow><mi>n</mi></mrow></msubsup><mrow><mi>x</mi></mrow></mrow>"},
      {"a sum without its lower limit",
       math("<m:nary><m:naryPr><m:chr m:val=\"\u2211\"/><m:subHide m:val=\"on\"/></m:naryPr>" + both + "</m:nary>"),
       "<mrow><mover><mo largeop=\"true\">\u2211</mo><mrow><mi>n</mi></mrow></mover><mrow><mi>x</mi></mrow></mrow>"},
      {"two arguments in brackets", math("<m:d>" + arg("e", run("a")) + arg("e", run("b")) + "</m:d>"),
       "<mrow><mo fence=\"true\">(</mo><mrow><mi>a</mi></mrow><mo>|</mo><mrow><mi>b</mi></mrow><mo fence=\"true\">)</mo></mrow>"},
      {"an opening fence only",
       math("<m:d><m:dPr><m:begChr m:val=\"[\"/><m:endChr m:val=\"\"/></m:dPr>" + arg("e", run("a")) + "</m:d>"),
       "<mrow><mo fence=\"true\">[</mo><mrow><mi>a</mi></mrow></mrow>"},
      {"a hidden degree", math("<m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr>" + arg("deg", run("3")) + arg("e", run("x")) + "</m:rad>"),
       "<msqrt><mrow><mi>x</mi></mrow></msqrt>"},
      {"an empty degree", math("<m:rad><m:deg/>" + arg("e", run("x")) + "</m:rad>"), "<msqrt><mrow><mi>x</mi></mrow></msqrt>"},
      {"a cube root", math("<m:rad><m:radPr><m:degHide m:val=\"0\"/></m:radPr>" + arg("deg", run("3")) + arg("e", run("x")) + "</m:rad>"),
       "<mroot><mrow><mi>x</mi></mrow><mrow><mn>3</mn></mrow></mroot>"},
      {"an under bar", math("<m:bar>" + arg("e", run("x")) + "</m:bar>"),
       "<munder accentunder=\"true\"><mrow><mi>x</mi></mrow><mo>_</mo></munder>"},
      {"a function", math("<m:func>" + arg("fName", run("sin", "p")) + arg("e", run("x")) + "</m:func>"),
       "<mrow><mrow><mi mathvariant=\"normal\">sin</mi></mrow><mo>&#x2061;</mo><mrow><mi>x</mi></mrow></mrow>"},
      {"a matrix", math("<m:m><m:mr>" + arg("e", run("1")) + arg("e", run("0")) + "</m:mr></m:m>"),
       "<mtable><mtr><mtd><mrow><mn>1</mn></mrow></mtd><mtd><mrow><mn>0</mn></mrow></mtd></mtr></mtable>"},
      {"two equations in a paragraph",
       "<m:oMathPara xmlns:m=\"m\"><m:oMathParaPr/><m:oMath>" + run("a") + "</m:oMath><m:oMath>" + run("b") +
           "</m:oMath></m:oMathPara>",
       "<mi>a</mi><mi>b</mi>"},
      {"a numeric reference", math(run("&#x2211;")), "<mo>\u2211</mo>"},
      {"an unknown entity gives nothing", math(run("a&nbsp;b")), "<mi>a</mi><mi>b</mi>"},
      {"markup in a run stays text", math(run("&lt;script&gt;")),
       "<mo>&lt;</mo><mi>s</mi><mi>c</mi><mi>r</mi><mi>i</mi><mi>p</mi><mi>t</mi><mo>&gt;</mo>"},
      {"a quote in an attribute", math("<m:d><m:dPr><m:begChr m:val=\"&quot;\"/></m:dPr>" + arg("e", run("a")) + "</m:d>"),
       "<mrow><mo fence=\"true\">&quot;</mo><mrow><mi>a</mi></mrow><mo fence=\"true\">)</mo></mrow>"},
      {"a run at the top", run("x"), "none"},
      {"a mismatched end tag", kOpen + run("x") + "</m:oMathPara>", "none"},
      {"only spaces", math(run("   ") + "<m:box><m:e/></m:box>"), "none"},
      {"nothing", "", "none"},
  };
  for (const Case& c : cases) {
    // The comparison prints only the two strings, so the trace is what names the failing case.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(converted(c.omml), c.mathml);
  }
  // Compared whole, because converted() asks only for the inline form and never sees the display
  // attribute.
  EXPECT_EQ(omml_to_mathml(math(run("x")), true),
            std::optional<std::string>("<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><mi>x</mi></math>"));
}

TEST(Omml, DeepNestingGivesNoResult) {
  // Each level opens two elements, so depth n has 2n + 3 open at the text, counting the math
  // element, the run and its text element. Depth 126 gives 255, and depth 127 gives 257.
  auto nested = [](size_t depth) {
    std::string out = kOpen;
    for (size_t i = 0; i < depth; ++i) out += "<m:box><m:e>";
    out += run("x");
    for (size_t i = 0; i < depth; ++i) out += "</m:e></m:box>";
    return out + "</m:oMath>";
  };
  EXPECT_EQ(converted(nested(100)), "<mi>x</mi>");
  // With the run and its text: 255 open elements, then 257.
  EXPECT_EQ(converted(nested(126)), "<mi>x</mi>");
  EXPECT_EQ(converted(nested(127)), "none");
  // Some 100,000 open elements, where a converter that recursed without a limit could run out of
  // stack instead of giving "none".
  EXPECT_EQ(converted(nested(50000)), "none");
  // Past the limit, and past what the markup reader takes at all.
  std::string deep = kOpen;
  for (size_t i = 0; i < 100000; ++i) deep += "<m:e>";
  EXPECT_EQ(converted(deep), "none");
}

TEST(Omml, EquationRunsOnTheSlide) {
  const std::string source = math(run("x"));
  const std::string shown = equation_html(source);
  // The source travels with the converted equation, escaped to fit in an attribute. Start and end
  // are checked apart, so the rest of the escaped source need not be spelled out.
  EXPECT_TRUE(shown.starts_with("<span data-od-omml=\"&lt;m:oMath xmlns:m=&quot;http://schemas.openxmlformats.org/"))
      << shown;
  EXPECT_TRUE(shown.ends_with("\" style=\"display: inline-block; font-style: normal;\"><math "
                              "xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>x</mi></math></span>"))
      << shown;
  // A run outside an oMath element gives no MathML, as the table above shows, so the box takes its
  // place. The data attribute still holds the source.
  EXPECT_EQ(equation_html("<m:r/>"),
            "<span data-od-omml=\"&lt;m:r/&gt;\" title=\"This equation was not converted\" style=\"display: inline-block; "
            "border: 1px dashed var(--od-muted); padding: 0 0.6vmin; color: var(--od-muted); font-style: "
            "normal;\">[equation]</span>");
}

}  // namespace

#include "ovra/pptx_reader.h"
#include "pptx_package_fixture.h"

namespace {

TEST(Omml, AnEquationTooDeepForTheSlideReaderShowsItsBox) {
  using namespace ovra::pptx::testing;
  std::string deep = "<a14:m xmlns:a14=\"a14\"><m:oMath xmlns:m=\"m\">";
  // Unprefixed, so the part stays under the size from which packing ratios
  // are tested.
  for (size_t i = 0; i < 100000; ++i) deep += "<e>";
  deep += "<m:r><m:t>x</m:t></m:r>";
  // Every element is closed again, so the markup is well formed and the box can only come from the
  // depth.
  for (size_t i = 0; i < 100000; ++i) deep += "</e>";
  deep += "</m:oMath></a14:m>";
  // Written by hand because text_shape puts its texts inside a:t, while an equation has to stand
  // directly in the paragraph.
  const std::string shape = "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"S\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/>"
                            "<p:txBody><a:bodyPr/><a:p>" + deep + "</a:p></p:txBody></p:sp>";
  std::string page = slide_xml(shape + text_shape(3, "", 0, {{"After the equation"}}));
  // The transition stands after all the shapes, so it is found only if reading carries on past the
  // deep equation.
  page.insert(page.find("</p:sld>"), "<p:transition><p:fade/></p:transition>");
  auto deck = read_presentation(pack({{"ppt/presentation.xml", presentation_xml(1)},
                                      {"ppt/_rels/presentation.xml.rels", rels_xml({"slides/slide1.xml"})},
                                      {"ppt/slides/slide1.xml", page}}));
  ASSERT_TRUE(deck) << deck.error();
  const std::string& html = deck->slides[0].html;
  EXPECT_NE(html.find("title=\"This equation was not converted\""), std::string::npos);
  // The box keeps the deep equation's source, escaped, in the page.
  EXPECT_NE(html.find("&lt;e&gt;&lt;e&gt;"), std::string::npos);
  EXPECT_NE(html.find("After the equation"), std::string::npos);
  EXPECT_EQ(deck->slides[0].transition, std::optional<std::string>("fade"));
  // Deeper than the package reader goes, so the slide is not kept with the deck.
  EXPECT_EQ(deck->skipped, std::vector<std::string>{"a part that is not well-formed XML (not kept, for safety)"});
  // Equations the converter takes are read as they stand.
  EXPECT_EQ(set_aside_deep_equations(page).originals.size(), 1u);
  // The same shape with an ordinary equation in place of the deep one. Nothing is set aside, so
  // the step leaves convertible equations where they are.
  EXPECT_EQ(set_aside_deep_equations(slide_xml(shape.substr(0, shape.find("<a:p>")) + "<a:p>" + math(run("x")) +
                                               "</a:p></p:txBody></p:sp>"))
                .originals.size(),
            0u);
}

}  // namespace
