// The deck package (.ovdk, or the older .odsl): a zip file whose first
// entry is "mimetype", stored, holding "application/vnd.ovraoffice.deck";
// every other entry deflated; every entry dated 1980-01-01 00:00:00 so that
// the same deck always gives the same bytes; no folder entries.
//
// Reading turns a package into the entry map of an open package deck,
// within the deck limits (20,000 entries, 256 MiB an entry, 1 GiB in all).
// Writing always makes a complete new file renamed over the old one. An
// entry that has not changed since the file was last read or written is
// copied from that file as it lies there (header, compressed bytes and
// checksum), consecutive ones in one run inside the kernel as `cp` copies,
// so that saving one slide of a deck full of media costs about one copy of
// the file. Only the file last read or written is held open.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ovra/app_state.h"
#include "ovra/result.h"

namespace ovra {

inline constexpr std::string_view kDeckMimetype = "application/vnd.ovraoffice.deck";

// The file name's extension is "ovdk" or "odsl", ASCII letters in any case.
bool is_deck_file(std::string_view path);

// The whole package as an open package deck at `path`. Folder entries are
// skipped, one leading "./" of a name is removed (a later entry of the same
// name wins), an entry whose name fails the name check is skipped with the
// warning `skipping unsafe zip entry "{name}": {refusal}`. Failures:
// "Failed to open {path}: {error}", "Invalid .odsl archive: {error}",
// "Failed to read archive entry: {error}" (also for an entry that cannot be
// opened or inflated), and the limits' sentences.
Result<DeckArchive> read_deck_archive(const std::string& path);

// Writes the package of `archive`'s entries to `path` unconditionally:
// "mimetype" first, then every other entry in ascending byte order of its
// name. A path that is a symbolic link stays one: the file it points to is
// replaced. Afterwards `archive` remembers the written file for the next
// write. Given `written`, the file is also read back as it is written, and
// its version (size, time and digest) is put there once it is whole; it
// stays empty when that reading failed.
Status write_deck_archive(const std::string& path, DeckArchive& archive,
                          std::optional<watch::FileVersion>* written = nullptr);

// The package files the writer no longer copies from are closed on a
// thread of their own, so that a save does not wait while the system frees
// a replaced file; this waits until every one of them is closed (tests and
// measurements).
void wait_for_released_packages();

// Writes `archive` to `path` the way a change to an open package deck is
// saved: while the watched file has an outside change the user has not
// answered, nothing is written, "deck-write-held" is announced and the
// answer is success (the change stays in memory); otherwise the write is
// made under the watcher's lock of the file and then recorded.
Status rebuild_odsl(const std::string& path, DeckArchive& archive);

// A complete new package at `target`: "mimetype", "manifest.json", then the
// files in list order; a name already written is skipped.
Status write_package(const std::string& target, std::string_view manifest_json,
                     const std::vector<std::pair<std::string, std::string>>& files);

// Packs the open deck, whichever its store, into a package at `target`:
// a package deck's entries as `rebuild_odsl` writes them; a folder deck's
// slide files, then images/, data/, models/, audio/, viewer/ and pptx/,
// then "global.css", then the manifest. A missing slide file is left out
// with the warning "save: slide {name} is missing, not carried".
Status pack_deck(const std::string& target, DeckStore& store, const Manifest& manifest);

// Save As (the command `save_as_odsl` after its dialog, and a conversion
// job's deck output): nothing chosen answers nothing; a ".pptx" name
// becomes the one granted export path and is answered; any other name
// without a deck extension gets ".ovdk" added ("That is not a file name"
// when it has no usable file name). The deck is packed there, read back and
// becomes the open deck, granted; a scratch folder it leaves is removed.
// When the user has not yet answered an outside change to that very file,
// nothing is written, "deck-write-held" is announced, the open deck stays
// as it is and the answer is "{path} was changed by another program; keep
// or reload that version before saving over it".
Result<std::optional<std::string>> write_deck_package(AppStateLock& state,
                                                      const std::optional<std::string>& chosen);

// What a conversion job writes: the open deck packed at `path` (a deck
// file name) as write_deck_package packs it, answered with the path, with
// nothing read back, since the job ends once it is written.
Result<std::string> write_deck_copy(AppStateLock& state, const std::string& path);

}  // namespace ovra
