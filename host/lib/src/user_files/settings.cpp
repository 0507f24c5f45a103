/*
 * Reads and changes settings.json. get_setting and set_setting check the key against a fixed list
 * first, while load_settings, store_setting and change_settings do not. Every write goes through
 * change_settings, which reads the file afresh, lets a callback edit the object and has
 * replace_file swap in the new text, so keys the callback leaves alone are carried over.
 */
#include "ovra/settings.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "ovra/platform/folders.h"
#include "ovra/user_files.h"

namespace ovra {
namespace {

// Orders every change to settings.json made by this process; it guards no
// data of its own. A body that throws releases it, and the next change
// simply reads the file again.
std::mutex& settings_lock() {
  static std::mutex m;
  return m;
}

// One number per change attempt, failed ones included, so no two attempts
// of this process ever share a temporary name.
std::atomic<std::uint64_t> temp_counter{0};

bool ui_key_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
         c == '_' || c == '-';
}

bool allowed(std::string_view key, bool for_writing) {
  static constexpr std::array<std::string_view, 7> named = {
      "uiTheme", "titlebar", "viewPrefs", "accountName", "accountSite", "accountState", "accountCache"};
  // The length bounds match the shortest and longest names in the list, uiTheme with 7 and
  // accountCache with 12, so a longer name needs a wider range.
  if (key.size() >= 7 && key.size() <= 12) {
    for (std::string_view n : named) {
      // accountSite can be read but not written through set_setting.
      if (key == n) return !(for_writing && n == "accountSite");
    }
  }
  // Other keys are "ui." followed by 1 to 64 characters, hence the total of 4 to 67.
  if (key.size() < 4 || key.size() > 67 || key.substr(0, 3) != "ui.") return false;
  for (char c : key.substr(3)) {
    if (!ui_key_char(c)) return false;
  }
  return true;
}

}  // namespace

Status change_settings(const std::function<Result<bool>(json::Value&)>& edit) {
  auto path = settings_path();
  if (!path) return path.failure();
  // Taken before the read, so that two changes in this process cannot start from the same old
  // content and lose one of them. The mutex is not recursive: an edit callback must not call
  // change_settings or store_setting.
  std::lock_guard<std::mutex> hold(settings_lock());
  StoredObject stored = read_stored_object(*path);
  auto write = edit(stored.object);
  // The callback has three outcomes: a failure is passed on, false means success with nothing
  // written, and true writes the file.
  if (!write) return write.failure();
  if (!*write) return {};
  std::string text = settings_to_json(stored.object);
  std::uint64_t n = temp_counter.fetch_add(1);
  Replacement how;
  how.temp_path = *path + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".part";
  how.exclusive = true;
  // When the existing file could not be parsed, replace_file moves it aside under another name
  // before the new one takes its place.
  how.keep_old = stored.unreadable;
  return replace_file(*path, text, how);
}

Result<std::string> settings_path() {
  auto dir = platform::app_config_dir();
  if (!dir) return fail("Failed to resolve app config dir: " + dir.error());
  // The folder is created even when the caller only wants to read.
  Status made = create_private_folders(*dir);
  if (!made) return fail("Failed to create app config dir: " + made.error());
  return *dir + "/settings.json";
}

json::Value load_settings() {
  auto path = settings_path();
  // A missing config folder reads as having no settings, so callers see absent keys rather than an
  // error.
  if (!path) return json::Value::object();
  return read_stored_object(*path).object;
}

Status store_setting(std::string_view key, const json::Value& value) {
  std::string name(key);
  return change_settings([&](json::Value& object) -> Result<bool> {
    // Storing null removes the key; get_setting answers null for an absent key, so the caller
    // reads back what was set.
    if (value.is_null())
      object.erase(name);
    else
      object[name] = value;
    return true;
  });
}

bool readable_setting(std::string_view key) { return allowed(key, false); }
bool writable_setting(std::string_view key) { return allowed(key, true); }

std::string settings_to_json(const json::Value& object) { return json::to_pretty(object); }

Result<json::Value> get_setting(std::string_view key) {
  if (!readable_setting(key)) return fail(kSettingNotAvailable);
  json::Value settings = load_settings();
  auto it = settings.find(key);
  if (it == settings.end()) return json::Value(nullptr);
  return *it;
}

Result<json::Value> set_setting(std::string_view key, const json::Value& value) {
  if (!writable_setting(key)) return fail(kSettingNotAvailable);
  Status stored = store_setting(key, value);
  if (!stored) return stored.failure();
  return json::Value(nullptr);
}

}  // namespace ovra
