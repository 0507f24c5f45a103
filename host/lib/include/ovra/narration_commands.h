// The deck's narration track: which audio file it is and how long, whether
// the show starts it by itself, its bytes for playback, a recording saved
// into the deck, its removal, and the length of each slide's stretch of it
// as the PowerPoint export writes slide timings. Cues themselves are set
// with the slide timing commands (show_setup.h).
//
// These commands speak of a deck that is open ("No presentation is open").
// Every change is made whole or not at all: a recording is written before
// the manifest names it, and a track's file is deleted only after the
// manifest that forgets it has been written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ovra/app_state.h"
#include "ovra/command_args.h"
#include "ovra/command_call.h"
#include "ovra/manifest.h"
#include "ovra/result.h"

namespace ovra {

// The largest recording `save_recording` takes: 128 MiB.
inline constexpr uint64_t kRecordingCeiling = 134217728;

// get_narration: the NarrationInfo reply text.
Result<JsonText> get_narration(AppStateLock& state);

// set_narration {file, durationSeconds}: makes a file of the deck's `audio`
// list (compared exactly) the track, keeping `autoplay` and any other key of
// a track it replaces. "{file} is not in this deck".
Status set_narration(const std::string& file, std::optional<double> duration_seconds, AppStateLock& state);

// clear_narration: removes the track, its file and its name in `audio`, and
// every slide's cue and cue end (also when the deck had no track).
Status clear_narration(AppStateLock& state);

// set_narration_autoplay {autoplay}. "This deck has no narration track".
Status set_narration_autoplay(bool autoplay, AppStateLock& state);

// read_narration_bytes: the track file, whole. "This deck has no narration
// track", or the deck's read sentence.
Result<Bytes> read_narration_bytes(AppStateLock& state);

// The extension a recording is stored under: trimmed, without leading
// dots, in lower case. Accepted: opus, webm, mp3, m4a, aac, ogg, wav.
std::string recording_extension(const std::string& ext);

// save_recording {bytes, ext}: stores the recording as
// "audio/narration-{id}.{ext}", lists it in `audio` and answers the name.
// Checked in this order, the first two before the deck is locked: "{ext} is
// not an audio format this can play", "That recording is {n} MB, over the
// 128 MB ceiling", "The recording is empty", "No presentation is open".
Result<std::string> save_recording(const Bytes& bytes, const std::string& ext, AppStateLock& state);

// The milliseconds of each slide's stretch of the track (null for a slide
// with none), or an empty list when the deck is not timed against a track.
// A stretch ends at the next cue in time (hidden slides' included), else at
// the track's length, and never past a set end.
std::vector<std::optional<uint32_t>> track_slide_lengths(const Manifest& manifest);

// narration_slide_lengths: the list above, empty without a deck.
Result<std::vector<std::optional<uint32_t>>> narration_slide_lengths(AppStateLock& state);

}  // namespace ovra
