// The 3D models of a deck as a slide opened straight from disk finds them:
// such a page may not fetch a file beside it, but it runs the scripts it
// names, so each model gets a sidecar script holding its bytes, and the deck
// a copy of the viewer that draws them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ovra/app_state.h"
#include "ovra/result.h"

namespace ovra {

// The largest model a sidecar carries, in bytes.
inline constexpr uint64_t kSidecarModelLimit = 25165824;

// Where a deck keeps its copy of the viewer.
inline constexpr const char* kModelViewerFile = "viewer/od-model.js";

// The viewer's script, as compiled into the program.
std::string_view model_viewer_script();

// Makes "{model}.js" beside the model unless the deck already holds it:
// three lines that put the model's bytes, as a
// "data:model/gltf-binary;base64," address, into `window.__odModels` under
// the model's name. A model that cannot be read back, or one larger than
// 24 MiB, gets no sidecar and a warning on the standard error stream.
// Fails only with the name check's sentence or the write's. The caller
// holds the state lock.
Status write_model_sidecar(DeckStore& store, const std::string& model);

// The sidecar script `write_model_sidecar` would write, or none (with its
// warnings) when it writes nothing; for callers that write through a change.
std::optional<std::string> model_sidecar_script(const DeckStore& store, const std::string& model);

}  // namespace ovra
