#include "ovra/watch/watcher.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "folder_notifier.h"
#include "ovra/shared_state.h"
#include "notice_channel.h"
#include "ovra/watch/watcher_testing.h"

namespace ovra::watch {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kIdleWait = std::chrono::seconds(3600);

struct PendingChange {
  enum class Kind { none, changed, removed } kind = Kind::none;
  // The version reported as changed.
  FileVersion reported;
};

}  // namespace

struct WatchEntry {
  std::string path;
  std::string folder;
  std::optional<std::string> name;
  FileVersion version;
  FileLock lock;
  PendingChange pending;
};

struct WatchShared {
  OnChange on_change;
  SharedState<std::unordered_map<std::string, WatchEntry>> registry;
  // Registered files whose folder the notifier does not watch.
  SharedState<std::unordered_set<std::string>> poll_set;
};

struct FolderWatches {
  SharedState<std::unique_ptr<FolderNotifier>> notifier;
  // Registered files relying on the notifier, by folder; a folder is watched
  // exactly while it is here.
  SharedState<std::map<std::string, uint64_t>> counts;
};

namespace {

// Wakes the poll thread early when the watcher goes.
struct Stopper {
  std::mutex mutex;
  std::condition_variable woken;
  bool stopped = false;

  // True once stopped; otherwise after `d`.
  bool wait(std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> lock(mutex);
    return woken.wait_for(lock, d, [&] { return stopped; });
  }
  void stop() {
    std::lock_guard<std::mutex> lock(mutex);
    stopped = true;
    woken.notify_all();
  }
};

FileLock lock_for(WatchShared& s, const std::string& id) {
  auto reg = s.registry.lock();
  if (!reg) return nullptr;
  auto it = (*reg)->find(id);
  return it == (*reg)->end() ? nullptr : it->second.lock;
}

// The table of pending changes: what an examination's answer does to the
// entry, and whether it is news.
bool record(WatchEntry& e, const Comparison& c) {
  using Kind = PendingChange::Kind;
  switch (c.change) {
    case Change::same:
      if (c.version) e.version = *c.version;
      e.pending = {};
      return false;
    case Change::changed: {
      bool told = e.pending.kind == Kind::changed && e.pending.reported.digest == c.version->digest;
      e.pending = {Kind::changed, *c.version};
      return !told;
    }
    case Change::removed: {
      bool told = e.pending.kind == Kind::removed;
      e.pending = {Kind::removed, {}};
      return !told;
    }
  }
  return false;
}

Change check_file(WatchShared& s, const std::string& id) {
  FileLock lock = lock_for(s, id);
  if (!lock) return Change::same;
  std::string path;
  {
    auto reg = s.registry.lock();
    if (!reg) return Change::same;
    auto it = (*reg)->find(id);
    if (it == (*reg)->end()) return Change::same;
    path = it->second.path;
  }
  auto is_known = [&](const Fingerprint& look) {
    auto reg = s.registry.lock();
    if (!reg) return false;
    auto it = (*reg)->find(id);
    return it != (*reg)->end() && look.matches(it->second.version);
  };
  // The wait for a writer to finish runs without the file's lock, so that
  // this program's own saves never wait up to 10 s behind it; the decision
  // below is made under the lock, with the version as it is then.
  if (settle(path, is_known).failed()) return Change::same;

  std::lock_guard<std::mutex> hold(*lock);
  FileVersion known;
  {
    auto reg = s.registry.lock();
    if (!reg) return Change::same;
    auto it = (*reg)->find(id);
    // Registered afresh meanwhile: that registration has just read the file.
    if (it == (*reg)->end() || it->second.lock != lock) return Change::same;
    path = it->second.path;
    known = it->second.version;
  }
  Comparison c = compare_with_known(path, known, file_fingerprint(path));
  // A file that could not be looked at or read says nothing about itself:
  // an unanswered change stays unanswered.
  if (c.inconclusive) return Change::same;

  bool news = false;
  {
    auto reg = s.registry.lock();
    if (reg) {
      auto it = (*reg)->find(id);
      if (it != (*reg)->end() && it->second.lock == lock) news = record(it->second, c);
    }
  }
  if (news) s.on_change(id, c.change);
  return c.change;
}

std::vector<std::string> ids_for_path(WatchShared& s, const std::string& path) {
  fs::path p(path);
  if (!p.has_filename() || !p.has_parent_path()) return {};
  const std::string name = p.filename().string();
  const fs::path parent = p.parent_path();
  auto reg = s.registry.lock();
  if (!reg) return {};
  std::optional<std::optional<fs::path>> canonical_parent;
  std::vector<std::string> ids;
  for (const auto& [id, e] : **reg) {
    if (!e.name || *e.name != name) continue;
    const fs::path folder(e.folder);
    if (folder == parent) {
      ids.push_back(id);
      continue;
    }
    if (!canonical_parent) {
      std::error_code ec;
      fs::path c = fs::canonical(parent, ec);
      canonical_parent.emplace();
      if (!ec) *canonical_parent = std::move(c);
    }
    if (*canonical_parent && folder == **canonical_parent) ids.push_back(id);
  }
  return ids;
}

std::vector<std::string> all_ids(WatchShared& s) {
  std::vector<std::string> ids;
  auto reg = s.registry.lock();
  if (reg) {
    for (const auto& [id, e] : **reg) ids.push_back(id);
  }
  return ids;
}

// A folder the notifier no longer watches: its files go to the poll, and
// each is examined, since the folder's end may have taken them along.
void folder_lost(WatchShared& s, FolderWatches* folders, const std::string& folder, const NoticeChannel::Sender& tx) {
  if (folders) {
    auto counts = folders->counts.lock();
    if (counts) (*counts)->erase(folder);
  }
  std::vector<std::string> ids;
  {
    auto reg = s.registry.lock();
    if (!reg) return;
    for (const auto& [id, e] : **reg) {
      if (fs::path(e.folder) == fs::path(folder)) ids.push_back(id);
    }
  }
  {
    auto set = s.poll_set.lock();
    if (set) (*set)->insert(ids.begin(), ids.end());
  }
  for (const std::string& id : ids) tx.send({id});
}

void on_fs_event(WatchShared& s, FolderWatches* folders, const NoticeChannel::Sender& tx, const FsEvent& event) {
  switch (event.kind) {
    case FsEvent::Kind::overflow:
      // Events were dropped: every file is looked at again, which reads the
      // contents only of those whose size or time moved.
      for (const std::string& id : all_ids(s)) tx.send({id});
      return;
    case FsEvent::Kind::folder_lost:
      for (const std::string& folder : event.paths) folder_lost(s, folders, folder, tx);
      return;
    default:
      for (const std::string& path : event.paths) {
        for (const std::string& id : ids_for_path(s, path)) tx.send({id});
      }
  }
}

void event_thread(std::weak_ptr<WatchShared> weak, NoticeChannel::Receiver rx, std::chrono::milliseconds quiet,
                  std::function<void(const std::string&, Change)> examined) {
  std::unordered_map<std::string, Clock::time_point> last_notice;
  for (;;) {
    Clock::duration wait = kIdleWait;
    if (!last_notice.empty()) {
      const auto now = Clock::now();
      wait = Clock::duration::max();
      for (const auto& [id, t] : last_notice) wait = std::min<Clock::duration>(wait, t + quiet - now);
      wait = std::max<Clock::duration>(wait, Clock::duration::zero());
    }
    std::vector<std::string> asked;
    auto take = [&](Notice&& n) {
      if (n.now) {
        if (std::find(asked.begin(), asked.end(), n.id) == asked.end()) asked.push_back(std::move(n.id));
      } else {
        last_notice[std::move(n.id)] = Clock::now();
      }
    };
    Notice notice;
    auto got = rx.receive(wait, notice);
    if (got == NoticeChannel::Receiver::Got::closed) return;
    if (got == NoticeChannel::Receiver::Got::notice) {
      take(std::move(notice));
      while (auto more = rx.try_receive()) take(std::move(*more));
    }

    const auto now = Clock::now();
    std::vector<std::string> due;
    for (const auto& [id, t] : last_notice) {
      if (now - t >= quiet) due.push_back(id);
    }
    if (due.empty() && asked.empty()) continue;
    std::shared_ptr<WatchShared> s = weak.lock();
    if (!s) return;
    for (const std::string& id : due) {
      last_notice.erase(id);
      Change c = check_file(*s, id);
      if (examined) examined(id, c);
    }
    for (const std::string& id : asked) {
      Change c = check_file(*s, id);
      if (examined) examined(id, c);
    }
  }
}

void poll_thread(std::weak_ptr<WatchShared> weak, NoticeChannel::Sender tx, std::shared_ptr<Stopper> stopper,
                 std::chrono::milliseconds interval) {
  using Kind = PendingChange::Kind;
  for (;;) {
    if (stopper->wait(interval)) return;
    std::shared_ptr<WatchShared> s = weak.lock();
    if (!s) return;
    std::vector<std::string> ids;
    {
      auto set = s->poll_set.lock();
      if (set) ids.assign((*set)->begin(), (*set)->end());
    }
    for (const std::string& id : ids) {
      bool send = false;
      {
        auto reg = s->registry.lock();
        if (!reg) continue;
        auto it = (*reg)->find(id);
        if (it == (*reg)->end()) continue;
        const WatchEntry& e = it->second;
        Fingerprint look = file_fingerprint(e.path);
        if (look.missing()) {
          send = e.pending.kind != Kind::removed;
        } else if (look.present()) {
          // A change already told keeps differing from the known version
          // until it is answered; looking again at the same state every 5 s
          // would hash the whole file each time for nothing.
          bool told = e.pending.kind == Kind::changed && look.matches(e.pending.reported);
          send = !look.matches(e.version) && !told;
        }
      }
      if (send && !tx.send({id})) return;
    }
  }
}

}  // namespace

struct Watcher::Threads {
  std::shared_ptr<Stopper> stopper = std::make_shared<Stopper>();
  NoticeChannel::Sender requests;
  std::thread event;
  std::thread poll;
};

Watcher::~Watcher() {
  if (threads_) threads_->stopper->stop();
  // The notifier's thread is stopped first and outside every lock: its
  // handler may be waiting for one.
  std::unique_ptr<FolderNotifier> notifier;
  if (folders_) notifier = std::move(*folders_->notifier.lock_even_if_poisoned());
  notifier.reset();
  shared_.reset();
  folders_.reset();
  if (!threads_) return;
  threads_->requests = NoticeChannel::Sender();
  if (threads_->poll.joinable()) threads_->poll.join();
  if (threads_->event.joinable()) threads_->event.join();
}

Result<std::unique_ptr<Watcher>> start_watcher(OnChange on_change, WatcherOptions options) {
  std::unique_ptr<Watcher> w(new Watcher());
  w->shared_ = std::make_shared<WatchShared>();
  w->shared_->on_change = std::move(on_change);
  w->folders_ = std::make_shared<FolderWatches>();
  w->threads_ = std::make_unique<Watcher::Threads>();

  auto [tx, rx] = NoticeChannel::open();
  w->threads_->requests = tx;
  std::weak_ptr<WatchShared> weak = w->shared_;
  try {
    w->threads_->event = std::thread(event_thread, weak, std::move(rx), options.quiet_period, options.examined);
    // Named by the starter, so the names are there as soon as the threads.
    ::pthread_setname_np(w->threads_->event.native_handle(), "ovra-watch");
  } catch (const std::system_error&) {
    return fail("the watcher's thread starts");
  }
  try {
    w->threads_->poll = std::thread(poll_thread, weak, tx, w->threads_->stopper, options.poll_interval);
    ::pthread_setname_np(w->threads_->poll.native_handle(), "ovra-watch-poll");
  } catch (const std::system_error&) {
    return fail("the poll thread starts");
  }

  if (options.use_notifier) {
    std::shared_ptr<WatchShared> shared = w->shared_;
    std::weak_ptr<FolderWatches> folders = w->folders_;
    auto notifier = FolderNotifier::create([shared, folders, tx](const FsEvent& event) {
      std::shared_ptr<FolderWatches> f = folders.lock();
      on_fs_event(*shared, f.get(), tx, event);
    });
    if (notifier) {
      if (auto slot = w->folders_->notifier.lock()) **slot = std::move(*notifier);
    }
  }
  return w;
}

Status Watcher::watch_path(const std::string& id, const std::string& path) {
  return register_path(id, path, std::nullopt);
}

Status Watcher::watch_path(const std::string& id, const std::string& path, const FileVersion& read) {
  return register_path(id, path, read);
}

Status Watcher::register_path(const std::string& id, const std::string& path, const std::optional<FileVersion>& read) {
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  const std::string file = ec ? path : canonical.string();
  // The file still as the caller read it needs no second reading.
  std::optional<FileVersion> known;
  if (read && file_fingerprint(file).matches(*read)) known = *read;
  bool differs = false;
  if (!known) {
    auto version = read_version(file);
    if (!version) return fail(version.failure.text);
    known = *version.value;
    // New contents since the caller's read stay unknown, so that they are
    // told; the same contents only moved in time.
    if (read && read->digest != known->digest) {
      known = *read;
      differs = true;
    }
  }

  const fs::path p(file);
  std::string folder = p.has_parent_path() ? p.parent_path().string() : std::string();
  std::optional<std::string> name;
  if (p.has_filename()) name = p.filename().string();

  unwatch(id);
  {
    auto reg = shared_->registry.lock();
    if (!reg) return fail("the watcher failed");
    (*reg)->insert_or_assign(id, WatchEntry{file, folder, name, *known, std::make_shared<std::mutex>(), {}});
  }

  // A file whose folder has no watch of the notifier is polled; that
  // includes a folder count that cannot be trusted after a failure, since
  // a file watched by neither would never be noticed again.
  bool polled = true;
  if (auto counts = folders_->counts.lock()) {
    uint64_t& count = (**counts)[folder];
    if (count++ > 0) {
      polled = false;
    } else {
      if (auto slot = folders_->notifier.lock(); slot && **slot) polled = !(**slot)->watch(folder).ok();
      if (polled) (*counts)->erase(folder);
    }
  }
  if (polled) {
    if (auto set = shared_->poll_set.lock()) (*set)->insert(id);
  }
  // No notice will come for a change made before the folder was watched.
  if (differs) request_check(id);
  return {};
}

void Watcher::unwatch(const std::string& id) {
  std::string folder;
  {
    auto reg = shared_->registry.lock();
    if (!reg) return;
    auto it = (*reg)->find(id);
    if (it == (*reg)->end()) return;
    folder = it->second.folder;
    (*reg)->erase(it);
  }
  {
    auto set = shared_->poll_set.lock();
    if (set && (*set)->erase(id) > 0) return;
  }
  auto counts = folders_->counts.lock();
  if (!counts) return;
  auto it = (*counts)->find(folder);
  if (it == (*counts)->end()) return;
  if (--it->second > 0) return;
  (*counts)->erase(it);
  if (auto slot = folders_->notifier.lock(); slot && **slot) (**slot)->unwatch(folder);
}

Change Watcher::check_file(const std::string& id) { return watch::check_file(*shared_, id); }

void Watcher::request_check(const std::string& id) { threads_->requests.send({id, true}); }

void Watcher::refresh_fingerprint(const std::string& id) { refresh(id, nullptr); }

void Watcher::refresh_fingerprint(const std::string& id, const FileVersion& written) { refresh(id, &written); }

void Watcher::refresh(const std::string& id, const FileVersion* written) {
  std::string path;
  {
    auto reg = shared_->registry.lock();
    if (!reg) return;
    auto it = (*reg)->find(id);
    if (it == (*reg)->end()) return;
    path = it->second.path;
  }
  // The file the writer hashed as it wrote needs no second reading while it
  // is still the one at the path.
  std::optional<FileVersion> version;
  if (written && file_fingerprint(path).matches(*written)) {
    version = *written;
  } else if (auto read = read_version(path)) {
    version = *read.value;
  }
  auto reg = shared_->registry.lock();
  if (!reg) return;
  auto it = (*reg)->find(id);
  if (it == (*reg)->end()) return;
  if (version) it->second.version = *version;
  it->second.pending = {};
}

FileLock Watcher::file_lock_for(const std::string& id) { return lock_for(*shared_, id); }

bool Watcher::write_held(const std::string& id) {
  auto reg = shared_->registry.lock();
  if (!reg) return false;
  auto it = (*reg)->find(id);
  return it != (*reg)->end() && it->second.pending.kind == PendingChange::Kind::changed;
}

std::vector<std::string> Watcher::ids_for_path(const std::string& path) { return watch::ids_for_path(*shared_, path); }

bool Watcher::has_notifier() {
  auto slot = folders_->notifier.lock();
  return slot && **slot;
}

// ---- For tests ----------------------------------------------------------------

std::optional<FileVersion> WatcherTesting::known_version(Watcher& w, const std::string& id) {
  auto reg = w.shared_->registry.lock();
  if (!reg) return std::nullopt;
  auto it = (*reg)->find(id);
  if (it == (*reg)->end()) return std::nullopt;
  return it->second.version;
}

bool WatcherTesting::polled(Watcher& w, const std::string& id) {
  auto set = w.shared_->poll_set.lock();
  return set && (*set)->contains(id);
}

std::optional<Digest> WatcherTesting::reported_digest(Watcher& w, const std::string& id) {
  auto reg = w.shared_->registry.lock();
  if (!reg) return std::nullopt;
  auto it = (*reg)->find(id);
  if (it == (*reg)->end() || it->second.pending.kind != PendingChange::Kind::changed) return std::nullopt;
  return it->second.pending.reported.digest;
}

void WatcherTesting::poison_registry(Watcher& w) { w.shared_->registry.poison(); }

void WatcherTesting::poison_folder_counts(Watcher& w) { w.folders_->counts.poison(); }

}  // namespace ovra::watch
