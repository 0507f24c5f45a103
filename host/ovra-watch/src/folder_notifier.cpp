/*
 * Turns inotify events for single folders into FsEvent values and passes them to one handler. A
 * background thread polls the inotify descriptor, translates raw events through the two maps under
 * the mutex, then calls the handler with the mutex released. Callers add and drop folders from
 * other threads under that same mutex, so both maps change together. An eventfd wakes the thread
 * when the object is destroyed.
 */
#include "folder_notifier.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ovra/io_error.h"

namespace ovra::watch {

namespace {

constexpr uint32_t kFolderMask = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                 IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The root folder keeps its single slash: "/" and "a" give "/a", not "//a".
std::string joined(const std::string& folder, const char* name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace

Result<std::unique_ptr<FolderNotifier>> FolderNotifier::create(Handler handler) {
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return fail(last_os_error());
  int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    std::string e = last_os_error();
    ::close(fd);
    return fail(e);
  }
  try {
    return std::make_unique<FolderNotifier>(fd, wake, std::move(handler));
  } catch (const std::system_error& e) {
    return fail(e.what());
  }
}

FolderNotifier::FolderNotifier(int inotify_fd, int wake_fd, Handler handler)
    : fd_(inotify_fd), wake_fd_(wake_fd), handler_(std::move(handler)) {
  // The destructor does not run for an object whose constructor threw, so both descriptors are
  // closed here.
  try {
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    ::close(fd_);
    ::close(wake_fd_);
    throw;
  }
}

FolderNotifier::~FolderNotifier() {
  uint64_t one = 1;
  (void)!::write(wake_fd_, &one, sizeof one);
  // Joining before the closes keeps run() from polling or reading a closed descriptor.
  if (thread_.joinable()) thread_.join();
  ::close(fd_);
  ::close(wake_fd_);
}

Status FolderNotifier::watch(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (watches_.contains(folder)) return {};
  // The lock spans this call and the map updates, so deliver() cannot see an event of the new
  // watch before its folder is recorded.
  int wd = ::inotify_add_watch(fd_, folder.c_str(), kFolderMask);
  if (wd < 0) return fail(last_os_error());
  folders_[wd].insert(folder);
  watches_[folder] = wd;
  return {};
}

void FolderNotifier::unwatch(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto w = watches_.find(folder);
  if (w == watches_.end()) return;
  int wd = w->second;
  watches_.erase(w);
  auto f = folders_.find(wd);
  if (f == folders_.end()) return;
  f->second.erase(folder);
  // Another text for the same folder still needs the shared watch.
  if (!f->second.empty()) return;
  folders_.erase(f);
  ::inotify_rm_watch(fd_, wd);
}

void FolderNotifier::deliver(const inotify_event& e, std::vector<FsEvent>& out) {
  // Tested before the lookup because an overflow event carries descriptor -1, which belongs to no
  // folder.
  if (e.mask & IN_Q_OVERFLOW) {
    out.push_back({FsEvent::Kind::overflow, {}});
    return;
  }
  auto f = folders_.find(e.wd);
  // A watch this notifier already dropped.
  if (f == folders_.end()) return;
  const std::set<std::string>& names = f->second;

  if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
    // Copied because erasing the map entry destroys the set that `names` refers to.
    std::vector<std::string> lost(names.begin(), names.end());
    for (const std::string& folder : lost) watches_.erase(folder);
    folders_.erase(f);
    // A moved folder keeps its watch but no longer lies at its path.
    if (!(e.mask & IN_IGNORED)) ::inotify_rm_watch(fd_, e.wd);
    out.push_back({FsEvent::Kind::folder_lost, std::move(lost)});
    return;
  }
  // Without a name the event concerns the folder itself, not a file in it.
  if (e.len == 0) return;

  FsEvent::Kind kind;
  if (e.mask & IN_CLOSE_WRITE) {
    kind = FsEvent::Kind::close_write;
  } else if (e.mask & IN_MODIFY) {
    kind = FsEvent::Kind::modify;
  } else if (e.mask & (IN_CREATE | IN_MOVED_TO)) {
    kind = FsEvent::Kind::create;
  } else if (e.mask & (IN_DELETE | IN_MOVED_FROM)) {
    kind = FsEvent::Kind::remove;
  } else {
    kind = FsEvent::Kind::metadata;
  }
  FsEvent event{kind, {}};
  for (const std::string& folder : names) event.paths.push_back(joined(folder, e.name));
  out.push_back(std::move(event));
}

void FolderNotifier::run() {
  alignas(inotify_event) char buffer[64 * 1024];
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    std::vector<FsEvent> events;
    for (;;) {
      // The descriptor is non-blocking, so the loop drains the queue until read fails with EAGAIN.
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (n == 0) break;
      std::lock_guard<std::mutex> lock(mutex_);
      for (ssize_t at = 0; at < n;) {
        auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        deliver(*e, events);
        // `len` counts the name with its padding, so this lands on the next event's header.
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    // A writer's every write is one event; in a row they say nothing more
    // than once. The handler takes the watcher's own locks; none of ours is
    // held.
    for (size_t i = 0; i < events.size(); ++i) {
      // Only neighbours are compared: modify, modify, close_write on one file reaches the handler
      // as modify, close_write.
      if (i > 0 && events[i].kind == events[i - 1].kind && events[i].paths == events[i - 1].paths) continue;
      handler_(events[i]);
    }
  }
}

}  // namespace ovra::watch
