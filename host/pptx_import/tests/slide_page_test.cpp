// The deck's own fields, group names and import ids over whole packages.
#include "ovra/pptx_page.h"

#include <gtest/gtest.h>

#include "ovra/files.h"
#include "ovra/pptx_reader.h"
#include "pptx_package_fixture.h"
#include "ovra/test/corpus.h"

namespace {

using namespace ovra::pptx;
using namespace ovra::pptx::testing;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(PptxSlidePage, SlideNumbersOnMostSlidesBecomeTheDecksOwn) {
  // Slides 2 to 7 carry a number; the first and the last three do not.
  std::vector<std::string> slides;
  for (int i = 1; i <= 10; ++i) {
    std::string shapes = text_shape(2, "title", 0, {{"Slide " + std::to_string(i)}});
    // The title is shape 2 and the number is shape 9 on each slide, so the furniture and drawn
    // lists below can be checked by those ids alone.
    if (i >= 2 && i <= 7) shapes += text_shape(9, "sldNum", 100, {{std::to_string(i)}});
    slides.push_back(shapes);
  }
  auto deck = read_presentation(deck_of(slides));
  ASSERT_TRUE(deck.ok()) << deck.error();
  EXPECT_TRUE(deck->show_slide_number);
  // The first slide has no number while the deck shows them, so the deck skips its fields there.
  // This is why slide 1 needs no hide_fields of its own, while slides 8 to 10 do.
  EXPECT_TRUE(deck->skip_title_slide);
  EXPECT_FALSE(deck->show_date);
  EXPECT_FALSE(deck->footer_text.has_value());
  ASSERT_EQ(deck->kept_slides.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i + 1);
    const bool numbered = i >= 1 && i <= 6;
    EXPECT_EQ(deck->slides[i].hide_fields, i >= 7);  // the first is covered by skipping it
    // An import id ends in the slide number, a slash and the shape id, so the closing quote in the
    // pattern keeps it from matching a longer id.
    EXPECT_FALSE(has(deck->slides[i].html, "/9\""));  // the number shape is never drawn
    EXPECT_EQ(deck->kept_slides[i].furniture, numbered ? std::vector<std::string>{"9"} : std::vector<std::string>{});
    EXPECT_EQ(deck->kept_slides[i].drawn, std::vector<std::string>{"2"});
  }
  EXPECT_EQ(deck->kept_slides[3].part, "ppt/slides/slide4.xml");

  // Five of ten is not more than half: the slides keep their own shapes.
  slides[1] = text_shape(2, "title", 0, {{"Slide 2"}});
  // Slide 2 has lost its number, which leaves slides 3 to 7.
  auto fewer = read_presentation(deck_of(slides));
  ASSERT_TRUE(fewer.ok());
  EXPECT_FALSE(fewer->show_slide_number);
  EXPECT_FALSE(fewer->skip_title_slide);
  // Index 2 is slide 3, whose number shape is now drawn like any other shape.
  EXPECT_TRUE(has(fewer->slides[2].html, "/3/9\""));
  // Slide 9 has no number either, but with no deck field switched on there is nothing for it to
  // hide.
  EXPECT_FALSE(fewer->slides[8].hide_fields);
}

TEST(PptxSlidePage, DeckFieldChoices) {
  auto date = [](bool automatic, std::string text) {
    SlideFields f;
    f.date = SlideFields::Date{0, automatic, std::move(text)};
    return f;
  };
  auto footer = [](std::string text) {
    SlideFields f;
    f.footer = std::pair<size_t, std::string>{0, std::move(text)};
    return f;
  };
  struct Case {
    const char* what;
    std::vector<SlideFields> slides;
    DeckFieldChoice want;
  };
  // Six of ten slides are dated, so the date is shown. Two of the six are automatic, and the four
  // fixed ones split evenly between two texts. "2 May" must win although "1 May" stands on the
  // last dated slide, so a text's latest occurrence is not what settles a tie.
  std::vector<SlideFields> six_dates_two_automatic = {date(true, "x"), date(true, "y"), date(false, "1 May"), date(false, "2 May"),
                                                      date(false, "2 May"), date(false, "1 May"), {}, {}, {}, {}};
  // Four automatic dates out of six are more than half, so the deck takes today's date and
  // date_text stays unset.
  std::vector<SlideFields> four_automatic = six_dates_two_automatic;
  four_automatic[2] = date(true, "x");
  four_automatic[3] = date(true, "x");
  // Three out of six is exactly half. The fixed texts left are "2 May" twice and "1 May" once, so
  // no tie is involved here.
  std::vector<SlideFields> three_automatic = six_dates_two_automatic;
  three_automatic[2] = date(true, "x");
  const std::vector<Case> cases = {
      {"fixed dates: the most common, of equal counts the one seen last", six_dates_two_automatic,
       DeckFieldChoice{.date_text = "2 May", .show_date = true}},
      {"mostly automatic dates are today's", four_automatic, DeckFieldChoice{.show_date = true, .date_is_today = true}},
      {"exactly half automatic: the fixed text wins", three_automatic, DeckFieldChoice{.date_text = "2 May", .show_date = true}},
      {"footers A, B, A, B on four of six slides", {footer("A"), footer("B"), footer("A"), footer("B"), {}, {}},
       DeckFieldChoice{.footer_text = "B", .skip_title_slide = false}},
      {"a single slide never skips its fields", {SlideFields{}}, DeckFieldChoice{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Members that a case leaves out of its expected choice keep their defaults and are compared
    // too, so each case also checks that nothing else was switched on. The slide number choice is
    // not among the members compared.
    const DeckFieldChoice got = decide_deck_fields(c.slides);
    EXPECT_EQ(got.date_text, c.want.date_text);
    EXPECT_EQ(got.footer_text, c.want.footer_text);
    EXPECT_EQ(got.show_date, c.want.show_date);
    EXPECT_EQ(got.date_is_today, c.want.date_is_today);
    EXPECT_EQ(got.skip_title_slide, c.want.skip_title_slide);
  }
  // No texts at all gives no value, which is distinct from an empty text.
  EXPECT_EQ(most_common_text({}), std::nullopt);
}

TEST(PptxSlidePage, GroupsAndImportIds) {
  auto box = [](int id) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) +
           "\" name=\"B\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/>"
           "</a:xfrm><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></p:spPr></p:sp>";
  };
  // The members are nested as given and the group has no transform of its own, so calls can be put
  // inside each other to build deeper groups.
  auto group = [](int id, const std::string& members) {
    return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + std::to_string(id) +
           "\" name=\"G\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" + members + "</p:grpSp>";
  };
  // A group of one, then a group of two (one of them nested deeper), then a loose box.
  auto deck = read_presentation(deck_of({"", group(3, box(4)) + group(7, box(8) + group(10, box(11))) + box(12)}));
  ASSERT_TRUE(deck.ok()) << deck.error();
  const std::string& html = deck->slides[1].html;
  // The tested shapes are on the second slide, after an empty one, hence the 2 in every id.
  const std::string p = deck->import_id + "/2/";
  // A group with a single member still records its source group in data-pptx-group, but gets no
  // data-od-group. It uses up no group name either, as the next group is the one called g1.
  EXPECT_TRUE(has(html, "<div data-pptx=\"" + p + "4\" data-pptx-group=\"" + p + "3\" data-od-role=")) << html;
  EXPECT_TRUE(has(html, "<div data-pptx=\"" + p + "8\" data-pptx-group=\"" + p + "7\" data-od-group=\"g1\" data-od-role="));
  // Box 11 sits in group 10 inside group 7 and must name the outermost group, so both boxes of
  // group 7 move together under g1.
  EXPECT_TRUE(has(html, "<div data-pptx=\"" + p + "11\" data-pptx-group=\"" + p + "7\" data-od-group=\"g1\" data-od-role="));
  EXPECT_TRUE(has(html, "<div data-pptx=\"" + p + "12\" data-od-role="));
  const KeptSlide& kept = deck->kept_slides[1];
  // Drawn lists the top-level ids in slide order: a group counts once and its members are not
  // listed.
  EXPECT_EQ(kept.drawn, (std::vector<std::string>{"3", "7", "12"}));
  // The members of a group are full import ids with nested groups flattened, so 11 appears
  // directly under 7. A loose shape is listed as its own only member.
  EXPECT_EQ(kept.members.at("7"), (std::vector<std::string>{p + "8", p + "11"}));
  EXPECT_EQ(kept.members.at("12"), std::vector<std::string>{p + "12"});
  EXPECT_TRUE(kept.furniture.empty());
}

TEST(PptxSlidePage, AttributesGoRightAfterTheFirstTagName) {
  struct Case {
    std::string fragment, with;
  };
  // The added text brings its own leading space. It goes before existing attributes and before the
  // slash of a self-closing tag, while leading white space is kept. Text without a tag, or with a
  // tag name that is never ended, comes back unchanged.
  for (const auto& c : std::vector<Case>{
           {"  <div class=\"a\">x</div>\n", "  <div data-x=\"1\" class=\"a\">x</div>\n"},
           {"<svg>", "<svg data-x=\"1\">"},
           {"<br/>", "<br data-x=\"1\"/>"},
           {"no tag", "no tag"},
           {"<div", "<div"},
       }) {
    EXPECT_EQ(with_attributes(c.fragment, " data-x=\"1\""), c.with);
  }
}

TEST(PptxSlidePage, GroupedCorpusShapesCarryTheirGroup) {
  auto bytes = ovra::read_whole_file(std::string(OVRA_SOURCE_DIR) + "/../shared/corpus/pptx/shp-groupshape.pptx");
  OVRA_NEED_CORPUS(bytes, std::string(OVRA_SOURCE_DIR) + "/../shared/corpus/pptx/shp-groupshape.pptx");
  auto deck = read_presentation(*bytes);
  ASSERT_TRUE(deck.ok());
  const std::string& html = deck->slides[0].html;
  const std::string p = deck->import_id + "/1/";
  // Shapes 2, 3 and 4 belong to group 5, and shape 6 below stands alone and so carries no group
  // attributes.
  for (int member : {2, 3, 4}) {
    EXPECT_TRUE(has(html, "  <div data-pptx=\"" + p + std::to_string(member) + "\" data-pptx-group=\"" + p +
                              "5\" data-od-group=\"g1\" data-od-role=\"shape\""))
        << member << "\n" << html;
  }
  EXPECT_TRUE(has(html, "  <div data-pptx=\"" + p + "6\" data-od-role=\"shape\""));
  // Drawn can hold the word bg besides shape ids, so its entries must not be taken for numbers.
  EXPECT_EQ(deck->kept_slides[0].drawn, (std::vector<std::string>{"bg", "5", "6"}));  // the background is drawn too
}

}  // namespace
