#include "ovra/platform/user_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UserName, FullNameIsTheGecosTextBeforeTheFirstComma) {
  struct Case {
    std::string gecos, expected;
  };
  const Case cases[] = {
      {"Ann Smith,Room 12,555-1234,", "Ann Smith"},
      {"Ann Smith", "Ann Smith"},
      {",Room 12", ""},
      {"", ""},
      {"  Bo  ,x", "  Bo  "},  // trimming belongs to the caller's name rules
      {"J\xE9r\xF4me", "J\xEF\xBF\xBDr\xEF\xBF\xBDme"},  // Latin-1 bytes are not text
      {"Zo\xC3\xAB,x", "Zo\xC3\xAB"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ovra::platform::full_name_from_gecos(c.gecos), c.expected) << c.gecos;
}

}  // namespace
