/*
 * Checks that encoded names decode to themselves and that malformed escapes are left alone.
 */
#include "ovra/percent.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {

TEST(Percent, ANameReadsBackWhole) {
  // "%41" has to come back as itself, not as "A", so the percent sign must be encoded too.
  const std::string names[] = {"images/p.png", "images/odd name?#%.JPG", "images/ü.png", std::string("a\0b", 3), "%41"};
  for (const std::string& name : names) {
    std::string out;
    append_percent_encoded(out, name);
    // The explicit length 5 puts the NUL into the searched set.
    EXPECT_EQ(out.find_first_of("?# \"\0", 0, 5), std::string::npos) << out;
    EXPECT_EQ(percent_decode(out), name) << out;
  }
  std::string out;
  append_percent_encoded(out, "a b/c~d_e.f-g");
  EXPECT_EQ(out, "a%20b/c~d_e.f-g");
  EXPECT_EQ(percent_decode("100%"), "100%") << "a % without two hex digits stays";
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(percent_decode("%c3%BC"), "ü");
}

}  // namespace
}  // namespace ovra
