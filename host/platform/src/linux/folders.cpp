/*
 * Works out the user's configuration, data and documents folders as text, without creating them or
 * checking that they exist. An absolute path from the environment comes first, and a fixed folder
 * below HOME is the fallback. The application's own folders add its identifier to that base; the
 * family and documents folders do not.
 */
#include "ovra/platform/folders.h"

#include <cstdlib>
#include <fstream>

namespace ovra::platform {
namespace {

// An absolute path from the variable, without trailing slashes; empty when
// the variable is unset, empty or relative.
std::string absolute_from_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || v[0] != '/') return {};
  // "/srv/data//" becomes "/srv/data", while a lone "/" is kept.
  std::string path(v);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

Result<std::string> home_below(const char* relative) {
  std::string home = absolute_from_env("HOME");
  if (home.empty()) return fail("HOME is not set to an absolute folder");
  // Cleared so that the join gives "/.config" and not "//.config".
  if (home == "/") home.clear();
  return home + "/" + relative;
}

// HOME is consulted only when the variable gives nothing usable, so a missing HOME fails only
// then.
Result<std::string> xdg_base(const char* variable, const char* fallback) {
  std::string base = absolute_from_env(variable);
  if (!base.empty()) return base;
  return home_below(fallback);
}

Result<std::string> with_identifier(Result<std::string> base) {
  if (!base) return base;
  std::string& dir = base.value();
  if (dir != "/") dir += '/';
  dir += kApplicationIdentifier;
  return base;
}

// The value of `XDG_DOCUMENTS_DIR="..."` in user-dirs.dirs, with a leading
// "$HOME" put in; empty when the file has no usable line.
std::string documents_from_user_dirs(const std::string& home) {
  auto config = xdg_base("XDG_CONFIG_HOME", ".config");
  if (!config) return {};
  std::ifstream in(*config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  std::string found;
  while (std::getline(in, line)) {
    // The key must start the line, so commented-out or indented entries do not count.
    if (line.rfind(key, 0) != 0) continue;
    size_t end = line.find('"', key.size());
    if (end == std::string::npos) continue;
    std::string value = line.substr(key.size(), end - key.size());
    // substr(5) drops "$HOME" but keeps the slash: with home "/home/u", "$HOME/Papers" becomes
    // "/home/u/Papers".
    if (value.rfind("$HOME/", 0) == 0 && !home.empty()) value = home + value.substr(5);
    else if (value.empty() || value[0] != '/') continue;
    // The last usable line wins; an unusable one after it changes nothing.
    found = value;
  }
  while (found.size() > 1 && found.back() == '/') found.pop_back();
  return found;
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

Result<std::string> documents_dir() {
  std::string home = absolute_from_env("HOME");
  std::string listed = documents_from_user_dirs(home == "/" ? std::string() : home);
  if (!listed.empty()) return listed;
  return home_below("Documents");
}

}  // namespace ovra::platform
