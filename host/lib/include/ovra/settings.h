// The window settings: settings.json in the user's config folder, one JSON
// object read whole on every call and written whole under one process-wide
// lock. The page reaches it only through `get_setting` / `set_setting` and
// their allow-list; the sign-in keeps its account keys here too, but never
// the account token, which lives in the user's key ring (kept_account.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ovra/json/value.h"
#include "ovra/result.h"

namespace ovra {

inline constexpr const char* kSettingNotAvailable = "That setting is not available to the window.";

// {config dir}/settings.json, its folder created (with parents) on every
// call, reads included. Failures: "Failed to resolve app config dir: {}" and
// "Failed to create app config dir: {}".
Result<std::string> settings_path();

// The stored object; a missing, unreadable, non-UTF-8, malformed or
// non-object file, or a path that cannot be resolved, reads as {}. Takes no
// lock: the file only ever changes by a rename.
json::Value load_settings();

// Sets `key` to `value`, or removes it when `value` is null. A file that
// cannot be read is kept as "settings.json.unreadable-{n}" before it is
// replaced. The failure is the system's text; settings.json is then
// unchanged.
Status store_setting(std::string_view key, const json::Value& value);

// One read, change and write of the file under the settings lock, the lock
// every writer of settings.json takes. `edit` gets the stored object ({} for
// a missing or unreadable file); it answers whether to write the object
// back, or a failure, which is answered with nothing written.
Status change_settings(const std::function<Result<bool>(json::Value&)>& edit);

// The allow-list of keys the window may read, and may write.
bool readable_setting(std::string_view key);
bool writable_setting(std::string_view key);

// The file's text: two-space indentation, keys in ascending byte order at
// every level, no final line end.
std::string settings_to_json(const json::Value& object);

// Command `get_setting` {key}: the stored value or null.
Result<json::Value> get_setting(std::string_view key);

// Command `set_setting` {key, value}: null once stored; a null value removes
// the key.
Result<json::Value> set_setting(std::string_view key, const json::Value& value);

}  // namespace ovra
