// The show setup of the open deck in one reply, for the viewer, the
// presenter window, the editor's Slide Show tab and the exporters.
#pragma once

#include <string>

#include "ovra/app_state.h"
#include "ovra/manifest.h"
#include "ovra/result.h"

namespace ovra {

// The reply text: `loop_show`, `advance` ("manual" when none is stored),
// `hidden` (indices, ascending), `durations` and `advances` (one entry per
// slide, null where the slide has none; an advance as stored, `mode` and
// `seconds` first), `default_seconds`. Without a manifest, the defaults.
std::string show_setup_reply(const Manifest* manifest);

// get_show_setup: fails only with a poisoned lock.
Result<std::string> get_show_setup(AppStateLock& state);

}  // namespace ovra
