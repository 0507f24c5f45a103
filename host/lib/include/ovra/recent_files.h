// The recent decks list: the bodies of `add_recent_file`,
// `get_recent_files`, `open_recent` and `remove_recent_file`. The list is
// recent_files.json alone, read afresh by every command and rewritten whole
// by every change; nothing of it is held in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/app_state.h"
#include "ovra/list_records.h"
#include "ovra/result.h"

namespace ovra {

inline constexpr size_t kRecentMaxEntries = 15;
inline constexpr size_t kRecentTitleChars = 120;

// A folder holding a regular file "manifest.json", or a regular file whose
// extension is a deck package's.
bool is_presentation(const std::string& path);

// Whether a listed deck is still where the list says: a folder with
// something named "manifest.json" in it, or anything else that exists.
bool deck_still_there(const std::string& path);

// The title the list shows: control characters removed, white space
// trimmed, at most 120 characters; when nothing is left, the path's file
// stem (or "" when it has none).
std::string clean_recent_title(std::string_view title, const std::string& path);

// add_recent_file {path, title}: puts the granted deck first in the list
// and records it in the family's recent documents. While a conversion job
// runs, the checks still answer but neither list changes.
Status add_recent_file(AppStateLock& state, const std::string& path, const std::string& title);

// get_recent_files: the listed decks that are still there; the file is
// rewritten without the others (a failure of that write is not told).
std::vector<RecentEntry> get_recent_files();

// open_recent {path}: grants a listed deck, so the page may load it next.
Status open_recent(AppStateLock& state, const std::string& path);

// remove_recent_file {path}: the list without that path, written even when
// nothing matched.
Status remove_recent_file(const std::string& path);

}  // namespace ovra
