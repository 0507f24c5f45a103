#include "ovra/family_recent.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <set>
#include <vector>

#include "ovra/app_state.h"
#include "ovra/file_replace.h"
#include "ovra/io_error.h"
#include "ovra/platform/folders.h"
#include "ovra/unicode_space.h"
#include "ovra/user_files.h"
#include "ovra/utf8.h"

namespace ovra {

namespace {

struct FamilyApp {
  std::string_view id;
  bool folders;
};

// One list for the whole family; the site builder's documents are folders.
constexpr FamilyApp kFamilyApps[] = {
    {"deck", false}, {"page", false}, {"sheet", false}, {"draw", false},
    {"notes", false}, {"mail", false}, {"site", true},
};

const FamilyApp* find_app(std::string_view id) {
  for (const FamilyApp& a : kFamilyApps) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

std::string opened_now() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, n);
}

// The list file opened for appending and locked against the other writers
// of this program. A writer that shortened the file renamed a new one over
// it while we waited; the lock then belongs to a file nobody reads, so the
// new one is opened instead.
Result<OwnedFd> open_locked(const std::string& list) {
  for (int tries = 0; tries < 16; ++tries) {
    OwnedFd fd(::open(list.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) return fail(last_os_error());
    while (::flock(fd.get(), LOCK_EX) != 0) {
      if (errno != EINTR) return fail(last_os_error());
    }
    struct stat held {}, named {};
    if (::fstat(fd.get(), &held) != 0) return fail(last_os_error());
    if (::stat(list.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      return fd;
    }
  }
  return fail(os_error_text(EAGAIN));
}

Result<std::string> read_from_start(int fd) {
  std::string bytes;
  char buf[64 * 1024];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error());
    }
    if (n == 0) return bytes;
    bytes.append(buf, static_cast<size_t>(n));
    at += n;
  }
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The newest entry of each path, newest first walking back, at most 50,
// returned oldest first.
std::string shortened(const std::vector<std::string_view>& lines) {
  std::vector<SharedRecentEntry> kept;
  std::set<std::string> paths;
  for (auto it = lines.rbegin(); it != lines.rend() && kept.size() < kFamilyRecentKept; ++it) {
    auto entry = json::from_text<SharedRecentEntry>(*it);
    if (!entry || !paths.insert(entry->path).second) continue;
    kept.push_back(std::move(*entry));
  }
  std::string out;
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) out += shared_recent_line(*it) + "\n";
  return out;
}

// "{list}.{process id}.part", renamed over the list. The rename replaces
// the old file in one step, so a reader never finds the list missing.
Status replace_list(const std::string& list, const std::string& text) {
  const std::string part = list + "." + std::to_string(::getpid()) + ".part";
  OwnedFd fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return fail(last_os_error());
  auto give_up = [&](std::string error) {
    ::unlink(part.c_str());
    return Status(fail(std::move(error)));
  };
  if (auto e = write_all(fd.get(), text)) return give_up(*e);
  if (::fsync(fd.get()) != 0) return give_up(last_os_error());
  if (::close(fd.release()) != 0) return give_up(last_os_error());
  if (::rename(part.c_str(), list.c_str()) != 0) return give_up(last_os_error());
  return {};
}

}  // namespace

json::Status decode(json::Decoder& d, SharedRecentEntry& out) {
  using json::read_member;
  static const json::RecordSpec<SharedRecentEntry> spec{
      "SharedRecentEntry",
      {
          {"app", read_member<&SharedRecentEntry::app>},
          {"path", read_member<&SharedRecentEntry::path>},
          {"title", read_member<&SharedRecentEntry::title>},
          {"opened", read_member<&SharedRecentEntry::opened>},
      }};
  out = {};
  return json::read_record(d, spec, out);
}

std::string shared_recent_line(const SharedRecentEntry& e) {
  json::OrderedValue o = json::OrderedValue::object();
  o["app"] = utf8_lossy(e.app);
  o["path"] = utf8_lossy(e.path);
  o["title"] = utf8_lossy(e.title);
  o["opened"] = utf8_lossy(e.opened);
  return json::to_compact(o);
}

bool is_family_app(std::string_view app) { return find_app(app) != nullptr; }

bool keeps_folders(std::string_view app) {
  const FamilyApp* a = find_app(app);
  return a && a->folders;
}

std::string path_key(const std::string& path) {
  auto canonical = canonical_path(path);
  return utf8_lossy(canonical ? *canonical : path);
}

Status record_recent_document(std::string_view app, const std::string& path, std::string_view title) {
  auto base = platform::family_base_dir();
  if (!base) return fail(kNoRecentFolder);
  const std::string opened = opened_now();

  const FamilyApp* known = find_app(app);
  struct stat st {};
  if (!known || ::stat(path.c_str(), &st) != 0) return fail(kInvalidRecentDocument);
  if (known->folders ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return fail(kInvalidRecentDocument);

  SharedRecentEntry entry{std::string(app), path_key(path),
                          std::string(detail::trim_unicode_space(title)), opened};

  const std::string folder = *base + (*base == "/" ? "" : "/") + "OvraOffice/recent";
  if (auto made = create_private_folders(folder); !made) return made;
  const std::string list = folder + "/" + std::string(app) + ".jsonl";

  auto fd = open_locked(list);
  if (!fd) return fd.failure();
  // One write, so that a line appended by another process at the same time
  // never interleaves with ours.
  const std::string line = shared_recent_line(entry) + "\n";
  ssize_t n;
  do {
    n = ::write(fd->get(), line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return fail(last_os_error());
  if (static_cast<size_t>(n) != line.size()) return fail(os_error_text(EIO));

  auto text = read_from_start(fd->get());
  if (!text) return {};
  auto lines = split_lines(*text);
  if (lines.size() <= kFamilyRecentMaxLines) return {};
  // Still holding the lock: no other instance of this program appends a
  // line between our read and the rename.
  return replace_list(list, shortened(lines));
}

}  // namespace ovra
