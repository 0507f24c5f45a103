// A D-Bus session bus of a test process's own.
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

// A D-Bus session of the test process's own, with `setup` (shell commands
// ending in "; ") run inside it first, kept in a temporary folder that is
// its home. It points DBUS_SESSION_BUS_ADDRESS at itself and ends by itself
// once the process has gone, because its shell waits on a pipe that only
// this process holds open. Nothing of the real user's session is touched.
// The answer is the bus address, or empty with `why` set.
inline std::string start_private_session_bus(const std::string& setup, std::string* why = nullptr) {
  auto give_up = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return std::string();
  };

  char dir_template[] = "/tmp/ovra-session-XXXXXX";
  if (!mkdtemp(dir_template)) return give_up("no temporary folder for the session");
  std::string dir = dir_template;

  int life[2], said[2];
  if (pipe2(life, O_CLOEXEC) != 0 || pipe2(said, O_CLOEXEC) != 0) return give_up("no pipes for the session");

  // The inner shell runs inside the session: the setup, then say the bus
  // address, then wait until this process is gone.
  const std::string script = "dbus-run-session -- sh -c '" + setup +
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
  if (rc != 0) return give_up("the session did not start");
  // life[1] stays open, unused, for as long as this process lives.

  std::string line, address;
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
  if (address.empty()) return give_up("dbus-run-session did not start a session");
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  if (why) why->clear();
  return address;
}

}  // namespace ovra::testing
