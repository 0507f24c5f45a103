// The one application state: the open deck (its manifest and where its
// files live), the PowerPoint file it came from, and the grants, the paths
// the user chose, which are the only paths commands taking a path from the
// page accept. Start-up creates it empty and registers it behind one
// poisonable lock (`SharedState<AppState>`); every command body that reads
// or changes it locks it first and holds the lock until it has its answer.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "ovra/command_call.h"
#include "ovra/manifest.h"
#include "ovra/result.h"
#include "ovra/shared_state.h"
#include "ovra/watch/file_version.h"

namespace ovra {

inline constexpr const char* kNoPresentationLoaded = "No presentation loaded";
inline constexpr const char* kNoPresentationOpen = "No presentation is open";

// The bytes of one package entry. They are shared and never changed in
// place: a change puts new bytes under the name, so the package writer can
// tell an entry it wrote before, unchanged, by identity alone and copy its
// compressed form instead of compressing it again.
class EntryBytes {
 public:
  EntryBytes() : bytes_(std::make_shared<const std::string>()) {}
  EntryBytes(std::string bytes) : bytes_(std::make_shared<const std::string>(std::move(bytes))) {}

  const std::string& str() const { return *bytes_; }
  std::string_view view() const { return *bytes_; }
  size_t size() const { return bytes_->size(); }
  const std::shared_ptr<const std::string>& shared() const { return bytes_; }

 private:
  std::shared_ptr<const std::string> bytes_;
};

// Entry name (a deck-relative name, exactly as stored) to bytes.
using EntryMap = std::map<std::string, EntryBytes>;

// What the last read or write of a package file leaves for the next write
// of the same deck: the file itself, held open, and which of its entries
// still hold the bytes now in the map. Defined with the package writer.
class PackageSource;

// A deck folder, edited in place.
struct DeckFolder {
  std::string path;
};

// A deck package read whole into memory; every change goes to the map and
// is then written back by rewriting the whole file.
struct DeckArchive {
  std::string path;
  EntryMap entries;
  std::shared_ptr<PackageSource> source;
  // The file as the read of it saw it, while the file watcher runs and
  // nothing was written since: the watch of the open deck starts from it,
  // so a change made between the opening and the watch is told.
  std::optional<watch::FileVersion> read_as = std::nullopt;
};

// Where the open deck's files live: nowhere yet, a folder or a package.
struct DeckStore {
  std::variant<std::monostate, DeckFolder, DeckArchive> where;

  bool none() const { return where.index() == 0; }
  DeckFolder* folder() { return std::get_if<DeckFolder>(&where); }
  const DeckFolder* folder() const { return std::get_if<DeckFolder>(&where); }
  DeckArchive* archive() { return std::get_if<DeckArchive>(&where); }
  const DeckArchive* archive() const { return std::get_if<DeckArchive>(&where); }
};

struct AppState {
  std::optional<Manifest> manifest;
  DeckStore store;
  // The PowerPoint file the open deck was imported from.
  std::optional<std::string> pptx_origin;
  // The whole last imported PowerPoint file, for the page to read back.
  std::optional<Bytes> import_source;
  // The one file `write_granted_export` may write next; one write uses it.
  std::optional<std::string> granted_export;
  // An export's finished file kept by the pass that made it for the write
  // that follows (`hold`), so that it does not cross to the page and back.
  std::optional<Bytes> held_export;
  // Canonical forms of the folders chosen in the export folder picker.
  std::set<std::string> export_folders;
  // Canonical forms of the paths the user chose; a grant lasts until the
  // process ends.
  std::set<std::string> granted;
  // The open deck is a folder the host made in the temporary folder and
  // removes when the deck is left.
  bool scratch = false;
};

using AppStateLock = SharedState<AppState>;

// The system's canonical form of an existing path (absolute, every link
// resolved), or the system's text of why there is none.
Result<std::string> canonical_path(const std::string& path);

// ---- Grants (the caller holds the lock) ----------------------------------

// The canonical path when it was granted; "Invalid directory {path}: {error}"
// when it has no canonical form, "That presentation was not opened by you:
// {path}" when it was never granted.
Result<std::string> require_granted(const AppState& state, const std::string& path);

// Grants the path; a path without a canonical form is quietly not granted.
void grant_path(AppState& state, const std::string& path);
void grant_export_folder(AppState& state, const std::string& path);

// Locks the state and grants the path: for the dialogs, the recent list and
// the launch path. Fails only with the poisoned-lock sentence.
Status grant_chosen_path(AppStateLock& state, const std::string& path);

// The open deck's store and manifest, or "No presentation loaded".
struct LoadedDeck {
  DeckStore& store;
  Manifest& manifest;
};
Result<LoadedDeck> loaded_deck(AppState& state);

// ---- Commands ---------------------------------------------------------------

// deck_origin: the PowerPoint file the open deck came from, as text, or none.
Result<std::optional<std::string>> deck_origin(AppStateLock& state);

}  // namespace ovra
