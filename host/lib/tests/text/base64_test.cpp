#include "ovra/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(Base64, EncodesWithPaddingAndReadsBack) {
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xFF\xFE", 3), "AP/+"},
      {"\xFB\xFF", "+/8="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ovra::base64_encode(c.bytes), c.text);
    EXPECT_EQ(ovra::base64_decode(c.text), std::optional<std::string>(c.bytes)) << c.text;
  }
}

TEST(Base64, RefusesAnythingButTheOneCanonicalText) {
  const char* refused[] = {
      "Zg",        // padding missing
      "Zg=",       // padding short
      "Z===",      // too much padding
      "Zg==Zg==",  // padding inside
      "Zm9v\n",    // line break
      "Zm9-",      // URL alphabet
      "Zh==",      // unused bits set
      "Zm9=",      // unused bits set
      "!!!!",
  };
  for (const char* t : refused) EXPECT_FALSE(ovra::base64_decode(t).has_value()) << t;
}

}  // namespace

namespace {

TEST(Base64, SaysWhyATextIsRefused) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"Zm9v", ""},
      {"", ""},
      {"Zg", "the length 2 is not a multiple of 4"},
      {"Zm9-", "invalid character '-' at offset 3"},
      {"Zm9v\n", "invalid character byte 10 at offset 4"},
      {"Zg==Zg==", "padding before the end, at offset 2"},
      {"Z===", "too much padding at the end"},
      {"Zh==", "the last character carries bits that no byte uses"},
  };
  for (const auto& c : cases) EXPECT_EQ(ovra::base64_fault(c.text), c.why) << c.text;
}

}  // namespace
