// manifest.json, the deck's own description: the root record, its reader
// and its writer.
//
// The file is one JSON object; every object in it holds its keys in
// ascending byte order, with two spaces of indentation per level and no
// final line end. Each save stamps it with the generator text and, when the
// manifest has a `modified` time, a "lastSaved" record.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/deck_records.h"
#include "ovra/generator.h"
#include "ovra/json/decode.h"
#include "ovra/json/value.h"
#include "ovra/result.h"

namespace ovra {

struct Manifest {
  std::string version = "1.0.0";
  std::string title;
  Author author;
  std::optional<std::string> created;
  std::optional<std::string> modified;
  std::string description;
  std::vector<std::string> tags;  // left out when empty, like the media lists
  std::optional<std::string> aspect_ratio;
  std::vector<SlideEntry> slides;  // always written, also when empty
  std::optional<Theme> theme;
  std::vector<std::string> images;
  std::vector<std::string> data;
  std::vector<std::string> models;
  std::vector<std::string> audio;
  std::optional<Narration> narration;
  std::optional<DeckFields> fields;
  std::optional<SlideSize> slide_size;
  std::optional<ShowSetup> show;
  std::optional<std::string> global_css;
  // Kept keys of the root; "generator" and "lastSaved" live here between
  // saves.
  ExtraKeys extra;
};

json::Status decode(json::Decoder& d, Manifest& out);

// Reads the bytes of manifest.json. A refusal is the reader's sentence with
// " at line L column C" (the opener puts "Invalid manifest.json: " before it).
Result<Manifest> read_manifest(std::string_view bytes);

// The root as a file-form object, not yet stamped.
json::Value manifest_to_value(const Manifest& m);

// The bytes of manifest.json, stamped with this identity, or
// "Failed to serialize manifest: {error}".
Result<std::string> manifest_to_json(const Manifest& m, const DocumentIdentity& identity);

// The same, stamped with the identity the installed source gives for this
// write; with no source installed (before start-up has the application
// handle) the generator text is "OvraOffice Deck" and there is no saver.
Result<std::string> manifest_to_json(const Manifest& m);

// Start-up installs the source once it holds the application handle; the
// source is `name_for_documents` with the app name "Deck". An empty function
// removes it. Safe to call while other threads write manifests.
using DocumentIdentitySource = std::function<DocumentIdentity()>;
void set_document_identity_source(DocumentIdentitySource source);

// The identity of a write made now: the installed source's, or the default.
DocumentIdentity current_document_identity();

}  // namespace ovra
