/*
 * Looks up the current user's password entry and returns the full name from its comma-separated
 * gecos field.
 */
#include "ovra/platform/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "ovra/utf8.h"

namespace ovra::platform {

std::string full_name_from_gecos(std::string_view gecos) {
  // Without a comma find gives npos, and substr then takes the whole text.
  return utf8_lossy(gecos.substr(0, gecos.find(',')));
}

std::optional<std::string> login_full_name() {
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(hint > 0 ? static_cast<size_t>(hint) : 1024);
  struct passwd entry {};
  struct passwd* found = nullptr;
  for (;;) {
    int rc = ::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found);
    // ERANGE means the entry did not fit, so the buffer doubles, 1024 to 2048 and on; from 1 MiB
    // it gives up with no name.
    if (rc == ERANGE && buf.size() < (1u << 20)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (rc != 0 || !found) return std::nullopt;
    break;
  }
  if (!entry.pw_gecos) return std::nullopt;
  return full_name_from_gecos(entry.pw_gecos);
}

}  // namespace ovra::platform
