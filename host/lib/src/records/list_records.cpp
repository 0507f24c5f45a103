/*
 * Keeps two lists, recent files and user templates, as JSON arrays in files under the app data
 * folder. Loading is lenient: any failure yields an empty list. Storing is strict: it returns an
 * error, and asks for the old file to be kept when that file no longer reads as a list. Both lists
 * run through the same load_list and store_list templates, which differ only in file name, reader
 * and error text. The overloads without a folder argument resolve it through app_data_dir first.
 */
#include "ovra/list_records.h"
#include "ovra/file_replace.h"
#include "ovra/user_files.h"
#include "ovra/platform/folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "ovra/files.h"
#include "ovra/io_error.h"

namespace ovra {

using json::Decoder;
using json::OrderedValue;
using json::read_member;
using json::RecordSpec;

json::Status decode(Decoder& d, RecentEntry& out) {
  // None of the three keys has a fallback and no accessor for extra keys is passed, so the record
  // holds exactly what recent_entry_to_reply writes.
  static const RecordSpec<RecentEntry> spec{
      "RecentEntry",
      {
          {"path", read_member<&RecentEntry::path>},
          {"title", read_member<&RecentEntry::title>},
          {"last_opened", read_member<&RecentEntry::last_opened>},
      }};
  out = {};
  return json::read_record(d, spec, out);
}

// Follows the same pattern as RecentEntry: four keys, no fallbacks, no place for extras.
json::Status decode(Decoder& d, UserTemplate& out) {
  static const RecordSpec<UserTemplate> spec{
      "UserTemplate",
      {
          {"id", read_member<&UserTemplate::id>},
          {"name", read_member<&UserTemplate::name>},
          {"html", read_member<&UserTemplate::html>},
          {"created", read_member<&UserTemplate::created>},
      }};
  out = {};
  return json::read_record(d, spec, out);
}

// Yields either the whole list or a failure, never part of a list. store_list relies on this to
// judge whether the file on disk still reads.
Result<std::vector<RecentEntry>> read_recent_entries(std::string_view text) {
  return json::from_text<std::vector<RecentEntry>>(text);
}

Result<std::vector<UserTemplate>> read_user_templates(std::string_view text) {
  return json::from_text<std::vector<UserTemplate>>(text);
}

// The order of the assignments is the key order, both in replies and in the stored file.
OrderedValue recent_entry_to_reply(const RecentEntry& e) {
  OrderedValue o = OrderedValue::object();
  o["path"] = e.path;
  o["title"] = e.title;
  o["last_opened"] = e.last_opened;
  return o;
}

OrderedValue user_template_to_reply(const UserTemplate& t) {
  OrderedValue o = OrderedValue::object();
  o["id"] = t.id;
  o["name"] = t.name;
  o["html"] = t.html;
  o["created"] = t.created;
  return o;
}

namespace {

// Keeps the list's order. An empty list becomes an empty array, not null, so the stored text can
// be read back as a list.
template <class T, class F>
OrderedValue list_value(const std::vector<T>& list, F to_reply) {
  OrderedValue a = OrderedValue::array();
  for (const T& e : list) a.push_back(to_reply(e));
  return a;
}

}  // namespace

// The file form is the reply form laid out with two-space indentation.
std::string recent_entries_file_text(const std::vector<RecentEntry>& list) {
  return json::to_pretty(list_value(list, recent_entry_to_reply));
}

std::string user_templates_file_text(const std::vector<UserTemplate>& list) {
  return json::to_pretty(list_value(list, user_template_to_reply));
}

std::string write_recent_entry_json(const RecentEntry& e) { return json::to_compact(recent_entry_to_reply(e)); }
std::string write_user_template_json(const UserTemplate& t) { return json::to_compact(user_template_to_reply(t)); }

// Has the same content as recent_entries_file_text, but compact for a reply.
std::string write_recent_entries_json(const std::vector<RecentEntry>& list) {
  return json::to_compact(list_value(list, recent_entry_to_reply));
}

std::string write_user_templates_json(const std::vector<UserTemplate>& list) {
  return json::to_compact(list_value(list, user_template_to_reply));
}

// ---- The list files -------------------------------------------------------------

namespace {

// A plain function pointer type, so that load_list and store_list can be handed the very same
// reader for a given list.
template <class T>
using ListReader = Result<std::vector<T>> (*)(std::string_view);

// A missing file, an unreadable one and malformed text all end as an empty list, and the caller
// cannot tell them apart. That is why store_list looks at the old file again before replacing it.
template <class T>
std::vector<T> load_list(const std::string& data_dir, std::string_view name, ListReader<T> read) {
  auto text = read_whole_file(data_dir + "/" + std::string(name));
  if (!text) return {};
  auto list = read(*text);
  if (!list) return {};
  return std::move(*list);
}

template <class T>
Status store_list(const std::string& data_dir, std::string_view name, ListReader<T> read,
                  const std::string& text, std::string_view failure) {
  // The folder has to exist before the temporary file can be created in it.
  if (auto made = create_private_folders(data_dir); !made) {
    return fail("Failed to create app data dir: " + made.error());
  }
  const std::string target = data_dir + "/" + std::string(name);
  // A list that no longer reads would be lost for good once written over;
  // keeping it lets the user recover the entries by hand.
  Replacement how;
  // The temporary file sits next to its target. The process id and the number keep names apart
  // between processes and between calls: target `/d/list`, process 412 and number 3 give
  // `/d/list.412-3.tmp`.
  how.temp_path = target + "." + std::to_string(::getpid()) + "-" + std::to_string(next_temp_number()) + ".tmp";
  struct stat st {};
  // lstat does not follow a symbolic link, so even a link that leads nowhere counts as an existing
  // target. When lstat fails, keep_old stays at its default.
  if (::lstat(target.c_str(), &st) == 0) {
    auto old = read_whole_file(target);
    // True when the old file could not be read or its text is not a valid list. The reader runs
    // only if there is text to give it.
    how.keep_old = !old || !read(*old);
  }
  if (auto written = replace_file(target, text, how); !written) {
    // `failure` is the caller's prefix for this step alone; a folder error above has its own
    // wording.
    return fail(std::string(failure) + written.error());
  }
  return {};
}

}  // namespace

// Adds context to the platform's error and passes a found folder through unchanged.
Result<std::string> app_data_dir() {
  auto dir = platform::app_data_dir();
  if (!dir) return fail("Failed to resolve app data dir: " + dir.error());
  return dir;
}

std::vector<RecentEntry> load_recent_files(const std::string& data_dir) {
  return load_list<RecentEntry>(data_dir, kRecentFilesName, read_recent_entries);
}

std::vector<UserTemplate> load_user_templates(const std::string& data_dir) {
  return load_list<UserTemplate>(data_dir, kUserTemplatesName, read_user_templates);
}

// A folder that cannot be resolved also counts as an empty list, in line with load_list.
std::vector<RecentEntry> load_recent_files() {
  auto dir = app_data_dir();
  return dir ? load_recent_files(*dir) : std::vector<RecentEntry>{};
}

std::vector<UserTemplate> load_user_templates() {
  auto dir = app_data_dir();
  return dir ? load_user_templates(*dir) : std::vector<UserTemplate>{};
}

// The list is turned into text before store_list runs, so the disk is untouched until the full
// text exists.
Status store_recent_files(const std::string& data_dir, const std::vector<RecentEntry>& list) {
  return store_list<RecentEntry>(data_dir, kRecentFilesName, read_recent_entries,
                                 recent_entries_file_text(list), "Failed to write recent files: ");
}

Status store_user_templates(const std::string& data_dir, const std::vector<UserTemplate>& list) {
  return store_list<UserTemplate>(data_dir, kUserTemplatesName, read_user_templates,
                                  user_templates_file_text(list), "Failed to write templates: ");
}

Status store_recent_files(const std::vector<RecentEntry>& list) {
  auto dir = app_data_dir();
  // The failure already carries the prefix from app_data_dir, so it is passed on as it is.
  if (!dir) return dir.failure();
  return store_recent_files(*dir, list);
}

Status store_user_templates(const std::vector<UserTemplate>& list) {
  auto dir = app_data_dir();
  if (!dir) return dir.failure();
  return store_user_templates(*dir, list);
}

}  // namespace ovra
