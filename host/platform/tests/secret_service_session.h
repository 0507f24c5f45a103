// A Secret Service of the test process's own: a private D-Bus session with
// gnome-keyring in it, its key ring unlocked, kept in a temporary folder. It
// starts once per process and points DBUS_SESSION_BUS_ADDRESS at itself; it
// ends by itself once the process has gone, because its shell waits on a pipe
// that only this process holds open. Nothing of the real user's key ring is
// ever touched.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace ovra::testing {

// The session's address, or empty with `why` set when it could not start.
inline std::string start_secret_service(std::string* why = nullptr) {
  static std::string address;
  static std::string failure;
  static bool tried = false;
  if (tried) {
    if (why) *why = failure;
    return address;
  }
  tried = true;
  auto give_up = [&](std::string reason) {
    failure = std::move(reason);
    if (why) *why = failure;
    return std::string();
  };

  char dir_template[] = "/tmp/ovra-keyring-XXXXXX";
  if (!mkdtemp(dir_template)) return give_up("no temporary folder for the key ring");
  std::string dir = dir_template;

  int life[2], said[2];
  if (pipe2(life, O_CLOEXEC) != 0 || pipe2(said, O_CLOEXEC) != 0)
    return give_up("no pipes for the key ring session");

  // The inner shell runs inside the session: unlock (creating) the key ring,
  // say the bus address, then wait until this process is gone.
  const char* script =
      "dbus-run-session -- sh -c '"
      "printf %s ovra-test | gnome-keyring-daemon --unlock --components=secrets "
      ">/dev/null 3>&- || exit 1; "
      "printf \"%s\\n\" \"$DBUS_SESSION_BUS_ADDRESS\" >&3; exec 3>&-; cat >/dev/null"
      "' 2>/dev/null; exec 3>&-; rm -rf \"$0\"";

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    for (const char* drop : {"HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=",
                             "DBUS_SESSION_BUS_ADDRESS=", "DISPLAY=", "WAYLAND_DISPLAY="}) {
      if (v.rfind(drop, 0) == 0) v.clear();
    }
    if (!v.empty()) env.push_back(v);
  }
  env.push_back("HOME=" + dir);
  env.push_back("XDG_DATA_HOME=" + dir + "/data");
  env.push_back("XDG_CONFIG_HOME=" + dir + "/config");
  env.push_back("XDG_RUNTIME_DIR=" + dir);
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, life[0], 0);
  posix_spawn_file_actions_adddup2(&actions, said[1], 3);
  std::string sh = "/bin/sh", dash_c = "-c", body = script;
  char* argv[] = {sh.data(), dash_c.data(), body.data(), dir.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(life[0]);
  close(said[1]);
  if (rc != 0) return give_up("the key ring session did not start");
  // life[1] stays open, unused, for as long as this process lives.

  std::string line;
  for (;;) {
    pollfd p{said[0], POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) break;
    char c;
    if (read(said[0], &c, 1) != 1) break;
    if (c == '\n') {
      address = line;
      break;
    }
    line += c;
  }
  close(said[0]);
  if (address.empty())
    return give_up("dbus-run-session with gnome-keyring-daemon did not start a Secret Service");
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  if (why) why->clear();
  return address;
}

}  // namespace ovra::testing
