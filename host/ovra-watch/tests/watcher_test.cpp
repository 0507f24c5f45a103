// The watcher's decisions, with examinations made by the test itself: no
// notifier and no poll run, so nothing is examined behind the test's back.
#include "ovra/watch/watcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "ovra/watch/watcher_testing.h"
#include "watch_fixtures.h"

using namespace ovra::watch;
using namespace ovra::watch::testing;
using ovra::Status;
using Said = Recorder::Said;

namespace {

std::unique_ptr<Watcher> quiet_watcher(Recorder& rec) {
  WatcherOptions options;
  options.use_notifier = false;
  options.poll_interval = std::chrono::hours(1);
  auto w = start_watcher(rec.on_change(), options);
  EXPECT_TRUE(w) << w.error();
  return std::move(*w);
}

// Puts the file into one of a few states, each with a time of its own so
// that no two writes can look alike by size and time alone.
class File {
 public:
  explicit File(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }

  // "K" known, "D" and "E" two other versions, "-" missing.
  void become(const std::string& state) {
    if (state == "-") {
      std::filesystem::remove(path_);
      return;
    }
    put_file(path_, state == "K" ? "known" : state == "D" ? "version d" : "version e, longer");
    ++tick_;
    timespec times[2] = {{1'600'000'000 + tick_, 0}, {1'600'000'000 + tick_, 0}};
    ::utimensat(AT_FDCWD, path_.c_str(), times, 0);
  }

 private:
  std::string path_;
  int tick_ = 0;
};

TEST(Watcher, PendingChanges) {
  struct Row {
    std::vector<std::string> before;  // states, each examined
    std::string event;                // a state examined, or "refresh"
    std::string told;                 // what the event announced
    bool held;                        // write_held afterwards
    std::string told_again;           // a second examination of the same state
  };
  const Row rows[] = {
      {{}, "K", "", false, ""},
      {{}, "D", "changed", true, ""},
      {{}, "-", "removed", false, ""},
      {{"D"}, "K", "", false, ""},
      {{"D"}, "D", "", true, ""},
      {{"D"}, "E", "changed", true, ""},
      {{"D"}, "-", "removed", false, ""},
      {{"-"}, "K", "", false, ""},
      {{"-"}, "D", "changed", true, ""},
      {{"-"}, "-", "", false, ""},
      {{"D"}, "refresh", "", false, ""},
      {{"-"}, "refresh", "", false, "removed"},
      {{"D", "E", "D"}, "D", "", true, ""},
      {{"D", "-", "D"}, "E", "changed", true, ""},
  };
  for (const Row& row : rows) {
    std::string name;
    for (const std::string& b : row.before) name += b + " ";
    name += "then " + row.event;
    TempDir dir;
    Recorder rec;
    auto w = quiet_watcher(rec);
    File file(dir / "talk.ovdk");
    file.become("K");
    ASSERT_TRUE(w->watch_path("id", file.path()).ok()) << name;
    for (const std::string& state : row.before) {
      file.become(state);
      w->check_file("id");
    }
    size_t told_before = rec.announced().size();
    if (row.event == "refresh") {
      w->refresh_fingerprint("id");
    } else {
      file.become(row.event);
      w->check_file("id");
    }
    auto said = rec.announced();
    std::string told = said.size() > told_before ? said.back().word : "";
    EXPECT_EQ(said.size() - told_before, told.empty() ? 0u : 1u) << name;
    EXPECT_EQ(told, row.told) << name;
    EXPECT_EQ(w->write_held("id"), row.held) << name;

    size_t told_now = rec.announced().size();
    w->check_file("id");
    said = rec.announced();
    EXPECT_EQ(said.size() > told_now ? said.back().word : "", row.told_again) << name;
  }
}

TEST(Watcher, RegisteringReadsTheFileAfresh) {
  TempDir dir;
  Recorder rec;
  auto w = quiet_watcher(rec);
  File file(dir / "talk.ovdk");
  file.become("K");

  Status missing = w->watch_path("gone", dir / "missing.ovdk");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "entity not found");
  EXPECT_EQ(w->file_lock_for("gone"), nullptr);

  ASSERT_TRUE(w->watch_path("id", file.path()).ok());
  file.become("D");
  EXPECT_EQ(w->check_file("id"), Change::changed);
  ASSERT_TRUE(w->write_held("id"));

  // A registration that fails leaves the earlier one as it was.
  EXPECT_FALSE(w->watch_path("id", dir / "missing.ovdk").ok());
  EXPECT_TRUE(w->write_held("id"));

  // Registering again starts from the file as it is now.
  FileLock before = w->file_lock_for("id");
  ASSERT_TRUE(w->watch_path("id", file.path()).ok());
  EXPECT_FALSE(w->write_held("id"));
  EXPECT_NE(w->file_lock_for("id"), before);
  EXPECT_EQ(w->check_file("id"), Change::same);
  EXPECT_EQ(rec.announced(), (std::vector<Said>{{"id", "changed"}}));
}

TEST(Watcher, RegisteringFromTheCallersReadTellsWhatChangedSince) {
  struct Row {
    std::string since;  // the state the file takes after the caller read "K"
    std::string answer;
    std::string told;
    bool known_is_read;
  };
  const Row rows[] = {
      {"", "", "", true},
      {"K", "", "", false},  // the same bytes, a later time
      {"D", "", "changed", true},
      {"-", "entity not found", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("since: " + row.since);
    TempDir dir;
    Recorder rec;
    WatcherOptions options;
    options.use_notifier = false;
    options.poll_interval = std::chrono::hours(1);
    options.examined = rec.on_examined();
    auto started = start_watcher(rec.on_change(), options);
    ASSERT_TRUE(started) << started.error();
    Watcher& w = **started;
    File file(dir / "talk.ovdk");
    file.become("K");
    auto read = read_version(file.path());
    ASSERT_TRUE(read);
    if (!row.since.empty()) file.become(row.since);

    Status s = w.watch_path("id", file.path(), *read.value);
    EXPECT_EQ(s ? "" : s.error(), row.answer);
    if (!s) {
      EXPECT_EQ(w.file_lock_for("id"), nullptr);
      continue;
    }
    if (!row.told.empty()) {
      // Told by the watcher's own thread, with no notice from the system.
      ASSERT_TRUE(rec.wait_announced(1));
      EXPECT_TRUE(w.write_held("id"));
    }
    EXPECT_EQ(w.check_file("id"), row.told.empty() ? Change::same : Change::changed);
    auto known = WatcherTesting::known_version(w, "id");
    ASSERT_TRUE(known);
    EXPECT_EQ(*known == *read.value, row.known_is_read);
    const std::vector<Said> told = row.told.empty() ? std::vector<Said>{} : std::vector<Said>{{"id", row.told}};
    EXPECT_EQ(rec.announced(), told);
  }
}

TEST(Watcher, OwnWritesUnderTheFileLockAreNeverReported) {
  TempDir dir;
  Recorder rec;
  auto w = quiet_watcher(rec);
  File file(dir / "talk.ovdk");
  file.become("K");
  ASSERT_TRUE(w->watch_path("id", file.path()).ok());

  {
    FileLock lock = w->file_lock_for("id");
    ASSERT_NE(lock, nullptr);
    std::lock_guard<std::mutex> hold(*lock);
    file.become("D");
    w->refresh_fingerprint("id");
  }
  EXPECT_EQ(w->check_file("id"), Change::same);

  // A check that starts while the program is half way through a write waits
  // for it and finds the version the write recorded.
  Change seen = Change::removed;
  {
    FileLock lock = w->file_lock_for("id");
    std::unique_lock<std::mutex> hold(*lock);
    put_file(file.path(), "half");
    std::thread check([&] { seen = w->check_file("id"); });
    // Room for the check to begin while the file is half written.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    file.become("E");
    w->refresh_fingerprint("id");
    hold.unlock();
    check.join();
  }
  EXPECT_EQ(seen, Change::same);
  EXPECT_TRUE(rec.announced().empty());
  EXPECT_FALSE(w->write_held("id"));
}

TEST(Watcher, AWritersOwnVersionIsTakenWhileTheFileIsStillTheOneWritten) {
  // The writer hands over the version it read back as it wrote. While the
  // file at the path is still that one, it becomes the known version as it
  // is, unread (here with a digest no reading would give); once another
  // file lies there, or the file was written again, the file is read.
  struct Row {
    const char* since;  // what happened after the writer's own look
    bool taken;
  };
  const Row rows[] = {{"nothing", true}, {"another file renamed over it", false}, {"written again", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.since);
    TempDir dir;
    Recorder rec;
    auto w = quiet_watcher(rec);
    File file(dir / "talk.ovdk");
    file.become("K");
    ASSERT_TRUE(w->watch_path("id", file.path()).ok());
    FileLock lock = w->file_lock_for("id");
    std::lock_guard<std::mutex> hold(*lock);
    file.become("D");
    auto look = file_fingerprint(file.path());
    FileVersion written{look.size, look.modified, {}, look.device, look.inode};
    written.digest.fill(0xAB);
    if (std::string(row.since) == "another file renamed over it") {
      put_file(dir / "other", "version d");
      timespec times[2] = {{1'600'000'000 + 1, 0}, {1'600'000'000 + 1, 0}};
      ::utimensat(AT_FDCWD, (dir / "other").c_str(), times, 0);
      std::filesystem::rename(dir / "other", file.path());
    } else if (std::string(row.since) == "written again") {
      file.become("E");
    }
    w->refresh_fingerprint("id", written);
    auto known = WatcherTesting::known_version(*w, "id");
    ASSERT_TRUE(known);
    auto read = read_version(file.path());
    ASSERT_TRUE(read);
    EXPECT_EQ(*known, row.taken ? written : *read.value);
    EXPECT_FALSE(w->write_held("id"));
  }
}

TEST(Watcher, SameBytesRewrittenTakeTheNewTime) {
  TempDir dir;
  Recorder rec;
  auto w = quiet_watcher(rec);
  File file(dir / "talk.ovdk");
  file.become("K");
  ASSERT_TRUE(w->watch_path("id", file.path()).ok());
  file.become("K");
  EXPECT_EQ(w->check_file("id"), Change::same);
  EXPECT_TRUE(rec.announced().empty());
  auto known = WatcherTesting::known_version(*w, "id");
  ASSERT_TRUE(known);
  EXPECT_TRUE(file_fingerprint(file.path()).matches(*known));
}

TEST(Watcher, TwoIdsForOneFileAreTwoRegistrations) {
  TempDir dir;
  Recorder rec;
  auto w = quiet_watcher(rec);
  File file(dir / "talk.ovdk");
  file.become("K");
  ASSERT_TRUE(w->watch_path("a", file.path()).ok());
  ASSERT_TRUE(w->watch_path("b", file.path()).ok());
  EXPECT_NE(w->file_lock_for("a"), w->file_lock_for("b"));
  file.become("D");
  w->check_file("a");
  EXPECT_TRUE(w->write_held("a"));
  EXPECT_FALSE(w->write_held("b"));
  w->check_file("b");
  w->unwatch("a");
  EXPECT_TRUE(w->write_held("b"));
  EXPECT_EQ(rec.announced(), (std::vector<Said>{{"a", "changed"}, {"b", "changed"}}));
}

TEST(Watcher, UnregisteredIdsChangeNothing) {
  TempDir dir;
  Recorder rec;
  auto w = quiet_watcher(rec);
  File file(dir / "talk.ovdk");
  file.become("K");
  ASSERT_TRUE(w->watch_path("id", file.path()).ok());
  FileLock lock = w->file_lock_for("id");
  w->unwatch("id");
  w->unwatch("id");

  file.become("D");
  EXPECT_EQ(w->check_file("id"), Change::same);
  w->refresh_fingerprint("id");
  EXPECT_FALSE(w->write_held("id"));
  EXPECT_EQ(w->file_lock_for("id"), nullptr);
  EXPECT_TRUE(rec.announced().empty());
  // The lock a writer took lives on after the registration.
  ASSERT_TRUE(lock->try_lock());
  lock->unlock();
}

TEST(Watcher, APoisonedRegistryDoesNothing) {
  TempDir dir;
  Recorder rec;
  auto w = quiet_watcher(rec);
  File file(dir / "talk.ovdk");
  file.become("K");
  ASSERT_TRUE(w->watch_path("id", file.path()).ok());
  file.become("D");
  WatcherTesting::poison_registry(*w);

  Status again = w->watch_path("other", file.path());
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "the watcher failed");
  EXPECT_EQ(w->check_file("id"), Change::same);
  EXPECT_FALSE(w->write_held("id"));
  EXPECT_EQ(w->file_lock_for("id"), nullptr);
  EXPECT_TRUE(w->ids_for_path(file.path()).empty());
  EXPECT_TRUE(rec.announced().empty());
}

TEST(Watcher, PathsNameRegisteredFiles) {
  TempDir dir;
  Recorder rec;
  auto w = quiet_watcher(rec);
  std::filesystem::create_directory(dir / "decks");
  std::filesystem::create_directory_symlink(dir.path + "/decks", dir / "link");
  put_file(dir / "decks/talk.ovdk", "k");
  put_file(dir / "decks/other.ovdk", "k");
  ASSERT_TRUE(w->watch_path("by link", dir / "link/talk.ovdk").ok());
  ASSERT_TRUE(w->watch_path("plain", dir / "decks/talk.ovdk").ok());
  using Ids = std::vector<std::string>;
  struct Case {
    std::string path;
    Ids ids;
  };
  const Case cases[] = {
      {dir / "decks/talk.ovdk", {"by link", "plain"}},
      {dir.path + "/decks//talk.ovdk", {"by link", "plain"}},
      {dir / "link/talk.ovdk", {"by link", "plain"}},
      {dir / "decks/other.ovdk", {}},
      {dir / "nowhere/talk.ovdk", {}},
      {dir / "decks/talk.OVDK", {}},
      {dir / "talk.ovdk", {}},
      {"talk.ovdk", {}},
      {dir / "decks/", {}},
  };
  for (const Case& c : cases) {
    Ids ids = w->ids_for_path(c.path);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.ids) << c.path;
  }
}

}  // namespace
