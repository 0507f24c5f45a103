// Save As: the system's save dialog, then the deck written as a package at
// the chosen path (or, for a PowerPoint name, that path granted for one
// export). The dialog is shown without the state's lock held.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ovra/app_state.h"
#include "ovra/command_call.h"
#include "ovra/result.h"

namespace ovra {

// The name the dialog proposes for a deck of this title: the title with
// white space trimmed, each of / \ : * ? " < > | made a space, trimmed
// again, then ".ovdk"; none when nothing is left.
std::optional<std::string> proposed_file_name(std::string_view title);

// "Save Presentation", its three filters in order, the proposed name and
// the start folder as given.
SaveDialogRequest save_as_request(std::optional<std::string> file_name, std::optional<std::string> folder);

// save_as_odsl: the final path, none when the user cancelled, or the
// failure ("poisoned lock: …" before any dialog, "Dialog channel error: …",
// "Dialog task error: …", or the write's own sentence).
//
// The write adds ".ovdk" to a name without a deck or PowerPoint ending,
// after the dialog's own check for a file that exists. So that a file of
// the longer name is never replaced unasked, the dialog is shown again,
// in the same folder, proposing the longer name, whose replacement the
// dialog then asks about itself.
Result<std::optional<std::string>> save_as_odsl(AppHandle& app, AppStateLock& state);

}  // namespace ovra
