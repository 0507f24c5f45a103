/*
 * Lists the model library as JSON and adds single models from it to the open deck. An add builds
 * the model first, then, under the state lock, writes the model with its sidecar, the viewer
 * script and the manifest, and rebuilds the archive of a packed deck last.
 */
#include "ovra/library_model.h"

#include <algorithm>

#include "ovra/deck_files.h"
#include "ovra/deck_metadata.h"
#include "ovra/deck_package.h"
#include "ovra/model_library.h"
#include "ovra/model_sidecar.h"
#include "ovra/utc_time.h"

namespace ovra {

json::OrderedValue list_model_library() {
  json::OrderedValue list = json::OrderedValue::array();
  for (const ModelEntry& entry : library_model_entries()) list.push_back(serialize_model_entry(entry));
  return list;
}

Result<std::string> add_library_model(const std::string& id, AppStateLock& state) {
  if (!model(id)) return fail("No such model: " + id);
  // Built before the lock is taken, so other commands need not wait for it and a failed build
  // leaves the deck untouched.
  std::optional<std::string> glb = build_model_glb(id);
  if (!glb) return fail("Could not build " + id);

  auto guard = state.lock();
  if (!guard) return guard.failure();
  auto deck = loaded_deck(**guard);
  if (!deck) return deck.failure();
  const std::string path = "models/" + id + ".glb";
  if (Status s = validate_file_name(path); !s) return s.failure();
  // A model the deck already has stays as it is, with its sidecar.
  if (!resolve_in_deck(deck->store, path)) {
    if (Status s = write_in_deck(deck->store, path, std::move(*glb)); !s) return s.failure();
    if (Status s = write_model_sidecar(deck->store, path); !s) return s.failure();
  }
  if (Status s = write_in_deck(deck->store, kModelViewerFile, std::string(model_viewer_script())); !s)
    return s.failure();
  Manifest& m = deck->manifest;
  // Adding the same model twice keeps one entry in the list.
  if (std::find(m.models.begin(), m.models.end(), path) == m.models.end()) m.models.push_back(path);
  m.modified = utc_now_text();
  if (Status s = write_manifest(deck->store, m); !s) return s.failure();
  // Comes after the manifest write, so the rebuilt package includes the new entry.
  if (DeckArchive* a = deck->store.archive()) {
    if (Status s = rebuild_odsl(a->path, *a); !s) return s.failure();
  }
  return path;
}

}  // namespace ovra
