/*
 * Tracks which paths the user has opened up to the program, as canonical paths held in the app
 * state. Granting and checking both go through canonical_path, so a symlink or a relative spelling
 * compares equal to the real path. Functions that take an AppStateLock lock it themselves, while
 * those that take a plain AppState take no lock.
 */
#include "ovra/app_state.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "ovra/io_error.h"
#include "ovra/utf8.h"

namespace ovra {

Result<std::string> canonical_path(const std::string& path) {
  if (path.empty()) return fail(os_error_text(ENOENT));
  // With a null buffer realpath allocates the result, hence the free below. It fails for a path
  // that does not exist.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return fail(last_os_error());
  std::string out(resolved);
  std::free(resolved);
  return out;
}

Result<std::string> require_granted(const AppState& state, const std::string& path) {
  auto canonical = canonical_path(path);
  if (!canonical) return fail("Invalid directory " + path + ": " + canonical.error());
  if (!state.granted.contains(*canonical)) return fail("That presentation was not opened by you: " + path);
  return canonical;
}

void grant_path(AppState& state, const std::string& path) {
  // A path that cannot be resolved is silently not granted; require_granted reports it later.
  if (auto canonical = canonical_path(path)) state.granted.insert(std::move(*canonical));
}

void grant_export_folder(AppState& state, const std::string& path) {
  if (auto canonical = canonical_path(path)) state.export_folders.insert(std::move(*canonical));
}

Status grant_chosen_path(AppStateLock& state, const std::string& path) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  grant_path(**guard, path);
  return {};
}

Result<LoadedDeck> loaded_deck(AppState& state) {
  if (state.store.none() || !state.manifest) return fail(kNoPresentationLoaded);
  return LoadedDeck{state.store, *state.manifest};
}

Result<std::optional<std::string>> deck_origin(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const auto& origin = (*guard)->pptx_origin;
  // Having no origin is a success with an empty value, distinct from a failed lock.
  if (!origin) return std::optional<std::string>();
  return std::optional<std::string>(utf8_lossy(*origin));
}

}  // namespace ovra
