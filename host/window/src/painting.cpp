/*
 * Decides whether drawing happens in software and, if so, tells WebKit through its environment to
 * paint on the CPU. choose_painting asks system_draws_in_software, which gathers the device names
 * and the Mesa variable and leaves the verdict to draws_in_software.
 */
#include "ovra/window/painting.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace ovra::window {

namespace {

// Mesa reads the variable as a yes or no: empty, "0", "n", "no", "f" and
// "false" (in any case) say no.
bool says_yes(const char* value) {
  if (!value || !*value) return false;
  std::string lower;
  for (const char* c = value; *c; ++c) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
  return lower != "0" && lower != "n" && lower != "no" && lower != "f" && lower != "false";
}

}  // namespace

// A yes in the variable outweighs the nodes. Otherwise one name such as "renderD128" means
// hardware, and an empty list means software.
bool draws_in_software(const std::vector<std::string>& render_nodes, const char* always_software) {
  if (says_yes(always_software)) return true;
  for (const auto& name : render_nodes)
    if (std::string_view(name).substr(0, 7) == "renderD") return false;
  return true;
}

bool system_draws_in_software() {
  // Worked out on the first call and kept, so later changes go unnoticed.
  static const bool software = [] {
    std::vector<std::string> nodes;
    std::error_code ec;
    // With the error code, a missing folder leaves the list empty instead of throwing.
    for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec))
      nodes.push_back(it->path().filename().string());
    return draws_in_software(nodes, std::getenv("LIBGL_ALWAYS_SOFTWARE"));
  }();
  return software;
}

void choose_painting() {
  // The final 0 keeps a value that is already set.
  if (system_draws_in_software()) ::setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
}

}  // namespace ovra::window
