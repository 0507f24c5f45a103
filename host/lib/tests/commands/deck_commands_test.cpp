// The deck commands as the page calls them: by name, with their keys.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "command_fakes.h"
#include "deck_fixtures.h"
#include "ovra/app_state.h"
#include "ovra/deck_lane.h"
#include "ovra/deck_open.h"
#include "ovra/dispatch.h"
#include "ovra/file_replace.h"

using namespace ovra;
using namespace ovra::testing;

namespace {

// Holds a state and a host that points at it. Because of that pointer, a copied or moved DeckHost
// would still refer to the first one's state.
struct DeckHost {
  AppStateLock state;
  CommandHost host;
  DeckHost() { host.states.app_state = &state; }

  // Dispatches and then waits, so a command finished on another thread reads the same as one
  // finished at once.
  std::string call(const std::string& name, const std::string& args) {
    MadeCall m = make_call(name, args);
    // The call is moved away, but `m.answers` stays behind and is where the reply is awaited.
    EXPECT_TRUE(dispatch_command(std::move(m.call), host));
    Answer a;
    // Kept distinct from a rejection, so a command that does not reply shows up as such.
    if (!m.answers->wait(a)) return "no answer";
    return (a.kind == Answer::reject ? "reject: " : "") + a.text;
  }
};

TEST(DeckCommands, ByNameWithTheirKeys) {
  // One folder becomes TMPDIR and receives the scratch deck; the other holds the deck on disk.
  // Keeping them apart lets the emptiness check below speak for the scratch folder alone.
  TempDir temp, dir;
  ::setenv("TMPDIR", temp.path.c_str(), 1);
  put_file(dir / "deck/manifest.json", R"({"title":"T","slides":[]})");
  DeckHost h;
  const std::string folder = dir / "deck";
  struct Case {
    std::string name;
    std::string args;
    std::string expected;
  };
  // The rows share one host and depend on their order: save_presentation is rejected while no deck
  // is loaded and gives null once create_scratch_presentation has run. cleanup_scratch must follow
  // the save, as it removes the folder that was saved into.
  const Case cases[] = {
      {"load_presentation", "{}",
       "reject: invalid args `folder` for command `load_presentation`: command load_presentation missing "
       "required key folder"},
      {"load_presentation", R"({"folder":")" + folder + R"("})",
       "reject: That presentation was not opened by you: " + folder},
      {"save_presentation", "{}", "reject: No presentation loaded"},
      {"create_scratch_presentation", R"({"title":"A<&"})",
       R"({"title":"Untitled Presentation","author":"Unknown","description":"","total_slides":1,)"
       R"("theme":{"background":"#ffffff","foreground":"#16181d","accent":"#c23049","secondary":"#5b3fa8"}})"},
      {"save_presentation", "{}", "null"},
      {"cleanup_scratch", "{}", "null"},
      {"deck_origin", "{}", "null"},
      {"get_theme_css", "{}",
       "\":root {\\n  --od-background: #ffffff;\\n  --od-foreground: #16181d;\\n  --od-accent: #c23049;\\n"
       "  --od-secondary: #5b3fa8;\\n  --od-muted: #737477;\\n  --od-on-accent: #ffffff;\\n"
       "  --od-surface: #f1f1f1;\\n  --od-border: #d0d1d2;\\n}\""},
  };
  for (const Case& c : cases) EXPECT_EQ(h.call(c.name, c.args), c.expected) << c.name << " " << c.args;
  EXPECT_TRUE(std::filesystem::is_empty(temp.path));  // the scratch folder is gone

  // The same call was rejected in the second row; the grant is what changes the answer. The
  // manifest has no author or theme, which come back as empty text and null.
  ASSERT_TRUE(grant_chosen_path(h.state, folder).ok());
  EXPECT_EQ(h.call("load_presentation", R"({"folder":")" + folder + R"("})"),
            R"({"title":"T","author":"","description":"","total_slides":0,"theme":null})");
  ::unsetenv("TMPDIR");
}

TEST(DeckCommands, AFailureInsideTheLockPoisonsTheLaterOnes) {
  DeckHost h;
  // The exception leaves the scope while the guard is held, and that is what poisons the lock.
  // Catching it lets the test go on to use the state.
  try {
    auto g = h.state.lock();
    throw std::runtime_error("failed inside");
  } catch (const std::runtime_error&) {
  }
  for (const char* name : {"load_presentation", "save_presentation", "create_scratch_presentation",
                           "cleanup_scratch", "get_theme_css", "deck_origin"}) {
    // One argument object serves the six names: it has the `folder` that load_presentation
    // requires, so the call gets past decoding and reaches the lock.
    EXPECT_EQ(h.call(name, R"({"folder":"/tmp","title":null})"),
              "reject: poisoned lock: another task failed inside")
        << name;
  }
}

// The package write of the test below: where it ran, and whether the call
// had been handed back before the write ended.
struct HeldWrite {
  // Guards `writer` and `dispatched` while the writing thread and the test both use them, and
  // pairs with `changed`.
  std::mutex mutex;
  std::condition_variable changed;
  std::thread::id writer;
  bool dispatched = false;
};
// At namespace scope because the hook receives a path-like string argument and no context through
// which to reach a local.
HeldWrite held_write;

void hold_the_write(const std::string&) {
  // The wait below releases this mutex, which lets the test take it and set `dispatched` while the
  // write is held.
  std::unique_lock<std::mutex> lock(held_write.mutex);
  held_write.writer = std::this_thread::get_id();
  // Bounded, so that a write made on the caller's thread ends the test as a
  // failure rather than a hang.
  held_write.changed.wait_for(lock, std::chrono::seconds(5), [] { return held_write.dispatched; });
}

TEST(DeckCommands, APackageRewriteDoesNotHoldUpTheThreadThatDeliveredTheCall) {
  TempDir dir;
  put_file(dir / "talk.ovdk", make_zip({{"manifest.json", R"({"title":"T","slides":[{"file":"a.html","title":"One"}]})"},
                                        {"a.html", "A"}}));
  DeckHost h;
  // Declared after `h`, so it is destroyed first, while the state its work uses still exists.
  DeckLane lane;
  h.host.lane = &lane;
  ASSERT_TRUE(grant_chosen_path(h.state, dir / "talk.ovdk").ok());
  // Loaded directly and before the hook is set, so the write that the hook holds is the one made
  // by save_presentation.
  auto loaded = load_presentation(dir / "talk.ovdk", h.state);
  ASSERT_TRUE(loaded.ok()) << loaded.error();

  set_before_rename_hook(hold_the_write);
  MadeCall m = make_call("save_presentation", "{}");
  EXPECT_TRUE(dispatch_command(std::move(m.call), h.host));
  bool written_first = false;
  {
    std::lock_guard<std::mutex> lock(held_write.mutex);
    written_first = held_write.writer != std::thread::id();
    // Set under the mutex, so the writer cannot miss it between testing the condition and going to
    // sleep.
    held_write.dispatched = true;
  }
  held_write.changed.notify_all();
  Answer a;
  // The answer is awaited before the hook is removed, so the save has finished with the hook by
  // then.
  ASSERT_TRUE(m.answers->wait(a));
  set_before_rename_hook(nullptr);
  EXPECT_EQ(a.kind, Answer::json);
  EXPECT_EQ(a.text, "null");
  EXPECT_FALSE(written_first) << "the call came back only after the package was written";
  EXPECT_NE(held_write.writer, std::this_thread::get_id());
  // Without this, a hook that did not run would pass the check above, because a default id also
  // differs from this thread's.
  EXPECT_NE(held_write.writer, std::thread::id());
}

TEST(DeckCommands, TheRowsThatLockTheDeckAreTheOnesTheLaneTakes) {
  // A job's end takes its scratch folder away, so it waits for the deck
  // work queued before it.
  for (const char* name : {"save_slide", "save_presentation", "get_slide", "file_watch", "reveal_in_folder", "convert_done"}) {
    // Dereferenced unchecked, so each name listed here has to be a registered command.
    EXPECT_TRUE(find_command(name)->locks_deck) << name;
  }
  for (const char* name : {"get_setting", "open_external", "set_stay_awake", "import_asset"}) {
    // Just the combination is ruled out: a command here may lock the deck provided it does not run
    // as sync.
    EXPECT_FALSE(find_command(name)->locks_deck && find_command(name)->runs == CommandRuns::sync) << name;
  }
}

}  // namespace
