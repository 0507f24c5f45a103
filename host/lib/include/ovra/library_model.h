// The model library's two commands: the gallery's rows, and putting one
// library model into the open deck. The models themselves are built by
// host/model_library.
#pragma once

#include <string>

#include "ovra/app_state.h"
#include "ovra/json/value.h"
#include "ovra/result.h"

namespace ovra {

// list_model_library: the twelve {id, name, category} rows in gallery
// order. Needs no deck and takes no lock.
json::OrderedValue list_model_library();

// add_library_model {id}: "models/{id}.glb". The model is built before the
// lock is taken; under it, a model the deck already has is kept with its
// sidecar, otherwise it is written with a new sidecar; the viewer is
// always written again, the path listed once under `models`, `modified`
// stamped, manifest.json written and a package rewritten. "No such model:
// {id}" (nothing written, no lock taken), "Could not build {id}", "No
// presentation loaded", then the sentences of the deck's writers, which
// stop the command where they fail.
Result<std::string> add_library_model(const std::string& id, AppStateLock& state);

}  // namespace ovra
