// The file watcher: tells when another program changed or removed a file
// the user has open, once per change, and never because of this program's
// own writes.
//
// Files are registered under an id (the text by which the page names the
// file). A folder holding registered files is watched by the system's
// change notifier; a file whose folder cannot be watched is polled every 5 s
// instead. The event thread "ovra-watch" examines a file once it has had no
// notice for 500 ms: it waits until the file stops changing, reads it when
// its size or time moved, and compares contents, so a save that rewrites
// the same bytes is no change.
//
// The program's own writes of a registered file follow one contract: take
// `file_lock_for(id)`, write, `refresh_fingerprint(id)` while still holding
// the lock, release. Every examination decides under the same lock, so it
// never sees a write half done and finds the written version recorded.
// While `write_held(id)` is true the user has not answered an outside
// change, and writers must not write over it.
//
// Lock order: a caller's own locks, then a file's lock, then the watcher's
// inner locks, which are never held while a file is read or while the
// change callback runs.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ovra/result.h"
#include "ovra/watch/file_version.h"

namespace ovra::watch {

// A file's lock, shared between the watcher's record of the file and every
// writer that obtained it, so that it outlives the record.
using FileLock = std::shared_ptr<std::mutex>;

// Called with the id and "changed" or "removed", on the thread that made the
// examination, while the file's lock is held: it must not wait for anything
// that may be waiting for that lock.
using OnChange = std::function<void(const std::string& id, Change change)>;

struct WatcherOptions {
  // Without the notifier every file is polled.
  bool use_notifier = true;
  std::chrono::milliseconds poll_interval{5000};
  std::chrono::milliseconds quiet_period{500};
  // Called after every examination the watcher's own thread makes, with the
  // answer; for tests and measurements.
  std::function<void(const std::string& id, Change change)> examined;
};

struct WatchShared;
struct FolderWatches;

class Watcher {
 public:
  ~Watcher();
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // Registers the file at `path` under `id`, afresh from the file as it is
  // now (an earlier registration under `id` is dropped). Failures: the
  // reading error's text ("entity not found" for a missing file), or "the
  // watcher failed"; an earlier registration then stays.
  Status watch_path(const std::string& id, const std::string& path);
  // The same, starting from `read`: the version of the file as the caller
  // read it before registering. Contents that are no longer those are
  // examined at once by the watcher's own thread, so a change another
  // program made in between is told like any later one.
  Status watch_path(const std::string& id, const std::string& path, const FileVersion& read);
  // Drops the registration; nothing when there is none.
  void unwatch(const std::string& id);
  // Examines the file now, on the calling thread, and announces what it
  // finds; may take about 10 s for a file that keeps changing.
  Change check_file(const std::string& id);
  // Has the watcher's own thread examine the file as soon as it is free,
  // without waiting for it.
  void request_check(const std::string& id);
  // The file as it is now becomes the known version; the pending change is
  // cleared. The caller holds the file's lock.
  void refresh_fingerprint(const std::string& id);
  // The same with the version a writer read back as it wrote the file
  // (`DigestBehind`): taken as it is while the file at the path is still
  // that one, same device, inode, size and time; otherwise the file is read.
  void refresh_fingerprint(const std::string& id, const FileVersion& written);
  // The file's lock, or null when `id` is not registered.
  FileLock file_lock_for(const std::string& id);
  // True exactly while an outside change to the file is unanswered.
  bool write_held(const std::string& id);
  // The ids whose file the path names.
  std::vector<std::string> ids_for_path(const std::string& path);

  // Whether the system change notifier runs.
  bool has_notifier();

 private:
  friend Result<std::unique_ptr<Watcher>> start_watcher(OnChange, WatcherOptions);
  friend struct WatcherTesting;
  Watcher() = default;
  Status register_path(const std::string& id, const std::string& path, const std::optional<FileVersion>& read);
  void refresh(const std::string& id, const FileVersion* written);

  std::shared_ptr<WatchShared> shared_;
  std::shared_ptr<FolderWatches> folders_;
  struct Threads;
  std::unique_ptr<Threads> threads_;
};

// Starts the event thread, the poll thread and the change notifier. A
// notifier that cannot be made leaves every file to the poll. A thread that
// cannot be made: "the watcher's thread starts" or "the poll thread starts".
Result<std::unique_ptr<Watcher>> start_watcher(OnChange on_change, WatcherOptions options = {});

}  // namespace ovra::watch
