// The system change notifier: watches single folders, not recursively, and
// hands every event to one handler on a thread of its own. On Linux it is
// inotify. Only events that can mean a new state of a file are asked for:
// opening, reading and closing without writing are never delivered, so the
// handler sees a close only after a write.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ovra/result.h"

struct inotify_event;

namespace ovra::watch {

struct FsEvent {
  enum class Kind {
    close_write,
    modify,
    create,
    remove,
    metadata,
    // The folder itself went away (deleted, moved, unmounted): nothing in it
    // is noticed any more. `paths` holds the folder.
    folder_lost,
    // The system dropped events: any watched file may have changed.
    overflow,
  } kind;
  std::vector<std::string> paths;
};

class FolderNotifier {
 public:
  using Handler = std::function<void(const FsEvent&)>;

  // Starts the notifier and its thread; the failure is the system's text.
  static Result<std::unique_ptr<FolderNotifier>> create(Handler handler);
  // Stops the thread; the handler is not called any more once this returns.
  ~FolderNotifier();

  Status watch(const std::string& folder);
  void unwatch(const std::string& folder);

  FolderNotifier(int inotify_fd, int wake_fd, Handler handler);

 private:
  void run();
  void deliver(const ::inotify_event& e, std::vector<FsEvent>& out);

  int fd_;
  int wake_fd_;
  Handler handler_;
  std::mutex mutex_;
  // One watch can serve several folder texts naming the same folder.
  std::map<int, std::set<std::string>> folders_;
  std::map<std::string, int> watches_;
  std::thread thread_;
};

}  // namespace ovra::watch
