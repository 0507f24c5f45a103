// Export files the page builds in memory (design tokens today) reach the
// disk through the system's save dialog: the host asks where, then writes
// the bytes there. The file is replaced through a temporary file beside it,
// so a write that fails half way leaves the file that was there before.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ovra/command_call.h"
#include "ovra/result.h"

namespace ovra {

// The dialog of an export: title "Export", exactly one filter (the caller's
// name and extensions), the caller's proposed name, no start folder.
SaveDialogRequest export_dialog_request(std::string default_name, std::string filter_name,
                                        std::vector<std::string> filter_ext);

// Replaces `target` whole with `bytes`. A link is followed to the file it
// names, which is replaced while the link stays. Nothing, or the reason:
// "{target} is not a file path", "cannot write {target}: {error}",
// "cannot write {target}: no free temporary name", the system's text of a
// failed write, "could not flush {target}: {error}", or, for a link that
// leads nowhere, "cannot write {path}: the link points to nothing usable
// ({error})".
std::optional<std::string> write_replacing(const std::string& target, const Bytes& bytes);

// save_export_file: the chosen path, none when the user cancelled (nothing
// is written then), or "Dialog channel error: …", "Dialog task error: …",
// "Failed to write file: {reason}".
Result<std::optional<std::string>> save_export_file(AppHandle& app, Bytes data, std::string default_name,
                                                     std::string filter_name, std::vector<std::string> filter_ext);

}  // namespace ovra
