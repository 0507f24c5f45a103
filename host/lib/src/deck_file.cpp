/*
 * Tells where the open deck lies on disk, as the raw path or, through the state lock, as UTF-8
 * text; a scratch deck or an empty store has no path.
 */
#include "ovra/deck_file.h"

#include "ovra/utf8.h"

namespace ovra {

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

}  // namespace ovra
