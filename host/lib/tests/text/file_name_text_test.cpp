/*
 * Runs table-driven checks on the functions that clean up file names and cut text by length.
 * Non-ASCII input is spelled as UTF-8 bytes, because results go by character: a four-byte emoji
 * becomes one underscore.
 */
#include "ovra/file_name_text.h"

#include <gtest/gtest.h>

using namespace ovra;

namespace {

TEST(FileNameText, CharacterByCharacter) {
  struct Case {
    std::string (*op)(std::string_view);
    const char* input;
    const char* expected;
  };
  // The first function replaces the dot and the second keeps it. Literals are split after an
  // escape so that a following hex digit is not read into it.
  const Case cases[] = {
      {sanitize_import_name, "My chart_1.csv", "My_chart_1_csv"},
      {sanitize_import_name, "caf\xC3\xA9-\xF0\x9F\x98\x80", "caf_-_"},
      {sanitize_file_stem, "My photo_1.v2-\xC3\xA9", "My_photo_1.v2-_"},
      {blank_reserved_chars, "a/b\\c:d*e?f\"g<h>i|j\tk", "a b c d e f g h i j\tk"},
      {strip_control_chars, "a\tb\x7F" "c\xC2\x85" "d\xC2\xA0" "e\n", "abcd\xC2\xA0" "e"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.op(c.input), c.expected) << c.input;
}

TEST(FileNameText, TakeCharsCountsCharacters) {
  struct Case {
    const char* input;
    size_t n;
    const char* expected;
  };
  const Case cases[] = {
      {"abc", 2, "ab"},
      {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t"},
      {"\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80"},
      {"ab", 5, "ab"},
      {"ab", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(take_chars(c.input, c.n), c.expected) << c.input;
}

}  // namespace
