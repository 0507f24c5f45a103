/*
 * Builds the report in two stages: the deck's files are put behind the DeckFiles interface, then
 * report() writes the text through that interface alone. A folder is walked, measured and read
 * into an EntryMap, which MapFiles serves; a package stays an open archive that PackageFiles
 * unpacks entry by entry. Both keep their names in a std::map, so the same files come out in the
 * same order from either source. For decks on disk, sizes are checked as declared before any
 * content is read and again on the bytes that arrive, with Budget holding the running totals.
 */
#include "ovra/deck_dump.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cerrno>
#include <set>
#include <utility>
#include <vector>

#include "ovra/deck_limits.h"
#include "ovra/files.h"
#include "ovra/io_error.h"
#include "ovra/json/value.h"
#include "ovra/utf8.h"
#include "ovra/zip_read.h"

namespace ovra {
namespace {

using json::Value;

// 64-bit FNV-1a, fed as the bytes arrive.
class Fnv1a {
 public:
  // The byte is mixed in before the multiply; the other order would be FNV-1 and give different
  // checksums. Taking each char as unsigned keeps bytes from 0x80 up from being sign-extended into
  // the high bits. The product wraps modulo 2^64, which unsigned arithmetic defines.
  void add(std::string_view bytes) {
    for (unsigned char c : bytes) {
      h_ ^= c;
      h_ *= 0x100000001b3ULL;
    }
  }
  std::string hex() const {
    static const char* digits = "0123456789abcdef";
    std::string out(16, '0');
    uint64_t h = h_;
    // Fills from the last digit backwards, four bits at a time, so a small value keeps its leading
    // zeros.
    for (int k = 15; k >= 0; --k) {
      out[static_cast<size_t>(k)] = digits[h & 15];
      h >>= 4;
    }
    return out;
  }

 private:
  uint64_t h_ = 0xcbf29ce484222325ULL;
};

// Running totals that keep a hostile deck from exhausting memory.
struct Budget {
  std::string path;
  uint64_t entries = 0;
  uint64_t bytes = 0;

  // Counts first and compares after, so exactly kMaxEntries files pass and the error text gives
  // the count that broke the limit.
  Status count_entry() {
    if (++entries > deck_limits::kMaxEntries) {
      return fail(deck_limits::too_many_entries(path, entries));
    }
    return {};
  }
  Status add_bytes(uint64_t n) {
    bytes += n;
    if (bytes > deck_limits::kMaxTotalBytes) return fail(deck_limits::too_large_in_all(path));
    return {};
  }
};

// Reads one file of a folder deck with a cap on its length. The budget only lends its path to the
// error text here; the caller adds the bytes to the total once the read has succeeded.
Result<std::string> read_file_bounded(const std::string& path, const std::string& name,
                                      Budget& budget) {
  auto bytes = read_file_limited(path, deck_limits::kMaxEntryBytes);
  if (!bytes) return fail(path + ": " + bytes.error());
  if (bytes->size() > deck_limits::kMaxEntryBytes) {
    return fail(deck_limits::entry_too_large(name, budget.path));
  }
  return bytes;
}

struct FolderFile {
  std::string name;  // deck-relative
  std::string path;
  uint64_t size;
};

// Both paths must already be canonical, since only their text is compared. The character after the
// root has to be a slash: with root "/a/deck", "/a/deck/x" is inside, while "/a/deck2/x" shares
// the first seven characters and is not. The root "/" is handled first because it already ends in
// that slash.
bool inside(const std::string& canonical, const std::string& root) {
  if (root == "/" || canonical == root) return true;
  return canonical.size() > root.size() && canonical.compare(0, root.size(), root) == 0 &&
         canonical[root.size()] == '/';
}

void warn(const std::string& message) {
  std::string line = "[ovradeck:warn] " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The walk remembers the folders on its way down by device and inode, so a
// link back to a folder above cannot make it go on without end. It reads
// as the program does: a link may lead anywhere inside the deck, and what
// one leads to outside it is no part of the deck (a shared deck must not
// print the reader's own files).
Status walk(const std::string& root, const std::string& real_root, const std::string& folder,
            std::vector<FolderFile>& files, std::vector<std::pair<dev_t, ino_t>>& ancestors) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return fail(folder + ": " + last_os_error());
  struct stat self {};
  if (::fstat(dirfd(dir), &self) == 0) ancestors.emplace_back(self.st_dev, self.st_ino);
  // All names are taken and the handle closed before a subfolder is entered, so a deep tree does
  // not hold one open folder per level. The order is whatever readdir gives; the map filled later
  // sorts the names.
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    names.push_back(std::move(n));
  }
  ::closedir(dir);
  Status result;
  for (const std::string& n : names) {
    std::string path = folder + "/" + n;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;  // an entry that cannot be reached is skipped
    // The prefix is cut off by length, so `folder` must start with the text of `root`. Root "/d"
    // and path "/d/img/a.png" leave "/img/a.png", and the loop below drops the slash.
    std::string rel = path.substr(root.size());
    while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
    std::replace(rel.begin(), rel.end(), '\\', '/');
    // Only the name used in the report is made valid UTF-8. The file is opened later through its
    // resolved path, so this does not change which file is read.
    rel = utf8_lossy(rel);
    // Given a null buffer, realpath allocates the result, so it is copied and freed at once,
    // before the exits below.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) continue;
    std::string real(resolved);
    std::free(resolved);
    if (!inside(real, real_root)) {
      warn(rel + " is outside the presentation folder, so the dump leaves it out");
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // Only folders on the way down to here are compared. A folder reached by two separate links
      // is therefore listed under both names, while a link to a folder still being walked is
      // dropped.
      bool loop = std::find(ancestors.begin(), ancestors.end(),
                            std::make_pair(st.st_dev, st.st_ino)) != ancestors.end();
      if (loop) continue;
      result = walk(root, real_root, path, files, ancestors);
      if (!result) break;
      continue;
    }
    // What is read is the file the check found, not the link again.
    files.push_back({rel, real, static_cast<uint64_t>(st.st_size)});
  }
  ancestors.pop_back();
  return result;
}

// Refuses what the sizes already known say cannot fit, before reading any
// of it; the reads themselves stay bounded for sizes that lie.
Status check_declared(Budget& budget, uint64_t count, uint64_t total) {
  if (count > deck_limits::kMaxEntries) return fail(deck_limits::too_many_entries(budget.path, count));
  if (total > deck_limits::kMaxTotalBytes) return fail(deck_limits::too_large_in_all(budget.path));
  return {};
}

std::string strip_dot_slashes(std::string name) {
  while (name.size() >= 2 && name[0] == '.' && name[1] == '/') name.erase(0, 2);
  return name;
}

// What the report needs of the deck's files: the text of those it prints,
// the size and checksum of the others.
class DeckFiles {
 public:
  virtual ~DeckFiles() = default;
  // Every name, in ascending byte order.
  virtual std::vector<std::string> names() const = 0;
  virtual bool has(const std::string& name) const = 0;
  // Both reading calls need a name that has() accepts: the implementations look it up with at(),
  // which throws for an unknown one. They are not const because a package reads and caches while
  // answering.
  virtual Result<std::string> text(const std::string& name) = 0;
  virtual Result<std::pair<uint64_t, std::string>> size_and_checksum(const std::string& name) = 0;
};

class MapFiles : public DeckFiles {
 public:
  explicit MapFiles(const EntryMap& map) : map_(map) {}
  std::vector<std::string> names() const override {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : map_) out.push_back(name);
    return out;
  }
  bool has(const std::string& name) const override { return map_.count(name) != 0; }
  Result<std::string> text(const std::string& name) override { return map_.at(name); }
  Result<std::pair<uint64_t, std::string>> size_and_checksum(const std::string& name) override {
    const std::string& bytes = map_.at(name);
    return std::make_pair(static_cast<uint64_t>(bytes.size()), fnv1a_hex(bytes));
  }

 private:
  // Held by reference, so the map must outlive this object.
  const EntryMap& map_;
};

// A package read entry by entry as the report needs it: each entry is
// unpacked once, and a file that is not printed is checksummed as it
// unpacks, so only the printed text is ever held.
class PackageFiles : public DeckFiles {
 public:
  PackageFiles(std::string path, ZipArchive archive) : archive_(std::move(archive)), budget_{std::move(path)} {}

  // Must succeed before the other calls are used, since they look names up in the table it fills.
  // The declared sizes are added up and checked first, and no entry is unpacked here.
  Status index() {
    uint64_t declared = 0;
    for (uint64_t i = 0; i < archive_.count(); ++i) declared += archive_.declared_size(i);
    if (auto s = check_declared(budget_, archive_.count(), declared); !s) return s;
    for (uint64_t i = 0; i < archive_.count(); ++i) {
      std::string name = archive_.name(i);
      // Folder entries have no content to report, so they stay out of the table, though they did
      // count towards the entry limit above.
      if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;
      // A later entry of the same name stands for it, as it would in a map.
      index_[strip_dot_slashes(std::move(name))] = i;
    }
    return {};
  }

  std::vector<std::string> names() const override {
    std::vector<std::string> out;
    for (const auto& [name, i] : index_) out.push_back(name);
    return out;
  }
  bool has(const std::string& name) const override { return index_.count(name) != 0; }

  Result<std::string> text(const std::string& name) override {
    // An answer from the cache does not go through stream(), so a file shown by several slides is
    // charged to the budget once.
    if (auto it = read_.find(name); it != read_.end()) return it->second;
    std::string bytes;
    // The chunks gather in a local string that enters the cache only after the entry has passed
    // the limits; on failure the partial text is dropped.
    auto n = stream(name, [&](std::string_view chunk) { bytes.append(chunk); });
    if (!n) return n.failure();
    // A slide file named by several slides is shown each time, read once.
    return read_.emplace(name, std::move(bytes)).first->second;
  }

  Result<std::pair<uint64_t, std::string>> size_and_checksum(const std::string& name) override {
    Fnv1a hash;
    auto n = stream(name, [&](std::string_view chunk) { hash.add(chunk); });
    if (!n) return n.failure();
    return std::make_pair(*n, hash.hex());
  }

 private:
  // Both readers above go through here, so this is where the limits apply: first the length of
  // this entry, then the total of what has been read so far. Both use the unpacked count, not the
  // declared size. The sink may already have received bytes when this fails, so callers must
  // discard what they gathered.
  Result<uint64_t> stream(const std::string& name, const std::function<void(std::string_view)>& sink) {
    const uint64_t i = index_.at(name);
    auto n = archive_.stream(i, deck_limits::kMaxEntryBytes, sink);
    if (!n) return n.failure();
    if (*n > deck_limits::kMaxEntryBytes) return fail(deck_limits::entry_too_large(archive_.name(i), budget_.path));
    if (auto s = budget_.add_bytes(*n); !s) return s.failure();
    return n;
  }

  ZipArchive archive_;
  Budget budget_;
  std::map<std::string, uint64_t> index_;
  std::map<std::string, std::string> read_;
};

// Compares endings on a copy with only A to Z lowered, so "X.MD" is text. The ending must close
// the name: "z.svgz" does not end in ".svg" and is reported by size and checksum.
bool is_text_name(const std::string& name) {
  static const char* endings[] = {".html", ".htm", ".css", ".js",  ".json",
                                  ".csv",  ".tsv", ".txt", ".svg", ".md"};
  std::string lower = name;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const char* e : endings) {
    std::string_view ev(e);
    if (lower.size() >= ev.size() && lower.compare(lower.size() - ev.size(), ev.size(), ev) == 0) {
      return true;
    }
  }
  return false;
}

// Whether the text holds anything but white space, in the Unicode sense.
bool has_non_space(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
      ++i;
      continue;
    }
    // compare() clamps at the end of the text, so a sequence cut short there does not match and
    // counts as content.
    auto starts = [&](std::string_view seq) { return s.compare(i, seq.size(), seq) == 0; };
    static const std::string_view spaces[] = {
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
        "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
        "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
        "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    bool space = false;
    for (auto sp : spaces) {
      if (starts(sp)) {
        i += sp.size();
        space = true;
        break;
      }
    }
    if (!space) return true;
  }
  return false;
}

// Returns a pointer into `v`, valid only while `v` lives. Null means that `v` is not an object or
// lacks the key; a key whose value is JSON null still gives a pointer, which is why "theme": null
// is printed as "theme: null".
const Value* member(const Value& v, const char* key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

// A missing member and one of another type both come back empty, so callers cannot tell them
// apart.
std::string string_member(const Value& v, const char* key) {
  const Value* m = member(v, key);
  return m && m->is_string() ? m->get<std::string>() : std::string();
}

}  // namespace

std::string fnv1a_hex(const std::string& bytes) {
  Fnv1a hash;
  hash.add(bytes);
  return hash.hex();
}

// Works in passes: find the files, check their reported sizes, then read them. `map` is untouched
// until the checks pass, but a read that fails later leaves the files before it in the map, so its
// contents are complete only on success.
Status list_deck_files(const std::string& root, const std::string& folder, EntryMap& map) {
  std::vector<FolderFile> files;
  std::vector<std::pair<dev_t, ino_t>> ancestors;
  // Links in the root's own path are resolved here, so that the resolved path of each file can be
  // compared with it.
  char* resolved = ::realpath(root.c_str(), nullptr);
  if (!resolved) return fail(root + ": " + last_os_error());
  const std::string real_root(resolved);
  std::free(resolved);
  if (auto s = walk(root, real_root, folder, files, ancestors); !s) return s;
  Budget budget{root};
  uint64_t declared = 0;
  for (const FolderFile& f : files) {
    if (f.size > deck_limits::kMaxEntryBytes) return fail(deck_limits::entry_too_large(f.name, root));
    declared += f.size;
  }
  if (auto s = check_declared(budget, files.size(), declared); !s) return s;
  // The sizes were taken during the walk and a file may have grown since, so the length and the
  // total are checked again on what is really read.
  for (const FolderFile& f : files) {
    if (auto s = budget.count_entry(); !s) return s;
    auto bytes = read_file_bounded(f.path, f.name, budget);
    if (!bytes) return bytes.failure();
    if (auto s = budget.add_bytes(bytes->size()); !s) return s;
    map[f.name] = std::move(*bytes);
  }
  return {};
}

namespace {

Result<std::string> report(DeckFiles& files) {
  if (!files.has("manifest.json")) return fail("no manifest.json, so this is not a deck");
  auto manifest_text = files.text("manifest.json");
  if (!manifest_text) return manifest_text.failure();
  auto parsed = json::parse(*manifest_text);
  if (!parsed) return fail("manifest.json is not readable: " + parsed.error());
  // A manifest that parses but is not an object is still reported: each member() lookup gives
  // null, which leaves the heading and "slides: 0".
  const Value& m = *parsed;

  std::string out = "=== deck ===\n";
  // These are printed raw and only when they are strings, so a title of 5 is left out. The
  // settings further down are printed as compact JSON whatever their type.
  for (const char* key : {"title", "description", "aspect_ratio"}) {
    const Value* v = member(m, key);
    if (v && v->is_string()) out += std::string(key) + ": " + v->get<std::string>() + "\n";
  }
  if (const Value* author = member(m, "author")) {
    const Value* name = member(*author, "name");
    if (name && name->is_string()) out += "author: " + name->get<std::string>() + "\n";
  }
  for (const char* key : {"theme", "fields", "slide_size", "show"}) {
    if (const Value* v = member(m, key)) out += std::string(key) + ": " + json::to_compact(*v) + "\n";
  }
  const Value* slides = member(m, "slides");
  size_t count = slides && slides->is_array() ? slides->size() : 0;
  out += "slides: " + std::to_string(count) + "\n";

  // Names already dealt with, kept out of the last section. Slide names go in as the manifest
  // spells them, so a slide that says "./a.html" counts as missing and a.html is still listed at
  // the end.
  std::set<std::string> used{"manifest.json"};
  for (size_t n = 0; n < count; ++n) {
    const Value& s = (*slides)[n];
    std::string title = string_member(s, "title");
    std::string file = string_member(s, "file");
    out += "\n=== slide " + std::to_string(n + 1) + " : " + title + " (" + file + ") ===\n";
    for (const char* key : {"transition", "duration_seconds", "advance", "hidden"}) {
      if (const Value* v = member(s, key)) out += std::string(key) + ": " + json::to_compact(*v) + "\n";
    }
    if (const Value* notes = member(s, "notes"); notes && notes->is_string()) {
      const std::string& text = notes->get_ref<const std::string&>();
      if (has_non_space(text)) {
        out += "notes: ";
        // Each line of the notes gets its own prefix. Notes that end in a line break therefore
        // close with an empty "notes: " line.
        for (char c : text) {
          out.push_back(c);
          if (c == '\n') out += "notes: ";
        }
        out += "\n";
      }
    }
    if (const Value* comments = member(s, "comments"); comments && comments->is_array()) {
      for (const Value& c : *comments) out += "comment: " + json::to_compact(c) + "\n";
    }
    out += "\n";
    if (files.has(file)) {
      auto text = files.text(file);
      if (!text) return text.failure();
      out += utf8_lossy(*text);
    } else {
      // No line end of its own: like a slide file's text, it is closed by
      // the line end that starts whatever follows.
      out += "(slide file is missing from the deck)";
    }
    used.insert(file);
  }

  bool heading = false;
  for (const std::string& name : files.names()) {
    if (used.count(name)) continue;
    // The heading waits for the first file not yet shown, so a deck without one gets no empty
    // section.
    if (!heading) {
      out += "\n=== other files ===\n";
      heading = true;
    }
    if (is_text_name(name)) {
      auto text = files.text(name);
      if (!text) return text.failure();
      out += "\n--- " + name + " ---\n";
      out += utf8_lossy(*text);
      // Here a block closes itself. For an empty file the last character is the line end after its
      // name, so nothing is added.
      if (out.back() != '\n') out += "\n";
    } else {
      auto facts = files.size_and_checksum(name);
      if (!facts) return facts.failure();
      out += name + ": " + std::to_string(facts->first) + " bytes, checksum " + facts->second + "\n";
    }
  }
  return out;
}

}  // namespace

Result<std::string> dump_entries(const EntryMap& entries) {
  MapFiles files(entries);
  return report(files);
}

Result<std::string> dump_deck(const std::string& path) {
  struct stat st {};
  // A path that cannot be examined falls through to open(), whose failure supplies the error text.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    EntryMap entries;
    if (auto s = list_deck_files(path, path, entries); !s) return s.failure();
    return dump_entries(entries);
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(path + ": " + last_os_error());
  auto archive = ZipArchive::open_fd(fd);
  if (!archive) return fail("not a readable deck: " + archive.error());
  PackageFiles files(path, std::move(*archive));
  if (auto s = files.index(); !s) return s.failure();
  return report(files);
}

}  // namespace ovra
