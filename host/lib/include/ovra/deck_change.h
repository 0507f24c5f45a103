// One change of the open deck, made whole or not at all.
//
// A changing command opens a DeckChange, changes its copy of the manifest
// and writes files through it, then commits: `modified` is stamped,
// manifest.json is written and a package deck's file is rewritten, and only
// then do the new manifest and, for a package, the new entry map (whose
// bytes are shared with the old one) replace the open deck's. A change that
// is not committed, because a step failed, leaves the open deck as it was:
// for a package nothing else was touched; in a folder every file the change
// wrote is put back as it was and every file it made is removed (a file that
// cannot be put back is reported on the standard error stream).
//
// Files a change deletes are deleted after the commit in a folder, so that
// a failure never leaves a manifest naming a file that is gone; in a package
// they leave the working entry map and so the rewritten file.
//
// While the file watcher holds writes to the package file, the rewrite
// writes nothing and the change still takes effect in memory, as every
// package write does.
//
// The caller holds the state lock from before it opens the change until
// after the change ends.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/app_state.h"
#include "ovra/manifest.h"
#include "ovra/result.h"

namespace ovra {

class DeckChange {
 public:
  // The deck must be loaded (see `loaded_deck`).
  explicit DeckChange(AppState& state);
  ~DeckChange();
  DeckChange(const DeckChange&) = delete;
  DeckChange& operator=(const DeckChange&) = delete;

  Manifest& manifest() { return manifest_; }
  const Manifest& manifest() const { return manifest_; }
  // The deck's files as the change has them so far.
  const DeckStore& store() const { return store_; }

  Result<std::string> read(std::string_view name) const;
  // `write_in_deck` on the change's files; a folder's file remembers what it
  // held the first time the change writes it.
  Status write(std::string_view name, std::string bytes);
  // Deletes the file with `remove_deck_file` once the change is committed,
  // or, for a package, from the working entries now. A deletion that fails
  // warns "{lead}{name}: {error}" and stops nothing.
  void remove(std::string_view name, std::string lead);

  // Stamps `modified`, writes manifest.json, rewrites a package, and makes
  // the change the open deck's. On failure the open deck stays as it was.
  Status commit();

 private:
  struct Written {
    std::string name;
    std::optional<std::string> before;  // none: the change made the file
  };
  struct Removal {
    std::string name;
    std::string lead;
  };

  void put_back();

  AppState& state_;
  Manifest manifest_;
  DeckStore store_;
  std::vector<Written> written_;
  std::vector<Removal> removals_;
  bool done_ = false;
};

// Deletes one file of the open deck: for a folder the file inside the deck
// folder (one that does not exist counts as deleted; a name that would reach
// a link is refused with `write_in_deck`'s sentence), for a package the
// entries under the name and under "./" and the name. A leading "./" is
// ignored. "Failed to delete {path}: {error}", or the name check's sentence.
Status remove_deck_file(DeckStore& store, std::string_view name);

// A test's way to make a deck write fail: called before every write a
// DeckChange makes (with the deck-relative name) and before the package
// rewrite (with the package's path); a sentence it answers is that write's
// failure. An empty function removes it.
using DeckWriteFault = std::function<std::optional<std::string>(std::string_view what)>;
void set_deck_write_fault(DeckWriteFault fault);

}  // namespace ovra
