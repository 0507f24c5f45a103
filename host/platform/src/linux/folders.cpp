#include "ovra/platform/folders.h"

#include <cstdlib>

namespace ovra::platform {
namespace {

// An absolute path from the variable, without trailing slashes; empty when
// the variable is unset, empty or relative.
std::string absolute_from_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || v[0] != '/') return {};
  std::string path(v);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

Result<std::string> home_below(const char* relative) {
  std::string home = absolute_from_env("HOME");
  if (home.empty()) return fail("HOME is not set to an absolute folder");
  if (home == "/") home.clear();
  return home + "/" + relative;
}

Result<std::string> xdg_base(const char* variable, const char* fallback) {
  std::string base = absolute_from_env(variable);
  if (!base.empty()) return base;
  return home_below(fallback);
}

Result<std::string> with_identifier(Result<std::string> base) {
  if (!base) return base;
  std::string dir = std::move(base.value());
  if (dir != "/") dir += '/';
  dir += kApplicationIdentifier;
  return dir;
}

}  // namespace

Result<std::string> app_config_dir() {
  return with_identifier(xdg_base("XDG_CONFIG_HOME", ".config"));
}

Result<std::string> app_data_dir() {
  return with_identifier(xdg_base("XDG_DATA_HOME", ".local/share"));
}

Result<std::string> family_base_dir() {
  std::string local = absolute_from_env("LOCALAPPDATA");
  if (!local.empty()) return local;
  return xdg_base("XDG_DATA_HOME", ".local/share");
}

}  // namespace ovra::platform
