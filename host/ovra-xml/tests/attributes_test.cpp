/*
 * Checks the attribute walk over single tags. A reader first yields the tag event, then the walk
 * takes that event together with the same input, because its offsets count from the start of the
 * input and not of the tag. The tests cover order and offsets, where a syntax fault is placed,
 * repeated names and lookup by a predicate.
 */
#include "ovra/xml/attributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ovra::xml::Attribute;
using ovra::xml::Attributes;
using ovra::xml::Event;
using ovra::xml::Reader;

// The reader ends with this call, so a test keeps the input itself and hands it to the walk with
// the event.
Event first_tag(std::string_view input) {
  Reader r(input);
  Event e;
  EXPECT_TRUE(r.next(e)) << r.error().text();
  EXPECT_TRUE(e.is_tag());
  return e;
}

TEST(XmlAttributes, WalkInWrittenOrderWithOffsets) {
  const std::string input = "<p:sp  id=\"4\"\n r:id='rId>1' name = \"a &amp; b\" empty=\"\"/>";
  Event tag = first_tag(input);
  Attributes walk(input, tag);
  Attribute a;
  std::vector<std::tuple<std::string, std::string, size_t, size_t>> got;
  while (walk.next(a)) got.emplace_back(a.name, a.value, a.name_start, a.value_start);
  EXPECT_FALSE(walk.failed());
  // Values come raw, without quotes and with "&amp;" undecoded. The first name starts at 7, after
  // "<p:sp" and two spaces, and its value at 11, past the equals sign and the quote.
  const std::vector<std::tuple<std::string, std::string, size_t, size_t>> want = {
      {"id", "4", 7, 11},
      {"r:id", "rId>1", 15, 21},
      {"name", "a &amp; b", 28, 36},
      {"empty", "", 47, 54},
  };
  EXPECT_EQ(got, want);
  for (const auto& [name, value, ns, vs] : got) {
    EXPECT_EQ(input.substr(ns, name.size()), name);
    EXPECT_EQ(input.substr(vs, value.size()), value);
  }
}

TEST(XmlAttributes, MalformedSyntaxEndsTheWalk) {
  struct Case {
    std::string tag;
    size_t good;  // attributes read before the fault
    size_t offset;
  };
  // The reader accepts all these tags; only the walk finds the fault. A name without a value is
  // reported at the name, a missing quote at the byte standing in its place, as with "c" at 5 in
  // the second case.
  const std::vector<Case> cases = {
      {"<a b>", 0, 3},
      {"<a b=c>", 0, 5},
      {"<a x=\"1\"y=\"2\">", 1, 8},
      {"<a =\"1\">", 0, 3},
      {"<a b c=\"1\">", 0, 3},
      {"<a/b>", 0, 2},
      {"<a x=\"1\" y=>", 1, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    Event tag = first_tag(c.tag);
    Attributes walk(c.tag, tag);
    Attribute a;
    size_t good = 0;
    while (walk.next(a)) ++good;
    EXPECT_EQ(good, c.good);
    ASSERT_TRUE(walk.failed());
    EXPECT_EQ(walk.error()->offset, c.offset);
    EXPECT_FALSE(walk.next(a));  // the walk stays ended
  }
}

TEST(XmlAttributes, MarksARepeatedNameForTheCallerToJudge) {
  // Past a handful of names the walk switches to a set; both ways must agree.
  for (int count : {3, 40}) {
    std::string input = "<a";
    for (int i = 0; i < count; ++i) input += " n" + std::to_string(i) + "=\"v\"";
    // n1 exists for both counts, so this is its second appearance; x follows to show that the walk
    // goes on after a repeat.
    input += " n1=\"again\" x=\"1\"/>";
    Event tag = first_tag(input);
    Attributes walk(input, tag);
    Attribute a;
    std::vector<std::string> repeated;
    size_t seen = 0;
    while (walk.next(a)) {
      ++seen;
      if (a.repeated) repeated.emplace_back(a.value);
    }
    EXPECT_FALSE(walk.failed());
    // The repeated attribute is still handed out, hence count plus two.
    EXPECT_EQ(seen, static_cast<size_t>(count) + 2);
    EXPECT_EQ(repeated, std::vector<std::string>{"again"});
  }
}

TEST(XmlAttributes, FindsTheFirstMatch) {
  const std::string input = "<a:sldSz a:cx=\"1\" cx=\"2\" cy=\"3\"/>";
  Event tag = first_tag(input);
  // Both a:cx and cx satisfy this, so the answer "1" shows that written order decides and not the
  // closer name.
  auto local_cx = ovra::xml::find_attribute(input, tag, [](std::string_view n) {
    return n == "cx" || n.ends_with(":cx");
  });
  EXPECT_EQ(local_cx, "1");
  EXPECT_EQ(ovra::xml::find_attribute(input, tag, [](std::string_view n) { return n == "type"; }),
            std::nullopt);
}

}  // namespace
