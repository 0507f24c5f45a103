// A home of the test's own: HOME and the XDG and family folders point into a
// fresh temporary folder for the test's lifetime, so nothing ever touches the
// real user's files.
#pragma once

#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../platform/tests/env_guard.h"

namespace ovra::testing {

class TempHome {
 public:
  TempHome() {
    char tmpl[] = "/tmp/ovra-home-XXXXXX";
    dir = mkdtemp(tmpl);
    env.set("HOME", dir);
    env.set("XDG_CONFIG_HOME", dir + "/config");
    env.set("XDG_DATA_HOME", dir + "/data");
    env.set("LOCALAPPDATA", dir + "/local");
  }
  ~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  std::string config_dir() const { return dir + "/config/com.ovraoffice.deck"; }
  std::string settings_file() const { return config_dir() + "/settings.json"; }
  std::string prefs_dir() const { return dir + "/local/OvraOffice"; }
  std::string prefs_file() const { return prefs_dir() + "/prefs.json"; }

  std::string dir;
  EnvGuard env;
};

// The names of the files in a folder, sorted.
inline std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The names of the files created in `folder` while `action` runs, in order.
inline std::vector<std::string> names_created_during(const std::string& folder,
                                                     const std::function<void()>& action) {
  std::vector<std::string> names;
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return names;
  inotify_add_watch(fd, folder.c_str(), IN_CREATE);
  action();
  alignas(inotify_event) char buf[64 * 1024];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    for (char* p = buf; p < buf + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      if (e->len) names.emplace_back(e->name);
      p += sizeof(inotify_event) + e->len;
    }
  }
  close(fd);
  return names;
}

}  // namespace ovra::testing
