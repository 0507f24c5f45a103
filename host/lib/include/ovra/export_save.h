// Export files the page builds in memory reach the disk through one of two
// doors: the system's save dialog, where the host asks where and writes
// there, or the one path the user already chose in another dialog (Save As
// to a PowerPoint file, saving back into the imported PowerPoint file) or a
// conversion job named, which may be written once. On both roads a PDF or
// PowerPoint file is stamped with the deck's properties just before it is
// written, and written whole through a temporary file beside it: a write
// that fails half way leaves what was there before, and what stands at the
// path (a link included) is replaced, never written through.
#pragma once

#include <optional>
#include <string_view>
#include <string>
#include <variant>
#include <vector>

#include "ovra/app_state.h"
#include "ovra/command_call.h"
#include "ovra/file_replace.h"
#include "ovra/result.h"

namespace ovra {

// The dialog of an export: title "Export", exactly one filter (the caller's
// name and extensions), the caller's proposed name, no start folder.
SaveDialogRequest export_dialog_request(std::string default_name, std::string filter_name,
                                        std::vector<std::string> filter_ext);

// Writes `target` whole with `bytes` (`write_file_at`): a link there is
// replaced, and the file it names is left as it was. Nothing, or the
// reason: "{target} is not a file path", "cannot write {target}: {error}",
// "cannot write {target}: no free temporary name", the system's text of a
// failed write, "could not flush {target}: {error}", or, for a link that
// leads nowhere, "cannot write {target}: the link points to nothing usable
// ({error})".
std::optional<std::string> write_replacing(const std::string& target, std::string_view bytes);

// save_export_file {data, defaultName, filterName, filterExt}, and the
// narration export's dialog: shows the export dialog with no lock held;
// cancelled, nothing is written or stamped and none is answered. A chosen
// path: the bytes are stamped under a brief hold of the state's lock
// (written unstamped when the lock is poisoned), then written with no lock
// held through `write_replacing`. "Dialog channel error: …",
// "Dialog task error: …", "Failed to write file: {reason}".
Result<std::optional<std::string>> save_with_dialog(AppHandle& app, Bytes data, std::string default_name,
                                                     std::string filter_name, std::vector<std::string> filter_ext,
                                                     AppStateLock& state);
// The same for bytes the host already holds.
Result<std::optional<std::string>> save_with_dialog(AppHandle& app, std::string bytes, std::string default_name,
                                                     std::string filter_name, std::vector<std::string> filter_ext,
                                                     AppStateLock& state);

// A deck file taken for an export (the narration track): a package entry's
// shared bytes, or a deck folder's file held open. It is written as it was
// when it was taken, straight from where it lies: never copied in memory
// unless the chosen name is one the stamping rewrites.
using HeldFile = std::variant<EntryBytes, OwnedFd>;
Result<std::optional<std::string>> save_with_dialog(AppHandle& app, HeldFile file, std::string default_name,
                                                     std::string filter_name, std::vector<std::string> filter_ext,
                                                     AppStateLock& state);

// Whether `path` names the same file as `granted`, compared as written:
// either separator, repeated and trailing separators and "." components
// make no difference; the names compare exactly, letter case included.
bool same_export_path(std::string_view granted, std::string_view path);

// write_granted_export {path, data}: only the path of the export grant, and
// only once: the grant is used before anything is written, so a write that
// fails has used it too. Stamped, then written whole; answers the path as
// sent. "That file was not chosen in a Save As dialog" (the grant stays),
// "Failed to write file: {reason}".
Result<std::string> write_granted_export(AppStateLock& state, std::string path, Bytes data);

// An export's finished file kept for the write that follows, where the pass
// that made it was asked to `hold` it: the file does not cross to the page
// and back. Keeping one replaces any kept before.
Status hold_export(AppStateLock& state, Bytes file);

// What a write is given: its `data`, or with `held` true the file kept by
// `hold_export`, taken (nothing is kept after). "Give the file's bytes or
// held, not both", "No exported file is waiting to be written", or the
// missing bytes' own sentence.
Result<Bytes> export_file_given(AppStateLock& state, std::optional<Bytes> data, std::optional<bool> held);

// On Windows an exported file takes the download mark (the Zone.Identifier
// stream, at most 4096 bytes) of the deck's package file, else of the
// PowerPoint file it was imported from, so that the system still warns
// about content that came from the internet. Files here carry no such
// mark: there is nothing to copy.
inline void carry_download_mark(const AppState&, const std::string&) {}

}  // namespace ovra
