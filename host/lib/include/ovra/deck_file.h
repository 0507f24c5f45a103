// Where the open deck lives on disk, as the page is told it, and showing it
// there in the file manager.
#pragma once

#include <optional>
#include <string>

#include "ovra/app_state.h"
#include "ovra/platform/opener.h"
#include "ovra/result.h"

namespace ovra {

// The package file or the folder of the open deck; none for a scratch deck
// or when no deck is open. The caller holds the lock.
std::optional<std::string> deck_file_path(const AppState& state);

// deck_file: the same as text (invalid bytes replaced), or the poisoned-lock
// sentence.
Result<std::optional<std::string>> deck_file(AppStateLock& state);

// reveal_in_folder: the package selected in its folder, or a folder deck
// selected in its parent. "Save the deck first. It is not a file on disk
// yet." for a scratch deck or none; the poisoned-lock sentence; otherwise
// what `platform::reveal` answers. The lock is let go before anything is
// started.
Status reveal_in_folder(AppStateLock& state, platform::Opener& opener);

}  // namespace ovra
