#include "ovra/file_watch.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

#include "ovra/deck_package.h"

namespace ovra {

namespace {

class WatcherDeckWatch final : public DeckWatch {
 public:
  WatcherDeckWatch(watch::Watcher& watcher, std::shared_ptr<AppHandle> app)
      : watcher_(watcher), app_(std::move(app)) {}

  bool write_held(const std::string& id) override { return watcher_.write_held(id); }
  FileLock file_lock_for(const std::string& id) override { return watcher_.file_lock_for(id); }
  void refresh_fingerprint(const std::string& id) override { watcher_.refresh_fingerprint(id); }
  void refresh_fingerprint(const std::string& id, const watch::FileVersion& written) override {
    watcher_.refresh_fingerprint(id, written);
  }
  void announce_write_held() override {
    if (!app_) return;
    try {
      app_->emit("deck-write-held", json::Value());
    } catch (...) {
    }
  }

 private:
  watch::Watcher& watcher_;
  std::shared_ptr<AppHandle> app_;
};

// Set once by start-up; the watcher and its handle live until the process
// ends, so the threads never see them go.
std::mutex g_start;
std::shared_ptr<AppHandle> g_app;
std::atomic<watch::Watcher*> g_watcher{nullptr};

}  // namespace

json::Value file_changed_payload(const std::string& id, watch::Change change) {
  json::Value payload = json::Value::object();
  payload["id"] = id;
  payload["change"] = std::string(watch::change_word(change));
  return payload;
}

watch::OnChange file_changed_emitter(std::shared_ptr<AppHandle> app) {
  return [app](const std::string& id, watch::Change change) {
    if (!app) return;
    // Runs on the watcher's thread with the file's lock held: the handle
    // posts to the window thread and never waits for it.
    try {
      app->emit("file-changed", file_changed_payload(id, change));
    } catch (...) {
    }
  };
}

std::unique_ptr<DeckWatch> deck_watch_over(watch::Watcher& watcher, std::shared_ptr<AppHandle> app) {
  return std::make_unique<WatcherDeckWatch>(watcher, std::move(app));
}

void start_file_watcher(std::shared_ptr<AppHandle> app) {
  std::lock_guard<std::mutex> lock(g_start);
  if (!g_app) g_app = std::move(app);
  if (g_watcher.load()) return;
  auto started = watch::start_watcher(file_changed_emitter(g_app));
  if (!started) {
    std::fprintf(stderr, "%s\n", started.error().c_str());
    std::fflush(stderr);
    // The watcher's other thread may be running already; nothing may be
    // torn down under it.
    std::_Exit(101);
  }
  watch::Watcher* watcher = started->release();
  set_running_watcher(deck_watch_over(*watcher, g_app).release());
  g_watcher.store(watcher);
}

watch::Watcher* running_file_watcher() { return g_watcher.load(); }

Status file_watch(watch::Watcher* watcher, AppStateLock& state, const std::string& id) {
  std::optional<watch::FileVersion> read_as;
  {
    // Only a file the user opened may be watched; the lock is let go before
    // the file is read, since the watcher never takes it.
    auto guard = state.lock();
    if (!guard) return guard.failure();
    auto granted = require_granted(**guard, id);
    if (!granted) return granted.failure();
    // The open deck's own file is watched from the version the opening
    // read, once: whatever another program wrote since is then told.
    if (DeckArchive* a = (**guard).store.archive(); a && a->read_as && watcher && is_deck_file(id)) {
      auto open = canonical_path(a->path);
      if (a->path == id || (open && *open == *granted)) read_as = std::exchange(a->read_as, std::nullopt);
    }
  }
  if (!watcher || !is_deck_file(id)) return {};
  if (read_as) return watcher->watch_path(id, id, *read_as);
  return watcher->watch_path(id, id);
}

Status file_unwatch(watch::Watcher* watcher, const std::string& id) {
  if (watcher) watcher->unwatch(id);
  return {};
}

Status file_check(watch::Watcher* watcher, const std::string& id) {
  // The check may wait about 10 s for a file that keeps changing; the
  // window thread hands it over instead of waiting.
  if (watcher) watcher->request_check(id);
  return {};
}

Status file_keep(watch::Watcher* watcher, const std::string& id) {
  if (!watcher) return {};
  FileLock lock = watcher->file_lock_for(id);
  if (!lock) return {};
  std::lock_guard<std::mutex> hold(*lock);
  watcher->refresh_fingerprint(id);
  return {};
}

}  // namespace ovra
