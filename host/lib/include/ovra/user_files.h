// Files the program keeps for the user alone (settings.json, prefs.json):
// folders made private, whole files read as one JSON object, and whole files
// replaced through a temporary file that is renamed over the target, so a
// reader sees either the old file or the new one, never a part.
#pragma once

#include <string>
#include <string_view>

#include "ovra/json/value.h"
#include "ovra/result.h"

namespace ovra {

// Creates the folder and any missing parents; new folders are private to
// the user (0700). The failure is the system's text.
Status create_private_folders(const std::string& dir);

// A stored object as a reader finds it.
struct StoredObject {
  // Always an object: empty when the file is missing or unreadable.
  json::Value object = json::Value::object();
  // The file is there but is not a readable UTF-8 JSON object; its bytes may
  // still be worth something to the user, so a writer keeps them aside.
  bool unreadable = false;
};

// Reads the file as generic JSON (a repeated key keeps its last value).
StoredObject read_stored_object(const std::string& path);

struct Replacement {
  std::string temp_path;
  // Create the temporary file only when no file has that name; otherwise an
  // earlier leftover of the same name is truncated.
  bool exclusive = true;
  // Keep the current target as "{target}.unreadable-{n}" (the first free n)
  // before it is replaced.
  bool keep_old = false;
};

// Writes `bytes` to the temporary file (mode 0600), flushes it, and renames
// it over `target`. On failure the target is unchanged, a temporary file
// this call created is removed, and the answer is the system's text of the
// first error ("{description} (os error {code})").
Status replace_file(const std::string& target, std::string_view bytes, const Replacement& how);

}  // namespace ovra
