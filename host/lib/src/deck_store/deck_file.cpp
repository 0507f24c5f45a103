/*
 * Finds the open deck's path on disk, hands it out as UTF-8 text or has the system show the file.
 */
#include "ovra/deck_file.h"

#include "ovra/platform/reveal.h"
#include "ovra/utf8.h"

namespace ovra {

// A scratch deck counts as unsaved even if its store has a path.
std::optional<std::string> deck_file_path(const AppState& state) {
  if (state.scratch) return std::nullopt;
  if (const DeckArchive* a = state.store.archive()) return a->path;
  if (const DeckFolder* f = state.store.folder()) return f->path;
  return std::nullopt;
}

Result<std::optional<std::string>> deck_file(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  auto path = deck_file_path(**guard);
  if (!path) return std::optional<std::string>();
  return std::optional<std::string>(utf8_lossy(*path));
}

Status reveal_in_folder(AppStateLock& state, platform::Opener& opener) {
  // Copied out in a scope of its own, so the lock is free again before the opener runs, however
  // long that takes.
  std::optional<std::string> path;
  {
    auto guard = state.lock();
    if (!guard) return guard.failure();
    // The path as the system has it: shown to no one, so nothing replaced.
    path = deck_file_path(**guard);
  }
  if (!path) return fail("Save the deck first. It is not a file on disk yet.");
  return platform::reveal(opener, *path);
}

}  // namespace ovra
