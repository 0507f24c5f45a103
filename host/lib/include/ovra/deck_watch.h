// What the deck writers need of the file watcher. The watcher reports
// changes other programs make to the open deck's package file; the
// program's own writes must never look like such a change, so every writer
// of a watched file takes the file's lock around the whole write, records
// the written version afterwards, and writes nothing at all while the user
// has not yet answered an outside change to that file.
//
// Until the watcher is started no file is watched: `running_watcher` is
// null and the writers simply write.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "ovra/watch/file_version.h"

namespace ovra {

// A watched file's lock, shared between the watcher's record of the file
// and every writer that obtained it, so that it outlives the record.
using FileLock = std::shared_ptr<std::mutex>;

class DeckWatch {
 public:
  virtual ~DeckWatch() = default;
  // The file changed on disk and the user has not answered yet.
  virtual bool write_held(const std::string& id) = 0;
  // The file's lock, or null when the file is not watched. The caller locks
  // it afterwards, never while holding another of the watcher's locks.
  virtual FileLock file_lock_for(const std::string& id) = 0;
  // The file as it is now becomes the known version.
  virtual void refresh_fingerprint(const std::string& id) = 0;
  // The same, given the version the writer read back as it wrote, which
  // spares reading the file again while it is still that file.
  virtual void refresh_fingerprint(const std::string& id, const watch::FileVersion&) { refresh_fingerprint(id); }
  // Tells every window "deck-write-held"; a failure to tell is ignored.
  virtual void announce_write_held() = 0;
};

// The watcher once it runs, else null. It runs for the rest of the process.
DeckWatch* running_watcher();
// Start-up installs the watcher once; null takes it away again (tests).
void set_running_watcher(DeckWatch* watcher);

}  // namespace ovra
