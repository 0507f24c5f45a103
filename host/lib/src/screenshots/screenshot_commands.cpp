/*
 * Lists what can be captured, takes a picture, and stores a picture in the loaded deck. Capture
 * work goes through the runtime's run_blocking, and the capture object is opened inside that call.
 * Taking and saving are separate steps joined by a data URL: screenshot_take answers one without
 * touching the deck, and save_screenshot takes one, writes the picture into the deck and then
 * lists it in the manifest under the state lock.
 */
#include "ovra/screenshot_commands.h"

#include <unistd.h>

#include <algorithm>
#include <thread>

#include "ovra/capture_sources.h"
#include "ovra/deck_files.h"
#include "ovra/deck_metadata.h"
#include "ovra/screenshot_png.h"
#include "ovra/screenshot_save.h"

namespace ovra {

Result<json::OrderedValue> screenshot_sources(TaskRuntime& runtime, const CaptureOpener& open) {
  auto listing = runtime.run_blocking([&]() -> Result<CaptureListing> {
    auto capture = open();
    return list_capture_sources(*capture, static_cast<int64_t>(::getpid()));
  });
  if (!listing) return listing.failure();
  return serialize_capture_listing(*listing);
}

Result<std::string> screenshot_take(WindowHandle& window, std::string_view kind, uint32_t id, TaskRuntime& runtime,
                                    const CaptureOpener& open, std::chrono::milliseconds settle) {
  const std::string kind_text(kind);
  auto capture = [&] {
    return runtime.run_blocking([&]() -> Result<std::string> {
      auto c = open();
      return capture_target(*c, kind_text, id);
    });
  };
  // Starts as a failure only to have a value; both branches below assign it.
  Result<std::string> png = fail("");
  if (kind == "screen") {
    // Out of its own picture of the screen.
    (void)window.minimise();
    (void)runtime.run_blocking([settle] {
      std::this_thread::sleep_for(settle);
      return true;
    });
    // The result is kept rather than returned here, so the window is restored and focused even
    // when the capture failed.
    png = capture();
    (void)window.restore();
    (void)window.focus();
  } else {
    png = capture();
  }
  if (!png) return png.failure();
  return png_data_url(*png);
}

Result<std::string> save_screenshot(AppStateLock& state, std::string_view data_url,
                                    std::chrono::system_clock::time_point now) {
  // Decoded before the lock is taken, so a data URL that cannot be read fails without holding the
  // state.
  auto picture = read_screenshot_data_url(data_url, screenshot_software());
  if (!picture) return picture.failure();

  auto guard = state.lock();
  if (!guard) return guard.failure();
  auto deck = loaded_deck(**guard);
  if (!deck) return deck.failure();
  Manifest& m = deck->manifest;
  // A picture of that name the manifest does not list is still the deck's:
  // writing over it would replace it.
  auto taken = [&](const std::string& name) {
    return std::find(m.images.begin(), m.images.end(), name) != m.images.end() ||
           resolve_in_deck(deck->store, name).ok();
  };
  const std::string name = screenshot_name(screenshot_stamp(now), picture->ext, taken);
  // The picture is written before the manifest lists it, so a failure here returns with the
  // manifest untouched.
  if (Status s = write_in_deck(deck->store, name, std::move(picture->bytes)); !s) return s.failure();
  m.images.push_back(name);
  if (Status s = write_manifest(deck->store, m); !s) return s.failure();
  return "./" + name;
}

}  // namespace ovra
