// Real files in a private temporary folder, another process that changes
// them, and a recorder of what the watcher announced and examined that
// tests wait on (with generous time limits, never measuring time).
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ovra/watch/watcher.h"

extern char** environ;

namespace ovra::watch::testing {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/ovra-watch-test-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

inline void put_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs a shell command in another process and waits for it; answers its
// exit status. The command sees the arguments as $1, $2, ...
inline int outside(const std::string& script, const std::vector<std::string>& args = {}) {
  std::vector<std::string> argv_text = {"/bin/sh", "-c", script, "sh"};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same without waiting; `finish` waits for it.
struct Outside {
  pid_t pid = 0;
  explicit Outside(const std::string& script, std::vector<std::string> args = {}) {
    std::vector<std::string> argv_text = {"/bin/sh", "-c", script, "sh"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ);
  }
  int finish() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Outside() {
    if (pid) finish();
  }
};

inline constexpr auto kPatience = std::chrono::seconds(30);

// What the watcher said, in order.
class Recorder {
 public:
  struct Said {
    std::string id;
    std::string word;
    bool operator==(const Said&) const = default;
  };

  OnChange on_change() {
    return [this](const std::string& id, Change c) { add(announced_, id, c); };
  }
  std::function<void(const std::string&, Change)> on_examined() {
    return [this](const std::string& id, Change c) { add(examined_, id, c); };
  }

  std::vector<Said> announced() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return announced_;
  }
  // Waits until `count` announcements were made.
  bool wait_announced(size_t count) { return wait(announced_, count); }
  // Waits until the watcher's thread has made `count` examinations.
  bool wait_examined(size_t count) { return wait(examined_, count); }
  size_t examined() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return examined_.size();
  }
  std::vector<Said> examinations() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return examined_;
  }

 private:
  void add(std::vector<Said>& to, const std::string& id, Change c) {
    std::lock_guard<std::mutex> lock(mutex_);
    to.push_back({id, std::string(change_word(c))});
    changed_.notify_all();
  }
  bool wait(const std::vector<Said>& list, size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return list.size() >= count; });
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Said> announced_;
  std::vector<Said> examined_;
};

}  // namespace ovra::watch::testing
