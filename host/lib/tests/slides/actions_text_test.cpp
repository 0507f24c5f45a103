// The text operations that keep links between slides sound: finding an
// attribute, taking an action and its tip off a tag, taking the links to
// one slide off a slide, and turning imported slide-number links into ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovra/actions.h"

using namespace ovra::actions;

namespace {

// Offsets count bytes: start is the name's first letter and end lies just past the closing quote.
// In the row "after a space" the name begins at 3 and takes 14 bytes, then come two for the equals
// sign and quote, four for the value and one for the last quote, so end is 24. U+3000 is three
// bytes in UTF-8, which puts the start at 5.
TEST(FindAttribute, OnlyAfterWhiteSpaceAndWithItsClosingQuote) {
  struct Case {
    const char* what;
    std::string text;
    size_t from;
    std::string found;  // "start end value", or "none"
  };
  const Case cases[] = {
      {"at the very start", R"(data-od-action="next")", 0, "none"},
      {"after a space", R"(<a data-od-action="next">)", 0, "3 24 next"},
      {"glued to a longer name", R"(<a x-data-od-action="next">)", 0, "none"},
      {"a space before the equals sign", R"(<a data-od-action ="next">)", 0, "none"},
      {"single quotes", R"(<a data-od-action='next'>)", 0, "none"},
      {"after a line break", "<a\n\tdata-od-action=\"first\">", 0, "4 26 first"},
      {"after U+3000", "<a\u3000data-od-action=\"last\">", 0, "5 26 last"},
      {"from past the first", R"(<a data-od-action="a"><b data-od-action="b">)", 4, "25 43 b"},
      {"entities stay", R"(<a data-od-action="url:x&amp;y">)", 0, "3 31 url:x&amp;y"},
  };
  for (const Case& c : cases) {
    auto a = find_attribute(c.text, "data-od-action", c.from);
    std::string got = a ? std::to_string(a->start) + " " + std::to_string(a->end) + " " + a->value : "none";
    EXPECT_EQ(got, c.found) << c.what;
  }
  // A pattern with no closing quote is passed over; a later one is found.
  std::string open_quote = " data-od-action=\"x";
  EXPECT_FALSE(find_attribute(open_quote, "data-od-action", 0));
}

// The id is compared whole, so abcd survives a strip of abc. The white space before a removed
// attribute goes with it and the space after it stays, which keeps the line break and indent of
// the next attribute.
TEST(StripActionsTo, TakesOffExactlyTheLinksToThatSlide) {
  struct Case {
    const char* what;
    std::string text;
    std::string out;
  };
  const Case cases[] = {
      {"action and tip, no space left", R"(<a class="c" data-od-action="slide:abc" data-od-action-tip="t">x</a>)",
       R"(<a class="c">x</a>)"},
      {"a tip before the action", R"(<a data-od-action-tip="t" data-od-action="slide:abc" id="i">x</a>)",
       R"(<a id="i">x</a>)"},
      {"a longer id stays", R"(<a data-od-action="slide:abcd">x</a>)", R"(<a data-od-action="slide:abcd">x</a>)"},
      {"other actions stay", R"(<a data-od-action="next"><b data-od-action="slide:abc">)", R"(<a data-od-action="next"><b>)"},
      {"a tip of another tag stays", R"(<a data-od-action="slide:abc">x</a><b data-od-action-tip="t">)",
       R"(<a>x</a><b data-od-action-tip="t">)"},
      {"at the start of a line", "<a class=\"c\"\n    data-od-action=\"slide:abc\"\n    id=\"i\">",
       "<a class=\"c\"\n    id=\"i\">"},
      {"twice in a row", R"(<a data-od-action="slide:abc"></a><i data-od-action="slide:abc" data-od-action-tip="q">)",
       R"(<a></a><i>)"},
      {"no tag around it", R"(text data-od-action="slide:abc" more)", "text more"},
  };
  for (const Case& c : cases) EXPECT_EQ(strip_actions_to(c.text, "abc"), c.out) << c.what;
  // The three bytes before the closing tag are U+2003, a space outside ASCII; text without a link
  // to abc must come back byte for byte.
  const std::string untouched = "<p data-od-action=\"slide:zzz\">\xE2\x80\x83</p>";
  EXPECT_EQ(strip_actions_to(untouched, "abc"), untouched);
}

TEST(RemoveActionAttributes, AnswersWhereToSearchOn) {
  std::string text = R"(<a data-od-action-tip="t" data-od-action="x"><b data-od-action="y">)";
  auto a = find_attribute(text, "data-od-action", 0);
  ASSERT_TRUE(a);
  // The tip starts after the blank at 2, and both attributes go together with that blank, so the
  // closing bracket now stands at 2. Searching on from the old end, 44, would overshoot the
  // remaining 25 characters and miss the second action.
  EXPECT_EQ(remove_action_attributes(text, a->start, a->end), 2u);
  EXPECT_EQ(text, R"(<a><b data-od-action="y">)");
}

TEST(StripActionsNotIn, SlideNumbersBecomeIds) {
  std::vector<std::string> slides = {
      R"(<a data-od-action="slide:#3" data-od-action-tip="t">x</a><b data-od-action="slide:#+3">)"
      R"(<c class="k" data-od-action="slide:#7" data-od-action-tip="gone">)",
      R"(<a data-od-action="slide:#-3"><b data-od-action="slide:#"><c data-od-action="slide:#0">)"
      R"(<d data-od-action="slide:#x"><e data-od-action="slide:#99999999999999999999999">)",
      R"(<a data-od-action="slide:abc"><b data-od-action="next"><c data-od-action="slide:#003">)",
  };
  int made = 0;
  // Numbers count from 1, so #3, #+3 and #003 all mean the last slide. The id maker runs once for
  // it and the three links share id1; slides that no number points to get no id.
  auto [ids, removed] = strip_actions_not_in(slides, [&] { return "id" + std::to_string(++made); });
  EXPECT_EQ(made, 1);
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_FALSE(ids[0]);
  EXPECT_FALSE(ids[1]);
  EXPECT_EQ(ids[2], "id1");
  // One from the first slide, where #7 is past the end and takes its tip along, and five from the
  // second. The link to abc is not a number and stays, though no slide here has that id.
  EXPECT_EQ(removed, 6u);
  EXPECT_EQ(slides[0],
            R"(<a data-od-action="slide:id1" data-od-action-tip="t">x</a><b data-od-action="slide:id1">)"
            R"(<c class="k">)");
  EXPECT_EQ(slides[1], "<a><b><c><d><e>");
  EXPECT_EQ(slides[2], R"(<a data-od-action="slide:abc"><b data-od-action="next"><c data-od-action="slide:id1">)");
}

}  // namespace
