/*
 * Holds one process-wide atomic pointer to a DeckWatch, null until set, never deleted here.
 */
#include "ovra/deck_watch.h"

#include <atomic>

namespace ovra {

namespace {
std::atomic<DeckWatch*> g_watcher{nullptr};
}  // namespace

DeckWatch* running_watcher() { return g_watcher.load(); }
void set_running_watcher(DeckWatch* watcher) { g_watcher.store(watcher); }

}  // namespace ovra
