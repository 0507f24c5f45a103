/*
 * Reads, writes and lists the files of a deck, be it a folder on disk or a package held in memory.
 * Reads and writes strip a leading "./" and validate the name first. In a folder, reads may follow
 * a link that stays inside the deck, while writes refuse links altogether. Reading is layered: one
 * function finds the bytes, the next gives them as a string and the last insists on UTF-8. Writing
 * to a package changes only its entries in memory; rebuilding the file is up to the caller.
 */
#include "ovra/deck_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <set>

#include "ovra/file_replace.h"
#include "ovra/files.h"
#include "ovra/io_error.h"
#include "ovra/utf8.h"

namespace ovra {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string join(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (!out.empty() && out.back() != '/') out += '/';
  out.append(name);
  return out;
}


// Both paths must be canonical. The slash test keeps /decks/talk-old from counting as inside
// /decks/talk.
bool inside(const std::string& canonical, const std::string& root) {
  if (canonical == root) return true;
  // This root ends in the slash itself, so the test below would look one character too far and
  // refuse "/a".
  if (root == "/") return true;
  return canonical.size() > root.size() && canonical.compare(0, root.size(), root) == 0 &&
         canonical[root.size()] == '/';
}

std::string utf8_fault_text(const Utf8Fault& f) {
  char index[24];
  auto r = std::to_chars(index, index + sizeof index, f.index);
  std::string at(index, r.ptr);
  // Length 0 marks a text that ends in the middle of a character.
  if (f.length == 0) return "incomplete utf-8 byte sequence from index " + at;
  char len[24];
  auto l = std::to_chars(len, len + sizeof len, f.length);
  return "invalid utf-8 sequence of " + std::string(len, l.ptr) + " bytes from index " + at;
}

// `replaced`: through a temporary file, flushed and renamed over the old
// one; else written in place.
Status write_folder_file(const std::string& folder, std::string_view name, std::string_view bytes, bool replaced) {
  const std::string path = join(folder, name);
  const std::vector<std::string> parts = name_components(name);

  // Nothing below a link is ever written: the walk stops at the first part
  // that does not exist yet, since nothing further down can be a link.
  std::string partial = folder;
  for (const std::string& part : parts) {
    partial = join(partial, part);
    struct stat st {};
    if (::lstat(partial.c_str(), &st) != 0) {
      if (errno == ENOENT) break;
      return fail("Failed to write " + partial + ": " + last_os_error());
    }
    if (S_ISLNK(st.st_mode)) {
      return fail(std::string(name) + " is a link in the presentation folder, and Deck does not write through links");
    }
  }
  // Names such as "images/" or "images/." mean a folder and get the system's text for that. The
  // test also makes sure that parts.back() below exists.
  if (parts.empty() || name.back() == '/' || name.ends_with("/.")) {
    return fail("Failed to write " + path + ": " + os_error_text(EISDIR));
  }

  // The same walk again on open folders, refusing links at every step, so
  // that a link put in place after the check above is still never followed.
  int top = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The deck folder itself may be missing and is then made, with its parents.
  if (top < 0 && errno == ENOENT) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail("Failed to create directory: " + os_error_text(ec.value()));
    top = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (top < 0) return fail("Failed to write " + path + ": " + last_os_error());
  OwnedFd dir(top);
  // Every part but the last is a folder, opened from the one before it: for data/a/b.csv that is
  // data, then a, and b.csv is written there.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const char* part = parts[i].c_str();
    int next = ::openat(dir.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT) {
      // EEXIST means that someone else made the folder in the meantime. The open that follows
      // still refuses it if it is a link.
      if (::mkdirat(dir.get(), part, 0777) != 0 && errno != EEXIST) {
        return fail("Failed to create directory: " + last_os_error());
      }
      next = ::openat(dir.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (next < 0) return fail("Failed to write " + path + ": " + last_os_error());
    dir = OwnedFd(next);
  }

  // Writing in place empties the old file first. O_NOFOLLOW extends the refusal of links to the
  // file itself.
  if (!replaced) {
    int f = ::openat(dir.get(), parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (f < 0) return fail("Failed to write " + path + ": " + last_os_error());
    OwnedFd file(f);
    if (auto error = write_all(file.get(), bytes)) return fail("Failed to write " + path + ": " + *error);
    return {};
  }
  // Works from the open folder, not from the path, so the write goes to the folder the walk
  // arrived at.
  auto failure = write_in_folder(dir.get(), parts.back(), [&](int fd) { return write_all(fd, bytes); });
  if (!failure) return {};
  if (failure->step == ReplaceFailure::Step::no_free_name) {
    return fail("Failed to write " + path + ": no free temporary name");
  }
  return fail("Failed to write " + path + ": " + failure->error);
}

// The entry names of a folder, "." and ".." left out; the error is the
// system's text.
Result<std::vector<std::string>> entry_names(DIR* dir) {
  std::vector<std::string> names;
  errno = 0;
  while (dirent* e = ::readdir(dir)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each call because the code in between may set it.
    errno = 0;
  }
  // Saved at once, since closedir may change errno.
  const int read_error = errno;
  ::closedir(dir);
  if (read_error) return fail(os_error_text(read_error));
  return names;
}

}  // namespace

// Splits at slashes and drops empty and "." parts: "./images//a.png" gives "images" and "a.png". A
// ".." is kept, so names have to be validated separately.
std::vector<std::string> name_components(std::string_view name) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= name.size()) {
    size_t slash = name.find('/', at);
    if (slash == std::string_view::npos) slash = name.size();
    std::string_view c = name.substr(at, slash - at);
    if (!c.empty() && c != ".") out.emplace_back(c);
    at = slash + 1;
  }
  return out;
}

// Accepts a relative name with forward slashes that cannot climb out of the deck. It does not look
// at the disk, so links are left to ensure_inside_deck and write_folder_file. Call strip_dot_slash
// first where a leading "./" is to be allowed.
Status validate_file_name(std::string_view name) {
  const std::string n(name);
  if (name.empty()) return fail("Empty filename");
  // The system's calls end a path at the first null, so they would act on a shorter name than the
  // one checked.
  if (name.find('\0') != std::string_view::npos) return fail("Filename contains null byte");
  if (name.find('\\') != std::string_view::npos) return fail("Invalid filename (backslash not allowed): " + n);
  bool drive = name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':';
  if ((drive && name.size() >= 3 && name[2] == '/') || name.starts_with("//")) {
    return fail("Absolute paths not allowed: " + n);
  }
  const std::string refused = "Invalid path component in filename: " + n;
  // A root, or a drive prefix with no slash after it ("C:x" is relative to
  // the drive's current folder), is no plain name.
  if (name.front() == '/' || drive) return fail(refused);
  size_t at = 0;
  bool first = true;
  while (at <= name.size()) {
    size_t slash = name.find('/', at);
    if (slash == std::string_view::npos) slash = name.size();
    std::string_view c = name.substr(at, slash - at);
    // Only a whole component counts: "a..b.png" is a fine name.
    if (c == "..") return fail(refused);
    // A "." is refused only as the first part, so "images/./a.png" passes and "./a.png" does not.
    if (c == "." && first) return fail(refused);
    if (!c.empty()) first = false;
    at = slash + 1;
  }
  return {};
}

// Takes off a single "./": from "././a" it leaves "./a", which validate_file_name refuses. The
// result is a view into the caller's text and must not outlive it.
std::string_view strip_dot_slash(std::string_view name) {
  if (name.size() > 1 && name.starts_with("./")) name.remove_prefix(2);
  return name;
}

Result<std::string> ensure_inside_deck(const std::string& folder, std::string_view name) {
  if (Status s = validate_file_name(name); !s) return s.failure();
  std::string joined = join(folder, name);
  auto root = canonical_path(folder);
  // Resolves links and so shows where the name really leads; a link to a place outside the deck
  // fails the test below.
  auto target = canonical_path(joined);
  // A file that does not exist has no canonical path. It passes here, and the open or read that
  // follows reports it.
  if (!root || !target) return joined;
  if (!inside(*target, *root)) return fail(std::string(name) + " is outside the presentation folder");
  return joined;
}

Result<EntryBytes> resolve_entry_in_deck(const DeckStore& store, std::string_view name) {
  std::string_view n = strip_dot_slash(name);
  if (Status s = validate_file_name(n); !s) return s.failure();
  if (const DeckFolder* f = store.folder()) {
    auto path = ensure_inside_deck(f->path, n);
    if (!path) return path.failure();
    auto bytes = read_whole_file(*path);
    if (!bytes) return fail("Failed to read " + *path + ": " + bytes.error());
    return EntryBytes(std::move(*bytes));
  }
  if (const DeckArchive* a = store.archive()) {
    auto it = a->entries.find(std::string(n));
    // A package may store its entries with a leading "./". The plain name is tried first.
    if (it == a->entries.end()) it = a->entries.find("./" + std::string(n));
    if (it == a->entries.end()) return fail("File not found in archive: " + std::string(name));
    return it->second;
  }
  return fail(kNoPresentationLoaded);
}

Result<OwnedFd> open_in_deck_folder(const DeckFolder& folder, std::string_view name) {
  std::string_view n = strip_dot_slash(name);
  if (Status s = validate_file_name(n); !s) return s.failure();
  auto path = ensure_inside_deck(folder.path, n);
  if (!path) return path.failure();
  OwnedFd fd(::open(path->c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return fail("Failed to read " + *path + ": " + last_os_error());
  struct stat st {};
  // Opening a folder for reading succeeds on POSIX systems, so it is refused here and not at the
  // caller's first read.
  if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) return fail("Failed to read " + *path + ": " + os_error_text(EISDIR));
  return fd;
}

Result<std::string> resolve_in_deck(const DeckStore& store, std::string_view name) {
  auto bytes = resolve_entry_in_deck(store, name);
  if (!bytes) return bytes.failure();
  return bytes->str();
}

Result<std::string> read_in_deck(const DeckStore& store, std::string_view name) {
  auto bytes = resolve_in_deck(store, name);
  if (!bytes) return bytes;
  if (auto fault = first_utf8_fault(*bytes)) {
    return fail("Invalid UTF-8 in " + std::string(name) + ": " + utf8_fault_text(*fault));
  }
  return bytes;
}

// The style sheet is optional: a deck without one gives empty text in silence. One that is there
// but cannot be read, or is not UTF-8, gives empty text and a warning. That is why existence is
// tested before reading.
std::string read_global_css(const DeckStore& store) {
  constexpr std::string_view kName = "global.css";
  if (const DeckArchive* a = store.archive()) {
    if (!a->entries.contains("global.css") && !a->entries.contains("./global.css")) return "";
  } else if (const DeckFolder* f = store.folder()) {
    struct stat st {};
    if (::stat(join(f->path, kName).c_str(), &st) != 0) return "";
  } else {
    return "";
  }
  auto text = read_in_deck(store, kName);
  if (!text) {
    warn("could not read global.css: " + text.error());
    return "";
  }
  return std::move(*text);
}

Status write_in_deck(DeckStore& store, std::string_view name, std::string bytes) {
  std::string_view n = strip_dot_slash(name);
  if (Status s = validate_file_name(n); !s) return s;
  if (DeckArchive* a = store.archive()) {
    // Stored under the plain name, the one lookups try first.
    a->entries.insert_or_assign(std::string(n), EntryBytes(std::move(bytes)));
    return {};
  }
  if (DeckFolder* f = store.folder()) return write_folder_file(f->path, n, bytes, true);
  return fail(kNoPresentationLoaded);
}

// Writes folder files in place, without the temporary file and rename of write_in_deck. An
// interrupted write can leave a file cut short, so this does not suit files whose old content
// matters.
Status write_in_new_deck(DeckStore& store, std::string_view name, std::string_view bytes) {
  std::string_view n = strip_dot_slash(name);
  if (Status s = validate_file_name(n); !s) return s;
  if (DeckArchive* a = store.archive()) {
    a->entries.insert_or_assign(std::string(n), EntryBytes(std::string(bytes)));
    return {};
  }
  if (DeckFolder* f = store.folder()) return write_folder_file(f->path, n, bytes, false);
  return fail(kNoPresentationLoaded);
}

void warn(std::string_view message) {
  std::string line = "[ovradeck:warn] ";
  line.append(message).append("\n");
  // The whole line goes out in one call, so warnings from several threads do not mix within a
  // line. As it is no format string, a "%" in the message is harmless.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Keeps the order of the slides, with each facilitator file right after its slide. A file used by
// two slides appears twice.
std::vector<std::string> deck_slide_files(const std::vector<SlideEntry>& slides) {
  std::vector<std::string> out;
  for (const SlideEntry& s : slides) {
    out.push_back(s.file);
    if (s.facilitator) out.push_back(*s.facilitator);
  }
  return out;
}

// Lists every regular file below the subfolder as a pair of its name in the deck, as text, and its
// path on disk. It copies nothing itself.
Result<std::vector<std::pair<std::string, std::string>>> copy_folder_tree(const std::string& folder,
                                                                          const std::string& subfolder) {
  std::vector<std::pair<std::string, std::string>> out;
  // Deck-relative names as the folder holds them; the listing shows them as
  // text.
  std::vector<std::string> stack = {subfolder};
  // A link back up to a folder already listed would list for ever.
  std::set<std::pair<dev_t, ino_t>> listed;
  while (!stack.empty()) {
    const std::string relative = std::move(stack.back());
    stack.pop_back();
    auto path = ensure_inside_deck(folder, relative);
    if (!path) return path.failure();
    DIR* dir = ::opendir(path->c_str());
    if (!dir) {
      // A deck without this subfolder is no error and gives an empty list.
      if (errno == ENOENT) continue;
      return fail("Failed to read " + *path + ": " + last_os_error());
    }
    struct stat self {};
    // Device and inode identify a folder whatever name led to it. If images/all links back to
    // images, the second visit finds the same pair and is skipped.
    if (::fstat(::dirfd(dir), &self) == 0 && !listed.insert({self.st_dev, self.st_ino}).second) {
      ::closedir(dir);
      continue;
    }
    auto names = entry_names(dir);
    if (!names) return fail("Failed to read " + *path + ": " + names.error());
    for (const std::string& n : *names) {
      const std::string child_name = relative + "/" + n;
      // A link is followed while it stays inside the deck.
      auto child = ensure_inside_deck(folder, child_name);
      if (!child) return child.failure();
      struct stat st {};
      // stat follows links, so a link counts as what it points to. One whose target is gone fails
      // the whole listing.
      if (::stat(child->c_str(), &st) != 0) return fail("Failed to read " + *child + ": " + last_os_error());
      if (S_ISDIR(st.st_mode)) {
        stack.push_back(child_name);
      } else if (S_ISREG(st.st_mode)) {
        out.emplace_back(utf8_lossy(child_name), *child);
      }
      // Pipes, sockets and devices are passed over: a read could block on
      // them or never finish.
    }
  }
  // The order of readdir and of the stack is not fixed by the names; sorting gives the same list
  // for the same tree.
  std::sort(out.begin(), out.end());
  return out;
}

// Adds to `out` the names of everything below the folder that is not itself a folder. `prefix` is
// empty at the top and grows with each level: "images" and "a.png" give "images/a.png". After a
// failure `out` keeps the names found so far.
Status list_folder_files(const std::string& folder, const std::string& prefix, std::vector<std::string>& out) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return fail("Failed to read " + folder + ": " + last_os_error());
  auto names = entry_names(dir);
  if (!names) return fail("Failed to read " + folder + ": " + names.error());
  std::sort(names->begin(), names->end());
  for (const std::string& n : *names) {
    const std::string relative = prefix.empty() ? n : prefix + "/" + n;
    const std::string path = join(folder, n);
    struct stat st {};
    // lstat does not follow links, so a link to a folder is listed as an entry and not entered.
    // Links that form a loop therefore cannot make the recursion endless.
    if (::lstat(path.c_str(), &st) != 0) return fail("Failed to read " + folder + ": " + last_os_error());
    if (S_ISDIR(st.st_mode)) {
      if (Status s = list_folder_files(path, relative, out); !s) return s;
    } else {
      out.push_back(relative);
    }
  }
  return {};
}

}  // namespace ovra
