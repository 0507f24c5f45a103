// Reading and writing one file of the open deck by its deck-relative name
// ("manifest.json", "global.css", "images/a.png"), whatever the store:
// names that could reach outside the deck are refused, nothing is ever
// written through a link inside a deck folder, and a folder's file is
// replaced whole (a temporary file renamed over it), so a failed write
// never leaves it short. For a package deck a write changes only the entry
// map; the caller then rewrites the package with `rebuild_odsl`.
//
// Every operation runs with the state lock held by its calling command.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ovra/app_state.h"
#include "ovra/file_replace.h"
#include "ovra/result.h"

namespace ovra {

// Accepts a deck-relative name or answers its refusal: "Empty filename",
// "Filename contains null byte", "Invalid filename (backslash not
// allowed): {name}", "Absolute paths not allowed: {name}" (a drive letter,
// a colon and a slash, or two slashes at the start), or "Invalid path
// component in filename: {name}" (a leading slash, a drive letter and colon
// without a slash, "." as the first component, ".." anywhere). Doubled
// slashes, inner "." components and a trailing slash are accepted.
Status validate_file_name(std::string_view name);

// The name's components with empty and "." ones dropped, as the system's
// path parser gives them for a name that passed validate_file_name.
std::vector<std::string> name_components(std::string_view name);

// The name without one leading "./" (when it is longer than one character).
std::string_view strip_dot_slash(std::string_view name);

// The path of `name` inside the deck folder, or a refusal: the name's own,
// or "{name} is outside the presentation folder" when its canonical form
// (links resolved) leaves the folder's. A name that has no canonical form
// yet (typically a file still to be made) is answered joined.
Result<std::string> ensure_inside_deck(const std::string& folder, std::string_view name);

// One deck file's bytes. "Failed to read {path}: {error}" for a folder,
// "File not found in archive: {name}" (the name as passed) for a package,
// which also finds an entry stored with a leading "./".
Result<std::string> resolve_in_deck(const DeckStore& store, std::string_view name);
// The same without copying a package entry's bytes.
Result<EntryBytes> resolve_entry_in_deck(const DeckStore& store, std::string_view name);

// One file of a deck folder, held open for reading, or the refusal
// resolve_in_deck gives for it. It reads as the file was when it was
// opened, even once the deck has replaced or deleted it.
Result<OwnedFd> open_in_deck_folder(const DeckFolder& folder, std::string_view name);

// The same, as text: "Invalid UTF-8 in {name}: {error}" for bytes that are
// not UTF-8.
Result<std::string> read_in_deck(const DeckStore& store, std::string_view name);

// The deck's "global.css", or "" when it has none or it cannot be read
// (that case warns on the standard error stream). Never fails.
std::string read_global_css(const DeckStore& store);

// Creates or replaces one deck file. For a folder: "{name} is a link in the
// presentation folder, and Deck does not write through links", "Failed to
// create directory: {error}" or "Failed to write {path}: {error}".
Status write_in_deck(DeckStore& store, std::string_view name, std::string bytes);
// The same for a deck folder its import is still making, which nothing
// opens before the import ends and a failed import removes whole: each file
// is written in place and not flushed (the deck reaches the disk for good
// when it is saved).
Status write_in_new_deck(DeckStore& store, std::string_view name, std::string_view bytes);

// Writes "[ovradeck:warn] {message}" and a line feed to standard error.
void warn(std::string_view message);

// The files the slides use, in deck order: each slide's file, then its
// facilitator slide's file when it has one.
std::vector<std::string> deck_slide_files(const std::vector<SlideEntry>& slides);

// The files below one subfolder of a deck folder, copying nothing:
// ("{subfolder}/…/{file}", path) pairs sorted by deck-relative name (byte
// order). A link is followed while it stays inside the deck and listed
// under its own name; one that leads out ends the listing with "{name} is
// outside the presentation folder". Pipes, sockets and devices are passed
// over. A missing subfolder gives none; "Failed to read {path}: {error}"
// for any other failure to list or examine.
Result<std::vector<std::pair<std::string, std::string>>> copy_folder_tree(const std::string& folder,
                                                                          const std::string& subfolder);

// Appends the relative path of every file below `folder`, depth first,
// each folder's names in byte order, `prefix` and "/" before each; links
// are listed, never followed. "Failed to read {folder}: {error}".
Status list_folder_files(const std::string& folder, const std::string& prefix, std::vector<std::string>& out);

}  // namespace ovra
