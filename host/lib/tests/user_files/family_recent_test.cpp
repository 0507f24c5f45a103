/*
 * Exercises the per-application list of recent documents, a text file with one JSON object per
 * line. The fixture provides a private home folder and documents, record_recent_document appends a
 * line, and the tests read the file back through entries() or line_count(). Appending keeps
 * repeated paths; once the file passes 200 lines it is rewritten to the newest entry of each path,
 * at most 50 of them. The tests count their calls exactly, since one call more or less moves the
 * moment of shortening.
 */
#include "ovra/family_recent.h"

#include <unistd.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deck_fixtures.h"
#include "ovra/app_state.h"
#include "ovra/json/decode.h"
#include "temp_home.h"

namespace {

using namespace ovra;
using namespace ovra::testing;

struct FamilyList : ::testing::Test {
  TempHome home;
  TempDir docs;
  std::string list() const { return home.dir + "/local/OvraOffice/recent/deck.jsonl"; }

  std::string doc(const std::string& name) {
    const std::string path = docs / name;
    if (!exists_no_follow(path)) put_file(path, "x");
    return path;
  }

  // A line that does not parse fails the test but is skipped, so the lines after it can still be
  // compared. EXPECT is needed because gtest's ASSERT cannot be used in a function that returns a
  // value.
  std::vector<SharedRecentEntry> entries() {
    std::vector<SharedRecentEntry> out;
    std::istringstream lines(file_bytes(list()));
    for (std::string line; std::getline(lines, line);) {
      auto e = json::from_text<SharedRecentEntry>(line);
      EXPECT_TRUE(e.ok()) << line;
      if (e) out.push_back(*e);
    }
    return out;
  }

  // Counts line ends, so a last line without its newline would not be counted, although entries()
  // would read it.
  size_t line_count() {
    std::string text = file_bytes(list());
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  }
};

TEST_F(FamilyList, OneLinePerCallInTheFamilysForm) {
  const std::string file = doc("Talk.ovdk");
  ::symlink(file.c_str(), (docs / "link.ovdk").c_str());
  ASSERT_TRUE(record_recent_document("deck", docs / "link.ovdk", "  Talk \t").ok());
  ASSERT_TRUE(record_recent_document("deck", docs.path + "/./Talk.ovdk", "Talk").ok());

  // Both spellings of the file are recorded under its canonical path.
  const std::string text = file_bytes(list());
  // The title loses its outer white space, and {2} over the whole text demands exactly two lines:
  // a repeated path is appended, not merged.
  const std::string line = R"(\{"app":"deck","path":")" + *canonical_path(file) +
                           R"(","title":"Talk","opened":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ"\}\n)";
  EXPECT_TRUE(std::regex_match(text, std::regex("(" + line + "){2}"))) << text;
  EXPECT_EQ(mode_of(list()) & 0777, 0600u);
}

TEST_F(FamilyList, WhatIsRefused) {
  const std::string file = doc("a.ovdk");
  const std::string folder = docs / "folder";
  std::filesystem::create_directories(folder);
  struct Case {
    const char* app;
    std::string path;
    bool ok;
  };
  const Case cases[] = {
      {"deck", file, true},
      {"deck", folder, false},           // a deck folder never reaches the list
      {"deck", docs / "missing", false},
      {"site", folder, true},            // the one application whose documents are folders
      {"site", file, false},
      {"word", file, false},             // not of the family
      {"", file, false},
  };
  for (const Case& c : cases) {
    Status s = record_recent_document(c.app, c.path, "t");
    EXPECT_EQ(s.ok(), c.ok) << c.app << " " << c.path;
    if (!c.ok) {
      EXPECT_EQ(s.error(), kInvalidRecentDocument);
    }
  }
  // Only deck.jsonl is counted here. The accepted folder went to site.jsonl, and the refused
  // applications got no file at all.
  EXPECT_EQ(line_count(), 1u);
  EXPECT_EQ(names_in(home.dir + "/local/OvraOffice/recent"), (std::vector<std::string>{"deck.jsonl", "site.jsonl"}));
}

TEST_F(FamilyList, NoFolderForTheFamily) {
  home.env.set("LOCALAPPDATA", std::nullopt);
  home.env.set("XDG_DATA_HOME", std::nullopt);
  home.env.set("HOME", std::nullopt);
  // The document itself is acceptable, so the error can only come from the missing folder.
  EXPECT_EQ(record_recent_document("deck", doc("a.ovdk"), "t").error(), kNoRecentFolder);
}

TEST_F(FamilyList, ShortenedPastTwoHundredLinesToTheNewestOfEachPath) {
  const std::string file = doc("same.ovdk");
  for (int i = 1; i <= 250; ++i) {
    ASSERT_TRUE(record_recent_document("deck", file, "t" + std::to_string(i)).ok());
    // Call 201 makes 201 lines about one path, which shrink to 1; call 202 then gives 2 lines, and
    // call 250 gives 50.
    size_t expected = i <= 200 ? i : i - 200;
    ASSERT_EQ(line_count(), expected) << "after " << i;
  }
  EXPECT_EQ(entries().back().title, "t250");

  // 201 appends over 60 paths: the 50 paths used last, oldest first, each
  // with its newest title.
  std::filesystem::remove(list());
  std::vector<std::string> paths;
  for (int p = 0; p < 60; ++p) paths.push_back(doc("p" + std::to_string(p) + ".ovdk"));
  // Call 201 (i = 200) triggers the shortening. The newest entries of the 60 paths are t141 to
  // t200, and the last 50 of those are t151 (path 151 % 60 = 31) to t200 (path 20).
  for (int i = 0; i <= 200; ++i) ASSERT_TRUE(record_recent_document("deck", paths[i % 60], "t" + std::to_string(i)).ok());
  auto kept = entries();
  ASSERT_EQ(kept.size(), 50u);
  for (int k = 0; k < 50; ++k) {
    EXPECT_EQ(kept[k].title, "t" + std::to_string(151 + k));
    EXPECT_EQ(kept[k].path, *canonical_path(paths[(151 + k) % 60]));
  }
}

TEST_F(FamilyList, LinesThatAreNoEntryAreDroppedWhenShortening) {
  const std::string a = *canonical_path(doc("a.ovdk"));
  const std::string good = R"({"app":"deck","path":")" + a + R"(","title":"old","opened":"2026-01-01T00:00:00Z"})";
  const std::vector<std::string> bad = {
      "not json",
      R"({"app":"deck","path":"/x","title":"t"})",                                    // no opened
      R"({"app":"deck","path":"/y","title":"t","opened":"o"} {})",                     // text after it
      R"({"app":"deck","path":"/z","title":1,"opened":"o"})",                           // not text
      "",
  };
  // The carriage return checks that a line ending in CR LF still counts as an entry.
  std::string text = good + "\r\n";
  for (int i = 0; i < 39; ++i) {
    for (const std::string& b : bad) text += b + "\n";
  }
  // An unknown member does not disqualify an entry, and neither does a path with no file behind
  // it.
  text += R"({"app":"deck","path":"/kept","title":"k","opened":"o","extra":[1]})";
  text += "\n";
  put_file(list(), text);  // 197 lines
  // 1 + 39 * 5 + 1 = 197 lines, so three calls reach 200 without shortening and the fourth sets it
  // off.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(record_recent_document("deck", doc("b" + std::to_string(i) + ".ovdk"), "new").ok());
  EXPECT_EQ(line_count(), 200u);
  ASSERT_TRUE(record_recent_document("deck", doc("c.ovdk"), "new").ok());

  auto kept = entries();
  std::vector<std::string> titles;
  for (const auto& e : kept) titles.push_back(e.path == a ? "a:" + e.title : e.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"a:old", "k", "new", "new", "new", "new"}));
  EXPECT_EQ(names_in(home.dir + "/local/OvraOffice/recent"), std::vector<std::string>{"deck.jsonl"});
}

}  // namespace
