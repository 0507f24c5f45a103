// What tests may see and do inside a watcher: its known version of a file,
// what it last reported, whether a file is polled, and a failure inside one
// of its locks.
#pragma once

#include <optional>
#include <string>

#include "ovra/watch/watcher.h"

namespace ovra::watch {

struct WatcherTesting {
  static std::optional<FileVersion> known_version(Watcher& w, const std::string& id);
  static bool polled(Watcher& w, const std::string& id);
  // The digest of the contents last reported as changed, while that change
  // is unanswered.
  static std::optional<Digest> reported_digest(Watcher& w, const std::string& id);
  static void poison_registry(Watcher& w);
  static void poison_folder_counts(Watcher& w);
};

}  // namespace ovra::watch
