/*
 * Brings a file the user picks into the open deck. Each import asks through a dialog, reads the
 * file under a size limit, builds a name in the matching deck folder and hands the bytes to
 * store_in_deck, which finds a free name and updates file and manifest under the state lock.
 * Dialog and reading come before that lock is taken, so a slow choice does not hold the state. A
 * cancelled dialog gives an empty optional, not a failure.
 */
#include "ovra/asset_import.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <functional>

#include "ovra/deck_data.h"
#include "ovra/deck_files.h"
#include "ovra/deck_metadata.h"
#include "ovra/deck_package.h"
#include "ovra/file_name_text.h"
#include "ovra/files.h"
#include "ovra/io_error.h"
#include "ovra/model_sidecar.h"
#include "ovra/open_dialogs.h"
#include "ovra/path_name.h"
#include "ovra/utc_time.h"
#include "ovra/utf8.h"

namespace ovra {

namespace {

// The first field is at once the kind callers ask for, the deck folder and the key list_of matches
// on. A new row therefore needs its own branch in list_of, or its files would land on the audio
// list. Extensions are in lower case because allowed_extension lowers the file's own before it
// compares.
const AssetKind kKinds[] = {
    {"images", {"png", "jpg", "jpeg", "gif", "webp", "svg", "avif"}, "Images", 5242880},
    {"data", {"csv", "tsv", "txt"}, "Data", 2097152},
    {"models", {"glb", "gltf"}, "3D models", 67108864},
    {"audio", {"mp3", "m4a", "aac", "ogg", "opus", "wav", "webm"}, "Audio", 134217728},
};

// Used by import_image alone. It has no avif, which the images row above does accept.
const std::vector<std::string_view> kImageExtensions = {"png", "jpg", "jpeg", "gif", "webp", "svg"};
constexpr uint64_t kImageLimit = 5242880;
constexpr uint64_t kCsvLimit = 2097152;
// Turns byte limits into the whole number shown in messages: 5242880 / 1048576 = 5. A limit that
// is no multiple of it would be shown rounded down.
constexpr uint64_t kMiB = 1048576;

// The largest uint64_t has 20 digits, so 24 characters suffice and the error code of to_chars need
// not be checked.
std::string decimal(uint64_t n) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  return std::string(digits, end);
}

// Changes ASCII letters only, whatever the locale, so the bytes of longer UTF-8 characters pass
// through untouched.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string joined(const std::vector<std::string_view>& list) {
  std::string out;
  for (std::string_view e : list) {
    if (!out.empty()) out += ", ";
    out += e;
  }
  return out;
}

bool has(const std::vector<std::string_view>& list, std::string_view e) {
  return std::find(list.begin(), list.end(), e) != list.end();
}

// Every name but the first three falls through to audio, so callers have to pass a folder from
// kKinds. The reference points into the manifest: adding to it changes the deck's list.
std::vector<std::string>& list_of(Manifest& m, std::string_view folder) {
  if (folder == "images") return m.images;
  if (folder == "data") return m.data;
  if (folder == "models") return m.models;
  return m.audio;
}

OpenDialogRequest one_file_dialog(std::string title, std::string filter, const std::vector<std::string_view>& exts) {
  return {OpenDialogRequest::Pick::file, std::move(title), {{std::move(filter), {exts.begin(), exts.end()}}}};
}

// The words that start each failure of reading the chosen file.
struct ReadWords {
  // This and `read` carry their own closing ": ", since the error text is appended straight after
  // them.
  std::string_view stat;
  std::string_view read;
  // Gets the size that broke the limit, either the one stat reported or the number of bytes
  // actually read.
  std::function<std::string(uint64_t size)> too_large;
};

// The size is checked before a byte is read, so a file over the limit
// costs nothing; one that grows past it while being read is refused too.
Result<std::string> read_within(const std::string& path, uint64_t limit, const ReadWords& words) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(std::string(words.stat) + last_os_error());
  auto size = static_cast<uint64_t>(st.st_size);
  if (size > limit) return fail(words.too_large(size));
  auto bytes = read_file_limited(path, limit);
  if (!bytes) return fail(std::string(words.read) + bytes.error());
  if (bytes->size() > limit) return fail(words.too_large(bytes->size()));
  return bytes;
}

// Whether the deck has a file under the name that is not these bytes; one
// it cannot read counts as taken.
bool holds_other_bytes(const DeckStore& store, const std::string& name, std::string_view bytes) {
  if (const DeckFolder* f = store.folder()) {
    struct stat st {};
    // lstat also sees a link whose target is gone. Such a name then fails to read and counts as
    // taken, so an import does not pick it.
    if (::lstat((f->path + "/" + name).c_str(), &st) != 0) return false;
    auto there = resolve_in_deck(store, name);
    return !there || *there != bytes;
  }
  // In a package a failed lookup means there is no such entry, so the name is free.
  auto there = resolve_in_deck(store, name);
  return there && *there != bytes;
}

// Gives the name itself if it is free or already holds the same bytes, so importing one file twice
// makes no second copy. Otherwise a number goes before the extension, starting at 2: with other
// bytes under images/logo.png the next tries are images/logo-2.png and images/logo-3.png.
std::string free_name(const DeckStore& store, const std::string& name, std::string_view bytes) {
  size_t slash = name.rfind('/');
  size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a folder, not to an extension: "a.b/c" becomes
  // "a.b/c-2".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = name.size();
  for (uint64_t n = 1;; ++n) {
    std::string candidate = n == 1 ? name : name.substr(0, dot) + "-" + decimal(n) + name.substr(dot);
    if (!holds_other_bytes(store, candidate, bytes)) return candidate;
  }
}

// How much is updated besides the file itself. list_only neither changes `modified` nor calls
// rebuild_odsl.
enum class Saving {
  // Stamp `modified`, write manifest.json and rewrite a package.
  whole,
  // Write manifest.json only when the list gained the name.
  list_only,
};

// Holds the lock from the choice of the name to the last write, so no other holder of the state
// can take that name in between. The file is written before the manifest, so a failed write does
// not leave a listed name without a file.
Result<std::string> store_in_deck(AppStateLock& state, const std::string& name, std::string bytes,
                                  std::string_view list, Saving saving) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  auto deck = loaded_deck(**guard);
  if (!deck) return deck.failure();
  // Has to come before the write below, which moves `bytes` away.
  const std::string target = free_name(deck->store, name, bytes);
  // Covers the numbered name as well, and is the only check of this kind for import_image, which
  // does not validate its name beforehand.
  if (Status s = validate_file_name(target); !s) return s.failure();
  if (Status s = write_in_deck(deck->store, target, std::move(bytes)); !s) return s.failure();
  // A model also gets a sidecar of its own and the viewer script, which is written again with each
  // model, so the deck holds the program's current text.
  if (list == "models") {
    if (Status s = write_in_deck(deck->store, kModelViewerFile, std::string(model_viewer_script())); !s)
      return s.failure();
    if (Status s = write_model_sidecar(deck->store, target); !s) return s.failure();
  }
  Manifest& m = deck->manifest;
  std::vector<std::string>& names = list_of(m, list);
  // free_name may have returned a file that is already listed; a second entry for it would be a
  // duplicate.
  const bool added = std::find(names.begin(), names.end(), target) == names.end();
  if (added) names.push_back(target);
  if (saving == Saving::list_only) {
    if (added) {
      if (Status s = write_manifest(deck->store, m); !s) return s.failure();
    }
    return target;
  }
  // Stamped before the manifest is written, so that the saved text carries the new time. The
  // package is rebuilt last, once its contents are settled.
  m.modified = utc_now_text();
  if (Status s = write_manifest(deck->store, m); !s) return s.failure();
  if (DeckArchive* a = deck->store.archive()) {
    if (Status s = rebuild_odsl(a->path, *a); !s) return s.failure();
  }
  return target;
}

// The path the user picked and its file name, which must be text; none
// when the dialog was cancelled.
struct Chosen {
  std::string path;
  std::string name;
};

// Has three outcomes that callers must tell apart: a failure, an empty optional for a cancelled
// dialog, and a choice.
Result<std::optional<Chosen>> pick_file(AppHandle& app, const OpenDialogRequest& request) {
  auto picked = ask_open_dialog(app, request);
  if (!picked) return picked.failure();
  if (!*picked) return std::optional<Chosen>();
  auto name = path_file_name(**picked);
  // Only the name has to be UTF-8, since it goes into the deck's own names; the folders above it
  // may hold other bytes.
  if (!name || !is_valid_utf8(*name)) return fail("Invalid filename");
  return std::optional<Chosen>(Chosen{**picked, std::string(*name)});
}

// The file name's extension in lower case, when it is one of `allowed`.
Result<std::string> allowed_extension(std::string_view name, const std::vector<std::string_view>& allowed,
                                      std::string_view none, std::string_view what) {
  auto ext = path_extension(name);
  if (!ext) return fail(std::string(none));
  std::string extension = ascii_lower(*ext);
  // Tested after lowering, so Photo.PNG passes as png. The dialog's filter is not relied on.
  if (!has(allowed, extension))
    return fail("Unsupported " + std::string(what) + " format: ." + extension + " (allowed: " + joined(allowed) + ")");
  return extension;
}

}  // namespace

// The match is exact, case included. The pointer leads into the static table and stays valid; null
// means an unknown kind.
const AssetKind* find_asset_kind(std::string_view kind) {
  for (const AssetKind& k : kKinds)
    if (k.folder == kind) return &k;
  return nullptr;
}

// The extension arrives already lowered and replaces the one in the file name. Without a dot rfind
// gives npos and substr keeps the whole name. If nothing is left of a .glb file's name after
// cleaning, the result is models/asset.glb.
std::string asset_stored_name(std::string_view folder, std::string_view file_name, std::string_view extension) {
  std::string stem = sanitize_import_name(file_name.substr(0, file_name.rfind('.')));
  if (stem.empty()) stem = "asset";
  return std::string(folder) + "/" + stem + "." + std::string(extension);
}

// The result ends in .csv whatever the source was called, so a .tsv or .txt file gets that ending
// too. An empty stem gives data/data.csv.
std::string csv_stored_name(std::string_view file_name) {
  size_t dot = file_name.rfind('.');
  std::string stem = sanitize_import_name(dot == std::string_view::npos ? file_name : file_name.substr(0, dot));
  if (stem.empty()) stem = "data";
  return "data/" + stem + ".csv";
}

Result<std::optional<std::string>> import_asset(AppHandle& app, const std::string& kind, AppStateLock& state) {
  const AssetKind* k = find_asset_kind(kind);
  if (!k) return fail("Unknown asset kind: " + kind);
  auto chosen = pick_file(app, one_file_dialog("Import " + std::string(k->label), std::string(k->label), k->extensions));
  if (!chosen) return chosen.failure();
  if (!*chosen) return std::optional<std::string>();
  // These refer into `chosen`, which has to outlive their last use.
  const auto& [path, name] = **chosen;
  auto extension = allowed_extension(name, k->extensions, "File has no extension", k->label);
  if (!extension) return extension.failure();
  auto bytes = read_within(path, k->limit,
                           {"Failed to stat file: ", "Failed to read file: ", [k](uint64_t size) {
                              // For an image of 6000000 bytes this reads "File too large: 6000000
                              // bytes (max 5 MB for Images)".
                              return "File too large: " + decimal(size) + " bytes (max " + decimal(k->limit / kMiB) +
                                     " MB for " + std::string(k->label) + ")";
                            }});
  if (!bytes) return bytes.failure();
  const std::string stored = asset_stored_name(k->folder, name, *extension);
  if (Status s = validate_file_name(stored); !s) return s.failure();
  auto target = store_in_deck(state, stored, std::move(*bytes), k->folder, Saving::whole);
  if (!target) return target.failure();
  return std::optional<std::string>(std::move(*target));
}

// Differs from import_asset with kind images in three ways: the name is cleaned by
// image_file_name, the save is list_only, and the result starts with "./", which strip_dot_slash
// takes off again when the deck is read.
Result<std::optional<std::string>> import_image(AppHandle& app, AppStateLock& state) {
  auto chosen = pick_file(app, one_file_dialog("Import Image", "Images", kImageExtensions));
  if (!chosen) return chosen.failure();
  if (!*chosen) return std::optional<std::string>();
  const auto& [path, name] = **chosen;
  auto extension = allowed_extension(name, kImageExtensions, "Image has no extension", "image");
  if (!extension) return extension.failure();
  auto bytes = read_within(path, kImageLimit, {"Failed to stat image: ", "Failed to read image: ", [](uint64_t size) {
                                                 return "Image too large: " + decimal(size) + " bytes (max " +
                                                        decimal(kImageLimit) + " bytes / " +
                                                        decimal(kImageLimit / kMiB) + " MB)";
                                               }});
  if (!bytes) return bytes.failure();
  const std::string stored = "images/" + image_file_name(name, *extension);
  auto target = store_in_deck(state, stored, std::move(*bytes), "images", Saving::list_only);
  if (!target) return target.failure();
  return std::optional<std::string>("./" + *target);
}

Result<std::optional<std::string>> import_csv(AppHandle& app, AppStateLock& state) {
  auto chosen = pick_file(app, one_file_dialog("Import CSV", "Data", {"csv", "tsv", "txt"}));
  if (!chosen) return chosen.failure();
  if (!*chosen) return std::optional<std::string>();
  const auto& [path, name] = **chosen;
  auto bytes = read_within(path, kCsvLimit, {"Failed to stat file: ", "Failed to read file: ", [](uint64_t size) {
                                               return "Data file too large: " + decimal(size) + " bytes (max " +
                                                      decimal(kCsvLimit / kMiB) + " MB)";
                                             }});
  if (!bytes) return bytes.failure();
  // read_in_deck refuses text that is not UTF-8, so such a file could be stored but not read back
  // as data. Refusing it here tells the user while the source is still at hand.
  if (!is_valid_utf8(*bytes)) return fail("File is not valid UTF-8 text. Save the CSV as UTF-8 and try again.");
  const std::string stored = csv_stored_name(name);
  if (Status s = validate_file_name(stored); !s) return s.failure();
  auto target = store_in_deck(state, stored, std::move(*bytes), "data", Saving::whole);
  if (!target) return target.failure();
  return std::optional<std::string>(std::move(*target));
}

}  // namespace ovra
