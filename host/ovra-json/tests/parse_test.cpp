/*
 * Pins down which texts the JSON reader accepts, which it refuses, and how accepted text is
 * written back. Refused inputs are compared with their whole error sentence, while accepted ones
 * go through parse and then to_compact, so one row covers reader and writer together. Lines in the
 * positions count from 1, and columns count bytes.
 */
#include <gtest/gtest.h>

#include "ovra/json/value.h"

using ovra::json::parse;
using ovra::json::to_compact;

namespace {

// error is compared whole, so a row fails on a changed word as well as on a changed position.
struct Refusal {
  std::string input;
  std::string error;
};

TEST(Parse, RefusesWithSentenceAndPosition) {
  const Refusal cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n\n}", "trailing characters at line 3 column 1"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12G4")", "invalid escape at line 1 column 7"},
      {R"("\u12)", "EOF while parsing a string at line 1 column 5"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {R"("\ud800")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\xC3\x28\"", "invalid unicode code point at line 1 column 4"},
      {"{\n  \"a\": tru\n}", "expected ident at line 3 column 0"},
      {"?", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    // ASSERT ends the test at the first input that parses, since there would be no error to read;
    // a wrong sentence only fails its own row.
    auto r = parse(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.error) << c.input;
  }
}

TEST(Parse, NestingStopsAtLevel128) {
  // Both texts are properly closed, so depth alone decides: 127 levels parse and the 128th opening
  // bracket is refused.
  std::string ok(127, '['), deep(128, '[');
  ok += std::string(127, ']');
  deep += std::string(128, ']');
  EXPECT_TRUE(parse(ok).ok());
  auto r = parse(deep);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 128");
  // Objects count the same as lists.
  std::string objects;
  for (int k = 0; k < 128; ++k) objects += "{\"a\":";
  objects += "1" + std::string(128, '}');
  // Each opening piece is 5 bytes long, so the 128th brace stands at byte 127 * 5 + 1 = 636.
  EXPECT_EQ(parse(objects).error(), "recursion limit exceeded at line 1 column 636");
}

// Integers stay exact as far as 64 bits hold them: 18446744073709551615 is kept, and one more
// turns into a fraction. A number too small for a double becomes 0.0, whereas 1e400 in the table
// above is refused. Keys come out sorted, and a repeated key keeps its last value.
TEST(Parse, KeepsNumberFormsAndLastOfRepeatedKeys) {
  struct Case {
    std::string input, compact;
  } cases[] = {
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"({"b":1,"a":[true,false,null]})", R"({"a":[true,false,null],"b":1})"},
      {"1.50", "1.5"},
      {"1e2", "100.0"},
      {"10", "10"},
      {"-5", "-5"},
      {"-0", "-0.0"},
      {"0.0", "0.0"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"1e-400", "0.0"},
      {R"("a\"\\\/\b\f\n\r\t\u0001\u00e9\ud83d\ude00")", "\"a\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\xC3\xA9\xF0\x9F\x98\x80\""},
      {" \t\r\n[ ] \n", "[]"},
  };
  for (const auto& c : cases) {
    auto r = parse(c.input);
    ASSERT_TRUE(r.ok()) << c.input << ": " << r.error();
    EXPECT_EQ(to_compact(*r), c.compact) << c.input;
  }
  auto n = parse("[1,-1,1.0]");
  ASSERT_TRUE(n.ok());
  EXPECT_TRUE((*n)[0].is_number_unsigned());
  EXPECT_TRUE((*n)[1].is_number_integer());
  EXPECT_TRUE((*n)[2].is_number_float());
}

}  // namespace
