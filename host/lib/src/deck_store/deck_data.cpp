/*
 * Lists and reads the deck's asset files, saves chart data into it and makes clean names for
 * imported images. The commands do their deck work under the state lock. Saving a chart writes the
 * CSV first, then the manifest that lists it, and rebuilds the package last if the deck is one.
 */
#include "ovra/deck_data.h"

#include <algorithm>
#include <charconv>

#include "ovra/deck_files.h"
#include "ovra/deck_metadata.h"
#include "ovra/deck_package.h"
#include "ovra/utc_time.h"
#include "ovra/utf8.h"

namespace ovra {

namespace {

// Null stands for an unknown kind, which list_assets answers with an empty list, not a failure.
const std::vector<std::string>* asset_list(const Manifest& m, std::string_view kind) {
  if (kind == "images") return &m.images;
  if (kind == "data") return &m.data;
  if (kind == "models") return &m.models;
  if (kind == "audio") return &m.audio;
  return nullptr;
}

bool listed(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Only files on the list count: a file on disk that is not listed may be
// replaced.
std::string default_chart_name(const std::vector<std::string>& data) {
  // Takes the lowest number not listed: with data/chart-1.csv and data/chart-3.csv on the list it
  // gives data/chart-2.csv.
  for (uint64_t n = 1;; ++n) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    std::string name = "data/chart-" + std::string(digits, end) + ".csv";
    if (!listed(data, name)) return name;
  }
}

// Looks only at the start and the end, so a deeper name such as data/north/sales.csv passes, while
// data/sales.CSV does not.
bool is_chart_data_name(std::string_view name) {
  return name.size() >= 5 && name.starts_with("data/") && name.ends_with(".csv");
}

// The last component of a path without its final extension, as the system
// names it: empty and "." parts do not count, ".." has no stem, and a name
// whose only dot is its first character is a stem whole.
std::optional<std::string_view> file_stem(std::string_view path) {
  std::string_view name;
  size_t at = 0;
  // Each round keeps the latest part that counts, so "/tmp/a.tar.gz/" ends with the name
  // "a.tar.gz" and the stem "a.tar".
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(at, slash - at);
    if (!part.empty() && part != ".") name = part;
    at = slash + 1;
  }
  if (name.empty() || name == "..") return std::nullopt;
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

bool is_kept_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

}  // namespace

Result<std::vector<std::string>> list_assets(std::string_view kind, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  if (!s.manifest) return std::vector<std::string>{};
  const std::vector<std::string>* list = asset_list(*s.manifest, kind);
  if (!list) return std::vector<std::string>{};
  // Returned as a copy, so the caller can use it after the lock is released.
  return *list;
}

Result<std::vector<std::string>> list_data_files(AppStateLock& state) { return list_assets("data", state); }

Result<std::string> read_data_file(const std::string& name, AppStateLock& state) {
  if (Status s = validate_file_name(name); !s) return s.failure();
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  if (s.store.none()) return fail(kNoPresentationLoaded);
  return read_in_deck(s.store, name);
}

Result<std::string> write_data_file(const std::optional<std::string>& name,
                                    const std::string& text, AppStateLock& state) {
  // Counts bytes, not characters or rows, and needs no lock.
  if (text.size() > kChartDataLimit) return fail("Too much data for one chart");
  auto guard = state.lock();
  if (!guard) return guard.failure();
  auto deck = loaded_deck(**guard);
  if (!deck) return deck.failure();
  Manifest& m = deck->manifest;

  // A given name overwrites the file under it; without one a new chart file is named.
  const std::string target = name ? *name : default_chart_name(m.data);
  // Needed besides the test below, which looks only at start and end: "data/../x.csv" would pass
  // there and is refused here for its "..".
  if (Status s = validate_file_name(target); !s) return s.failure();
  if (!is_chart_data_name(target)) return fail("Chart data has to be a CSV in the deck's data folder");
  if (Status s = write_in_deck(deck->store, target, text); !s) return s.failure();

  // Saving a listed file again keeps its place on the list.
  if (!listed(m.data, target)) m.data.push_back(target);
  m.modified = utc_now_text();
  if (Status s = write_manifest(deck->store, m); !s) return s.failure();
  if (DeckArchive* a = deck->store.archive()) {
    if (Status s = rebuild_odsl(a->path, *a); !s) return s.failure();
  }
  return target;
}

// Takes the stem of the source, turns each character outside A-Z, a-z, 0-9, "_", "-" and "." into
// "_", and trims the ends. From "..__my photo__.png" the stem is "..__my photo__", which becomes
// "..__my_photo__", then "__my_photo__" without the dots, and at last my_photo.png.
std::string image_file_name(std::string_view source_path, std::string_view extension) {
  std::optional<std::string_view> stem = file_stem(source_path);
  std::string cleaned;
  if (stem && is_valid_utf8(*stem)) {
    for (size_t i = 0; i < stem->size(); ++i) {
      unsigned char c = static_cast<unsigned char>((*stem)[i]);
      if (is_kept_char(c)) {
        cleaned.push_back(static_cast<char>(c));
      } else if ((c & 0xC0) != 0x80) {
        // One "_" for the whole character, not one per byte of it.
        cleaned.push_back('_');
      }
    }
  } else {
    cleaned = "image";
  }
  size_t from = cleaned.find_first_not_of('.');
  cleaned.erase(0, from == std::string::npos ? cleaned.size() : from);
  from = cleaned.find_first_not_of('_');
  size_t to = cleaned.find_last_not_of('_');
  cleaned = from == std::string::npos ? std::string() : cleaned.substr(from, to - from + 1);
  // A stem made only of dots, underscores or replaced characters is empty by now.
  if (cleaned.empty()) cleaned = "image";
  return cleaned + "." + std::string(extension);
}

}  // namespace ovra
