// A Secret Service of the test process's own: a private D-Bus session with
// gnome-keyring in it, its key ring unlocked. It starts once per process.
#pragma once

#include <string>

#include "private_session_bus.h"

namespace ovra::testing {

// The session's address, or empty with `why` set when it could not start.
inline std::string start_secret_service(std::string* why = nullptr) {
  static std::string address;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    address = start_private_session_bus(
        "printf %s ovra-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 3>&- || exit 1; ",
        &failure);
    if (address.empty()) failure = "gnome-keyring-daemon did not start a Secret Service: " + failure;
  }
  if (why) *why = failure;
  return address;
}

}  // namespace ovra::testing
