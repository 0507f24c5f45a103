// Random texts made of the pieces slide XML is made of, through every scan
// and the splice: nothing may crash, and every range found lies inside its
// text.
#include <gtest/gtest.h>

#include <random>

#include "keep_fixture.h"
#include "ovra/pptx_keep_write/rel_refs.h"
#include "ovra/pptx_keep_write/shape_marks.h"
#include "ovra/pptx_keep_write/slide_keep.h"
#include "ovra/pptx_keep_write/splice.h"
#include "ovra/pptx_keep_write/xml_scan.h"

namespace {

using namespace ovra::pptx;
using namespace keep_fixture;

// Whole tags are mixed with halves such as an open "<p:cNvPr ", lone delimiters and a cut UTF-8
// byte, so most texts are not well formed. The id 18446744073709551615 is the largest unsigned
// 64-bit value, which puts number parsing at its limit.
const std::vector<std::string> kPieces = {
    "<p:sld>", "</p:sld>", "<p:cSld>", "</p:cSld>", "<p:spTree>", "</p:spTree>", "<p:sp>", "</p:sp>",
    "<p:grpSp>", "</p:grpSp>", "<p:nvGrpSpPr/>", "<p:grpSpPr/>", "<p:cNvPr id=\"2\" name=\"a\"/>",
    "<p:cNvPr id=\"18446744073709551615\" name=\"b\"/>", "<p:cNvPr id=\"x\"/>", "<p:cNvPr ", " id=\"", "\"",
    "<p:bg>", "</p:bg>", "<p:transition>", "</p:transition>", "<p:transition/>", "<p:timing>", "</p:timing>",
    "<p:spTgt spid=\"2\"/>", " spid=\"", "<p:extLst>", "</p:extLst>", "<p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\">",
    "</p:ext>", "<mc:AlternateContent>", "</mc:AlternateContent>", "<mc:Choice>", "</mc:Choice>", "<mc:Fallback/>",
    "<a:stCxn id=\"2\"/>", "<a:endCxn id=\"9\">", "</a:endCxn>", "<a:blip r:embed=\"rId2\"/>", " r:id=\"rId1\"",
    " r:", "=\"", "<!-- c -->", "<![CDATA[<x>]]>", "&amp;", "&", "<", ">", "/>", "text", " ", "\xEE\x80\x86",
    "\xEE\x80\x87", "abcdefghij/1/2#0", "\xC3", "<?xml version=\"1.0\"?>", "<!DOCTYPE x>",
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"", " xmlns:p=\"p\"",
    // Whole pieces, so that the splice has shapes to match.
    text_shape("2", "T\xEE\x80\x86" "abcdefghij/1/2#0\xEE\x80\x87", "t"), text_shape("2", "T", "t"),
    picture("3", "P", "rId2"), picture("18446744073709551615", "Q", "rId1"), timing({effect("exit", "2")}),
    "<p:transition><p:snd r:embed=\"rId2\"/></p:transition>",
};

// Pieces are joined in the order drawn, with no care for nesting. Zero pieces give an empty text,
// which is a case of its own.
std::string random_text(std::mt19937_64& rng, size_t pieces) {
  std::uniform_int_distribution<size_t> pick(0, kPieces.size() - 1);
  std::string out;
  for (size_t i = 0; i < pieces; ++i) out += kPieces[pick(rng)];
  return out;
}

// An ASSERT in a helper leaves only the helper, so a bad range is recorded as a failure while the
// calling round carries on.
void check_span(const std::optional<Span>& span, std::string_view text) {
  if (!span) return;
  ASSERT_LE(span->start, span->end);
  ASSERT_LE(span->end, text.size());
}

TEST(KeepFuzz, ScansAndSplicesNeverBreak) {
  // The seed is fixed, so a failing round comes up again on the next run.
  std::mt19937_64 rng(20261218);
  std::uniform_int_distribution<size_t> length(0, 60);
  // The index and the decision agree on one slide whose shape 2 has the key abcdefghij/1/2. The
  // pieces carry that key inside marks, so some rounds give the splice a kept shape to match.
  Index index;
  index.deck = "abcdefghij";
  KeptSlide k;
  k.part = "ppt/slides/slide1.xml";
  k.drawn = {"2", "18446744073709551615"};
  k.members = {{"2", {"abcdefghij/1/2"}}};
  index.slides.push_back(k);
  SlideKeep keep;
  keep.index = 0;
  keep.number = 1;
  keep.unchanged = {"abcdefghij/1/2#0"};
  keep.show_props_same = true;
  for (int round = 0; round < 3000; ++round) {
    // Half the rounds inside a slide's frame, so the splice gets past it.
    const bool framed = round % 2 == 0;
    // Up to 60 pieces go into the shape tree and up to 15 behind p:cSld, where transition and
    // timing belong.
    const std::string text = framed ? slide_xml(random_text(rng, length(rng)), random_text(rng, length(rng) / 4))
                                    : random_text(rng, length(rng));
    // The middle offset often falls inside a tag, and the last one leaves the reader an empty
    // text.
    for (size_t at : {size_t{0}, text.size() / 2, text.size()}) {
      if (auto close = element_close(text, at)) { ASSERT_LE(*close, text.size()); }
      for (const Span& s : child_spans(text, at)) check_span(s, text);
    }
    for (const char* name : {"p:sld", "p:spTree", "p:timing", "p:ext"}) check_span(element_span(text, name), text);
    check_span(sections_ext(text), text);
    check_span(transition_span(text), text);
    // From here on the results are dropped: these calls only have to return.
    transition_fragment(text);
    start_tags(text, "cNvPr");
    tag_attr(text, "id");
    shape_ids(start_tags(text, "cNvPr"));
    shape_name_marks(text);
    strip_pptx_mark(text);
    prune_connector_ends(text, {2});
    rename_r_refs(text, {{"rId2", "rIdKept1"}});
    rewrite_rel_refs(text, nullptr);

    // The stored slide is as random as the exported one, so the splice meets broken input on both
    // sides.
    const std::string stored_text =
        framed ? slide_xml(random_text(rng, length(rng)), random_text(rng, length(rng) / 4)) : random_text(rng, length(rng));
    // The relationships cover the ids rId1 and rId2 that the pieces refer to, one external and one
    // naming a part in the map.
    PartMap parts = {{"ppt/slides/slide1.xml", stored_text},
                     {"ppt/slides/_rels/slide1.xml.rels",
                      write_rels({{"rId2", type("image"), "../media/image1.png", false},
                                  {"rId1", type("hyperlink"), "https://x", true}})},
                     {"ppt/media/image1.png", "png"}};
    const PptxPackage stored = package_from_parts(parts);
    OutputPackage out;
    std::vector<PartRel> rels = {{"rId1", type("slideLayout"), "../slideLayouts/slideLayout1.xml", false}};
    std::vector<std::string> notes;
    // What was written and noted is not examined. A round passes when the splice comes back.
    splice_kept_slide(out, stored, index, keep, text, "ppt/slides/slide1.xml", rels, {}, notes);
  }
}

}  // namespace
