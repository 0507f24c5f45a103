// The list marker rules of imported bullets: the one written form, reading
// it back, and the pruning every slide save runs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ovra/pptx_marker_rules.h"

using namespace ovra;

namespace {

// A colour is a hash and exactly six hex digits, seven bytes. The last refused string is also
// seven bytes, a hash and three two-byte letters, so a test of length alone would let it through.
TEST(IsHexColour, SixDigitsOfEitherCase) {
  EXPECT_TRUE(is_hex_colour("#abcdef"));
  EXPECT_TRUE(is_hex_colour("#C00000"));
  for (const char* no : {"#abcde", "abcdef0", "#abcdeg", "#abcdef0", "", "#\xC3\xA9\xC3\xA9\xC3\xA9"}) {
    EXPECT_FALSE(is_hex_colour(no)) << no;
  }
}

TEST(BulletMarkerRule, WrittenOnlyWhenSomethingIsDeclared) {
  struct Case {
    MarkerRule rule;
    std::optional<std::string> text;
  };
  // A bad colour or size is dropped on its own, and the rule goes only when neither is left: "red"
  // with 50 still writes font-size: 50%, while "red" alone writes nothing. A bad shape id or item
  // 0 refuses the whole rule, because the selector cannot be written without them. Sizes run from
  // 1 to 1000, so 0 and 1001 count as undeclared.
  const Case cases[] = {
      {{"deck1/2/14", "#C00000", 120, 2},
       R"([data-pptx="deck1/2/14"] li.pptx-bu-2::marker { color: #C00000;font-size: 120%; })"},
      {{"a", "#c00000", std::nullopt, 1}, R"([data-pptx="a"] li.pptx-bu-1::marker { color: #c00000; })"},
      {{"a", std::nullopt, 1000, 1}, R"([data-pptx="a"] li.pptx-bu-1::marker { font-size: 1000%; })"},
      {{"a", "red", std::nullopt, 1}, std::nullopt},
      {{"a", std::nullopt, 0, 1}, std::nullopt},
      {{"a", std::nullopt, 1001, 1}, std::nullopt},
      {{"a", "red", 50, 1}, R"([data-pptx="a"] li.pptx-bu-1::marker { font-size: 50%; })"},
      {{"a b", "#C00000", std::nullopt, 1}, std::nullopt},
      {{"a\"", "#C00000", std::nullopt, 1}, std::nullopt},
      {{"\xC3\xA9", "#C00000", std::nullopt, 1}, std::nullopt},
      {{std::string(201, 'a'), "#C00000", std::nullopt, 1}, std::nullopt},
      {{"", "#C00000", std::nullopt, 1}, std::nullopt},
      {{"a", "#C00000", std::nullopt, 0}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(bullet_marker_rule(c.rule), c.text) << c.rule.shape_id;
  // 200 characters is the longest id taken; the 201 in the table above give nothing.
  EXPECT_TRUE(bullet_marker_rule({std::string(200, 'a'), "#C00000", std::nullopt, 1}));
}

TEST(ParseBulletMarkerRule, OnlyTheWrittenForm) {
  const std::string both = R"([data-pptx="d/1/2"] li.pptx-bu-2::marker { color: #C00000;font-size: 120%; })";
  // White space around a rule is passed over, which lets rules stand on lines of their own inside
  // a style block.
  auto read = parse_bullet_marker_rule("\n  " + both + " \n");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->shape_id, "d/1/2");
  EXPECT_EQ(read->colour, "#C00000");
  EXPECT_EQ(read->size_percent, 120u);
  EXPECT_EQ(read->item, 2u);
  auto size_only = parse_bullet_marker_rule(R"([data-pptx="d"] li.pptx-bu-7::marker { font-size: 80%; })");
  ASSERT_TRUE(size_only);
  EXPECT_FALSE(size_only->colour);
  EXPECT_EQ(size_only->size_percent, 80u);
  // Each string departs from the written form in one way, such as a leading zero, a sign, an extra
  // space or size before colour. Item 1000000 is refused while 999999 reads back below, and 1200%
  // is over the size limit.
  for (const char* refused : {
           R"([data-pptx="d"] li.pptx-bu-02::marker { color: #C00000; })",
           R"([data-pptx="d"] li.pptx-bu-+2::marker { color: #C00000; })",
           R"([data-pptx="d"] li.pptx-bu-1000000::marker { color: #C00000; })",
           R"([data-pptx="d"] li.pptx-bu-2::marker { font-size: 0120%; })",
           R"([data-pptx="d"] li.pptx-bu-2::marker { font-size: 1200%; })",
           R"([data-pptx="d"] li.pptx-bu-2::marker { color: #C00000;  })",
           R"([data-pptx="d"] li.pptx-bu-2::marker { font-size: 80%;color: #C00000; })",
           R"([data-pptx="d"] li.pptx-bu-2::marker { color: red; })",
           R"([data-pptx="d"] li.pptx-bu-2::marker {  })",
           R"(p { color: red; })",
       }) {
    EXPECT_FALSE(parse_bullet_marker_rule(refused)) << refused;
  }
  // What is written reads back to the same fields and the same text.
  for (const MarkerRule& r : {MarkerRule{"x.y_z-1", "#abcdef", 1, 999999}, MarkerRule{"q", std::nullopt, 7, 3}}) {
    // Comparing the rewritten text checks the id, the item, the colour and the size together,
    // since a declared field shows up in it.
    auto text = bullet_marker_rule(r);
    ASSERT_TRUE(text);
    auto back = parse_bullet_marker_rule(*text);
    ASSERT_TRUE(back) << *text;
    EXPECT_EQ(bullet_marker_rule(*back), text);
  }
}

TEST(PrunePptxStyle, KeepsTheRulesWhoseListsRemain) {
  // Both rules name the same shape and differ only in the item class. The list carries pptx-bu-1
  // alone, so pruning has to look for the class as well as the shape id.
  const std::string keep = R"([data-pptx="d/1/2"] li.pptx-bu-1::marker { color: #C00000; })";
  const std::string gone = R"([data-pptx="d/1/2"] li.pptx-bu-2::marker { font-size: 120%; })";
  const std::string list = R"(<ul data-pptx="d/1/2"><li class="pptx-bu-1">a</li></ul>)";
  struct Case {
    const char* what;
    std::string page;
    std::string out;
  };
  // Kept rules are written again with nothing between them, and a block left without rules goes
  // together with its style tags. A style element without data-pptx-style is not touched. In the
  // block-itself case no element carries the shape id, yet the rule stays, because its own
  // selector counts as a place where the id is found.
  const Case cases[] = {
      {"no block comes back as it was", "<p>x</p><style>a{}</style>", "<p>x</p><style>a{}</style>"},
      {"a block whose lists are gone goes, markers and all",
       "<p>x</p><style data-pptx-style>" + gone + "</style><p>y</p>", "<p>x</p><p>y</p>"},
      {"one rule of two stays, rewritten",
       list + "<style data-pptx-style>\n  " + keep + "\n  " + gone + "\n</style>",
       list + "<style data-pptx-style>" + keep + "</style>"},
      {"stray text, comments and other rules go",
       list + "<style data-pptx-style>/* c */ p { color: red; }" + keep + " junk</style>",
       list + "<style data-pptx-style>" + keep + "</style>"},
      {"an unclosed block stays with all after it", list + "<style data-pptx-style>" + keep + "<p>",
       list + "<style data-pptx-style>" + keep + "<p>"},
      {"the shape id may be found in the block itself",
       "<li class=\"pptx-bu-1\">a</li><style data-pptx-style>" + keep + "</style>",
       "<li class=\"pptx-bu-1\">a</li><style data-pptx-style>" + keep + "</style>"},
      {"two blocks each pruned",
       list + "<style data-pptx-style>" + gone + "</style><style data-pptx-style>" + keep + "</style>",
       list + "<style data-pptx-style>" + keep + "</style>"},
  };
  for (const Case& c : cases) EXPECT_EQ(prune_pptx_style(c.page), c.out) << c.what;
}

}  // namespace
