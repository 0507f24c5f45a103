/*
 * Checks the fingerprints that tell whether a slide's HTML has really changed. A page is first
 * reduced to a canonical text, one for its body and another for its animations, and that text is
 * then hashed; shapes drawn from an imported presentation also get a fingerprint each. Tests
 * either compare the fingerprints of two pages or look at the canonical text itself, which shows
 * what was normalised.
 */
#include "ovra/pptx_keep/slide_html.h"

#include <gtest/gtest.h>

namespace {

using ovra::pptx::shapes_by_pptx_id;
using ovra::pptx::slide_anims_canonical;
using ovra::pptx::slide_anims_text;
using ovra::pptx::slide_body_canonical;
using ovra::pptx::slide_body_text;
using ovra::pptx::text_fingerprint;

std::string page(const std::string& body, const std::string& head = "") {
  return "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>Slide</title><style>p{}</style>" + head +
         "</head><body><div class=\"slide\">" + body + "</div></body></html>";
}

TEST(SlideFingerprints, KnownTexts) {
  // These literals pin the hash itself. The tests that compare one page with another would still
  // pass if the hash were replaced.
  EXPECT_EQ(text_fingerprint(""), "cbf29ce484222325");
  EXPECT_EQ(text_fingerprint("null"), "5b9bc4ba528108e4");
  EXPECT_EQ(text_fingerprint("anims:"), "3d05bbd80551ce59");
  // A page without animated elements is reduced to the bare prefix "anims:", hence the same value
  // as above.
  EXPECT_EQ(slide_anims_text(page("<p>no animation</p>")), "3d05bbd80551ce59");
}

TEST(SlideFingerprints, WhatTheEditorChangesWithoutMeaningToLeavesTheBodyAlone) {
  struct Pair {
    const char* what;
    std::string a, b;
  };
  // Both pages of a pair must reduce to the same text. For the classes, the selection and editing
  // names are dropped and the rest sorted, so "b a selected od-selected-x editing" and "a  b"
  // agree.
  const Pair same[] = {
      {"attribute order", page("<p id=\"a\" title=\"t\">x</p>"), page("<p title=\"t\" id=\"a\">x</p>")},
      {"selection classes", page("<p class=\"b a selected od-selected-x editing\">x</p>"), page("<p class=\"a  b\">x</p>")},
      {"style spacing and case", page("<p style=\"COLOR: red ; top:1px;\">x</p>"), page("<p style=\"top:1px;color:red\">x</p>")},
      {"an image either way", page("<img src=\"x.png\">"), page("<img src=\"x.png\"/>")},
      {"a comment", page("<p>x</p><!-- note -->"), page("<p>x</p>")},
      {"editing attributes", page("<p contenteditable=\"true\" tabindex=\"0\" spellcheck=\"false\" draggable=\"true\" "
                                  "aria-selected=\"true\" data-od-export-id=\"7\" data-od-selected=\"1\">x</p>"),
       page("<p>x</p>")},
      {"the fields' text", page("<div data-od-generated=\"fields\"><span data-od-field=\"date\">Monday</span></div><p>x</p>"),
       page("<div data-od-generated=\"fields\"><span data-od-field=\"date\">Tuesday</span></div><p>x</p>")},
      {"a script", page("<p>x</p><script>a()</script>"), page("<p>x</p><script>b()</script>")},
      {"the head's styles", page("<p>x</p>", "<style>q{}</style>"), page("<p>x</p>")},
      {"white space in texts and values", page("<p title=\" a  b \">  x \n y </p>"), page("<p title=\"a b\">x y</p>")},
      {"white space between elements", page("<b>a</b>\n  <i>b</i>"), page("<b>a</b><i>b</i>")},
      {"an svg title", page("<svg><title>t1</title><rect/></svg>"), page("<svg><title>t2</title><rect/></svg>")},
  };
  for (const Pair& p : same) EXPECT_EQ(slide_body_text(p.a), slide_body_text(p.b)) << p.what;

  // Guards against normalising too much: the order of children counts, although the order of
  // attributes does not.
  const Pair different[] = {
      {"a value", page("<p title=\"a\">x</p>"), page("<p title=\"b\">x</p>")},
      {"a text", page("<p>x</p>"), page("<p>y</p>")},
      {"child order", page("<b>a</b><i>b</i>"), page("<i>b</i><b>a</b>")},
      {"a class", page("<p class=\"a\">x</p>"), page("<p class=\"b\">x</p>")},
  };
  for (const Pair& p : different) EXPECT_NE(slide_body_text(p.a), slide_body_text(p.b)) << p.what;
}

TEST(SlideFingerprints, TheBodyIsWrittenClosedSortedAndUnescaped) {
  // Attributes are sorted, so alt comes before src, and the img gets an end tag. Values are
  // decoded and not escaped again, which leaves alt=""q"": the text is for comparing, not for
  // parsing back.
  EXPECT_EQ(slide_body_canonical(page("<img src=\"a&amp;b\" alt='\"q\"'><svg viewBox=\"0 0 1 1\">"
                                      "<linearGradient xlink:href=\"#g\"/></svg>")),
            "<body><div class=\"slide\"><img alt=\"\"q\"\" src=\"a&b\"></img><svg viewBox=\"0 0 1 1\">"
            "<linearGradient href=\"#g\"></linearGradient></svg></div></body>");
  // A frameset page has no body element, which gives an empty text.
  EXPECT_EQ(slide_body_canonical("<frameset></frameset>"), "");
}

TEST(SlideFingerprints, AnimatedElementsGiveOneLineEach) {
  const std::string html = page(
      "<div data-pptx=\"a/1/2\" data-od-anim=\"fade-in\" style=\"color:red; animation-delay: 1s;animation-duration:2s\">x</div>"
      "<div data-od-anim=\"rise\">y</div>");
  // Each line holds the data-pptx id, the effect and the style's animation declarations, so color
  // is left out. The second element has neither id nor style and keeps its empty fields as |rise|.
  // A line break stands between lines, not after the last.
  EXPECT_EQ(slide_anims_canonical(html), "anims:a/1/2|fade-in|animation-delay: 1s;animation-duration:2s\n|rise|");
}

TEST(SlideFingerprints, EveryElementDrawnFromAShapeIsListedInDocumentOrder) {
  const std::string html = page("<div data-pptx=\"a/1/4\"><span data-pptx=\"a/1/5\">t</span></div><p data-pptx=\"a/1/4\">u</p>");
  auto shapes = shapes_by_pptx_id(html);
  // The result is a list and not a map by id, since a/1/4 is drawn twice and both elements must
  // appear.
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[0].first, "a/1/4");
  EXPECT_EQ(shapes[1].first, "a/1/5");
  EXPECT_EQ(shapes[2].first, "a/1/4");
  EXPECT_EQ(shapes[1].second, text_fingerprint("<span data-pptx=\"a/1/5\">t</span>"));
  // The outer text includes the nested shape, so a change to a/1/5 also changes the fingerprint of
  // the a/1/4 around it.
  EXPECT_EQ(shapes[0].second, text_fingerprint("<div data-pptx=\"a/1/4\"><span data-pptx=\"a/1/5\">t</span></div>"));
}

}  // namespace
