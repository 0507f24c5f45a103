/*
 * Saves the deck's narration track to a place picked in a dialog. The track is opened and the
 * suggested name built under the state lock, which is let go before save_with_dialog is handed the
 * same state.
 */
#include "ovra/narration_export.h"

#include <utility>

#include "ovra/deck_files.h"
#include "ovra/export_save.h"
#include "ovra/unicode_space.h"

namespace ovra {

std::string narration_extension(const std::string& file) {
  const size_t dot = file.rfind('.');
  const std::string ext = dot == std::string::npos ? file : file.substr(dot + 1);
  // "audio/take.opus" gives "opus". The slash test catches a dot that belongs to a folder: "a.b/c"
  // leaves "b/c" and falls back to "mp3".
  if (ext.empty() || ext.size() > 5 || ext.find('/') != std::string::npos) return "mp3";
  return ext;
}

Result<std::optional<std::string>> export_narration(AppHandle& app, AppStateLock& state) {
  // Declared outside the block so that the opened track outlives the lock.
  std::optional<HeldFile> track;
  std::string ext;
  std::string title;
  {
    auto guard = state.lock();
    if (!guard) return guard.failure();
    const AppState& s = **guard;
    if (!s.manifest || s.store.none()) return fail(kNoPresentationOpen);
    if (!s.manifest->narration) return fail("This deck has no narration track");
    const std::string& file = s.manifest->narration->file;
    ext = narration_extension(file);
    title = std::string(detail::trim_unicode_space(s.manifest->title));
    if (title.empty()) title = "narration";
    // Taken now: what is written is the track as it was when asked for,
    // whatever happens to the deck while the dialog is open.
    if (const DeckFolder* folder = s.store.folder()) {
      auto held = open_in_deck_folder(*folder, file);
      if (!held) return held.failure();
      track.emplace(std::move(*held));
    } else {
      auto held = resolve_entry_in_deck(s.store, file);
      if (!held) return held.failure();
      track.emplace(std::move(*held));
    }
  }
  std::string default_name = title + "." + ext;
  return save_with_dialog(app, std::move(*track), std::move(default_name), "Audio", {ext}, state);
}

}  // namespace ovra
