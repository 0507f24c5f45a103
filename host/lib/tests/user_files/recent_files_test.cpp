// The recent decks list as the File page uses it: by command name, against
// a data folder of the test's own.
#include "ovra/recent_files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deck_fixtures.h"
#include "deck_host.h"
#include "ovra/convert_job.h"
#include "temp_home.h"

namespace {

using namespace ovra;
using namespace ovra::testing;

// The smallest deck folder these tests need: no slides, so loading it reports total_slides 0 and
// empty texts.
const char* const kDeckManifest = R"({"title":"T","slides":[]})";

// Two lists are watched side by side: the deck program's own JSON array and the family's file of
// lines. grant() stands in for the user opening a path, which add_recent_file demands before it
// records anything.
struct RecentList : ::testing::Test {
  TempHome home;
  TempDir decks;
  DeckHost h;

  std::string recent_file() const { return home.dir + "/data/com.ovraoffice.deck/recent_files.json"; }
  std::string family_file() const { return home.dir + "/local/OvraOffice/recent/deck.jsonl"; }

  // Two bytes are enough, because adding a package does not need a readable archive.
  std::string package(const std::string& name) {
    put_file(decks / name, "PK");
    h.grant(decks / name);
    return decks / name;
  }
  std::string folder(const std::string& name) {
    put_file(decks / (name + "/manifest.json"), kDeckManifest);
    h.grant(decks / name);
    return decks / name;
  }
  // Gives back the command's answer as text: "null" for success, "reject: " and a sentence for
  // failure.
  std::string add(const std::string& path, const std::string& title) {
    return h.call("add_recent_file", R"({"path":)" + json_quoted(path) + R"(,"title":)" + json_quoted(title) + "}");
  }
  // Reads the file itself instead of calling get_recent_files, since that command may rewrite the
  // list. The result is dereferenced unchecked, so call it only once a valid list has been
  // written.
  std::vector<RecentEntry> stored() { return *read_recent_entries(file_bytes(recent_file())); }
};

TEST_F(RecentList, AddRefusesWhatTheUserDidNotOpenOrIsNoPresentation) {
  put_file(decks / "talk.pptx", "PK");
  h.grant(decks / "talk.pptx");
  std::filesystem::create_directories(decks / "empty");
  h.grant(decks / "empty");
  std::filesystem::create_directories(decks / "odd/manifest.json");  // a folder, not a file
  h.grant(decks / "odd");
  put_file(decks / "never.ovdk", "PK");
  struct Case {
    std::string path;
    std::string answer;
  };
  // gone.ovdk was never granted either, yet its answer is about the missing file: existence is
  // checked before the grant. The last three are granted and fail on their kind alone.
  const Case cases[] = {
      {decks / "never.ovdk", "reject: That presentation was not opened by you: " + decks / "never.ovdk"},
      {decks / "gone.ovdk",
       "reject: Invalid directory " + decks / "gone.ovdk" + ": No such file or directory (os error 2)"},
      {decks / "talk.pptx", "reject: That is not a presentation: " + decks / "talk.pptx"},
      {decks / "empty", "reject: That is not a presentation: " + decks / "empty"},
      {decks / "odd", "reject: That is not a presentation: " + decks / "odd"},
  };
  for (const Case& c : cases) EXPECT_EQ(add(c.path, "T"), c.answer) << c.path;
  EXPECT_FALSE(exists_no_follow(recent_file()));
  EXPECT_FALSE(exists_no_follow(family_file()));
  // The path does not exist, but the answer names the missing title, so arguments are checked
  // before the path is looked at.
  EXPECT_EQ(h.call("add_recent_file", R"({"path":"/x"})"),
            "reject: invalid args `title` for command `add_recent_file`: command add_recent_file missing "
            "required key title");
}

TEST_F(RecentList, TitlesAreCleaned) {
  const std::string a120(120, 'a');
  // Two-byte letters tell a limit in characters from one in bytes: e120 is 240 bytes long and must
  // survive whole, while e121 loses exactly one letter and not half of one.
  std::string e120, e121;
  for (int i = 0; i < 120; ++i) e120 += "\xC3\xA9";  // é, two bytes each
  e121 = e120 + "\xC3\xA9";
  struct Case {
    std::string path;
    std::string title;
    std::string stored;
  };
  // Control characters are dropped, outer white space is trimmed, and a title with nothing left
  // falls back to the file name without its extension, in either letter case. In the d.ovdk row
  // U+0085 vanishes from the middle without leaving a space. Its literal is split after \x85
  // because a following 3 would be read as another hex digit of the escape.
  const Case cases[] = {
      {package("Talk.ovdk"), " \t\x01\x1f \n", "Talk"},
      {folder("Talk"), "  \x7f ", "Talk"},
      {package("Quarterly review.ovdk"), "\t  ", "Quarterly review"},
      {package("SHOUT.OVDK"), "", "SHOUT"},
      {package("a.odsl"), std::string(200, 'a'), a120},
      {package("b.ovdk"), e120, e120},
      {package("c.ovdk"), e121, e120},
      {package("d.ovdk"), "\xC2\xA0 Q\xC2\x85" "3 \xE2\x80\x83", "Q3"},  // no-break and em spaces, U+0085
      {package("e.ovdk"), "  Q3 plan  ", "Q3 plan"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(add(c.path, c.title), "null") << c.path;
    // The entry just added is at the front, so the earlier rows do not disturb the comparison.
    EXPECT_EQ(stored().front().title, c.stored) << c.path;
    EXPECT_EQ(stored().front().path, c.path);
  }
}

TEST_F(RecentList, NewestFirstAtMostFifteenOncePerPath) {
  std::vector<std::string> paths;
  for (int i = 0; i < 16; ++i) {
    paths.push_back(package("d" + std::to_string(i) + ".ovdk"));
    ASSERT_EQ(add(paths.back(), "Deck " + std::to_string(i)), "null");
  }
  auto list = stored();
  ASSERT_EQ(list.size(), 15u);
  // Sixteen adds against a limit of 15: index 0 holds d15 and index 14 holds d1.
  for (size_t k = 0; k < 15; ++k) EXPECT_EQ(list[k].path, paths[15 - k]);  // d0 was pushed out

  // d7 sits at index 8 now. Adding it again must move it to the front with the new title and leave
  // the size at 15, without pushing another deck out.
  ASSERT_EQ(add(paths[7], "Renamed"), "null");
  list = stored();
  ASSERT_EQ(list.size(), 15u);
  EXPECT_EQ(list[0].path, paths[7]);
  EXPECT_EQ(list[0].title, "Renamed");
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](const RecentEntry& e) { return e.path == paths[7]; }), 1);
  // This list writes UTC as +00:00 with an optional fraction of 3, 6 or 9 digits, unlike the
  // family's list, which ends its times in Z and has no fraction.
  EXPECT_TRUE(std::regex_match(list[0].last_opened,
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
      << list[0].last_opened;
  EXPECT_TRUE(file_bytes(recent_file()).starts_with("[\n  {\n    \"path\": "));
}

TEST_F(RecentList, AddAlsoRecordsPackagesInTheFamilysList) {
  const std::string file = package("Talk.ovdk");
  const std::string dir = folder("Folder deck");
  ASSERT_EQ(add(file, "Talk"), "null");
  // A deck that is a folder is accepted and listed here, but it must leave no line in the family's
  // list.
  ASSERT_EQ(add(dir, "Folder"), "null");
  EXPECT_EQ(stored().size(), 2u);
  std::string family = file_bytes(family_file());
  EXPECT_EQ(std::count(family.begin(), family.end(), '\n'), 1) << family;
  EXPECT_TRUE(family.starts_with(R"({"app":"deck","path":")" + *canonical_path(file) + R"(","title":"Talk",)"));
}

TEST_F(RecentList, AFailingFamilyListStillUpdatesOurs) {
  const std::string file = package("Talk.ovdk");
  // A plain file in the folder's place makes the family's list impossible to write. The command
  // still answers null, so that failure does not reach the caller.
  put_file(home.dir + "/local/OvraOffice/recent", "a file where the folder goes");
  EXPECT_EQ(add(file, "Talk"), "null");
  EXPECT_EQ(stored().size(), 1u);
}

TEST_F(RecentList, ListingOmitsDecksThatAreGoneAndWritesTheShorterList) {
  const std::string kept = package("kept.ovdk");
  const std::string deleted = package("deleted.ovdk");
  const std::string emptied = folder("emptied");
  const std::string whole = folder("whole");
  for (const std::string& p : {kept, deleted, emptied, whole}) ASSERT_EQ(add(p, "x"), "null");
  std::filesystem::remove(deleted);
  // The folder itself stays; losing the manifest is enough for it to count as gone.
  std::filesystem::remove(emptied + "/manifest.json");

  const std::string answer = h.call("get_recent_files");
  auto listed = read_recent_entries(answer);
  ASSERT_TRUE(listed.ok()) << answer;
  std::vector<std::string> paths;
  for (const auto& e : *listed) paths.push_back(e.path);
  // Added as kept, deleted, emptied, whole and listed newest first, so whole comes before kept.
  EXPECT_EQ(paths, (std::vector<std::string>{whole, kept}));
  EXPECT_EQ(stored().size(), 2u);
  EXPECT_EQ(answer, write_recent_entries_json(stored()));
}

TEST_F(RecentList, DamagedFilesListAsEmpty) {
  // Each text fails differently: nothing at all, an object instead of an array, text after the
  // array, an entry without its time, and an element that is no object. None of them turns into a
  // reject.
  for (const char* text : {"", "{}", "[] []", R"([{"path":"/p","title":"t"}])", "[1]"}) {
    put_file(recent_file(), text);
    EXPECT_EQ(h.call("get_recent_files"), "[]") << text;
  }
}

TEST_F(RecentList, OpenRecentGrantsOnlyWhatIsListedAndStillThere) {
  const std::string dir = folder("Deck");
  const std::string gone = package("Gone.ovdk");
  ASSERT_EQ(add(dir, "Deck"), "null");
  ASSERT_EQ(add(gone, "Gone"), "null");
  std::filesystem::remove(gone);

  DeckHost later;  // a new run of the program: nothing granted yet
  // Turns "Deck" into "DecK", a real deck folder that was never added. It must be refused, so
  // paths are matched with their letter case.
  std::string upper = dir;
  upper.back() = 'K';
  put_file(upper + "/manifest.json", kDeckManifest);
  struct Case {
    std::string path;
    std::string answer;
  };
  const Case cases[] = {
      {upper, "reject: That presentation is not in the Recent list: " + upper},
      {gone, "reject: That presentation is no longer there: " + gone},
  };
  for (const Case& c : cases) EXPECT_EQ(later.call("open_recent", R"({"path":)" + json_quoted(c.path) + "}"), c.answer);

  const std::string load = R"({"folder":)" + json_quoted(dir) + "}";
  // The same load is refused before open_recent and succeeds after it, which shows that
  // open_recent is what grants the path.
  EXPECT_EQ(later.call("load_presentation", load), "reject: That presentation was not opened by you: " + dir);
  EXPECT_EQ(later.call("open_recent", R"({"path":)" + json_quoted(dir) + "}"), "null");
  EXPECT_EQ(later.call("load_presentation", load),
            R"({"title":"T","author":"","description":"","total_slides":0,"theme":null})");
}

TEST_F(RecentList, RemoveAlwaysWritesTheList) {
  EXPECT_EQ(h.call("remove_recent_file", R"({"path":"/nowhere.ovdk"})"), "null");
  EXPECT_EQ(file_bytes(recent_file()), "[]");

  const std::string a = package("a.ovdk");
  const std::string b = package("b.ovdk");
  ASSERT_EQ(add(a, "A"), "null");
  ASSERT_EQ(add(b, "B"), "null");
  const std::string before = file_bytes(recent_file());
  // The added slash makes it a different text, so nothing matches and the list must come out byte
  // for byte the same.
  EXPECT_EQ(h.call("remove_recent_file", R"({"path":)" + json_quoted(a + "/") + "}"), "null");
  EXPECT_EQ(file_bytes(recent_file()), before);
  EXPECT_EQ(h.call("remove_recent_file", R"({"path":)" + json_quoted(a) + "}"), "null");
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0].path, b);
}

TEST_F(RecentList, WriteFailuresAreTheAnswer) {
  const std::string a = package("a.ovdk");
  put_file(home.dir + "/data/com.ovraoffice.deck", "a file where the folder goes");
  EXPECT_EQ(add(a, "A"), "reject: Failed to create app data dir: Not a directory (os error 20)");
  // Even a path that is not listed runs into the error, because removing writes the list in any
  // case. Reading meets the same obstacle below and answers with an empty list.
  EXPECT_EQ(h.call("remove_recent_file", R"({"path":"/x"})"),
            "reject: Failed to create app data dir: Not a directory (os error 20)");
  EXPECT_EQ(h.call("get_recent_files"), "[]");
}

TEST_F(RecentList, WhileAConversionRunsAddChecksButWritesNothing) {
  const std::string a = package("a.ovdk");
  put_file(decks / "other.ovdk", "PK");
  // other.ovdk lies inside this granted folder and is still refused below: adding a file needs a
  // grant of its own.
  h.grant(decks.path);  // granted, but a folder without a manifest
  // The flag is never cleared once set, so it is set in a child process.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A failed EXPECT in the child would be lost to the parent, so exit codes 10, 11 and 12 name
    // the check that failed. _exit also keeps the child from running the fixture's destructors and
    // the remaining tests.
    set_conversion_flag();
    if (add(decks / "other.ovdk", "O").rfind("reject: That presentation was not opened by you", 0) != 0) ::_exit(10);
    if (add(decks.path, "D") != "reject: That is not a presentation: " + decks.path) ::_exit(11);
    if (add(a, "A") != "null") ::_exit(12);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The add of a.ovdk answered null in the child, yet neither list may exist afterwards.
  EXPECT_FALSE(exists_no_follow(recent_file()));
  EXPECT_FALSE(exists_no_follow(family_file()));
}

}  // namespace
