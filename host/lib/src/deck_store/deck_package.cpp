#include "ovra/deck_package.h"
#include "ovra/json/decode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "ovra/deck_files.h"
#include "ovra/deck_limits.h"
#include "ovra/deck_watch.h"
#include "ovra/file_replace.h"
#include "ovra/files.h"
#include "ovra/io_error.h"
#include "ovra/utf8.h"
#include "ovra/zip_read.h"
#include "zip_records.h"

namespace ovra {

namespace {

// Package files this program no longer copies from are closed on a thread
// of their own: the last descriptor of a file renamed over makes the system
// free all its blocks and cached pages there and then, about a tenth of a
// second for 500 MB, which a save need not wait for.
class Releaser {
 public:
  static Releaser& instance() {
    // Never destroyed: a file let go of at the end of the process is still
    // closed by its thread or by the process's end.
    static Releaser* one = new Releaser();
    return *one;
  }

  void let_go(OwnedFd fd) {
    if (!fd) return;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!started_ && !start()) {
      lock.unlock();
      return;  // closed here, by `fd` going
    }
    waiting_.push_back(std::move(fd));
    woken_.notify_all();
  }

  void wait_until_closed() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return waiting_.empty() && !closing_; });
  }

 private:
  bool start() {
    try {
      std::thread([this] { run(); }).detach();
      started_ = true;
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      woken_.wait(lock, [&] { return !waiting_.empty(); });
      std::vector<OwnedFd> batch = std::move(waiting_);
      waiting_.clear();
      closing_ = true;
      lock.unlock();
      batch.clear();
      lock.lock();
      closing_ = false;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable woken_, done_;
  std::vector<OwnedFd> waiting_;
  bool started_ = false;
  bool closing_ = false;
};

}  // namespace

void wait_for_released_packages() { Releaser::instance().wait_until_closed(); }

// The package file a deck was last read from or written to, held open so
// that its unchanged entries can be copied into the next write as they lie
// there, and which of its entries hold exactly the bytes now under each
// name.
class PackageSource {
 public:
  // One package file as it was when it was read or written.
  class File {
   public:
    explicit File(OwnedFd fd) : fd_(std::move(fd)) {
      if (::fstat(fd_.get(), &seen_) != 0) broken_ = true;
    }
    ~File() { Releaser::instance().let_go(std::move(fd_)); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int fd() const { return fd_.get(); }

    // Where the digest of the file stood along it, when it was hashed
    // whole while it was read or written.
    std::shared_ptr<const watch::DigestMarks> marks;

    // Whether the file was as `then` saw it when this one looked first.
    bool unchanged_since(const struct stat& then) const {
      return !broken_ && seen_.st_size == then.st_size && seen_.st_mtim.tv_sec == then.st_mtim.tv_sec &&
             seen_.st_mtim.tv_nsec == then.st_mtim.tv_nsec && seen_.st_ino == then.st_ino;
    }

    // Whether the file is as it was: another program may have changed it in
    // place since. Its change time is no sign: replacing the path over it
    // changes that too.
    bool unchanged() {
      if (broken_) return false;
      struct stat now {};
      if (::fstat(fd_.get(), &now) != 0 || now.st_size != seen_.st_size ||
          now.st_mtim.tv_sec != seen_.st_mtim.tv_sec || now.st_mtim.tv_nsec != seen_.st_mtim.tv_nsec) {
        broken_ = true;
      }
      return !broken_;
    }

   private:
    OwnedFd fd_;
    struct stat seen_ {};
    bool broken_ = false;
  };

  // Where one entry's record can be copied from.
  struct Copy {
    std::shared_ptr<File> file;
    zipfile::Record record;
  };

  void remember(const std::string& name, std::shared_ptr<File> file, const zipfile::Record& record,
                const EntryBytes& bytes) {
    entries_.insert_or_assign(name, Entry{std::move(file), record, bytes.shared()});
  }
  void forget(const std::string& name) { entries_.erase(name); }

  // The entries of `entries` that can be copied, with where from.
  std::map<std::string, Copy> plan(const EntryMap& entries) const {
    std::map<File*, bool> usable;
    std::map<std::string, Copy> out;
    for (const auto& [name, bytes] : entries) {
      auto it = entries_.find(name);
      if (it == entries_.end() || !same_bytes(it->second.bytes, bytes)) continue;
      File* f = it->second.file.get();
      auto u = usable.find(f);
      if (u == usable.end()) u = usable.emplace(f, f->unchanged()).first;
      if (u->second) out.emplace(name, Copy{it->second.file, it->second.record});
    }
    return out;
  }

 private:
  struct Entry {
    std::shared_ptr<File> file;
    zipfile::Record record;
    std::weak_ptr<const std::string> bytes;
  };

  static bool same_bytes(const std::weak_ptr<const std::string>& w, const EntryBytes& bytes) {
    const auto& p = bytes.shared();
    return !w.expired() && !w.owner_before(p) && !p.owner_before(w);
  }

  std::map<std::string, Entry> entries_;
};

// A package of "mimetype", "manifest.json" and `count` entries, each
// entry's bytes asked for only when it is written.
Status write_package_entries(const std::string& target, std::string_view manifest_json, size_t count,
                             const std::function<std::string(size_t)>& name_at,
                             const std::function<Result<std::string>(size_t)>& bytes_at);

namespace {

std::string extension_of(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (file == "..") return "";
  size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  return std::string(file.substr(dot + 1));
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}


enum class Outcome { written, held };

using Written = std::optional<watch::FileVersion>;

// The watcher's part of a write: nothing while an outside change to the
// file is unanswered; otherwise the write under the file's lock, recorded
// afterwards. The lock is taken once, around the whole write. `write` is
// handed where to put the version it read back as it wrote, when the
// watcher will record one (else null).
template <class Write>
Result<Outcome> under_watcher(const std::string& path, Write&& write) {
  DeckWatch* watcher = running_watcher();
  if (!watcher) {
    if (Status s = write(nullptr); !s) return s.failure();
    return Outcome::written;
  }
  const std::string id = utf8_lossy(path);
  if (watcher->write_held(id)) {
    watcher->announce_write_held();
    return Outcome::held;
  }
  FileLock lock = watcher->file_lock_for(id);
  if (!lock) {
    if (Status s = write(nullptr); !s) return s.failure();
    return Outcome::written;
  }
  std::lock_guard<std::mutex> hold(*lock);
  Written written;
  if (Status s = write(&written); !s) return s.failure();
  if (written) {
    watcher->refresh_fingerprint(id, *written);
  } else {
    watcher->refresh_fingerprint(id);
  }
  return Outcome::written;
}

bool missing(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// Each file is read as it is written, so a deck of pictures is never
// held in memory whole.
Status pack_folder(const std::string& target, const DeckFolder& folder, const Manifest& manifest) {
  std::vector<std::pair<std::string, std::string>> files;  // name, path
  for (const std::string& listed : deck_slide_files(manifest.slides)) {
    std::string name(strip_dot_slash(listed));
    auto path = ensure_inside_deck(folder.path, name);
    if (!path) return path.failure();
    if (missing(*path)) {
      warn("save: slide " + name + " is missing, not carried");
      continue;
    }
    files.emplace_back(std::move(name), std::move(*path));
  }
  for (const char* sub : {"images", "data", "models", "audio", "viewer", "pptx"}) {
    auto listed = copy_folder_tree(folder.path, sub);
    if (!listed) return listed.failure();
    for (auto& [name, path] : *listed) files.emplace_back(std::move(name), std::move(path));
  }
  auto css = ensure_inside_deck(folder.path, "global.css");
  if (!css) return css.failure();
  if (!missing(*css)) files.emplace_back("global.css", std::move(*css));
  auto manifest_json = manifest_to_json(manifest);
  if (!manifest_json) return manifest_json.failure();
  return write_package_entries(target, *manifest_json, files.size(),
                               [&](size_t i) { return files[i].first; },
                               [&](size_t i) -> Result<std::string> {
                                 auto bytes = read_whole_file(files[i].second);
                                 if (!bytes) return fail("Failed to read " + files[i].second + ": " + bytes.error());
                                 return std::move(*bytes);
                               });
}

// `pack_deck` for a caller that already holds the watcher's lock of the
// target, or knows the watcher is not running.
Status pack_unwatched(const std::string& target, DeckStore& store, const Manifest& manifest, Written* written) {
  if (DeckArchive* a = store.archive()) return write_deck_archive(target, *a, written);
  if (const DeckFolder* f = store.folder()) return pack_folder(target, *f, manifest);
  return fail(kNoPresentationLoaded);
}

}  // namespace

bool is_deck_file(std::string_view path) {
  std::string ext = extension_of(path);
  return ext.size() == 4 && is_valid_utf8(ext) && (ascii_iequals(ext, "ovdk") || ascii_iequals(ext, "odsl"));
}

// The package file open at `fd` as the read that began at `before` saw
// it. A file changed in place meanwhile gets a digest no contents have, so
// that the watcher starting from it finds a change.
static std::optional<watch::FileVersion> version_read(int fd, const struct stat& before,
                                                      std::shared_ptr<const watch::DigestMarks>& marks) {
  auto digest = watch::hash_open_file(fd, marks);
  if (!digest) return std::nullopt;
  watch::FileVersion v{static_cast<uint64_t>(before.st_size), watch::modified_millis(before.st_mtim), *digest.value,
                       static_cast<uint64_t>(before.st_dev), static_cast<uint64_t>(before.st_ino)};
  struct stat after {};
  if (::fstat(fd, &after) != 0 || after.st_size != before.st_size || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
      after.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
    v.digest = {};
    marks.reset();
  }
  return v;
}

Result<DeckArchive> read_deck_archive(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("Failed to open " + path + ": " + last_os_error());
  OwnedFd kept(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  // Only a running watcher needs to know what this read saw.
  struct stat before {};
  const bool versioned = kept && running_watcher() && ::fstat(kept.get(), &before) == 0;
  auto opened = ZipArchive::open_fd(fd);
  if (!opened) return fail("Invalid .odsl archive: " + opened.error());
  ZipArchive& zip = *opened;

  const uint64_t count = zip.count();
  if (count > deck_limits::kMaxEntries) return fail(deck_limits::too_many_entries(path, count));

  struct Wanted {
    uint64_t index;
    std::string stored;  // the name as the package has it
    std::string name;    // the deck-relative name
  };
  std::vector<Wanted> wanted;
  uint64_t declared = 0;
  for (uint64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.handle(), i, 0, &st) != 0) {
      return fail("Failed to read archive entry: " + std::string(zip_strerror(zip.handle())));
    }
    std::string stored = zip.name(i);
    if (stored.ends_with('/') || stored.ends_with('\\')) continue;
    std::string name(strip_dot_slash(stored));
    if (Status s = validate_file_name(name); !s) {
      warn("skipping unsafe zip entry " + json::debug_quoted(stored) + ": " + s.error());
      continue;
    }
    // The directory's sizes are checked before anything is inflated, so a
    // package that claims too much is refused without the memory it asks
    // for; the reads below still stop at the limits if it claims too little.
    uint64_t size = zip.declared_size(i);
    if (size > deck_limits::kMaxEntryBytes) return fail(deck_limits::entry_too_large(stored, path));
    declared += size;
    if (declared > deck_limits::kMaxTotalBytes) return fail(deck_limits::too_large_in_all(path));
    wanted.push_back({i, std::move(stored), std::move(name)});
  }

  EntryMap entries;
  uint64_t total = 0;
  for (Wanted& w : wanted) {
    auto bytes = zip.read(w.index, deck_limits::kMaxEntryBytes);
    if (!bytes) return fail("Failed to read archive entry: " + bytes.error());
    if (bytes->size() > deck_limits::kMaxEntryBytes) return fail(deck_limits::entry_too_large(w.stored, path));
    total += bytes->size();
    if (total > deck_limits::kMaxTotalBytes) return fail(deck_limits::too_large_in_all(path));
    entries.insert_or_assign(w.name, EntryBytes(std::move(*bytes)));
  }

  DeckArchive out{path, std::move(entries), nullptr};
  std::shared_ptr<const watch::DigestMarks> marks;
  if (versioned) out.read_as = version_read(kept.get(), before, marks);
  if (!kept) return out;
  // What the first write can take over: unencrypted entries under their
  // deck-relative name whose records this writer can read. A deflated one
  // in the package's own form (dated 1980, no extra field, no trailing
  // descriptor) is copied as it lies; a stored one is written as stored
  // blocks with the check value its record has. Another writer's record of
  // another form is written afresh once.
  auto records = zipfile::read_records(kept.get());
  if (!records) return out;
  auto in_package_form = [](const std::string& name, const zipfile::Record& r) {
    return r.time == 0 && r.date == 0x0021 && !(r.flags & 0x0008) && r.length == 30 + name.size() + r.compressed;
  };
  auto file = std::make_shared<PackageSource::File>(std::move(kept));
  // The marks are of the file as the read saw it, which the file's own
  // look at itself now must still be.
  if (marks && file->unchanged_since(before)) file->marks = std::move(marks);
  auto source = std::make_shared<PackageSource>();
  for (const Wanted& w : wanted) {
    // A later entry of the same name decides, as it does in the map.
    const bool listed = w.index < records->size() && (*records)[w.index].first == w.name;
    const zipfile::Record* r = listed ? &(*records)[w.index].second : nullptr;
    const bool copyable = r && !(r->flags & 0x0001) &&
                          ((r->method == 8 && in_package_form(w.name, *r)) || r->method == 0);
    if (copyable) {
      source->remember(w.name, file, (*records)[w.index].second, out.entries.at(w.name));
    } else {
      source->forget(w.name);
    }
  }
  out.source = std::move(source);
  return out;
}

// The version of the file just written, from the digest read back behind
// the writer, when the file is still as it was after the last write.
static Written version_written(watch::DigestBehind& digest, uint64_t size, const struct stat& after_write,
                               int kept) {
  auto d = digest.finish(size);
  struct stat now {};
  if (!d || ::fstat(kept, &now) != 0 || static_cast<uint64_t>(now.st_size) != size ||
      now.st_size != after_write.st_size || now.st_mtim.tv_sec != after_write.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != after_write.st_mtim.tv_nsec || now.st_ino != after_write.st_ino ||
      now.st_dev != after_write.st_dev) {
    return std::nullopt;
  }
  return watch::FileVersion{size, watch::modified_millis(now.st_mtim), *d.value, static_cast<uint64_t>(now.st_dev),
                            static_cast<uint64_t>(now.st_ino)};
}

Status write_deck_archive(const std::string& path, DeckArchive& archive, Written* written) {
  const auto copies = archive.source ? archive.source->plan(archive.entries)
                                     : std::map<std::string, PackageSource::Copy>{};
  std::vector<std::pair<const std::string*, const EntryBytes*>> order;
  std::vector<zipfile::Record> records;
  std::optional<std::string> zip_failure;
  OwnedFd kept;
  // The watcher records the written version from a digest read on another
  // thread as the file is laid out and flushed, not by reading it once more
  // afterwards; the start the new file shares with the one it copies from
  // is not read at all when that one's digest left its marks.
  std::shared_ptr<PackageSource::File> base;
  if (!copies.empty() && copies.begin()->second.file->marks) base = copies.begin()->second.file;
  std::optional<watch::DigestBehind> digest;
  uint64_t size = 0;
  struct stat after_write {};
  auto failure = write_file_at(
      path,
      [&](int fd) -> std::optional<std::string> {
        zipfile::Writer zip(fd);
        if (written) {
          digest.emplace(fd, base ? base->marks : nullptr);
          zip.on_written([&](uint64_t upto, uint64_t same) { digest->written(upto, same); }, base ? base->fd() : -1);
        }
        if (auto e = zip.add("mimetype", std::string(kDeckMimetype), false)) return zip_failure = "zip: " + *e;
        for (const auto& [name, bytes] : archive.entries) {
          if (name == "mimetype") continue;
          auto copy = copies.find(name);
          std::optional<std::string> e;
          if (copy == copies.end()) {
            e = zip.add(name, bytes.view(), true);
          } else if (copy->second.record.method == 8) {
            e = zip.add_copy(name, copy->second.file->fd(), copy->second.record);
          } else {
            // Stored in the file read, so the bytes were checked against this value.
            e = zip.add(name, bytes.view(), true, copy->second.record.crc);
          }
          if (e) return zip_failure = "Failed to add " + name + " to archive: " + *e;
          order.emplace_back(&name, &bytes);
        }
        if (auto e = zip.finish()) return zip_failure = "Failed to finish archive: " + *e;
        records = zip.records();
        size = zip.size();
        if (digest && ::fstat(fd, &after_write) != 0) digest.reset();
        return std::nullopt;
      },
      &kept);
  if (failure) {
    if (zip_failure) return fail(*zip_failure);
    return fail(package_write_sentence(path, *failure));
  }
  if (digest) *written = version_written(*digest, size, after_write, kept.get());

  // What the next write copies from: every entry from the file just
  // written. No older file is pointed at any more, so each is closed here:
  // however many saves, the program holds only the current package open,
  // and a replaced one does not stay on disk as a deleted file kept open.
  auto file = std::make_shared<PackageSource::File>(std::move(kept));
  if (written && *written) file->marks = digest->marks();
  auto source = std::make_shared<PackageSource>();
  for (size_t i = 0; i < order.size(); ++i) source->remember(*order[i].first, file, records[i + 1], *order[i].second);
  archive.source = std::move(source);
  // A watch registered from now on starts from the file as it then is: the
  // version read is no longer the deck's.
  archive.read_as.reset();
  return {};
}

Status rebuild_odsl(const std::string& path, DeckArchive& archive) {
  auto outcome = under_watcher(path, [&](Written* written) { return write_deck_archive(path, archive, written); });
  if (!outcome) return outcome.failure();
  return {};
}

Status write_package_entries(const std::string& target, std::string_view manifest_json, size_t count,
                             const std::function<std::string(size_t)>& name_at,
                             const std::function<Result<std::string>(size_t)>& bytes_at) {
  std::optional<std::string> zip_failure;
  auto failure = write_file_at(
      target,
      [&](int fd) -> std::optional<std::string> {
        zipfile::Writer zip(fd);
        if (auto e = zip.add("mimetype", std::string(kDeckMimetype), false)) return zip_failure = "zip: " + *e;
        if (auto e = zip.add("manifest.json", manifest_json, true)) return zip_failure = "zip: " + *e;
        // One name is one entry: a slide listed as "manifest.json", or twice,
        // must not give a package that readers could read two ways.
        std::set<std::string> names = {"mimetype", "manifest.json"};
        for (size_t i = 0; i < count; ++i) {
          std::string name = name_at(i);
          if (!names.insert(name).second) continue;
          auto bytes = bytes_at(i);
          if (!bytes) return zip_failure = bytes.error();
          if (auto e = zip.add(name, *bytes, true)) return zip_failure = "zip: " + *e;
        }
        if (auto e = zip.finish()) return zip_failure = "Failed to finish archive: " + *e;
        return std::nullopt;
      },
      nullptr);
  if (!failure) return {};
  if (zip_failure) return fail(*zip_failure);
  return fail(package_write_sentence(target, *failure));
}

Status write_package(const std::string& target, std::string_view manifest_json,
                     const std::vector<std::pair<std::string, std::string>>& files) {
  return write_package_entries(target, manifest_json, files.size(), [&](size_t i) { return files[i].first; },
                               [&](size_t i) -> Result<std::string> { return files[i].second; });
}

Status pack_deck(const std::string& target, DeckStore& store, const Manifest& manifest) {
  if (DeckArchive* a = store.archive()) return rebuild_odsl(target, *a);
  return pack_unwatched(target, store, manifest, nullptr);
}

// Packs the open deck to `path` under the watcher; refused while an outside
// change to that file is unanswered.
static Status pack_watched(const std::string& path, const LoadedDeck& deck) {
  auto outcome =
      under_watcher(path, [&](Written* written) { return pack_unwatched(path, deck.store, deck.manifest, written); });
  if (!outcome) return outcome.failure();
  if (*outcome == Outcome::held) {
    return fail(path + " was changed by another program; keep or reload that version before saving over it");
  }
  return {};
}

Result<std::string> write_deck_copy(AppStateLock& state, const std::string& path) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  auto deck = loaded_deck(**guard);
  if (!deck) return deck.failure();
  if (Status s = pack_watched(path, *deck); !s) return s.failure();
  return utf8_lossy(path);
}

Result<std::optional<std::string>> write_deck_package(AppStateLock& state,
                                                      const std::optional<std::string>& chosen) {
  using Answer = std::optional<std::string>;
  if (!chosen) return Answer();
  std::string path = *chosen;

  if (ascii_iequals(extension_of(path), "pptx")) {
    auto guard = state.lock();
    if (!guard) return guard.failure();
    (*guard)->granted_export = path;
    return Answer(utf8_lossy(path));
  }
  if (!is_deck_file(path)) {
    std::string trimmed = path;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
    size_t slash = trimmed.rfind('/');
    std::string file = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (file.empty() || file == "." || file == ".." || !is_valid_utf8(file)) return fail("That is not a file name");
    path = trimmed + ".ovdk";
  }

  auto guard = state.lock();
  if (!guard) return guard.failure();
  AppState& s = **guard;
  auto deck = loaded_deck(s);
  if (!deck) return deck.failure();

  // Refused while held: reading the file back would put the other program's
  // version in place of the open deck and lose the user's edits.
  if (Status s = pack_watched(path, *deck); !s) return s.failure();

  auto read_back = read_deck_archive(path);
  if (!read_back) return read_back.failure();

  std::optional<std::string> old_scratch;
  if (const DeckFolder* f = s.store.folder(); f && s.scratch) old_scratch = f->path;
  s.store.where = std::move(*read_back);
  s.scratch = false;
  s.pptx_origin.reset();
  grant_path(s, path);
  if (old_scratch) {
    std::error_code ec;
    std::filesystem::remove_all(*old_scratch, ec);
  }
  return Answer(utf8_lossy(path));
}

}  // namespace ovra
