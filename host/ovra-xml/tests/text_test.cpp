#include "ovra/xml/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(XmlText, DecodesOnlyWhatItKnows) {
  struct Case {
    std::string raw;
    std::optional<std::string> want;
  };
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
  EXPECT_EQ(ovra::xml::resolve_reference("#x41"), "A");
  EXPECT_EQ(ovra::xml::resolve_reference("lt"), "<");
  EXPECT_EQ(ovra::xml::resolve_reference("LT"), std::nullopt);
}

TEST(XmlText, EscapesTheFiveAndDecodesBack) {
  const std::string text = "a<b>&c'd\"e\xC3\xA9";
  const std::string escaped = ovra::xml::escape(text);
  EXPECT_EQ(escaped, "a&lt;b&gt;&amp;c&apos;d&quot;e\xC3\xA9");
  EXPECT_EQ(ovra::xml::decode(escaped), text);
}

TEST(XmlText, WritesATagAgainWithAttributesAppended) {
  const std::string input = "<cp:coreProperties xmlns:cp=\"urn:cp\" >";
  ovra::xml::Reader r(input);
  ovra::xml::Event e;
  ASSERT_TRUE(r.next(e));
  EXPECT_EQ(ovra::xml::write_tag(e, {{"xmlns:dc", "urn:dc&1"}}, false),
            "<cp:coreProperties xmlns:cp=\"urn:cp\"  xmlns:dc=\"urn:dc&amp;1\">");
  EXPECT_EQ(ovra::xml::write_tag(e, {}, true), "<cp:coreProperties xmlns:cp=\"urn:cp\" />");
}

}  // namespace
