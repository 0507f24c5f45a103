// What the slide commands tell the page about a slide's transition as it was
// read from the PowerPoint file the deck came from: whether the stored
// source still carries it back on a PowerPoint export.
#pragma once

#include <optional>

#include "ovra/app_state.h"
#include "ovra/json/value.h"
#include "ovra/manifest.h"

namespace ovra {

// None when the entry keeps no "pptxTransition"; a value that is not an
// object comes back as it is. An object comes back with "settingsChanged"
// (whether the slide's show properties moved since the import) when the
// deck's index has show properties for the slide's file, and with
// "retained" false when the deck keeps no readable index, no record of the
// file or none of its show properties. Never fails.
std::optional<json::Value> pptx_transition_info(const DeckStore& store, const Manifest& manifest,
                                                const SlideEntry& entry);

}  // namespace ovra
