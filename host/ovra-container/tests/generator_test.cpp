/*
 * Checks through one table how an app name and a version are cleaned and joined into the generator
 * string.
 */
#include <gtest/gtest.h>

#include "ovra/generator.h"

namespace {

// A leading Ovra is dropped only when an ASCII capital follows, so OvraDeck gives Deck while
// Ovradeck and a bare Ovra stay whole. With no usable letters left in the app name the version is
// dropped too.
TEST(GeneratorName, NamesAndVersionsAreReducedToTheirAlphabet) {
  struct Case {
    const char* app;
    const char* version;
    const char* expected;
  } cases[] = {
      {"Deck", "0.8.1", "OvraOffice Deck 0.8.1"},
      {"OvraDeck", "0.8.1", "OvraOffice Deck 0.8.1"},
      {" OvraDeck ", "1.0", "OvraOffice Deck 1.0"},
      {"\xE3\x80\x80OvraDeck\xC2\xA0", "\t1.0\n", "OvraOffice Deck 1.0"},  // ideographic and no-break spaces
      {"Ovradeck", "1.0", "OvraOffice Ovradeck 1.0"},
      {"Ovra", "1", "OvraOffice Ovra 1"},
      {"OvraD\xC3\xA9", "1", "OvraOffice D 1"},
      {"Ovra\xC3\x89" "ck", "1", "OvraOffice Ovrack 1"},  // fifth character not ASCII
      {"My App!", "r1.2 beta", "OvraOffice MyApp r1.2beta"},
      {"D\xC3\xA9" "ck", "2.0_rc1", "OvraOffice Dck 2.0rc1"},
      {"", "1.0", "OvraOffice"},
      {"!!", "1", "OvraOffice"},
      {"Deck", "", "OvraOffice Deck"},
      {"Deck", " / ", "OvraOffice Deck"},
      {"Deck", "1.0.0+build.7-x", "OvraOffice Deck 1.0.0+build.7-x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ovra::generator_name(c.app, c.version), c.expected) << c.app << " / " << c.version;
  }
}

}  // namespace
