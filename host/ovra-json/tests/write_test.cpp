/*
 * Checks the text the JSON writers produce: fractions through format_f64, indented layout through
 * to_pretty, key order through to_compact and string escapes through append_quoted. The expected
 * texts are exact, so a change in spacing, escaping or number form fails here.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ovra/json/value.h"

using namespace ovra::json;

namespace {

// Plain digits are used from 0.00001 up to 1e15; the rows for 1e16 and 1e-6 show where the
// exponent form takes over. JSON has no spelling for NaN or infinity, so both become null.
TEST(Write, FractionsUseShortestTextWithPointOnWholeValues) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {5, "5.0"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {123456789.125, "123456789.125"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1920, "1920.0"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {5e-324, "5e-324"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_f64(c.v), c.text) << c.v;
}

// The input names "b" before "a", yet the output starts with "a", because Value sorts its keys.
// Empty lists and objects stay on one line.
TEST(Write, PrettyLayout) {
  auto v = parse(R"({"b":[],"a":{},"c":[1,{"d":"x"}],"e":{"f":null}})");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(to_pretty(*v),
            "{\n"
            "  \"a\": {},\n"
            "  \"b\": [],\n"
            "  \"c\": [\n"
            "    1,\n"
            "    {\n"
            "      \"d\": \"x\"\n"
            "    }\n"
            "  ],\n"
            "  \"e\": {\n"
            "    \"f\": null\n"
            "  }\n"
            "}");
  EXPECT_EQ(to_pretty(Value::array()), "[]");
}

TEST(Write, OrderedValuesKeepInsertionOrder) {
  OrderedValue v = OrderedValue::object();
  v["title"] = "T";
  v["author"] = "";
  v["total_slides"] = 0;
  v["theme"] = nullptr;
  EXPECT_EQ(to_compact(v), R"({"title":"T","author":"","total_slides":0,"theme":null})");
}

TEST(Write, StringEscapes) {
  std::string out;
  // The length 15 is the byte count of the literal. The slash, 0x7F and the two bytes of the
  // accented letter pass through unescaped.
  append_quoted(out, std::string("q\"b\\/\x01\x1f\x7f\xC3\xA9\b\f\n\r\t", 15));
  EXPECT_EQ(out, "\"q\\\"b\\\\/\\u0001\\u001f\x7f\xC3\xA9\\b\\f\\n\\r\\t\"");
}

}  // namespace
