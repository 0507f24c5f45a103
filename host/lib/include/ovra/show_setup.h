// Everything that decides when a slide leaves by itself: the show setup of
// the open deck in one reply, for the viewer, the presenter window, the
// editor's Slide Show tab and the exporters, and the commands that store a
// slide's authored advance, rehearsed duration, narration cue and cue end,
// and the deck's show settings.
//
// The three timings of a slide are kept apart: setting one never changes
// another. Every change is made whole or not at all (a `DeckChange`): a
// change whose write fails leaves the open deck as it was, so a rehearsal
// whose store fails keeps the slide's earlier time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ovra/app_state.h"
#include "ovra/command_args.h"
#include "ovra/manifest.h"
#include "ovra/result.h"

namespace ovra {

// The reply text: `loop_show`, `advance` ("manual" when none is stored),
// `hidden` (indices, ascending), `durations` and `advances` (one entry per
// slide, null where the slide has none; an advance as stored, `mode` and
// `seconds` first), `default_seconds`. Without a manifest, the defaults.
std::string show_setup_reply(const Manifest* manifest);

// get_show_setup: fails only with a poisoned lock.
Result<JsonText> get_show_setup(AppStateLock& state);

// set_slide_cue {index, seconds}: the slide's place in the narration track;
// none removes it and leaves its end. "No presentation is open", then "A cue
// is a position in the track, in seconds" (checked before the index), then
// "No slide at {index}".
Status set_slide_cue(uint64_t index, std::optional<double> seconds, AppStateLock& state);

// set_slide_cue_end {index, seconds}: where the slide's stretch of the track
// ends; none removes it. "No presentation is open", "No slide at {index}",
// "An end is a position in the track, in seconds", "Give the slide a cue
// before saying where it ends", "A section has to end after it starts".
Status set_slide_cue_end(uint64_t index, std::optional<double> seconds, AppStateLock& state);

// set_slide_advance {index, mode, seconds}: mode none, "" or "manual"
// removes the advance; "at" (zero or more seconds) or "after" (more than
// zero) store a new one. "No presentation loaded", "Slide index {index} out
// of range", "A timing must be zero or more seconds", "A slide has to be
// held for longer than that", "Unknown advance mode: {mode}".
Status set_slide_advance(uint64_t index, const std::optional<std::string>& mode,
                         std::optional<double> seconds, AppStateLock& state);

// set_slide_duration {index, seconds}: a rehearsed time, stored when above
// zero and removed otherwise. "No presentation loaded", "Slide index
// {index} out of range".
Status set_slide_duration(uint64_t index, double seconds, AppStateLock& state);

// set_show_setup {loopShow, advance, advanceSeconds}: a new show record; a
// deck on the defaults ("manual", no loop, no default dwell) carries none.
// "No presentation loaded".
Status set_show_setup(bool loop_show, const std::string& advance,
                      std::optional<double> advance_seconds, AppStateLock& state);

}  // namespace ovra
