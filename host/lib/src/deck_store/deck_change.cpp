/*
 * Applies several changes to the open deck as one. A DeckChange works on its own copies of the
 * manifest and the store, and commit hands them to the app state once all is written; destroyed
 * before that, it puts the old files back. In a package the writes touch only the copied entries
 * until commit, while in a folder they reach the disk at once and the former bytes are kept. It
 * refers to the state it was given, so that state must outlive it.
 */
#include "ovra/deck_change.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "ovra/deck_files.h"
#include "ovra/deck_metadata.h"
#include "ovra/deck_package.h"
#include "ovra/io_error.h"
#include "ovra/utc_time.h"

namespace ovra {

namespace {

DeckWriteFault& write_fault() {
  static DeckWriteFault fault;
  return fault;
}

// Lets the installed fault make a step fail on purpose. It is asked with the file name before a
// write and with the package path before a rebuild; an empty fault, or one that returns no
// sentence, lets the step go on.
Status probe(std::string_view what) {
  if (const DeckWriteFault& f = write_fault()) {
    if (auto sentence = f(what)) return fail(std::move(*sentence));
  }
  return {};
}

std::string join(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (!out.empty() && out.back() != '/') out += '/';
  out.append(name);
  return out;
}

// Whether anything, a link included, lies at the name inside the folder;
// a walk that meets a link on the way is refused as writes are.
Result<bool> folder_entry_exists(const std::string& folder, std::string_view name) {
  std::string partial = folder;
  const std::vector<std::string> parts = name_components(name);
  for (size_t i = 0; i < parts.size(); ++i) {
    partial = join(partial, parts[i]);
    struct stat st {};
    if (::lstat(partial.c_str(), &st) != 0) {
      // ENOTDIR means that a plain file stands where a folder was expected, so nothing can lie
      // below it.
      if (errno == ENOENT || errno == ENOTDIR) return false;
      return fail("Failed to read " + partial + ": " + last_os_error());
    }
    if (S_ISLNK(st.st_mode)) {
      return fail(std::string(name) + " is a link in the presentation folder, and Deck does not write through links");
    }
  }
  // A name without parts, such as ".", stands for no entry.
  return !parts.empty();
}

}  // namespace

void set_deck_write_fault(DeckWriteFault fault) { write_fault() = std::move(fault); }

Status remove_deck_file(DeckStore& store, std::string_view name) {
  std::string_view n = strip_dot_slash(name);
  if (Status s = validate_file_name(n); !s) return s;
  if (DeckArchive* a = store.archive()) {
    // An entry may be stored with or without a leading "./", and lookups try both. Erasing just
    // one could bring the other to light.
    a->entries.erase(std::string(n));
    a->entries.erase("./" + std::string(n));
    return {};
  }
  const DeckFolder* f = store.folder();
  if (!f) return fail(kNoPresentationLoaded);
  const std::string path = join(f->path, n);
  auto exists = folder_entry_exists(f->path, n);
  if (!exists) {
    // The refusal of a link is recognised by how its sentence ends, so the wording here and in
    // folder_entry_exists has to change together.
    if (exists.error().ends_with("does not write through links")) return exists.failure();
    return fail("Failed to delete " + path + ": " + exists.error());
  }
  if (!*exists) return {};
  // A file that vanished since the check above is as good as deleted.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail("Failed to delete " + path + ": " + last_os_error());
  return {};
}

// Reads the manifest without a test, so the caller must make sure that a deck is loaded.
DeckChange::DeckChange(AppState& state) : state_(state), manifest_(*state.manifest), store_(state.store) {}

DeckChange::~DeckChange() {
  if (!done_) put_back();
}

Result<std::string> DeckChange::read(std::string_view name) const { return read_in_deck(store_, name); }

Status DeckChange::write(std::string_view name, std::string bytes) {
  if (Status s = validate_file_name(strip_dot_slash(name)); !s) return s;
  if (Status s = probe(name); !s) return s;
  if (const DeckFolder* f = store_.folder()) {
    std::string n(strip_dot_slash(name));
    bool seen = false;
    // Only the first write of a name records what was there. A later one would find this change's
    // own bytes and put_back would restore those.
    for (const Written& w : written_) seen = seen || w.name == n;
    if (!seen) {
      auto exists = folder_entry_exists(f->path, n);
      if (!exists) return exists.failure();
      std::optional<std::string> before;
      if (*exists) {
        // A file that cannot be read could not be put back: it is not
        // replaced.
        auto old = resolve_in_deck(store_, n);
        if (!old) return old.failure();
        before = std::move(*old);
      }
      // Noted before the write, so that a write which fails halfway is put back too.
      written_.push_back({n, std::move(before)});
    }
  }
  return write_in_deck(store_, name, std::move(bytes));
}

// In a folder the deletion waits until commit has succeeded, since no copy of the file is kept to
// restore. A failure only warns, with `lead` starting the message.
void DeckChange::remove(std::string_view name, std::string lead) {
  if (store_.archive()) {
    if (Status s = remove_deck_file(store_, name); !s) warn(lead + std::string(name) + ": " + s.error());
    return;
  }
  removals_.push_back({std::string(name), std::move(lead)});
}

Status DeckChange::commit() {
  manifest_.modified = utc_now_text();
  auto text = manifest_to_json(manifest_);
  if (!text) return text.failure();
  // Sent through write, so the old manifest.json is kept for put_back like any other file.
  if (Status s = write("manifest.json", std::move(*text)); !s) return s;
  if (DeckArchive* a = store_.archive()) {
    if (Status s = probe(a->path); !s) return s;
    if (Status s = rebuild_odsl(a->path, *a); !s) return s;
    *state_.store.archive() = std::move(*a);
  }
  state_.manifest = std::move(manifest_);
  // Set before the deletions: from here on the change stands, and a file that cannot be deleted
  // leaves only a warning.
  done_ = true;
  for (const Removal& r : removals_) {
    if (Status s = remove_deck_file(state_.store, r.name); !s) warn(r.lead + r.name + ": " + s.error());
  }
  return {};
}

// Goes from the newest write to the oldest. A name with no former bytes did not exist before, so
// it is removed. For a package the list is empty, as write notes down folder files only.
void DeckChange::put_back() {
  for (auto it = written_.rbegin(); it != written_.rend(); ++it) {
    Status s = it->before ? write_in_deck(state_.store, it->name, *it->before) : remove_deck_file(state_.store, it->name);
    if (!s) warn("could not put back " + it->name + " after a failed change: " + s.error());
  }
}

}  // namespace ovra
