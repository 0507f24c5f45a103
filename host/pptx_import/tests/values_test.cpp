/*
 * Checks the small parsers and formatters that turn attribute text into numbers, names, references
 * and fixed decimals. Each is called directly with literal input, mostly from tables of text and
 * expected result. The cases mark out two ways to answer bad input: some functions return an empty
 * optional, while others fall back to a default such as 0 or 1.
 */
#include "ovra/pptx_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace ovra::pptx;

TEST(PptxValues, NumbersCountsAndPercents) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Number {
    std::string text;
    std::optional<double> want;
  };
  // The whole text must be a number, so even one blank at either end is refused. Overflow is not
  // an error: 1e400 becomes infinity.
  for (const auto& c : std::vector<Number>{{"12", 12}, {"+3", 3}, {"-1.5e3", -1500}, {"5.", 5}, {".5", 0.5}, {"inf", inf},
                                           {"Infinity", inf}, {"12 ", std::nullopt}, {" 5", std::nullopt}, {"", std::nullopt},
                                           {"1e", std::nullopt}, {".", std::nullopt}, {"+-1", std::nullopt},
                                           {"0x10", std::nullopt}, {"nan(1)", std::nullopt}, {"1e400", inf}}) {
    EXPECT_EQ(parse_number(c.text), c.want) << c.text;
  }
  // NaN is unequal to itself, so it cannot be a row in the table above.
  EXPECT_TRUE(std::isnan(*parse_number("NaN")));

  auto tag = [](const std::string& name, const std::string& value) { return "<a:x " + name + "=\"" + value + "\"/>"; };
  // Text that does not parse gives 0, the same as a missing attribute, and in a pair one bad half
  // leaves the other intact.
  EXPECT_EQ(attr_number(tag("dist", " 5"), "dist"), 0);
  EXPECT_EQ(attr_number(tag("dist", "38100"), "dist"), 38100);
  EXPECT_EQ(attr_number("<a:x/>", "dist"), 0);
  EXPECT_EQ(attr_number_pair("<a:off x=\"10\" y=\"no\"/>", "x", "y"), (std::pair<double, double>{10, 0}));

  // Anything but a whole number from 1 to 4294967295 counts as 1, including 0, "3.0" and a value
  // one past the 32-bit range.
  for (const auto& [text, want] : std::vector<std::pair<std::string, uint32_t>>{
           {"3", 3}, {"+3", 3}, {"0", 1}, {"-1", 1}, {"3.0", 1}, {"", 1}, {"4294967296", 1}, {"4294967295", 4294967295u}}) {
    EXPECT_EQ(attr_count(tag("gridSpan", text), "gridSpan"), want) << text;
  }
  EXPECT_EQ(attr_count("<a:x/>", "gridSpan"), 1u);

  // Without a percent sign the number is in thousandths of a percent, so 50000 and 50% both give
  // 0.5. Blanks around it are allowed here, unlike in parse_number, and infinity is refused.
  for (const auto& [text, want] : std::vector<std::pair<std::string, std::optional<double>>>{
           {"50%", 0.5}, {"50 %", 0.5}, {" 50000 ", 0.5}, {"50000", 0.5}, {"", std::nullopt}, {"%", std::nullopt},
           {"inf", std::nullopt}, {"abc", std::nullopt}}) {
    EXPECT_EQ(attr_percent(tag("fontScale", text), "fontScale"), want) << text;
  }
  EXPECT_EQ(attr_percent("<a:x/>", "fontScale"), std::nullopt);
  EXPECT_EQ(parse_percent("25%"), 0.25);

  // 250000 would be 2.5 and -150000 would be -1.5; both are clamped to the range -1 to 1.
  EXPECT_EQ(attr_unit_fraction(tag("bright", "250000"), "bright"), 1);
  EXPECT_EQ(attr_unit_fraction(tag("bright", "-150000"), "bright"), -1);
  EXPECT_EQ(attr_unit_fraction(tag("bright", "50000"), "bright"), 0.5);
  EXPECT_EQ(column_gap(tag("spcCol", "914400"), 3), (std::pair<uint32_t, double>{3, 914400}));
}

TEST(PptxValues, KeptTextsAndReferences) {
  EXPECT_EQ(keep_scheme_name("romanUcPeriod"), "romanUcPeriod");
  EXPECT_EQ(keep_scheme_name("a-b"), std::nullopt);
  // 40 characters is the longest name kept.
  EXPECT_EQ(keep_scheme_name(std::string(41, 'a')), std::nullopt);
  EXPECT_EQ(keep_scheme_name(std::string(40, 'a')), std::string(40, 'a'));
  // Horizontal text gives the same empty result as an absent attribute.
  EXPECT_EQ(keep_vertical("horz"), std::nullopt);
  EXPECT_EQ(keep_vertical("vert270"), "vert270");
  EXPECT_EQ(keep_vertical(std::nullopt), std::nullopt);
  EXPECT_EQ(keep_hex_text("#12"), "#12");
  EXPECT_EQ(keep_hex_text("12"), std::nullopt);
  EXPECT_EQ(keep_hex_text(""), std::nullopt);
  EXPECT_EQ(colour_table_get({{"a", "b"}}, "a"), "b");
  EXPECT_EQ(colour_table_get({{"a", "b"}}, "c"), std::nullopt);

  struct Case {
    std::string text, single, unescaped;
  };
  // decode_single_entity acts only when the whole text is one entity, so "x&#8226;" stays as it
  // is, while unescape_text replaces entities anywhere. Unknown or unterminated ones are left
  // unchanged by both.
  for (const auto& c : std::vector<Case>{
           {"&#8226;", "\xE2\x80\xA2", "\xE2\x80\xA2"},
           {"&foo;", "&foo;", "&foo;"},
           {"x&#8226;", "x&#8226;", "x\xE2\x80\xA2"},
           {"&amp;&lt;", "&amp;&lt;", "&<"},
           {"a &amp b", "a &amp b", "a &amp b"},
           {"&;", "&;", "&;"},
       }) {
    EXPECT_EQ(decode_single_entity(c.text), c.single) << c.text;
    EXPECT_EQ(unescape_text(c.text), c.unescaped) << c.text;
  }
  // The result is the index of the closing bracket itself, not the position after it.
  EXPECT_EQ(find_tag_end("<a:b c=\"1\">x"), 10u);
  EXPECT_EQ(find_tag_end("<a:b"), std::nullopt);
}

TEST(PptxValues, ListLevelOnTheStack) {
  using Stack = std::vector<std::string_view>;
  EXPECT_EQ(list_level_on_stack(Stack{"txBody", "lstStyle", "lvl2pPr", "defRPr"}), 2u);
  EXPECT_EQ(list_level_on_stack(Stack{"lvl1pPr", "lvl3pPr", "defRPr"}), 3u);  // the innermost
  // A plus sign before the digits is accepted, but a minus sign or no digits gives no level.
  EXPECT_EQ(list_level_on_stack(Stack{"lvl+4pPr"}), 4u);
  EXPECT_EQ(list_level_on_stack(Stack{"lvlpPr"}), std::nullopt);
  EXPECT_EQ(list_level_on_stack(Stack{"lvl-1pPr"}), std::nullopt);
  EXPECT_EQ(list_level_on_stack(Stack{"defPPr", "defRPr"}), std::nullopt);
}

TEST(PptxValues, TypefacesAndFixedNumbers) {
  // Names starting with a plus are looked up in this table; one that is not there gives no
  // typeface instead of the raw reference.
  const ColourTable fonts{{"+mn-lt", "Calibri"}, {"+mj-lt", "Calibri Light"}};
  EXPECT_EQ(resolve_typeface("  Arial  ", fonts), "Arial");
  EXPECT_EQ(resolve_typeface("+mn-lt", fonts), "Calibri");
  EXPECT_EQ(resolve_typeface(" +mj-lt", fonts), "Calibri Light");
  EXPECT_EQ(resolve_typeface("+mj-ea", fonts), std::nullopt);
  EXPECT_EQ(resolve_typeface("+mn-lt", {}), std::nullopt);
  EXPECT_EQ(resolve_typeface("   ", fonts), std::nullopt);
  EXPECT_EQ(resolve_typeface(std::string(64, 'F'), fonts), std::string(64, 'F'));
  EXPECT_EQ(resolve_typeface(std::string(65, 'F'), fonts), std::nullopt);
  // This is 64 characters but 65 bytes, because the accented letter takes two in UTF-8.
  EXPECT_EQ(resolve_typeface("\xC3\xA9" + std::string(63, 'F'), fonts).has_value(), true);  // characters, not bytes

  // A negative value that rounds to zero loses its sign, while -0.006 keeps it as -0.01. 0.125 is
  // an exact tie in binary and goes to the even digit, giving 0.12. Large values are written out
  // without an exponent.
  for (const auto& [v, d, want] : std::vector<std::tuple<double, int, std::string>>{
           {12.5, 2, "12.50"}, {0, 2, "0.00"}, {-0.0, 2, "0.00"}, {-0.001, 2, "0.00"}, {-0.006, 2, "-0.01"},
           {1e20, 1, "100000000000000000000.0"}, {0.125, 2, "0.12"}, {2.0 / 3, 3, "0.667"}}) {
    EXPECT_EQ(fixed(v, d), want) << v;
  }
}

}  // namespace
