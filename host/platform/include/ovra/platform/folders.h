// Where the program keeps its per-user files.
//
// Windows (documented, not built here): the roaming application-data folder
// from SHGetKnownFolderPath(FOLDERID_RoamingAppData) for the settings, the
// local one for application data, and the LOCALAPPDATA variable for the
// family folder.
//
// Linux: the XDG base folders. A variable that is empty or holds a relative
// path counts as unset, as the XDG rules say, so nothing is ever resolved
// against the working folder. HOME must be an absolute path too.
#pragma once

#include <string>
#include <string_view>

#include "ovra/result.h"

namespace ovra::platform {

// The application identifier of the built-in configuration; it names the
// program's own folders.
inline constexpr std::string_view kApplicationIdentifier = "com.ovraoffice.deck";

// $XDG_CONFIG_HOME/com.ovraoffice.deck, else ~/.config/com.ovraoffice.deck.
// The failure is the cause, for example "HOME is not set".
Result<std::string> app_config_dir();

// $XDG_DATA_HOME/com.ovraoffice.deck, else ~/.local/share/com.ovraoffice.deck.
Result<std::string> app_data_dir();

// The folder the family's applications share (it holds "OvraOffice"):
// $LOCALAPPDATA, else $XDG_DATA_HOME, else ~/.local/share; one rule for the
// whole family.
Result<std::string> family_base_dir();

// The user's documents folder, where dialogs start when nothing better is
// known: XDG_DOCUMENTS_DIR from the user-dirs.dirs file of the XDG
// configuration folder ("$HOME/..." or an absolute path), else
// ~/Documents. Whether it exists is the caller's question.
Result<std::string> documents_dir();

}  // namespace ovra::platform
