#include "ovra/family_prefs.h"

#include <unistd.h>

#include <mutex>

#include "ovra/platform/folders.h"
#include "ovra/user_files.h"

namespace ovra {
namespace {

constexpr const char* kNameInDocuments = "nameInDocuments";

// Other applications of the family write the file without any lock of ours
// (the last rename wins); within this process two writers would share the
// one temporary name, so they take turns.
std::mutex& prefs_writer() {
  static std::mutex m;
  return m;
}

}  // namespace

Result<std::string> prefs_file() {
  auto base = platform::family_base_dir();
  if (!base) return fail(kNoPrefsFolder);
  std::string dir = *base;
  if (dir != "/") dir += '/';
  return dir + "OvraOffice/prefs.json";
}

bool name_in_documents_on() {
  auto path = prefs_file();
  if (!path) return true;
  json::Value prefs = read_stored_object(*path).object;
  auto it = prefs.find(kNameInDocuments);
  return it == prefs.end() || !it->is_boolean() || it->get<bool>();
}

Status store_prefs(const std::string& path, bool on) {
  std::lock_guard<std::mutex> hold(prefs_writer());
  StoredObject stored = read_stored_object(path);
  stored.object[kNameInDocuments] = on;
  if (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0) {
    Status made = create_private_folders(path.substr(0, slash));
    if (!made) return made;
  }
  Replacement how;
  how.temp_path = path + "." + std::to_string(::getpid()) + ".tmp";
  how.exclusive = false;
  how.keep_old = stored.unreadable;
  return replace_file(path, json::to_pretty(stored.object), how);
}

Result<json::Value> name_in_documents_get() { return json::Value(name_in_documents_on()); }

Result<json::Value> name_in_documents_set(bool on) {
  auto path = prefs_file();
  if (!path) return path.failure();
  Status stored = store_prefs(*path, on);
  if (!stored) return stored.failure();
  return json::Value(nullptr);
}

}  // namespace ovra
