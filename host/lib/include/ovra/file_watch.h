// The file watcher as the host runs it: started once by the setup hook,
// announcing "file-changed" {id, change} to every window, serving the deck
// writers' contract (`running_watcher`), and the four commands a window uses
// to register the deck file it shows, drop it, have it looked at again and
// accept it as it now is.
#pragma once

#include <memory>
#include <string>

#include "ovra/app_state.h"
#include "ovra/command_call.h"
#include "ovra/deck_watch.h"
#include "ovra/json/value.h"
#include "ovra/watch/watcher.h"

namespace ovra {

// Starts the watcher with the application's handle, keeps both for the
// rest of the process and installs it for the deck writers; a later call
// changes nothing. A watcher thread that cannot be made ends the process
// with status 101 and the watcher's sentence on standard error.
void start_file_watcher(std::shared_ptr<AppHandle> app);

// The watcher once started, else null.
watch::Watcher* running_file_watcher();

// The "file-changed" payload.
json::Value file_changed_payload(const std::string& id, watch::Change change);

// Tells every window of the application; a failure to tell is ignored.
watch::OnChange file_changed_emitter(std::shared_ptr<AppHandle> app);

// The deck writers' view of a watcher, announcing "deck-write-held"
// through `app`.
std::unique_ptr<DeckWatch> deck_watch_over(watch::Watcher& watcher, std::shared_ptr<AppHandle> app);

// ---- Commands (a null watcher: not running) ---------------------------------

// file_watch: the id is a path the user opened ("That presentation was not
// opened by you: {path}" otherwise); a deck package file is then registered
// under it, anything else is left alone.
Status file_watch(watch::Watcher* watcher, AppStateLock& state, const std::string& id);
// file_unwatch: drops the registration, whatever the id.
Status file_unwatch(watch::Watcher* watcher, const std::string& id);
// file_check: the watcher's own thread looks at the file again; the answer
// comes at once and a change found is announced by the event.
Status file_check(watch::Watcher* watcher, const std::string& id);
// file_keep: the file as it is now becomes the known version, so writes
// over it are no longer held.
Status file_keep(watch::Watcher* watcher, const std::string& id);

}  // namespace ovra
