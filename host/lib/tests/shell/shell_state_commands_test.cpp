// The small commands that answer from the process and the system rather
// than the deck: keeping awake, whether a package manager owns this copy,
// the About facts, and revealing the open deck.
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../platform/tests/env_guard.h"
#include "command_fakes.h"
#include "deck_fixtures.h"
#include "ovra/dispatch.h"
#include "ovra/about_info.h"
#include "ovra/deck_file.h"
#include "ovra/json/value.h"
#include "ovra/package_managed.h"
#include "ovra/platform/reveal.h"
#include "ovra/stay_awake.h"

namespace {

using namespace ovra;
using namespace ovra::testing;

// Stands in for the system's keep-awake service and lists each request in order, refused ones
// included, so a test can tell "not asked" from "asked and refused".
class FakeKeepAwake final : public platform::KeepAwake {
 public:
  bool refuses = false;
  std::vector<bool> asked;
  Status hold(bool on) override {
    asked.push_back(on);
    // The text differs from what the cases expect on purpose of comparison: set_stay_awake answers
    // with its own wording and does not pass this one on.
    return refuses ? fail("GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: no screen saver") : Status();
  }
};

TEST(StayAwake, AsksTheSystemOnlyForAChange) {
  struct Step {
    bool on;
    bool refuses;
    const char* answer;  // "true", "false" or the refusal
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<bool> asked;
  };
  // The state moves only when the system agrees. In the refusal case the first "on" is turned
  // down, so the second asks again and succeeds, and the third finds the state already on: three
  // steps, two requests. In the last case a refused "off" leaves the state on, so the following
  // "on" answers true without a third request.
  const Case cases[] = {
      {"off at start asks nothing", {{false, false, "false"}}, {}},
      {"on twice asks once", {{true, false, "true"}, {true, false, "true"}}, {true}},
      {"on, then off", {{true, false, "true"}, {false, false, "false"}}, {true, false}},
      {"a refusal keeps the state, so the same wish asks again",
       {{true, true, "SetThreadExecutionState refused"}, {true, false, "true"}, {true, false, "true"}},
       {true, true}},
      {"a refused off stays on",
       {{true, false, "true"}, {false, true, "SetThreadExecutionState refused"}, {true, false, "true"}},
       {true, false}},
  };
  for (const Case& c : cases) {
    // Made anew for each case because every case assumes that the state starts as off.
    SharedState<StayAwake> state;
    FakeKeepAwake system;
    for (const Step& step : c.steps) {
      // Set before each step, so a refusal applies to that step alone.
      system.refuses = step.refuses;
      auto r = set_stay_awake(step.on, state, system);
      // Folds the three outcomes into one string: the new state on success, the message on
      // refusal.
      EXPECT_EQ(r.ok() ? (*r ? "true" : "false") : r.error(), std::string(step.answer)) << c.what;
    }
    EXPECT_EQ(system.asked, c.asked) << c.what;
  }
  SharedState<StayAwake> poisoned;
  poisoned.poison();
  FakeKeepAwake system;
  EXPECT_EQ(set_stay_awake(true, poisoned, system).error(), "poisoned lock: another task failed inside");
  // The lock is checked before the system is touched; otherwise the system could change with no
  // state to remember it.
  EXPECT_TRUE(system.asked.empty());
}

TEST(PackageManaged, TheVariableThenTheMarkers) {
  TempDir dir;
  const std::string marker = dir / "package-managed";
  const std::string absent = dir / "absent";
  put_file(marker, "");
  // The link itself exists but its target does not, which tells a check that follows links from
  // one that merely finds a name.
  std::filesystem::create_symlink(absent, dir / "dangling");
  struct Case {
    std::optional<std::string> variable;
    std::vector<std::string> markers;
    bool managed;
  };
  // The variable counts only when it is exactly "1" after trimming white space, so "true" and "11"
  // do not. Any other value is not a "no": the markers are still looked at, as in the row with
  // "true" and an existing marker. One existing marker in the list is enough, and the empty file
  // made above shows that its content does not matter.
  const Case cases[] = {
      {"1", {}, true},
      {" 1 ", {}, true},
      {"\t1\n", {}, true},
      {"true", {}, false},
      {"11", {}, false},
      {"0", {}, false},
      {"", {}, false},
      {std::nullopt, {}, false},
      {"true", {absent, marker}, true},
      {std::nullopt, {marker}, true},
      {std::nullopt, {absent}, false},
      {std::nullopt, {dir / "dangling"}, false},
  };
  for (const Case& c : cases) {
    // A view into the case's own string, which outlives the call; unset stays distinct from an
    // empty value.
    std::optional<std::string_view> v;
    if (c.variable) v = *c.variable;
    EXPECT_EQ(package_managed_by(v, c.markers), c.managed) << (c.variable ? *c.variable : "(unset)");
  }
  EXPECT_EQ(package_marker_files(),
            (std::vector<std::string>{"/usr/share/ovraoffice/package-managed", "/etc/ovraoffice/package-managed"}));
}

TEST(AboutInfo, TheReplyInItsOrder) {
  // Filled by position, so a field added or moved in BuildFacts shifts the values here.
  const about::BuildFacts facts{"0.8.1", "", "", "1a2b3c4d", "", true, "modified, from git",
                                "2026-11-20T04:40:14Z", "x86_64-linux-gnu", "release"};
  auto info = about_info("Deck", "0.8.1", "2.50.6", facts);
  // Compared as compact text rather than by key, which also fixes the order of the keys. Facts
  // that are empty stay in the reply as "" and are not left out.
  EXPECT_EQ(json::to_compact(about_info_reply(info)),
            R"({"app":"Deck","version":"0.8.1","suiteVersion":"0.8.1","release":"","build":"","commit":"1a2b3c4d",)"
            R"("commitDate":"","modified":true,"gitState":"modified, from git","built":"2026-11-20T04:40:14Z",)"
            R"("target":"x86_64-linux-gnu","profile":"release","shellVersion":"2.50.6"})");
}

// Lists each request with a word in front for the method used, so the order of showing and opening
// can be checked. Opening an address always fails here, which leaves showing the item as the one
// way to succeed.
class FakeOpener final : public platform::Opener {
 public:
  bool show_works = true;
  std::vector<std::string> asked;
  Status open_address(const std::string& uri) override {
    asked.push_back("open " + uri);
    return fail("no handler");
  }
  Status show_item(const std::string& uri) override {
    asked.push_back("show " + uri);
    return show_works ? Status() : fail("no file manager");
  }
  std::string folder_opener_name() override { return "nautilus"; }
};

TEST(RevealInFolder, ShowsWhereTheDeckLives) {
  TempDir dir;
  const std::string package = dir / "Q3 talk.ovdk";
  const std::string folder = dir / "talk";
  // The file and the folder below must really exist, because a deck whose path is gone gets a
  // different answer.
  put_file(package, "zip");
  std::filesystem::create_directories(folder);
  struct Case {
    const char* what;
    std::function<void(AppState&)> set;
    bool show_works;
    std::vector<std::string> asked;
    const char* answer;  // "" for success
  };
  // A scratch deck has a folder on disk but counts as not saved, so nothing is asked of the
  // system. For a deleted package the missing file is noticed first and again nothing is asked.
  // When showing the item fails, the folder that contains it is opened instead: for dir/talk that
  // is dir. Only after both have failed does the message name the folder opener.
  const Case cases[] = {
      {"no deck", [](AppState&) {}, true, {}, "Save the deck first. It is not a file on disk yet."},
      {"scratch deck",
       [&](AppState& s) {
         s.store.where = DeckFolder{folder};
         s.scratch = true;
       },
       true,
       {},
       "Save the deck first. It is not a file on disk yet."},
      {"package deck", [&](AppState& s) { s.store.where = DeckArchive{package, {}, nullptr}; }, true,
       {"show " + platform::file_uri(package)}, ""},
      {"folder deck", [&](AppState& s) { s.store.where = DeckFolder{folder}; }, true,
       {"show " + platform::file_uri(folder)}, ""},
      {"deleted outside the program",
       [&](AppState& s) { s.store.where = DeckArchive{dir / "gone.ovdk", {}, nullptr}; }, true, {},
       "The file is no longer there."},
      {"nothing opens it", [&](AppState& s) { s.store.where = DeckFolder{folder}; }, false,
       {"show " + platform::file_uri(folder), "open " + platform::file_uri(dir.path)},
       "The folder could not be opened (nautilus did not run)."},
  };
  for (const Case& c : cases) {
    AppStateLock state;
    {
      // The guard is released at the end of this block, since reveal_in_folder takes the same
      // state itself.
      auto g = state.lock();
      c.set(**g);
    }
    FakeOpener opener;
    opener.show_works = c.show_works;
    Status s = reveal_in_folder(state, opener);
    EXPECT_EQ(s.ok() ? "" : s.error(), c.answer) << c.what;
    EXPECT_EQ(opener.asked, c.asked) << c.what;
  }
  AppStateLock poisoned;
  poisoned.poison();
  FakeOpener opener;
  EXPECT_EQ(reveal_in_folder(poisoned, opener).error(), "poisoned lock: another task failed inside");
}

// Gives the two versions different values, so the reply shows which one landed in "version" and
// which in "shellVersion".
class VersionedApp final : public AppHandle {
 public:
  void emit(const std::string&, const json::Value&) override {}
  void emit_to(const std::string&, const std::string&, const json::Value&) override {}
  void run_on_window_thread(std::function<void()> task) override { task(); }
  void exit(int) override {}
  std::string app_version() const override { return "0.8.1"; }
  std::string shell_version() const override { return "2.50.6"; }
};

// Each row reaches its body; none of these cases gets as far as the
// desktop, which the tests above stand in for.
TEST(ShellRows, AnswerThroughTheCommandLayer) {
  EnvGuard env;
  // The spaces show that the value is trimmed on this route too, and the variable makes the answer
  // independent of any marker files on the machine.
  env.set(kPackageManagedVariable, " 1 ");
  // Declared before the runtime and the host because the host keeps plain pointers to them: locals
  // are destroyed in reverse order, so the states outlive both.
  AppStateLock deck;
  SharedState<StayAwake> awake;
  TaskRuntime runtime(2);
  CommandHost host;
  host.states.app_state = &deck;
  host.states.stay_awake = &awake;
  host.runtime = &runtime;
  struct Case {
    const char* name;
    const char* args;
    std::string answer;
  };
  // No press is noted in this test, yet the link row is refused for its address, so the address is
  // judged before the press. "Off" matches the starting state and therefore answers without asking
  // the system. The new application state holds no deck, which gives the reveal row its message.
  const Case cases[] = {
      {"package_managed", "{}", "true"},
      {"open_external", R"j({"url":"javascript:alert(1)"})j", "reject: That address is not one a link may open"},
      {"open_in_browser", R"({"url":"http://example.org"})", "reject: Only a secure web address can be opened"},
      {"set_stay_awake", R"({"on":false})", "false"},
      {"reveal_in_folder", R"({"id":"x"})", "reject: Save the deck first. It is not a file on disk yet."},
      {"import_asset", R"({"kind":"fonts"})", "reject: Unknown asset kind: fonts"},
  };
  for (const Case& c : cases) {
    MadeCall m = make_call(c.name, c.args, std::make_shared<VersionedApp>());
    // The call is moved away here; the answer arrives through m.answers, which stays behind.
    ASSERT_TRUE(dispatch_command(std::move(m.call), host)) << c.name;
    Answer a;
    // The body may run on the runtime's threads, so the answer has to be waited for before it is
    // read.
    ASSERT_TRUE(m.answers->wait(a)) << c.name;
    EXPECT_EQ((a.kind == Answer::reject ? "reject: " : "") + a.text, c.answer) << c.name;
  }
  // Handled apart from the table because the build facts in the middle differ from build to build;
  // only the fixed start and end are compared.
  MadeCall m = make_call("about_info", "{}", std::make_shared<VersionedApp>());
  ASSERT_TRUE(dispatch_command(std::move(m.call), host));
  Answer a;
  ASSERT_TRUE(m.answers->wait(a));
  EXPECT_EQ(a.text.rfind(R"({"app":"Deck","version":"0.8.1","suiteVersion":")", 0), 0u) << a.text;
  EXPECT_TRUE(a.text.ends_with(R"(,"shellVersion":"2.50.6"})")) << a.text;
  // Stops the workers while the states that the host points to are still alive.
  runtime.shutdown();
}

}  // namespace
