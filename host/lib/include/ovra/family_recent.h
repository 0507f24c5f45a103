// The recent documents the OvraOffice family shares: every application of
// the family appends the documents it opens to a file of its own,
// {family folder}/OvraOffice/recent/{app}.jsonl, one compact JSON line per
// opening, newest last. This program writes only "deck.jsonl" and reads it
// back only to shorten it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ovra/json/decode.h"
#include "ovra/json/value.h"
#include "ovra/result.h"

namespace ovra {

inline constexpr const char* kNoRecentFolder = "OvraOffice has no state directory for recent files";
inline constexpr const char* kInvalidRecentDocument = "OvraOffice refused an invalid recent document";

// The file grows to this many lines before it is shortened ...
inline constexpr size_t kFamilyRecentMaxLines = 200;
// ... to this many entries, one per path.
inline constexpr size_t kFamilyRecentKept = 50;

struct SharedRecentEntry {
  std::string app;
  std::string path;    // canonical when the path could be resolved
  std::string title;
  std::string opened;  // "2026-12-14T19:57:49Z"
};

json::Status decode(json::Decoder& d, SharedRecentEntry& out);

// The entry's line without its line feed.
std::string shared_recent_line(const SharedRecentEntry& e);

// The family's application ids, and whether that application keeps its
// documents as folders (only "site" does).
bool is_family_app(std::string_view app);
bool keeps_folders(std::string_view app);

// The path in the system's canonical form, or unchanged when it cannot be
// resolved; bytes that are not UTF-8 become U+FFFD.
std::string path_key(const std::string& path);

// Appends the document to the application's list file and shortens the
// file once it holds more than 200 lines. Failures: kNoRecentFolder,
// kInvalidRecentDocument, or the system's text.
Status record_recent_document(std::string_view app, const std::string& path, std::string_view title);

}  // namespace ovra
