/*
 * Runs a real watcher on files in temporary folders and checks which events, command answers and
 * package contents follow from changes to them. Running starts the watcher, sends its reports to
 * RecordingApp and its examinations to Examined, and installs it where the deck writers find it.
 * The examinations come from the watcher's own thread, so tests wait on condition variables
 * instead of sleeping. A typical test grants a path, registers it with file_watch, changes it
 * through a shell child process, then compares events and entries. The examination count has to be
 * read before the action whose examination is awaited.
 */
#include "ovra/file_watch.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "command_fakes.h"
#include "deck_fixtures.h"
#include "ovra/deck_open.h"
#include "ovra/deck_package.h"
#include "ovra/dispatch.h"

// POSIX leaves this declaration to the program. The child gets the same environment, so the shell
// finds cp, mv and rm through PATH.
extern char** environ;

using namespace ovra;
using namespace ovra::testing;

namespace {

// The upper bound of each wait, not a delay: a wait ends as soon as its condition holds, so only a
// failing test spends the thirty seconds.
constexpr auto kPatience = std::chrono::seconds(30);

// An application that keeps every event it was asked to send.
class RecordingApp final : public AppHandle {
 public:
  // Stored as the event name, a space and the compact payload, for example `deck-write-held null`,
  // so a test can compare whole events as text.
  void emit(const std::string& event, const json::Value& payload) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event + " " + json::to_compact(payload));
    changed_.notify_all();
  }
  // The target is dropped, so an event sent to one window and one sent to the whole application
  // look the same in the list.
  void emit_to(const std::string&, const std::string& event, const json::Value& payload) override {
    emit(event, payload);
  }
  // Runs the task at once on the calling thread, since no window loop exists here.
  void run_on_window_thread(std::function<void()> task) override { task(); }
  void exit(int) override {}

  std::vector<std::string> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  // Satisfied by `count` or more events and false after the time limit. Callers compare events()
  // or its size afterwards to notice a surplus.
  bool wait_events(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return events_.size() >= count; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

// What the watcher's own thread examined, to wait on.
class Examined {
 public:
  // The hook keeps a plain pointer to this object, so the object has to outlive the watcher that
  // calls it.
  std::function<void(const std::string&, watch::Change)> hook() {
    return [this](const std::string& id, watch::Change c) {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back(id + " " + std::string(watch::change_word(c)));
      changed_.notify_all();
    };
  }
  size_t count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_.size();
  }
  // Waits for an examination after the first `after` that answered `what`.
  bool wait_for(size_t after, const std::string& what) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] {
      // seen_ only grows, so a count taken earlier stays a valid starting index. The min keeps the
      // iterator inside the vector even if `after` is larger than what has been seen.
      return std::find(seen_.begin() + static_cast<long>(std::min(after, seen_.size())), seen_.end(), what) !=
             seen_.end();
    });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> seen_;
};

// A running watcher installed for the deck writers, as start-up installs
// the process-wide one.
struct Running {
  // Members are destroyed in reverse order: deck_watch before the watcher it was built over, and
  // the watcher before the `examined` object its hook points into. Reordering them would leave the
  // watcher's thread calling into a destroyed object.
  std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
  Examined examined;
  std::unique_ptr<watch::Watcher> watcher;
  std::unique_ptr<DeckWatch> deck_watch;

  Running() {
    watch::WatcherOptions options;
    options.examined = examined.hook();
    auto w = watch::start_watcher(file_changed_emitter(app), options);
    EXPECT_TRUE(w) << w.error();
    watcher = std::move(*w);
    deck_watch = deck_watch_over(*watcher, app);
    set_running_watcher(deck_watch.get());
  }
  // Takes the pointer out of the process-wide slot while deck_watch still exists; the members are
  // destroyed only after this body.
  ~Running() { set_running_watcher(nullptr); }
};

// Runs a shell script in another process, so the change really comes from outside this program.
// The extra "sh" becomes $0, which makes args[0] the script's $1. Answers the script's exit
// status, or -1 when it could not be spawned or was ended by a signal.
int outside(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> text = {"/bin/sh", "-c", script, "sh"};
  text.insert(text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers borrow the strings in `text`, so `text` must be complete before this loop and
  // stay unchanged until the spawn.
  for (std::string& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

EntryMap deck_entries() {
  return {
      {"manifest.json", EntryBytes(R"({"title":"T","author":{"name":"A"},"slides":[{"file":"a.html","title":"One"}]})")},
      {"a.html", EntryBytes("<p>a</p>")},
  };
}

// Reads the package from disk again, not the deck in memory. A failed read and a missing entry
// come back as text, so a failed comparison shows which of them happened.
std::string entry_of(const std::string& package, const std::string& name) {
  auto read = read_deck_archive(package);
  if (!read) return "error: " + read.error();
  auto it = read->entries.find(name);
  return it == read->entries.end() ? "absent" : it->second.str();
}

std::string answer_of(const Status& s) { return s ? "null" : "error: " + s.error(); }

// A lock held by the watcher for the id is the sign that it is watched. Granted files of other
// kinds and folders are answered with success yet stay unwatched, and the deck extension counts in
// capitals too. The missing file was never granted either, but its answer is about the path, not
// the grant.
TEST(FileWatchCommands, OnlyGrantedDeckFilesAreWatched) {
  TempDir dir;
  put_file(dir / "talk.ovdk", "k");
  put_file(dir / "OLD.ODSL", "k");
  put_file(dir / "talk.pptx", "k");
  put_file(dir / "folder/manifest.json", "{}");
  put_file(dir / "mine.ovdk", "k");
  Running r;
  AppStateLock state;
  {
    // The block gives the lock back before file_watch is handed the same state.
    auto g = state.lock();
    for (const char* p : {"talk.ovdk", "OLD.ODSL", "talk.pptx", "folder"}) grant_path(**g, dir / p);
  }
  struct Case {
    std::string id;
    bool running;
    std::string answer;
    bool watched;
  };
  const Case cases[] = {
      {dir / "talk.ovdk", true, "null", true},
      {dir / "OLD.ODSL", true, "null", true},
      {dir / "talk.pptx", true, "null", false},
      {dir / "folder", true, "null", false},
      {dir / "mine.ovdk", true, "error: That presentation was not opened by you: " + dir / "mine.ovdk", false},
      {dir / "gone.ovdk", true,
       "error: Invalid directory " + dir / "gone.ovdk" + ": No such file or directory (os error 2)", false},
      {dir / "talk.ovdk", false, "null", false},
  };
  for (const Case& c : cases) {
    // Clears what an earlier row registered. The last row uses talk.ovdk again without a watcher,
    // and the first row's registration would otherwise make it look watched.
    r.watcher->unwatch(c.id);
    Status s = file_watch(c.running ? r.watcher.get() : nullptr, state, c.id);
    EXPECT_EQ(answer_of(s), c.answer) << c.id;
    EXPECT_EQ(r.watcher->file_lock_for(c.id) != nullptr, c.watched) << c.id;
  }

  AppStateLock poisoned;
  poisoned.poison();
  EXPECT_EQ(answer_of(file_watch(r.watcher.get(), poisoned, dir / "talk.ovdk")),
            "error: poisoned lock: another task failed inside");
}

TEST(FileWatchCommands, RowsAnswerNullWithoutARunningWatcher) {
  // The rows mean something only if no earlier test left its watcher installed.
  ASSERT_EQ(running_file_watcher(), nullptr);
  TempDir dir;
  put_file(dir / "talk.ovdk", "k");
  SharedState<AppState> app_state;
  CommandHost host;
  host.states.app_state = &app_state;
  struct Case {
    std::string name;
    std::string args;
    std::string answer;
  };
  // Encoded as JSON so that the path is quoted and escaped when it is joined into the arguments.
  const std::string id = json::to_compact(json::Value(dir / "talk.ovdk"));
  const Case cases[] = {
      {"file_check", R"({"id":"x"})", "null"},
      {"file_keep", R"({"id":"x"})", "null"},
      {"file_unwatch", R"({"id":"x"})", "null"},
      {"file_watch", "{\"id\":" + id + "}", "That presentation was not opened by you: " + dir / "talk.ovdk"},
      {"file_check", "{}", "invalid args `id` for command `file_check`: command file_check missing required key id"},
  };
  // Goes through the dispatcher as a page's call does. Without a watcher, the arguments and the
  // grant are still checked: the ungranted path and the missing id are refused, the other rows
  // answer null.
  for (const Case& c : cases) {
    MadeCall made = make_call(c.name, c.args);
    ASSERT_TRUE(dispatch_command(std::move(made.call), host)) << c.name;
    Answer a;
    ASSERT_TRUE(made.answers->wait(a)) << c.name;
    EXPECT_EQ(a.text, c.answer) << c.name << " " << c.args;
  }
}

TEST(FileWatchCommands, AnOutsideChangeHoldsTheDecksWritesUntilKept) {
  TempDir dir;
  Running r;
  const std::string path = dir / "talk.ovdk";
  DeckArchive deck{path, deck_entries(), nullptr};
  ASSERT_TRUE(write_deck_archive(path, deck).ok());
  AppStateLock state;
  {
    auto g = state.lock();
    grant_path(**g, path);
  }
  ASSERT_TRUE(file_watch(r.watcher.get(), state, path).ok());

  // The program's own save is examined and found to be its own.
  size_t examined = r.examined.count();
  deck.entries["a.html"] = EntryBytes("<p>own save</p>");
  ASSERT_TRUE(rebuild_odsl(path, deck).ok());
  ASSERT_TRUE(r.examined.wait_for(examined, path + " same"));
  EXPECT_TRUE(r.app->events().empty());

  // Another program saves over it.
  EntryMap theirs = deck_entries();
  theirs["a.html"] = EntryBytes("<p>theirs</p>");
  DeckArchive other{dir / "theirs.ovdk", theirs, nullptr};
  ASSERT_TRUE(write_deck_archive(other.path, other).ok());
  // The new version is completed beside the deck and renamed over it, so the watched path goes
  // from one whole package to another and never shows a half-written one.
  ASSERT_EQ(outside("cp \"$1\" \"$2.new\" && mv \"$2.new\" \"$2\"", {other.path, path}), 0);
  ASSERT_TRUE(r.app->wait_events(1));
  const std::string changed = "file-changed {\"change\":\"changed\",\"id\":" + json::to_compact(json::Value(path)) + "}";
  EXPECT_EQ(r.app->events(), std::vector<std::string>{changed});

  // Edits are kept in memory and not written over their version.
  deck.entries["b.html"] = EntryBytes("<p>b</p>");
  // A held write still answers success. That it was held shows only in the unchanged package and
  // in the deck-write-held event.
  ASSERT_TRUE(rebuild_odsl(path, deck).ok());
  EXPECT_EQ(entry_of(path, "a.html"), "<p>theirs</p>");
  EXPECT_EQ(entry_of(path, "b.html"), "absent");
  EXPECT_EQ(r.app->events(), (std::vector<std::string>{changed, "deck-write-held null"}));

  // Keeping this version lets the next change write every edit, unreported.
  ASSERT_TRUE(file_keep(r.watcher.get(), path).ok());
  // Counted again here, because the earlier save already left a "same" for this path that would
  // satisfy the wait at once.
  examined = r.examined.count();
  deck.entries["c.html"] = EntryBytes("<p>c</p>");
  ASSERT_TRUE(rebuild_odsl(path, deck).ok());
  // The whole deck in memory replaces their version: a.html returns to the own save, and b.html,
  // held back before, arrives together with c.html.
  EXPECT_EQ(entry_of(path, "a.html"), "<p>own save</p>");
  EXPECT_EQ(entry_of(path, "b.html"), "<p>b</p>");
  EXPECT_EQ(entry_of(path, "c.html"), "<p>c</p>");
  ASSERT_TRUE(r.examined.wait_for(examined, path + " same"));
  EXPECT_EQ(r.app->events().size(), 2u);
}

// A removal is reported like a change but does not hold writes: the next save goes through without
// file_keep and without a deck-write-held event.
TEST(FileWatchCommands, ADeletedPackageIsWrittenBackByTheNextSave) {
  TempDir dir;
  Running r;
  const std::string path = dir / "talk.ovdk";
  DeckArchive deck{path, deck_entries(), nullptr};
  ASSERT_TRUE(write_deck_archive(path, deck).ok());
  AppStateLock state;
  {
    auto g = state.lock();
    grant_path(**g, path);
  }
  ASSERT_TRUE(file_watch(r.watcher.get(), state, path).ok());

  ASSERT_EQ(outside("rm \"$1\"", {path}), 0);
  ASSERT_TRUE(r.app->wait_events(1));
  EXPECT_EQ(r.app->events(),
            std::vector<std::string>{"file-changed {\"change\":\"removed\",\"id\":" +
                                     json::to_compact(json::Value(path)) + "}"});

  size_t examined = r.examined.count();
  deck.entries["a.html"] = EntryBytes("<p>kept</p>");
  ASSERT_TRUE(rebuild_odsl(path, deck).ok());
  EXPECT_EQ(entry_of(path, "a.html"), "<p>kept</p>");
  ASSERT_TRUE(r.examined.wait_for(examined, path + " same"));
  EXPECT_EQ(r.app->events().size(), 1u);
}

// Nothing touches the file after it is registered, so the awaited examination has to come from
// file_check. An unchanged file is examined as "same" and raises no event.
TEST(FileWatchCommands, AnAskedCheckIsMadeOnTheWatchersThread) {
  TempDir dir;
  Running r;
  const std::string path = dir / "talk.ovdk";
  put_file(path, "k");
  AppStateLock state;
  {
    auto g = state.lock();
    grant_path(**g, path);
  }
  ASSERT_TRUE(file_watch(r.watcher.get(), state, path).ok());
  size_t examined = r.examined.count();
  EXPECT_TRUE(file_check(r.watcher.get(), path).ok());
  ASSERT_TRUE(r.examined.wait_for(examined, path + " same"));
  EXPECT_TRUE(r.app->events().empty());
}

TEST(FileWatchCommands, AChangeBetweenTheOpeningAndTheWatchIsTold) {
  struct Case {
    std::string name;
    // Another program's write, after the deck was read and before the
    // window registers it: $1 the version written, $2 the deck.
    std::string script;
    bool theirs;  // new contents, rather than the same bytes again
  };
  const Case cases[] = {
      {"renamed over it", "cp \"$1\" \"$2.new\" && mv \"$2.new\" \"$2\"", true},
      {"rewritten in place", "cat \"$1\" > \"$2\"", true},
      {"the same bytes renamed over it", "cp \"$2\" \"$2.new\" && mv \"$2.new\" \"$2\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Running r;
    const std::string path = dir / "talk.ovdk";
    DeckArchive mine{path, deck_entries(), nullptr};
    ASSERT_TRUE(write_deck_archive(path, mine).ok());
    EntryMap theirs = deck_entries();
    theirs["a.html"] = EntryBytes("<p>theirs, a longer page</p>");
    DeckArchive other{dir / "theirs.ovdk", theirs, nullptr};
    ASSERT_TRUE(write_deck_archive(other.path, other).ok());
    AppStateLock state;
    {
      auto g = state.lock();
      grant_path(**g, path);
    }
    // The opening must come before the outside write and the registration after it. The watch then
    // has to compare the file with the version that was read, not with the one it finds when it
    // starts.
    auto opened = load_presentation(path, state);
    ASSERT_TRUE(opened) << opened.error();

    ASSERT_EQ(outside(c.script, {other.path, path}), 0);
    ASSERT_TRUE(file_watch(r.watcher.get(), state, path).ok());

    const std::string changed =
        "file-changed {\"change\":\"changed\",\"id\":" + json::to_compact(json::Value(path)) + "}";
    if (c.theirs) {
      ASSERT_TRUE(r.app->wait_events(1));
      EXPECT_EQ(r.app->events(), std::vector<std::string>{changed});
      // The next save keeps the edit in memory instead of writing over it.
      ASSERT_TRUE(save_presentation(state).ok());
      EXPECT_EQ(entry_of(path, "a.html"), "<p>theirs, a longer page</p>");
      EXPECT_EQ(r.app->events(), (std::vector<std::string>{changed, "deck-write-held null"}));
    } else {
      // The copied file is a new one with equal bytes, so it must not count as a change: the save
      // is written, examined as the program's own, and no event is sent.
      size_t examined = r.examined.count();
      ASSERT_TRUE(save_presentation(state).ok());
      EXPECT_EQ(entry_of(path, "a.html"), "<p>a</p>");
      ASSERT_TRUE(r.examined.wait_for(examined, path + " same"));
      EXPECT_TRUE(r.app->events().empty());
    }
  }
}

// A process whose threads cannot be made, so that starting the watcher
// ends it. Threadsafe death tests run in a fresh process, where no stack kept
// from earlier threads can be reused.
void start_without_room_for_threads() {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  // The first number in statm is the size of the address space in pages. With 5000 pages of 4096
  // bytes that is 20,480,000 bytes, and the limit below allows 1,048,576 more, too little for a
  // thread stack of the usual 8 MiB.
  rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
  rlimit limit{now + (1 << 20), now + (1 << 20)};
  ::setrlimit(RLIMIT_AS, &limit);
  start_file_watcher(std::make_shared<FakeApp>());
}

TEST(FileWatchStartDeathTest, AWatcherThreadThatCannotStartEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both the exit code and the text on standard error must match. The limit is set in the child
  // only, so the test process keeps its own address space.
  EXPECT_EXIT(start_without_room_for_threads(), ::testing::ExitedWithCode(101), "the watcher's thread starts");
}

}  // namespace
