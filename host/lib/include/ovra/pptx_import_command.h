// Importing a PowerPoint file as a new deck: the command with its dialog,
// the body that reads, converts and writes the file into a fresh folder
// and makes it the open deck, and the writer of that folder.
#pragma once

#include <optional>
#include <string>

#include "ovra/app_state.h"
#include "ovra/command_args.h"
#include "ovra/command_call.h"
#include "ovra/manifest.h"
#include "ovra/pptx_reader.h"
#include "ovra/reply_records.h"
#include "ovra/result.h"

namespace ovra {

// import_pptx {path?}: with a path, imports it (the import tests the grant);
// without, asks with the dialog "Import PowerPoint", grants the chosen file
// and imports it. Null when the dialog was closed without a choice.
Result<std::optional<JsonText>> import_pptx(AppHandle& app, AppStateLock& state,
                                            const std::optional<std::string>& path);

// Reads the granted file, writes the new deck into a private folder of the
// temporary folder and makes it the open scratch deck; on any failure the
// open deck stays and no folder is left behind.
Result<ImportReport> import_pptx_file(AppStateLock& state, const std::string& path);

// Writes every file of the new deck into `store`, a folder the import has
// just made (nothing is flushed file by file), and answers its manifest.
Result<Manifest> write_imported_deck(DeckStore& store, const pptx::ImportedDeck& deck, const std::string& title);

// A slide's PowerPoint transition as its entry's "pptxTransition" record.
json::Value pptx_transition_value(const pptx::PptxTransition& transition);

// The title a deck gets from the path of its file: the file's stem, or
// "Imported presentation" when the stem is not valid text.
std::string imported_title(const std::string& path);

}  // namespace ovra

namespace ovra {

// What the import leaves for the page: the imported file's bytes until it
// clears them, and whether the open deck stores a PowerPoint source (its
// index can be read; a poisoned lock is an error, not a no).
Result<RawBytes> import_source_bytes(AppStateLock& state);
Status clear_import_source(AppStateLock& state);
Result<bool> keeps_pptx_source(AppStateLock& state);

}  // namespace ovra
