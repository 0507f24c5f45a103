/*
 * Checks decoding, escaping, the allowed character ranges and tag writing, mostly through tables
 * of input and expected output. Decoding must give no value for a malformed or unknown reference,
 * while escaping never fails and silently leaves out what XML forbids. The escaping cases run in
 * both quote modes and once more as an append to existing text, so that the result can't depend on
 * what stood before.
 */
#include "ovra/xml/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(XmlText, DecodesOnlyWhatItKnows) {
  struct Case {
    std::string raw;
    std::optional<std::string> want;
  };
  // The refused numbers lie just past a limit: 1114112 is 0x110000, one above the last code point,
  // and 4294967361 is 2^32 + 65, which would pass for "A" if it wrapped to 32 bits. A bare "&"
  // makes the whole text fail instead of being kept.
  const std::vector<Case> cases = {
      {"&#x41;", "A"},
      {"&#X41;", "A"},
      {"&#65;", "A"},
      {"&#+65;", "A"},
      {"&#x+41;", "A"},
      {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
      {"a &amp;lt; b", "a &lt; b"},  // one decoding only
      {"&#8226; &#xE9;&#x1F600;", "\xE2\x80\xA2 \xC3\xA9\xF0\x9F\x98\x80"},
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      {"plain", "plain"},
      {"&#xD800;", std::nullopt},
      {"&#1114112;", std::nullopt},
      {"&#-65;", std::nullopt},
      {"&nbsp;", std::nullopt},
      {"&e;", std::nullopt},  // a declared entity is never expanded
      {"&#4294967361;", std::nullopt},
      {"&#;", std::nullopt},
      {"&#x;", std::nullopt},
      {"&#12a;", std::nullopt},
      {"&;", std::nullopt},
      {"a & b", std::nullopt},
      {"&amp", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(ovra::xml::decode(c.raw), c.want);
  }
  // Takes the name alone, without "&" and ";".
  EXPECT_EQ(ovra::xml::resolve_reference("#x41"), "A");
  EXPECT_EQ(ovra::xml::resolve_reference("lt"), "<");
  // Named references are matched by exact case, although both "x" and "X" may start a hexadecimal
  // number.
  EXPECT_EQ(ovra::xml::resolve_reference("LT"), std::nullopt);
}

TEST(XmlText, EscapesTheFiveAndDecodesBack) {
  const std::string text = "a<b>&c'd\"e\xC3\xA9";
  const std::string escaped = ovra::xml::escape(text);
  EXPECT_EQ(escaped, "a&lt;b&gt;&amp;c&apos;d&quot;e\xC3\xA9");
  EXPECT_EQ(ovra::xml::decode(escaped), text);
}

// What XML 1.0 does not allow, escaped or not, is left out of every text
// written; everything else it allows stays, byte for byte.
TEST(XmlText, LeavesOutWhatXmlDoesNotAllow) {
  using ovra::xml::Quotes;
  struct Case {
    const char* what;
    std::string text;
    std::string both;  // with the five escapes
    std::string kept;  // with the apostrophe kept
  };
  // The NUL case needs an explicit length, as the literal would otherwise end at the NUL. Some
  // literals are split because a hexadecimal escape takes in every hexadecimal digit that follows,
  // and "b" and "e" are such digits. In "EF BF 01 BE" the control is dropped first, so BE then
  // finds EF BF just before it in the output and all three bytes go. U+FFFD and U+FFEF share those
  // first two bytes and must stay.
  const std::vector<Case> cases = {
      {"NUL", std::string("a\0b", 3), "ab", "ab"},
      {"U+0001", "a\x01z", "az", "az"},
      {"U+0008", "\x08", "", ""},
      {"U+000B", "line\x0Btab", "linetab", "linetab"},
      {"U+000C", "\x0C", "", ""},
      {"U+000E", "\x0E", "", ""},
      {"U+001F", "x\x1F", "x", "x"},
      {"U+FFFE", "a\xEF\xBF\xBE" "b", "ab", "ab"},
      {"U+FFFF", "\xEF\xBF\xBF", "", ""},
      {"tab, line feed and carriage return", "\t\n\r", "\t\n\r", "\t\n\r"},
      {"U+0020 and U+007F", " \x7F", " \x7F", " \x7F"},
      {"U+D7FF", "\xED\x9F\xBF", "\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"U+E000", "\xEE\x80\x80", "\xEE\x80\x80", "\xEE\x80\x80"},
      {"U+FFFD", "\xEF\xBF\xBD", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"U+FFEF", "\xEF\xBF\xAF", "\xEF\xBF\xAF", "\xEF\xBF\xAF"},
      {"U+10000", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"a control between the halves of U+FFFE", "\xEF\xBF\x01\xBE", "", ""},
      {"a control before U+FFFF", "\xEF\x02\xBF\xBF", "", ""},
      {"the end of a CDATA section", "]]>", "]]&gt;", "]]&gt;"},
      {"markup", "<a href='x'>&\"", "&lt;a href=&apos;x&apos;&gt;&amp;&quot;", "&lt;a href='x'&gt;&amp;&quot;"},
      {"all of it at once", "T\x01i\x0Bt\x1Fl\xEF\xBF\xBE" "e\xEF\xBF\xBF]]><", "Title]]&gt;&lt;", "Title]]&gt;&lt;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ovra::xml::escape(c.text), c.both);
    EXPECT_EQ(ovra::xml::escape(c.text, Quotes::apostrophe_kept), c.kept);
    std::string out = "kept\xEF\xBF";  // what stood before is never taken back
    ovra::xml::append_escaped(out, c.text);
    // In the U+FFFF case the output ends in EF BF twice for a moment; only the pair written by
    // this call is removed.
    EXPECT_EQ(out, "kept\xEF\xBF" + c.both);
  }
}

TEST(XmlText, KnowsTheCharactersXmlAllows) {
  struct Case {
    uint32_t cp;
    bool allowed;
  };
  // The values stand on both sides of each limit, for example 0xD7FF and 0xD800 around the start
  // of the surrogates, or 0x10FFFF and 0x110000 at the top.
  const std::vector<Case> cases = {
      {0x0, false},     {0x1, false},     {0x8, false},      {0x9, true},       {0xA, true},
      {0xB, false},     {0xC, false},     {0xD, true},       {0xE, false},      {0x1F, false},
      {0x20, true},     {0xD7FF, true},   {0xD800, false},   {0xDFFF, false},   {0xE000, true},
      {0xFFFD, true},   {0xFFFE, false},  {0xFFFF, false},   {0x10000, true},   {0x10FFFF, true},
      {0x110000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(ovra::xml::is_xml_char(c.cp), c.allowed);
  }
}

TEST(XmlText, WritesATagAgainWithAttributesAppended) {
  const std::string input = "<cp:coreProperties xmlns:cp=\"urn:cp\" >";
  ovra::xml::Reader r(input);
  ovra::xml::Event e;
  ASSERT_TRUE(r.next(e));
  // The space before ">" belongs to the body and is kept, and each added attribute brings its own,
  // hence two spaces before xmlns:dc.
  EXPECT_EQ(ovra::xml::write_tag(e, {{"xmlns:dc", "urn:dc&1"}}, false),
            "<cp:coreProperties xmlns:cp=\"urn:cp\"  xmlns:dc=\"urn:dc&amp;1\">");
  // The last argument alone decides the ending, so a start tag can be written again as an empty
  // one.
  EXPECT_EQ(ovra::xml::write_tag(e, {}, true), "<cp:coreProperties xmlns:cp=\"urn:cp\" />");
}

}  // namespace
