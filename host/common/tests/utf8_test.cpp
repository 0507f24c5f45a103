/*
 * Checks the UTF-8 writer at the code points where the encoded length changes, and the validator
 * on what it wrote.
 */
#include "ovra/utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(AppendUtf8, EachLengthAtItsEdgesIsWrittenAndReadsBackValid) {
  struct Case {
    uint32_t code_point;
    std::string bytes;
  };
  // Pairs such as 0x7F and 0x80, or 0xFFFF and 0x10000, sit on both sides of a length change.
  const Case cases[] = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    // Starting with text shows that the function appends.
    std::string out = "a";
    ovra::append_utf8(out, c.code_point);
    EXPECT_EQ(out, "a" + c.bytes) << std::hex << c.code_point;
    EXPECT_TRUE(ovra::is_valid_utf8(out)) << std::hex << c.code_point;
  }
}

}  // namespace
