// Bringing a file the user picks into the open deck: a picture, a data
// table, a 3D model or a sound, each into its folder of the deck under a
// name made safe, listed in manifest.json under its kind. The dialog is
// shown and the file checked and read before the state's lock is taken;
// writing, listing and saving happen under it.
//
// A name the deck already holds with other bytes is never replaced (the
// slides that show the old file would change without a word); the file
// gets the first free "{stem}-{n}" instead, n from 2. The same bytes again
// keep their name and one list entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/app_state.h"
#include "ovra/command_call.h"
#include "ovra/result.h"

namespace ovra {

// One kind of `import_asset`: its folder (which is also its name and its
// manifest list), the extensions it takes, its dialog label and its size
// limit in bytes.
struct AssetKind {
  std::string_view folder;
  std::vector<std::string_view> extensions;
  std::string_view label;
  uint64_t limit;
};

// The kind of this name, or none.
const AssetKind* find_asset_kind(std::string_view kind);

// The stored names the three commands give a chosen file's name.
std::string asset_stored_name(std::string_view folder, std::string_view file_name, std::string_view extension);
std::string csv_stored_name(std::string_view file_name);

// import_asset {kind}: the stored name, or none when the dialog was
// cancelled. "Unknown asset kind: {kind}" before any dialog; then "Invalid
// filename", "File has no extension", "Unsupported {label} format: .{ext}
// (allowed: {list})", "Failed to stat file: {error}", "File too large:
// {size} bytes (max {n} MB for {label})", "Failed to read file: {error}",
// and the deck's own sentences. A model brings the viewer and its sidecar
// along. Sets `modified`, writes manifest.json and rewrites a package.
Result<std::optional<std::string>> import_asset(AppHandle& app, const std::string& kind, AppStateLock& state);

// import_image: "./" and the stored name, or none. "Invalid filename",
// "Image has no extension", "Unsupported image format: .{ext} (allowed:
// …)", "Failed to stat image: {error}", "Image too large: {size} bytes (max
// 5242880 bytes / 5 MB)", "Failed to read image: {error}". manifest.json is
// written only when the list changed; `modified` stays and a package is
// not rewritten (the next change that saves it takes the picture along).
Result<std::optional<std::string>> import_image(AppHandle& app, AppStateLock& state);

// import_csv: the stored "data/{stem}.csv", or none. Any file of at most
// 2 MiB that is UTF-8 text, stored unchanged: "Invalid filename", "Failed
// to stat file: {error}", "Data file too large: {size} bytes (max 2 MB)",
// "Failed to read file: {error}", "File is not valid UTF-8 text. Save the
// CSV as UTF-8 and try again.". Sets `modified`, writes manifest.json and
// rewrites a package.
Result<std::optional<std::string>> import_csv(AppHandle& app, AppStateLock& state);

}  // namespace ovra
