/*
 * Maintains the Recent list of presentations, newest first; each change loads the whole list,
 * edits it and stores it again. Adding requires a path that is already granted in the app state,
 * whereas open_recent grants a path because it is in the list. Entries are matched by their exact
 * path text, not by canonical path.
 */
#include "ovra/recent_files.h"

#include <sys/stat.h>

#include <algorithm>

#include "ovra/convert_job.h"
#include "ovra/deck_package.h"
#include "ovra/family_recent.h"
#include "ovra/file_name_text.h"
#include "ovra/path_name.h"
#include "ovra/unicode_space.h"
#include "ovra/utc_time.h"
#include "ovra/utf8.h"

namespace ovra {

namespace {

// This follows symlinks, and any stat error counts as not being there.
bool described(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

void drop_path(std::vector<RecentEntry>& list, const std::string& path) {
  std::erase_if(list, [&](const RecentEntry& e) { return e.path == path; });
}

}  // namespace

bool is_presentation(const std::string& path) {
  struct stat st {};
  if (!described(path, st)) return false;
  // The second call overwrites st, so the S_ISREG test is about manifest.json and no longer about
  // the folder.
  if (S_ISDIR(st.st_mode)) return described(path + "/manifest.json", st) && S_ISREG(st.st_mode);
  return S_ISREG(st.st_mode) && is_deck_file(path);
}

bool deck_still_there(const std::string& path) {
  struct stat st {};
  if (!described(path, st)) return false;
  // Looser than is_presentation: anything that is not a folder only has to exist, and a folder
  // still needs its manifest.json.
  return !S_ISDIR(st.st_mode) || described(path + "/manifest.json", st);
}

std::string clean_recent_title(std::string_view title, const std::string& path) {
  std::string stripped = strip_control_chars(title);
  // Control characters go first, so they neither use up the character limit nor shield spaces at
  // the ends from the trim. A title with nothing left falls back to the file's stem.
  std::string cleaned = take_chars(detail::trim_unicode_space(stripped), kRecentTitleChars);
  if (!cleaned.empty()) return cleaned;
  auto stem = path_file_stem(path);
  return stem ? utf8_lossy(*stem) : std::string();
}

Status add_recent_file(AppStateLock& state, const std::string& path, const std::string& title) {
  std::string cleaned;
  {
    // Only the grant needs the deck state; the list files are written
    // after it is released.
    auto guard = state.lock();
    if (!guard) return guard.failure();
    if (auto granted = require_granted(**guard, path); !granted) return granted.failure();
    if (!is_presentation(path)) return fail("That is not a presentation: " + path);
    cleaned = clean_recent_title(title, path);
  }
  // With the conversion flag set, the call succeeds without touching either list.
  if (conversion_flag()) return {};

  // The family's list is a courtesy to the other applications; its
  // failures never keep the deck out of our own list.
  (void)record_recent_document("deck", path, cleaned);

  std::vector<RecentEntry> list = load_recent_files();
  // Dropping the old entry first moves a reopened deck to the front instead of listing it twice;
  // the resize below then cuts the oldest entries.
  drop_path(list, path);
  list.insert(list.begin(), RecentEntry{path, std::move(cleaned), utc_now_text()});
  if (list.size() > kRecentMaxEntries) list.resize(kRecentMaxEntries);
  return store_recent_files(list);
}

std::vector<RecentEntry> get_recent_files() {
  std::vector<RecentEntry> list = load_recent_files();
  const size_t before = list.size();
  std::erase_if(list, [](const RecentEntry& e) { return !deck_still_there(e.path); });
  // The file is written only if an entry was dropped. A failed write is ignored, since the caller
  // still gets the filtered list and the next call filters again.
  if (list.size() != before) (void)store_recent_files(list);
  return list;
}

Status open_recent(AppStateLock& state, const std::string& path) {
  const std::vector<RecentEntry> list = load_recent_files();
  auto guard = state.lock();
  if (!guard) return guard.failure();
  // Only a listed path may be granted here; otherwise a caller could gain access to any path by
  // naming it.
  auto listed = std::find_if(list.begin(), list.end(), [&](const RecentEntry& e) { return e.path == path; });
  if (listed == list.end()) return fail("That presentation is not in the Recent list: " + path);
  if (!deck_still_there(path)) return fail("That presentation is no longer there: " + path);
  // Choosing an entry is what grants it; listing the entries grants nothing.
  grant_path(**guard, path);
  return {};
}

Status remove_recent_file(const std::string& path) {
  std::vector<RecentEntry> list = load_recent_files();
  drop_path(list, path);
  // Removing a path that is not listed still rewrites the file and is no error.
  return store_recent_files(list);
}

}  // namespace ovra
