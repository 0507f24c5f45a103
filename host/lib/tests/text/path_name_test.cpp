/*
 * Checks how a path is split into file name, stem and extension, with one table row per path and
 * all three parts compared for each row.
 */
#include "ovra/path_name.h"

#include <gtest/gtest.h>

namespace {

using ovra::path_extension;
using ovra::path_file_name;
using ovra::path_file_stem;

// Keeps a missing part apart from an empty one: "Q3." has the extension "", while "Deck" has none.
const char* const kNone = "<none>";

std::string shown(std::optional<std::string_view> part) { return part ? std::string(*part) : kNone; }

TEST(PathName, NameStemAndExtension) {
  struct Case {
    const char* path;
    const char* name;
    const char* stem;
    const char* extension;
  };
  // A leading dot starts no extension, so ".profile" is all stem. Trailing slashes and "/." are
  // passed over, but ".." yields no name.
  const Case cases[] = {
      {"/t/Q3.pptx", "Q3.pptx", "Q3", "pptx"},
      {"Deck.PPTX", "Deck.PPTX", "Deck", "PPTX"},
      {"/t/Deck", "Deck", "Deck", kNone},
      {"/t/archive.tar.gz", "archive.tar.gz", "archive.tar", "gz"},
      {"/t/.profile", ".profile", ".profile", kNone},
      {"/t/.old.pptx", ".old.pptx", ".old", "pptx"},
      {"/t/Q3.", "Q3.", "Q3", ""},
      {"/d/Talk/", "Talk", "Talk", kNone},
      {"/d/Talk/.", "Talk", "Talk", kNone},
      {"/d/Talk//", "Talk", "Talk", kNone},
      {"/d/..", kNone, kNone, kNone},
      {"/", kNone, kNone, kNone},
      {"", kNone, kNone, kNone},
      {".", kNone, kNone, kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(path_file_name(c.path)), c.name) << c.path;
    EXPECT_EQ(shown(path_file_stem(c.path)), c.stem) << c.path;
    EXPECT_EQ(shown(path_extension(c.path)), c.extension) << c.path;
  }
}

}  // namespace
