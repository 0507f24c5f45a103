/*
 * Reads and writes two lists kept as JSON files in the app's data folder: recent files and user
 * templates. Both kinds share one road: a decoder and a reply form for each record, then a common
 * load and a common store that differ by file name, reader and message. Loading turns trouble into
 * an empty list, while storing reports it. A store makes the folder, moves a list that no longer
 * reads out of the way, and then puts the new file in place by a rename.
 */
#include "ovra/list_records.h"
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
  static const RecordSpec<RecentEntry> spec{
      "RecentEntry",
      {
          {"path", read_member<&RecentEntry::path>},
          {"title", read_member<&RecentEntry::title>},
          {"last_opened", read_member<&RecentEntry::last_opened>},
      }};
  // `out` is emptied first, so nothing it held before shows through in the decoded record.
  out = {};
  return json::read_record(d, spec, out);
}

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

Result<std::vector<RecentEntry>> read_recent_entries(std::string_view text) {
  return json::from_text<std::vector<RecentEntry>>(text);
}

Result<std::vector<UserTemplate>> read_user_templates(std::string_view text) {
  return json::from_text<std::vector<UserTemplate>>(text);
}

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

// Shared by the file form and the compact form, which therefore hold the same members; an empty
// list gives an empty array.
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

std::string write_recent_entries_json(const std::vector<RecentEntry>& list) {
  return json::to_compact(list_value(list, recent_entry_to_reply));
}

std::string write_user_templates_json(const std::vector<UserTemplate>& list) {
  return json::to_compact(list_value(list, user_template_to_reply));
}

// ---- The list files -------------------------------------------------------------

namespace {

// Makes each missing folder on the way down, open to the owner alone. The search starts at 1 to
// step over a leading slash: "/a/b" makes "/a", then "/a/b".
Status make_folders(const std::string& path) {
  if (path.empty()) return fail(os_error_text(ENOENT));
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return fail(last_os_error());
    if (slash == std::string::npos) break;
  }
  // mkdir also answers EEXIST when a plain file has the name, so the end of the path is checked to
  // be a folder.
  if (!is_directory(path)) return fail(os_error_text(ENOTDIR));
  return {};
}

// A name beside the target that no file holds yet, for keeping a damaged
// list: "{file}.unreadable-{UTC time}", with "-{n}" added after the first.
Status keep_aside(const std::string& target) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm utc {};
  gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = target + ".unreadable-" + stamp;
  for (int n = 1; n <= 100; ++n) {
    std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
    // The kernel tests for a holder of the name and renames in one step, so a file that turns up
    // in between is not overwritten.
    if (::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      return {};
    }
    if (errno == EEXIST) continue;
    if (errno == EINVAL) {
      // The file system cannot refuse to replace; look before renaming.
      struct stat st {};
      if (::lstat(aside.c_str(), &st) == 0) continue;
      if (::rename(target.c_str(), aside.c_str()) == 0) return {};
    }
    return fail("could not keep the unreadable " + target + " aside: " + last_os_error());
  }
  return fail("could not keep the unreadable " + target + " aside: no free name");
}

// Writes the bytes to a fresh temporary file beside the target and renames
// it over the target, so the old list stays whole until the new one is.
Status replace_file(const std::string& target, const std::string& bytes) {
  int fd = -1;
  std::string temp;
  // O_EXCL makes open fail on a name already in use, such as a leftover of an earlier run with the
  // same process id; the next number is tried then, and any other error ends the attempt.
  for (int n = 0; n < 100 && fd < 0; ++n) {
    temp = target + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return fail(last_os_error());
  }
  if (fd < 0) return fail("no free temporary name beside " + target);
  // The error text is passed in as an argument, so it is read from errno before close and unlink
  // can change it.
  auto abandon = [&](std::string err) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(std::move(err));
  };
  // One write may take fewer bytes than asked, so the loop goes on from `done`; a call interrupted
  // by a signal is repeated.
  for (size_t done = 0; done < bytes.size();) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return abandon(last_os_error());
    }
    done += static_cast<size_t>(w);
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on a
  // file without its contents.
  if (::fsync(fd) != 0) return abandon(last_os_error());
  // The descriptor is not closed a second time after a failed close, which is why this road does
  // not use `abandon`.
  if (::close(fd) != 0) {
    std::string err = last_os_error();
    ::unlink(temp.c_str());
    return fail(err);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    std::string err = last_os_error();
    ::unlink(temp.c_str());
    return fail(err);
  }
  // The rename itself survives a crash only once the folder is on disk.
  std::string folder = target.substr(0, target.rfind('/'));
  // For a target directly under the root, such as "/list", nothing stands before the last slash.
  if (folder.empty()) folder = "/";
  // The new list is already in place here, so a folder that cannot be opened does not turn the
  // store into a failure.
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

// A plain function pointer type; callers name T themselves, as in load_list<RecentEntry>, which
// also picks the right overload.
template <class T>
using ListReader = Result<std::vector<T>> (*)(std::string_view);

// A missing file, an unreadable one and a damaged one all give an empty list, and the caller
// cannot tell them apart; store_list looks at the old file again before replacing it.
template <class T>
std::vector<T> load_list(const std::string& data_dir, std::string_view name, ListReader<T> read) {
  auto text = read_whole_file(data_dir + "/" + std::string(name));
  if (!text) return {};
  auto list = read(*text);
  if (!list) return {};
  return std::move(*list);
}

// Replaces the whole file with `text`, so callers pass the full list and not just what changed.
// `read` serves to test the old file, and `failure` is the start of the message for the steps
// after the folder is made.
template <class T>
Status store_list(const std::string& data_dir, std::string_view name, ListReader<T> read,
                  const std::string& text, std::string_view failure) {
  if (auto made = make_folders(data_dir); !made) {
    return fail("Failed to create app data dir: " + made.error());
  }
  const std::string target = data_dir + "/" + std::string(name);
  // A list that no longer reads would be lost for good once written over;
  // keeping it lets the user recover the entries by hand.
  struct stat st {};
  // lstat does not follow links, so a link whose target is gone still counts as present, fails to
  // read and is kept aside.
  if (::lstat(target.c_str(), &st) == 0) {
    auto old = read_whole_file(target);
    if (!old || !read(*old)) {
      // When the old file cannot be kept aside, the store stops here and leaves it where it is.
      if (auto kept = keep_aside(target); !kept) return fail(std::string(failure) + kept.error());
    }
  }
  if (auto written = replace_file(target, text); !written) {
    return fail(std::string(failure) + written.error());
  }
  return {};
}

}  // namespace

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

// An unresolved data folder reads as an empty list, like a missing file.
std::vector<RecentEntry> load_recent_files() {
  auto dir = app_data_dir();
  return dir ? load_recent_files(*dir) : std::vector<RecentEntry>{};
}

std::vector<UserTemplate> load_user_templates() {
  auto dir = app_data_dir();
  return dir ? load_user_templates(*dir) : std::vector<UserTemplate>{};
}

Status store_recent_files(const std::string& data_dir, const std::vector<RecentEntry>& list) {
  return store_list<RecentEntry>(data_dir, kRecentFilesName, read_recent_entries,
                                 recent_entries_file_text(list), "Failed to write recent files: ");
}

Status store_user_templates(const std::string& data_dir, const std::vector<UserTemplate>& list) {
  return store_list<UserTemplate>(data_dir, kUserTemplatesName, read_user_templates,
                                  user_templates_file_text(list), "Failed to write templates: ");
}

// Unlike the load, this reports an unresolved data folder, since the caller's list would otherwise
// go unsaved without a word.
Status store_recent_files(const std::vector<RecentEntry>& list) {
  auto dir = app_data_dir();
  if (!dir) return dir.failure();
  return store_recent_files(*dir, list);
}

Status store_user_templates(const std::vector<UserTemplate>& list) {
  auto dir = app_data_dir();
  if (!dir) return dir.failure();
  return store_user_templates(*dir, list);
}

}  // namespace ovra
