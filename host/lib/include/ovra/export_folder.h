// Writing the open deck out as a plain folder of files a person can edit by
// hand: manifest.json, every slide and facilitator file (marked with the
// program that wrote them), global.css and the asset folders. The host
// writes only into a folder the user picked in its own folder dialog. The
// export is assembled in a hidden build folder inside the destination (or
// beside it) and then moved in file by file; every file it replaces is set
// aside first and put back if a later move fails, so a failed export
// leaves the destination as it was.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ovra/app_state.h"
#include "ovra/command_call.h"
#include "ovra/result.h"

namespace ovra {

// The folder dialog: "Choose Export Folder", no filter, no start folder.
OpenDialogRequest export_folder_dialog_request();

// choose_export_folder: shows the folder dialog with no lock held. The
// chosen folder, as the dialog gave it, or none when cancelled; its
// canonical form joins the export folders (a folder without one is quietly
// not recorded). "Dialog channel error: …", "Dialog task error: …", or the
// poisoned-lock sentence, which records nothing.
Result<std::optional<std::string>> choose_export_folder(AppHandle& app, AppStateLock& state);

// export_to_folder {destination}, whole under the lock: "Invalid directory
// {destination}: {error}", "Destination was not chosen as an export
// folder: {destination}" (a subfolder of a chosen one is not chosen),
// "No presentation loaded", "Failed to create destination: {error}", or the
// export's own sentence.
Status export_to_folder(const std::string& destination, AppStateLock& state);

// The export itself, into a folder that exists: the build, then the move.
// A build failure leaves the destination untouched. A failed move answers
// "{error}. The folder was left as it was." once every replaced file is
// back, else "{error}. These files could not be put back and are in {old}:
// {list}", and the build folder stays with them.
Status write_export_folder(const std::string& destination, const AppState& state);

// For tests that stand in the way of a roll-back: called with the relative
// path of each replaced file just before it is put back. An empty function
// removes it.
using PutBackHook = std::function<void(const std::string& relative)>;
void set_put_back_hook(PutBackHook hook);

}  // namespace ovra
