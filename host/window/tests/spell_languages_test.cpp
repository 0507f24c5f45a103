#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ovra/window/spell_languages.h"

namespace {

using ovra::window::spell_languages;

TEST(SpellLanguages, LocaleLanguagesWithADictionaryElseAmericanEnglish) {
  const std::set<std::string> installed = {"de_DE", "en_GB", "fr"};
  const auto has = [&](std::string_view name) { return installed.count(std::string(name)) > 0; };
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, {"de_DE"}},
      {{"en_GB.UTF-8@euro", "en_GB", "en", "fr_FR", "fr", "C"}, {"en_GB", "fr"}},
      // No dictionary for the locale: American English, never nothing.
      {{"pt_BR.UTF-8", "pt_BR", "pt", "C"}, {"en_US"}},
      {{"C", "POSIX"}, {"en_US"}},
      {{}, {"en_US"}},
      // A name that could reach outside the dictionary folders is not asked about.
      {{"../../etc/passwd", "de_DE"}, {"de_DE"}},
  };
  for (const auto& c : cases) EXPECT_EQ(spell_languages(c.names, has), c.expected);
}

TEST(SpellLanguages, AFolderNameIsNeverADictionary) {
  EXPECT_FALSE(ovra::window::system_has_dictionary("../hunspell/en_US"));
  EXPECT_FALSE(ovra::window::system_has_dictionary(""));
}

}  // namespace
