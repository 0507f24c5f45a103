/*
 * Pins down the stored index format and the JSON of the keep report. The index tests write an
 * Index, read it back and compare, or feed the reader hand-written texts and check the values or
 * the error message. Expected texts are spelled out in full, so a change in key order, spacing or
 * escaping shows up as a failure. one_bare_slide supplies the small index that the writing tests
 * share.
 */
#include "ovra/pptx_keep/index.h"

#include <gtest/gtest.h>

#include <set>

#include "ovra/pptx_keep/keep_report.h"

namespace {

using ovra::pptx::Index;
using ovra::pptx::KeptSlide;
using ovra::pptx::read_index;
using ovra::pptx::serialize_index;

// Leaves most fields at their defaults, which shows how empty texts, lists and maps are written.
Index one_bare_slide() {
  Index index;
  index.deck = "abc0123456";
  KeptSlide s;
  s.part = "ppt/slides/slide1.xml";
  s.drawn = {"2"};
  index.slides.push_back(s);
  return index;
}

TEST(StoredIndex, OneBareSlideIsWrittenInTheFileLayout) {
  // The comparison covers the whole text: two spaces per level, members in a fixed order, empty
  // lists and maps on one line, and no newline after the last brace.
  const std::string expected =
      "{\n"
      "  \"version\": 1,\n"
      "  \"deck\": \"abc0123456\",\n"
      "  \"slides\": [\n"
      "    {\n"
      "      \"part\": \"ppt/slides/slide1.xml\",\n"
      "      \"file\": \"\",\n"
      "      \"drawn\": [\n"
      "        \"2\"\n"
      "      ],\n"
      "      \"members\": {},\n"
      "      \"body\": \"\",\n"
      "      \"furniture\": [],\n"
      "      \"props\": \"\",\n"
      "      \"show_props\": \"\",\n"
      "      \"anims\": \"\"\n"
      "    }\n"
      "  ],\n"
      "  \"shapes\": {},\n"
      "  \"media\": {},\n"
      "  \"fields\": \"\",\n"
      "  \"refused\": [],\n"
      "  \"parts\": []\n"
      "}";
  EXPECT_EQ(serialize_index(one_bare_slide()), expected);
}

TEST(StoredIndex, MapsAreWrittenInByteOrderAndTextsEscapedOnlyWhereTheyMust) {
  Index index = one_bare_slide();
  // Keys sort as bytes and not as numbers, so "10" must come before "9" because '1' is less than
  // '9'.
  index.slides[0].members = {{"9", {"a/1/9"}}, {"10", {"a/1/10"}}};
  index.fields = std::string("x\x01/\xC3\xA9\x7F\"\\\n", 9);
  const std::string text = serialize_index(index);
  EXPECT_LT(text.find("\"10\""), text.find("\"9\""));
  // The control byte, the quote, the backslash and the newline are escaped. The slash, the two
  // bytes of the accented letter and 0x7F go through as they are.
  EXPECT_NE(text.find("\"fields\": \"x\\u0001/\xC3\xA9\x7F\\\"\\\\\\n\""), std::string::npos) << text;
  auto back = read_index(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, index);
}

TEST(StoredIndex, ReadingRefusesWithTheReadersDescription) {
  // Holds just the three members a slide cannot lack. The third case below drops furniture from
  // such a slide and expects it to be named in the error.
  const std::string slide = R"({"part":"p","drawn":[],"furniture":[]})";
  struct Case {
    std::string text;
    std::string begins;
  };
  // Each text breaks one rule, and the expected start of the message says which. 4294967296 is one
  // more than a u32 can hold. The array of four items stops before media, the fifth and last
  // required field, yet the message speaks of all 8. The nesting case puts 128 arrays inside the
  // outer object.
  const Case cases[] = {
      {R"({"version":1,"slides":[]})", "missing field `deck` at line 1 column "},
      {R"({"version":1,"deck":"d","slides":[{"part":"p","drawn":[]}],"shapes":{},"media":{}})",
       "missing field `furniture` at line 1 column "},
      {R"({"version":1,"deck":"d","deck":"e"})", "duplicate field `deck` at line 1 column "},
      {R"({"version":1,"deck":"d","slides":[{"part":"p","file":null,"drawn":[],"furniture":[]}]})",
       "invalid type: null, expected a string at line 1 column "},
      {R"([1,"d",[],{}])", "invalid length 4, expected struct Index with 8 elements at line 1 column "},
      {R"({"version":1,"deck":"d","slides":[["p"]],"shapes":{},"media":{}})",
       "invalid length 1, expected struct KeptSlide with 9 elements at line 1 column "},
      {R"({"version":-1})", "invalid value: integer `-1`, expected u32 at line 1 column "},
      {R"({"version":1.5})", "invalid type: floating point `1.5`, expected u32 at line 1 column "},
      {R"({"version":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"version":1,"deck":"d","slides":[],"shapes":{},"media":{}}x)", "trailing characters at line 1 column "},
      {R"([1,"d",[],{},{},"",[],[],"extra"])", "trailing characters at line 1 column "},
      {R"({"version":1,"x":)" + std::string(128, '[') + std::string(128, ']') + "}", "recursion limit exceeded"},
      {"[1,\"d\",[" + slide + "],{},{},true]", "invalid type: boolean `true`, expected a string"},
      {"\"index\"", "invalid type: string \"index\", expected struct Index"},
  };
  for (const Case& c : cases) {
    auto read = read_index(c.text);
    ASSERT_FALSE(read.ok()) << c.text;
    EXPECT_TRUE(read.error().starts_with(c.begins)) << c.text << "\n  gave: " << read.error();
    // Some expected beginnings stop short of the position, so its presence is checked separately.
    EXPECT_NE(read.error().find(" at line "), std::string::npos) << read.error();
  }
}

TEST(StoredIndex, AbsentMembersTakeTheirDefaultsAndUnknownOnesAreDropped) {
  // Mixes several allowances in one text: members in another order, unknown members with nested
  // values, white space after the closing brace, and a version of 0. A repeated key inside shapes
  // takes the last value, "2", whereas a repeated field of the index itself is refused in the test
  // above.
  auto keyed = read_index(
      R"({"slides":[{"furniture":["5"],"drawn":["2"],"part":"p","later":{"x":[1]}}],"deck":"d","version":0,)"
      R"("shapes":{"a":"1","a":"2"},"media":{},"unknown":null}  )"
      "\n");
  ASSERT_TRUE(keyed.ok()) << keyed.error();
  EXPECT_EQ(keyed->version, 0u);
  EXPECT_EQ(keyed->fields, "");
  EXPECT_TRUE(keyed->refused.empty());
  EXPECT_TRUE(keyed->parts.empty());
  EXPECT_EQ(keyed->shapes.at("a"), "2");
  const KeptSlide& s = keyed->slides.at(0);
  EXPECT_EQ(s.file, "");
  EXPECT_TRUE(s.members.empty());
  // Joins the four texts so that one comparison shows them all empty.
  EXPECT_EQ(s.body + s.props + s.show_props + s.anims, "");
  EXPECT_EQ(s.furniture, std::vector<std::string>{"5"});

  // The same data may come as arrays in field order. The index stops after 5 of its 8 fields and
  // the slide after 6 of its 9, in both cases right after the last required one, so the remainder
  // take their defaults.
  auto positional = read_index(R"([2,"d",[["p","f",["2"],{},"b",[]]],{},{}])");
  ASSERT_TRUE(positional.ok()) << positional.error();
  EXPECT_EQ(positional->version, 2u);
  EXPECT_EQ(positional->slides.at(0).file, "f");
  EXPECT_EQ(positional->slides.at(0).anims, "");
}

// 2000 ids of ten characters make 20000 draws, or about 555 for each of the 36 characters if they
// are drawn evenly. A character missing from the set therefore points to the generator and not to
// chance.
TEST(StoredIndex, ImportIdsAreTenOfThe36CharactersEach) {
  std::set<char> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string id = ovra::pptx::random_part_id();
    ASSERT_EQ(id.size(), 10u);
    for (char c : id) {
      ASSERT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << id;
      seen.insert(c);
    }
  }
  EXPECT_EQ(seen.size(), 36u);
}

TEST(KeepReport, TheNotUsedReportCarriesEveryKey) {
  // The length is given so that exactly three bytes are stored. The byte 0xFF must come out as
  // 255, which fails if bytes are written as signed numbers.
  ovra::pptx::KeepResult result{std::string("\x01\x02\xFF", 3),
                                ovra::pptx::not_used_report("the deck keeps no original", 3)};
  EXPECT_EQ(ovra::pptx::keep_result_json(result),
            R"({"data":[1,2,255],"report":{"whole":0,"spliced":0,"new":3,"shapes":0,"animationsDropped":0,)"
            R"("animationsChanged":0,"animationsLost":{"exits":0,"emphasis":0,"paths":0,"other":0,"restarted":0},)"
            R"("notKept":"the deck keeps no original","refused":[],"slides":[]}})");
  // Covers the opposite case, in which the kept package was used: notKept is written as null, and
  // fresh appears under the key "new".
  ovra::pptx::KeepReport used;
  used.whole = 2;
  used.spliced = 2;
  used.fresh = 1;
  used.refused = {"macros (not kept, for safety)"};
  used.animations_lost.exits = 1;
  // A slide without a note has no "note" key at all, unlike notKept, which stays in the text as
  // null.
  used.slides = {{2, "spliced", "edited", std::nullopt},
                 {4, "spliced", "refused", "an action that runs a program or opens a file"},
                 {5, "new", "added", std::nullopt}};
  // The later pieces use the delimiter x because the report contains a closing parenthesis
  // followed by a quote, which would end a plain raw string early.
  EXPECT_EQ(ovra::pptx::serialize_keep_report(used),
            R"({"whole":2,"spliced":2,"new":1,"shapes":0,"animationsDropped":0,"animationsChanged":0,)"
            R"("animationsLost":{"exits":1,"emphasis":0,"paths":0,"other":0,"restarted":0},"notKept":null,)"
            R"x("refused":["macros (not kept, for safety)"],"slides":[{"slide":2,"way":"spliced","why":"edited"},)x"
            R"x({"slide":4,"way":"spliced","why":"refused","note":"an action that runs a program or opens a file"},)x"
            R"x({"slide":5,"way":"new","why":"added"}]})x");
}

}  // namespace
