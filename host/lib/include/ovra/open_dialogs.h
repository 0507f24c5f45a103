// The two open dialogs: a presentation file and a presentation folder. The
// user's choice is what makes a path usable, so the chosen path is granted
// before it is answered. Both bodies wait for the user and run as tasks.
#pragma once

#include <optional>
#include <string>

#include "ovra/command_call.h"
#include "ovra/launch_path.h"
#include "ovra/result.h"

namespace ovra {

// Shows the open dialog and waits for it: the path as the system gives it,
// nothing when the user cancelled, or "Dialog channel error: …" / "Dialog
// task error: …" when no answer came.
Result<std::optional<std::string>> ask_open_dialog(AppHandle& app, const OpenDialogRequest& request);

OpenDialogRequest presentation_dialog_request();
OpenDialogRequest folder_dialog_request();

// The chosen path as text (invalid bytes replaced), nothing when the user
// cancelled (nothing granted), or the failure: "Dialog channel error: …",
// "Dialog task error: …", or the grant's poisoned-lock sentence.
Result<std::optional<std::string>> open_presentation_dialog(AppHandle& app, const PathGrant& grant);
Result<std::optional<std::string>> open_folder_dialog(AppHandle& app, const PathGrant& grant);

// The same, granted in the application state.
Result<std::optional<std::string>> open_presentation_dialog(AppHandle& app, SharedState<AppState>& state);
Result<std::optional<std::string>> open_folder_dialog(AppHandle& app, SharedState<AppState>& state);

}  // namespace ovra
