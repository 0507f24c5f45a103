// Where the open deck lives on disk, as the page is told it.
#pragma once

#include <optional>
#include <string>

#include "ovra/app_state.h"
#include "ovra/result.h"

namespace ovra {

// The package file or the folder of the open deck; none for a scratch deck
// or when no deck is open. The caller holds the lock.
std::optional<std::string> deck_file_path(const AppState& state);

// deck_file: the same as text (invalid bytes replaced), or the poisoned-lock
// sentence.
Result<std::optional<std::string>> deck_file(AppStateLock& state);

}  // namespace ovra
