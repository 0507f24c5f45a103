// The narration track written out on its own, byte for byte, as an audio
// file where the user chooses in the save dialog. The slide exports carry
// the timings the track drives, never the sound.
#pragma once

#include <optional>
#include <string>

#include "ovra/app_state.h"
#include "ovra/command_call.h"
#include "ovra/result.h"

namespace ovra {

// The extension the dialog offers for a track file: what follows the name's
// last "." when it is one to five bytes long (its letter case kept), else
// "mp3". A "." in a folder's name is no extension.
std::string narration_extension(const std::string& file);

// export_narration: every check and the read of the track happen under the
// lock and before the dialog opens, so a deck without a usable track never
// shows one: "No presentation is open", "This deck has no narration track",
// or the deck reader's sentence. Then the export dialog offers
// "{title}.{ext}" ("narration" for a blank title) under the one filter
// "Audio"; the answer is the path written, or none when cancelled, with
// the dialog road's sentences.
Result<std::optional<std::string>> export_narration(AppHandle& app, AppStateLock& state);

}  // namespace ovra
