// The program's own lists outside any deck: the recent decks
// (recent_files.json) and the user's slide templates (user_templates.json).
//
// Both records keep no extra keys (unknown keys are skipped on reading and
// gone after the next write), and every field is a required string. A list
// file is a JSON array written with two spaces of indentation, each object's
// keys in declared order; replies carry the same objects compact.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ovra/json/decode.h"
#include "ovra/json/value.h"
#include "ovra/result.h"

namespace ovra {

struct RecentEntry {
  std::string path;         // the deck folder or package file, as the page gave it
  std::string title;        // as the recent list shows it
  std::string last_opened;  // RFC 3339, UTC
};

struct UserTemplate {
  std::string id;  // 8 characters of a-z and 0-9
  std::string name;
  std::string html;
  std::string created;  // RFC 3339, UTC
};

json::Status decode(json::Decoder& d, RecentEntry& out);
json::Status decode(json::Decoder& d, UserTemplate& out);

// The text of a list file, or the reader's sentence with its position.
Result<std::vector<RecentEntry>> read_recent_entries(std::string_view text);
Result<std::vector<UserTemplate>> read_user_templates(std::string_view text);

// The text of a list file: "[]" when empty, no final line end.
std::string recent_entries_file_text(const std::vector<RecentEntry>& list);
std::string user_templates_file_text(const std::vector<UserTemplate>& list);

// Compact reply form.
json::OrderedValue recent_entry_to_reply(const RecentEntry& e);
json::OrderedValue user_template_to_reply(const UserTemplate& t);
std::string write_recent_entry_json(const RecentEntry& e);
std::string write_user_template_json(const UserTemplate& t);
std::string write_recent_entries_json(const std::vector<RecentEntry>& list);
std::string write_user_templates_json(const std::vector<UserTemplate>& list);

// ---- The list files -------------------------------------------------------

inline constexpr std::string_view kRecentFilesName = "recent_files.json";
inline constexpr std::string_view kUserTemplatesName = "user_templates.json";

// The application's data folder ($XDG_DATA_HOME/com.ovraoffice.deck, else
// ~/.local/share/com.ovraoffice.deck), not created here; or
// "Failed to resolve app data dir: {e}".
Result<std::string> app_data_dir();

// Reading never fails: a missing, unreadable or malformed file, or a data
// folder that cannot be resolved, reads as an empty list.
std::vector<RecentEntry> load_recent_files(const std::string& data_dir);
std::vector<UserTemplate> load_user_templates(const std::string& data_dir);
std::vector<RecentEntry> load_recent_files();
std::vector<UserTemplate> load_user_templates();

// Writes the whole list through a temporary file renamed over the old one,
// creating the folder when missing. A file already there that does not read
// as a list is first moved aside to "{file}.unreadable-{UTC time}" so that a
// damaged list can still be recovered by hand. Failures:
// "Failed to create app data dir: {e}", "Failed to write recent files: {e}"
// or "Failed to write templates: {e}" (and "Failed to resolve app data dir:
// {e}" for the overloads that resolve the folder themselves).
Status store_recent_files(const std::string& data_dir, const std::vector<RecentEntry>& list);
Status store_user_templates(const std::string& data_dir, const std::vector<UserTemplate>& list);
Status store_recent_files(const std::vector<RecentEntry>& list);
Status store_user_templates(const std::vector<UserTemplate>& list);

}  // namespace ovra
