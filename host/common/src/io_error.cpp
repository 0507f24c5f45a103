#include "ovra/io_error.h"

#include <cerrno>
#include <cstring>

namespace ovra {

std::string os_error_text(int code) {
  char buf[256];
  // The GNU strerror_r may return a static string instead of filling buf.
  const char* text = strerror_r(code, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

std::string last_os_error() { return os_error_text(errno); }

}  // namespace ovra
