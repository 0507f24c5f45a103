/*
 * Keeps the screen saver away while something is held, by asking the desktop's screen saver
 * service over the session bus. The cookie from Inhibit is the whole state: having one means the
 * hold is in force, and UnInhibit must hand it back.
 */
#include "ovra/platform/keep_awake.h"

#include <gio/gio.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "glib_ptr.h"
#include "ovra/platform/folders.h"
#include "session_bus.h"

namespace ovra::platform {
namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
// The request is asked for on the window thread; a desktop that does not
// answer must not hold the window up for long.
constexpr int kCallTimeoutMs = 3000;

class ScreenSaverInhibitor final : public KeepAwake {
 public:
  Status hold(bool on) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Holds are not counted: two hold(true) calls send one Inhibit, and a single hold(false) ends
    // it.
    if (on == cookie_.has_value()) return {};
    auto reply = call_on_session_bus(
        kService, kPath, kInterface, on ? "Inhibit" : "UnInhibit",
        on ? g_variant_new("(ss)", std::string(kApplicationIdentifier).c_str(), "A slide show is running") : g_variant_new("(u)", *cookie_),
        on ? G_VARIANT_TYPE("(u)") : nullptr, kCallTimeoutMs);
    // cookie_ is still unchanged here, so after a failure the same call can be made again.
    if (!reply) return reply.failure();
    VariantPtr answer(*reply);
    if (on) {
      uint32_t cookie = 0;
      g_variant_get(answer.get(), "(u)", &cookie);
      cookie_ = cookie;
    } else {
      cookie_.reset();
    }
    return {};
  }

 private:
  std::mutex mutex_;
  std::optional<uint32_t> cookie_;
};

}  // namespace

KeepAwake& system_keep_awake() {
  static ScreenSaverInhibitor* service = new ScreenSaverInhibitor();
  return *service;
}

}  // namespace ovra::platform
