// The watcher running on its own: the notifier, the quiet period, the poll
// and the threads, with every change made by another process.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "ovra/watch/watcher.h"
#include "ovra/watch/watcher_testing.h"
#include "watch_fixtures.h"

using namespace ovra::watch;
using namespace ovra::watch::testing;
using Said = Recorder::Said;

namespace {

// Starts a watcher that reports its changes and examinations to `rec`. The tests declare `rec`
// before the watcher, so the watcher is destroyed first and `rec` outlives the callbacks handed
// out here.
std::unique_ptr<Watcher> running(Recorder& rec, bool notifier = true,
                                 std::chrono::milliseconds poll = std::chrono::milliseconds(1000)) {
  WatcherOptions options;
  options.use_notifier = notifier;
  options.poll_interval = poll;
  options.examined = rec.on_examined();
  auto w = start_watcher(rec.on_change(), options);
  EXPECT_TRUE(w) << w.error();
  return std::move(*w);
}

// SHA-256 writes 32 bytes through `d.data()`, so Digest must hold at least that many.
Digest sha256_of(const std::string& bytes) {
  Digest d{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d.data());
  return d;
}

// Waits until `done` holds, looking again every 50 ms.
template <class F>
bool eventually(F done) {
  auto end = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    // The deadline is tested only after `done` has failed, so a condition that holds on a late
    // look still counts.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A shell script taking the file as $1 and the new contents as $2. It writes a neighbour, such as
// talk.ovdk.new, and moves it over the file, so the file is replaced whole and never seen half
// written. The '%s' keeps percent signs in the contents literal.
const char* const kRenameOver = "printf '%s' \"$2\" > \"$1.new\" && mv \"$1.new\" \"$1\"";

TEST(WatcherThreads, ARenameOverTheFileIsOneChange) {
  TempDir dir;
  Recorder rec;
  auto w = running(rec);
  ASSERT_TRUE(w->has_notifier());
  const std::string file = dir / "talk.ovdk";
  put_file(file, "known");
  ASSERT_TRUE(w->watch_path(file, file).ok());
  // The file is not left to the poll, so this test exercises the notifier.
  EXPECT_FALSE(WatcherTesting::polled(*w, file));

  ASSERT_EQ(outside(kRenameOver, {file, "from another editor"}), 0);
  ASSERT_TRUE(rec.wait_announced(1));
  EXPECT_TRUE(w->write_held(file));
  // The same contents looked at again are no news.
  EXPECT_EQ(w->check_file(file), Change::changed);
  EXPECT_EQ(rec.announced(), (std::vector<Said>{{file, "changed"}}));
}

TEST(WatcherThreads, DeletedThenRestoredWithTheKnownContents) {
  TempDir dir;
  Recorder rec;
  auto w = running(rec);
  const std::string file = dir / "talk.ovdk";
  put_file(file, "known");
  ASSERT_TRUE(w->watch_path("id", file).ok());

  // The copy is taken before the deletion so that exactly the known bytes can come back later.
  ASSERT_EQ(outside("cp \"$1\" \"$1.keep\" && rm \"$1\"", {file}), 0);
  ASSERT_TRUE(rec.wait_announced(1));
  EXPECT_EQ(rec.announced(), (std::vector<Said>{{"id", "removed"}}));
  // A removed file does not hold writes, unlike the changed file in the test above.
  EXPECT_FALSE(w->write_held("id"));

  // Restoring the known contents announces nothing, so the test waits on examinations instead. The
  // count is taken before the move, so an examination made earlier cannot satisfy the wait.
  size_t seen = rec.examined();
  ASSERT_EQ(outside("mv \"$1.keep\" \"$1\"", {file}), 0);
  ASSERT_TRUE(eventually([&] {
    auto all = rec.examinations();
    return all.size() > seen && all.back() == Said{"id", "same"};
  }));
  EXPECT_EQ(rec.announced().size(), 1u);
  // Nothing is pending any more: a later deletion is news again.
  ASSERT_EQ(outside("rm \"$1\"", {file}), 0);
  ASSERT_TRUE(rec.wait_announced(2));
  EXPECT_EQ(rec.announced().back(), (Said{"id", "removed"}));
}

TEST(WatcherThreads, ABurstOfWritesEndsReportedAtItsLastContents) {
  TempDir dir;
  Recorder rec;
  auto w = running(rec);
  const std::string file = dir / "talk.ovdk";
  put_file(file, "known");
  ASSERT_TRUE(w->watch_path("id", file).ok());

  // Twenty writes 0.1 s apart last about two seconds, so how many announcements they cause depends
  // on timing. The test therefore fixes only the final digest, that of "version 19" as i runs from
  // 0 to 19, and that at least one announcement came, each of them "changed".
  ASSERT_EQ(outside("i=0; while [ $i -lt 20 ]; do printf 'version %s' $i > \"$1\"; i=$((i+1)); sleep 0.1; done",
                    {file}),
            0);
  ASSERT_TRUE(eventually([&] { return WatcherTesting::reported_digest(*w, "id") == sha256_of("version 19"); }));
  EXPECT_GE(rec.announced().size(), 1u);
  for (const Said& s : rec.announced()) EXPECT_EQ(s, (Said{"id", "changed"}));
}

TEST(WatcherThreads, WithoutTheNotifierEveryFileIsPolled) {
  TempDir dir;
  Recorder rec;
  auto w = running(rec, false);
  EXPECT_FALSE(w->has_notifier());
  const std::string file = dir / "talk.ovdk";
  put_file(file, "known");
  ASSERT_TRUE(w->watch_path("id", file).ok());
  EXPECT_TRUE(WatcherTesting::polled(*w, "id"));

  ASSERT_EQ(outside(kRenameOver, {file, "changed"}), 0);
  // Waiting here keeps the two changes apart; without it the deletion could come before the poll
  // had seen the new contents, and "changed" would be missing.
  ASSERT_TRUE(rec.wait_announced(1));
  ASSERT_EQ(outside("rm \"$1\"", {file}), 0);
  ASSERT_TRUE(rec.wait_announced(2));
  EXPECT_EQ(rec.announced(), (std::vector<Said>{{"id", "changed"}, {"id", "removed"}}));
}

TEST(WatcherThreads, AFileWhoseFolderCountFailedIsPolled) {
  TempDir dir;
  Recorder rec;
  auto w = running(rec);
  // The counts are poisoned before the file is registered, so `watch_path` meets the failure. It
  // must still succeed, with the file handed to the poll although the watcher has a notifier.
  WatcherTesting::poison_folder_counts(*w);
  const std::string file = dir / "talk.ovdk";
  put_file(file, "known");
  ASSERT_TRUE(w->watch_path("id", file).ok());
  EXPECT_TRUE(WatcherTesting::polled(*w, "id"));
  ASSERT_EQ(outside(kRenameOver, {file, "changed"}), 0);
  ASSERT_TRUE(rec.wait_announced(1));
  EXPECT_EQ(rec.announced(), (std::vector<Said>{{"id", "changed"}}));
}

TEST(WatcherThreads, AFolderThatGoesAwayLeavesItsFilesToThePoll) {
  TempDir dir;
  Recorder rec;
  auto w = running(rec);
  std::filesystem::create_directory(dir / "decks");
  const std::string file = dir / "decks/talk.ovdk";
  put_file(file, "known");
  ASSERT_TRUE(w->watch_path("id", file).ok());
  EXPECT_FALSE(WatcherTesting::polled(*w, "id"));

  ASSERT_EQ(outside("rm -r \"$1\"", {dir / "decks"}), 0);
  // The folder is made again only after the removal is announced, otherwise both steps could be
  // seen as one change.
  ASSERT_TRUE(rec.wait_announced(1));
  EXPECT_TRUE(WatcherTesting::polled(*w, "id"));

  // The new contents differ from "known", so the file's return is a change and not the silent
  // restoration tested above.
  ASSERT_EQ(outside("mkdir \"$1\" && printf other > \"$2\"", {dir / "decks", file}), 0);
  ASSERT_TRUE(rec.wait_announced(2));
  EXPECT_EQ(rec.announced(), (std::vector<Said>{{"id", "removed"}, {"id", "changed"}}));
}

TEST(WatcherThreads, AFolderStaysWatchedWhileAnyOfItsFilesIs) {
  TempDir dir;
  Recorder rec;
  // With a poll of one hour, the announcements awaited here can come in time only through the
  // notifier.
  auto w = running(rec, true, std::chrono::hours(1));
  put_file(dir / "a.ovdk", "a");
  put_file(dir / "b.ovdk", "b");
  ASSERT_TRUE(w->watch_path("a", dir / "a.ovdk").ok());
  ASSERT_TRUE(w->watch_path("b", dir / "b.ovdk").ok());
  // Both files lie in one folder, so dropping "a" must not end the folder watch that "b" still
  // needs.
  w->unwatch("a");
  ASSERT_EQ(outside(kRenameOver, {dir / "b.ovdk", "changed"}), 0);
  ASSERT_TRUE(rec.wait_announced(1));

  // The last file gone and registered again: the folder is watched anew.
  w->unwatch("b");
  ASSERT_TRUE(w->watch_path("a", dir / "a.ovdk").ok());
  ASSERT_EQ(outside(kRenameOver, {dir / "a.ovdk", "changed"}), 0);
  ASSERT_TRUE(rec.wait_announced(2));
  EXPECT_EQ(rec.announced(), (std::vector<Said>{{"b", "changed"}, {"a", "changed"}}));
}

TEST(WatcherThreads, AskedChecksRunOnTheWatchersThread) {
  TempDir dir;
  Recorder rec;
  // Neither notifier nor poll would see this change.
  auto w = running(rec, false, std::chrono::hours(1));
  const std::string file = dir / "talk.ovdk";
  put_file(file, "known");
  ASSERT_TRUE(w->watch_path("id", file).ok());
  ASSERT_EQ(outside(kRenameOver, {file, "changed"}), 0);
  w->request_check("id");
  // An id that was never registered is asked for as well; the list below expects no entry for it.
  w->request_check("not registered");
  ASSERT_TRUE(rec.wait_announced(1));
  EXPECT_EQ(rec.announced(), (std::vector<Said>{{"id", "changed"}}));
}

TEST(WatcherThreads, ThreadsAreNamed) {
  Recorder rec;
  auto w = running(rec);
  std::set<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    // Linux gives each thread of the process a folder under /proc/self/task, whose comm file holds
    // the thread's name and a newline, which getline drops.
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.insert(name);
  }
  EXPECT_TRUE(names.contains("ovra-watch"));
  // Linux keeps at most 15 bytes of a thread name, and this one has exactly 15; a longer name
  // could not be found here.
  EXPECT_TRUE(names.contains("ovra-watch-poll"));
}

}  // namespace
