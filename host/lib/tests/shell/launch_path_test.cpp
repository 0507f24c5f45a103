/*
 * Checks how a list of program arguments becomes the deck to open at start, and when a file of
 * another kind earns a refusal message. The fixture builds a real folder tree and moves the
 * process into its work folder, because relative arguments are resolved against the working
 * folder. Table rows run both get_initial_path and launch_refusal over the same arguments and
 * compare the answers separately. Later tests follow the chosen path into its grant, first through
 * a callback and then through the application state, including a grant that fails. The last ones
 * cover names that are not valid UTF-8 and the program's own argument list.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ovra/app_state.h"
#include "ovra/launch_path.h"
#include "ovra/shared_state.h"

namespace {

namespace fs = std::filesystem;

// Starts with a space because the expected message is the bare file name with this text joined on,
// and the whole string is compared exactly.
const char* kRefusalTail = " was not opened: Deck opens .ovdk and .odsl presentations and PowerPoint .pptx decks";

// A folder tree for one test, with the working folder moved into
// root/work/ for the test's length:
//   root/up.ovdk  root/updeck/manifest.json
//   root/work/{talk.pptx, Shout.PPTX, deck.ovdk, deck.odsl, notes.txt,
//              folder.pptx/, box.ovdk/, deckdir/manifest.json, empty/,
//              link.ovdk -> deck.ovdk}
class LaunchPath : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two test processes running at once out of each other's tree.
    root_ = fs::temp_directory_path() / ("ovra-launch-" + std::to_string(::getpid()));
    // A run that stopped early may have left a tree under the same process id.
    fs::remove_all(root_);
    fs::create_directories(root_ / "work");
    // Answers come back with links resolved, so the root must be too, or each comparison would
    // fail where the temporary folder is itself reached through a link. The folder has to exist
    // before canonical is called.
    root_ = fs::canonical(root_);
    touch(root_ / "up.ovdk");
    fs::create_directories(root_ / "updeck");
    touch(root_ / "updeck" / "manifest.json");
    fs::path w = root_ / "work";
    for (const char* f : {"talk.pptx", "Shout.PPTX", "deck.ovdk", "deck.odsl", "notes.txt"}) touch(w / f);
    fs::create_directories(w / "folder.pptx");
    fs::create_directories(w / "box.ovdk");
    fs::create_directories(w / "deckdir");
    touch(w / "deckdir" / "manifest.json");
    fs::create_directories(w / "empty");
    // The target is relative to the link's own folder, so it means work/deck.ovdk wherever the
    // root lies.
    fs::create_symlink("deck.ovdk", w / "link.ovdk");
    old_ = fs::current_path();
    fs::current_path(w);
  }
  void TearDown() override {
    // Step out of the tree before deleting it; otherwise the process would be left in a folder
    // that no longer exists and the next test's current_path() would fail.
    fs::current_path(old_);
    fs::remove_all(root_);
  }
  // The temporary stream closes at the end of the statement, so the file is complete on disk when
  // the call returns.
  static void touch(const fs::path& p) { std::ofstream(p) << "x"; }
  // Takes a path from the root, not from the working folder: a file in work needs the "work/"
  // prefix.
  std::string at(const std::string& rel) const { return (root_ / rel).string(); }

  fs::path root_;
  fs::path old_;
};

TEST_F(LaunchPath, InitialPathAndRefusalOverArgumentLists) {
  struct Case {
    std::vector<std::string> args;  // after the program
    std::optional<std::string> initial;  // relative to root
    std::optional<std::string> refused;  // the {name}
  };
  // A bare name is looked for in the working folder and also in its parent: "up.ovdk" gives
  // root/up.ovdk. A folder counts when it is named .ovdk or holds a manifest.json, but folder.pptx
  // does not. Arguments that start with a dash are passed over by both functions, and missing
  // files draw no refusal. The first argument that can be opened wins, so "missing.ovdk",
  // "talk.pptx" gives talk.pptx.
  const std::vector<Case> cases = {
      {{"talk.pptx"}, "work/talk.pptx", std::nullopt},
      {{"Shout.PPTX"}, "work/Shout.PPTX", std::nullopt},
      {{"folder.pptx"}, std::nullopt, std::nullopt},
      {{"missing.pptx"}, std::nullopt, std::nullopt},
      {{"deck.ovdk"}, "work/deck.ovdk", std::nullopt},
      {{"deck.odsl"}, "work/deck.odsl", std::nullopt},
      {{"up.ovdk"}, "up.ovdk", std::nullopt},
      {{"box.ovdk"}, "work/box.ovdk", std::nullopt},
      {{"link.ovdk"}, "work/deck.ovdk", std::nullopt},
      {{"deckdir"}, "work/deckdir", std::nullopt},
      {{"deckdir/"}, "work/deckdir", std::nullopt},
      {{"updeck"}, "updeck", std::nullopt},
      {{"empty"}, std::nullopt, std::nullopt},
      {{"notes.txt"}, std::nullopt, "notes.txt"},
      {{"--flag", "deck.odsl"}, "work/deck.odsl", std::nullopt},
      {{"-notes.txt"}, std::nullopt, std::nullopt},
      {{"deck.ovdk", "talk.pptx"}, "work/deck.ovdk", std::nullopt},
      {{"missing.ovdk", "talk.pptx"}, "work/talk.pptx", std::nullopt},
      {{"other.ovdk", "notes.txt"}, std::nullopt, "notes.txt"},
      {{"notes.txt", "deck.ovdk"}, "work/deck.ovdk", "notes.txt"},
      {{""}, std::nullopt, std::nullopt},
      {{}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // The first entry stands for the program and is not considered as a deck.
    std::vector<std::string> args = {"/usr/bin/ovradeck"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string label = ::testing::PrintToString(c.args);
    auto initial = ovra::get_initial_path(args, {});
    if (c.initial) {
      ASSERT_TRUE(initial.has_value()) << label;
      EXPECT_EQ(*initial, at(*c.initial)) << label;
    } else {
      EXPECT_FALSE(initial.has_value()) << label << " gave " << initial.value_or("");
    }
    // Asked independently of the initial path: "notes.txt", "deck.ovdk" opens the deck and still
    // reports notes.txt.
    auto refused = ovra::launch_refusal(args);
    if (c.refused) {
      ASSERT_TRUE(refused.has_value()) << label;
      EXPECT_EQ(*refused, *c.refused + kRefusalTail) << label;
    } else {
      EXPECT_FALSE(refused.has_value()) << label << " gave " << refused.value_or("");
    }
  }
}

TEST_F(LaunchPath, AbsoluteArgumentsAndFileNamesInTheRefusal) {
  auto initial = ovra::get_initial_path({"ovradeck", at("work/deckdir")}, {});
  ASSERT_TRUE(initial.has_value());
  EXPECT_EQ(*initial, at("work/deckdir"));
  // An absolute argument is shortened to its last part in the message, so the folder does not
  // appear.
  auto refused = ovra::launch_refusal({"ovradeck", at("work/notes.txt")});
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(*refused, std::string("notes.txt") + kRefusalTail);
}

TEST_F(LaunchPath, TheAnsweredPathIsGrantedAndAPoisonedGrantStillAnswers) {
  std::vector<fs::path> granted;
  auto initial = ovra::get_initial_path({"ovradeck", "-x", "deck.ovdk"}, [&](const fs::path& p) {
    granted.push_back(p);
    return ovra::Status();
  });
  ASSERT_TRUE(initial.has_value());
  // The callback runs once, for the resolved path that is answered, not for the argument as typed
  // or for the skipped "-x".
  ASSERT_EQ(granted.size(), 1u);
  EXPECT_EQ(granted[0].string(), at("work/deck.ovdk"));

  // A grant that fails does not take the answer away: the path is still returned.
  auto poisoned = ovra::get_initial_path(
      {"ovradeck", "deck.ovdk"}, [](const fs::path&) -> ovra::Status { return ovra::fail(ovra::kPoisonedLock); });
  ASSERT_TRUE(poisoned.has_value());
  EXPECT_EQ(*poisoned, at("work/deck.ovdk"));

  // With nothing to open there is nothing to grant, so the callback must stay uncalled.
  int calls = 0;
  EXPECT_FALSE(ovra::get_initial_path({"ovradeck", "notes.txt"}, [&](const fs::path&) {
                 ++calls;
                 return ovra::Status();
               }).has_value());
  EXPECT_EQ(calls, 0);
}

TEST_F(LaunchPath, GrantedInTheApplicationState) {
  ovra::AppStateLock state;
  auto initial = ovra::get_initial_path({"ovradeck", "deck.ovdk"}, state);
  ASSERT_TRUE(initial.has_value());
  {
    // The guard lives in its own block so that the state is free again before it is poisoned and
    // passed on below.
    auto g = state.lock();
    ASSERT_TRUE(g.ok());
    auto granted = ovra::require_granted(**g, *initial);
    ASSERT_TRUE(granted.ok()) << granted.error();
    // The grant covers the opened file alone; its neighbour in the same folder stays refused.
    EXPECT_FALSE(ovra::require_granted(**g, at("work/deck.odsl")).ok());
  }
  state.poison();
  auto poisoned = ovra::get_initial_path({"ovradeck", "deck.odsl"}, state);
  ASSERT_TRUE(poisoned.has_value());
  EXPECT_EQ(*poisoned, at("work/deck.odsl"));
}

TEST_F(LaunchPath, PathsThatAreNotTextComeBackWithReplacementCharacters) {
  // The byte 0xFF cannot occur in UTF-8, yet Linux accepts it in a file name.
  std::string name = "d\xff.ovdk";
  touch(root_ / "work" / name);
  auto initial = ovra::get_initial_path({"ovradeck", name}, {});
  ASSERT_TRUE(initial.has_value());
  // EF BF BD is U+FFFD in UTF-8, one for the one bad byte. The answer is text for display and
  // messages, and no longer spells the name on disk.
  EXPECT_EQ(*initial, at("work/d\xEF\xBF\xBD.ovdk"));
  std::string text = "n\xfe.txt";
  touch(root_ / "work" / text);
  auto refused = ovra::launch_refusal({"ovradeck", text});
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(*refused, std::string("n\xEF\xBF\xBD.txt") + kRefusalTail);
}

TEST(CollectArgs, StartsWithTheProgram) {
  auto args = ovra::collect_args();
  ASSERT_FALSE(args.empty());
  // Only part of the name is compared, since the path in front of it depends on how the tests were
  // started.
  EXPECT_NE(args[0].find("ovra-host-tests"), std::string::npos);
}

}  // namespace
