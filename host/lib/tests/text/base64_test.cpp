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

// Every byte value at every offset of the three-byte groups, and each
// length of the last group, read back; and text added after what is there.
TEST(Base64, EncodesEveryByteAtEveryPlace) {
  std::string bytes;
  for (int i = 0; i < 3 * 256 + 2; ++i) bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
  for (size_t n : {bytes.size() - 2, bytes.size() - 1, bytes.size()}) {
    const std::string_view part = std::string_view(bytes).substr(0, n);
    std::string out = "src=";
    ovra::base64_append(out, part);
    EXPECT_EQ(out.size(), 4 + ovra::base64_size(n));
    EXPECT_EQ(out.substr(0, 4), "src=");
    EXPECT_EQ(ovra::base64_decode(out.substr(4)), std::optional<std::string>(std::string(part))) << n;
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
