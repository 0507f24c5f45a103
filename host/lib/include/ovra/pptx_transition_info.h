// What the slide commands tell the page about a slide's transition as it was
// read from the PowerPoint file the deck came from.
#pragma once

#include <optional>

#include "ovra/app_state.h"
#include "ovra/json/value.h"
#include "ovra/manifest.h"

namespace ovra {

// None when the entry keeps no "pptxTransition"; otherwise a copy of that
// value, and when it is an object, with "retained" false: the deck holds no
// record of the slide's show settings from the import to compare with, so
// the original transition cannot be promised back on export. Never fails.
//
// The stored-source index ("pptx/index.json") is not read yet; every deck
// answers as one whose index has no record of the slide. Once it is read, a
// slide with a record gets "settingsChanged" instead.
std::optional<json::Value> pptx_transition_info(const DeckStore& store, const Manifest& manifest,
                                                const SlideEntry& entry);

}  // namespace ovra
