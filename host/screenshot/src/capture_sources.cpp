/*
 * Lists the screens and windows that can be captured, each with a thumbnail, and captures a single
 * one as a PNG. While listing, the calling thread makes all the calls to the display and hands
 * each picture to a ThumbnailPool, whose threads encode in parallel. Sources and pictures are
 * added in step, so a thumbnail finds its source by position. Taking a single target looks its id
 * up in a fresh list first, since the screen or window may have gone since it was listed.
 */
#include "ovra/capture_sources.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "ovra/screenshot_png.h"

namespace ovra {

namespace {

constexpr uint32_t kMinWindowWidth = 80;
constexpr uint32_t kMinWindowHeight = 60;

// Covers the space and the control characters from tab to carriage return. An empty text is blank
// too, as all_of holds for no characters.
bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

CaptureSource source_of(std::string kind, uint32_t id, std::string title, std::string app,
                        const RgbaImage& picture) {
  return CaptureSource{std::move(kind), id, std::move(title), std::move(app), picture.width, picture.height, ""};
}

// The thumbnails are most of a listing's work and need nothing of the
// display, so helpers shrink each picture as soon as it is taken, while the
// next ones are still read from the display.
class ThumbnailPool {
 public:
  // Zero helpers is allowed: the pictures then wait until finish() works through them on the
  // caller's thread.
  explicit ThumbnailPool(size_t helpers) {
    for (size_t i = 0; i < helpers; ++i) threads_.emplace_back([this] { work(); });
  }
  // An early return from the listing still has threads running, and destroying a joinable
  // std::thread ends the program. After a normal finish() this second call finds no work and no
  // threads.
  ~ThumbnailPool() { finish(); }

  // The picture is kept by the pool until finish().
  void add(RgbaImage picture) {
    {
      std::lock_guard lock(mutex_);
      // Both deques grow under one lock, so a claimed index has its slot in thumbs_ as well.
      pictures_.push_back(std::move(picture));
      thumbs_.emplace_back();
    }
    wake_.notify_one();
  }

  // Every thumbnail, in the order the pictures were added.
  std::deque<std::string> finish() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    wake_.notify_all();
    // The caller's thread helps with what is left rather than wait idle.
    work();
    // The caller's work() returns once no picture is unclaimed, but a helper may still be encoding
    // one. Joining makes its result visible before thumbs_ is handed over.
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    return std::move(thumbs_);
  }

 private:
  // Claims the next index under the lock, encodes without it, then locks again to store, because
  // add() may be growing thumbs_ meanwhile. Closing does not cut work short: a thread leaves when
  // closed_ is set and no picture is left to claim.
  void work() {
    for (;;) {
      const RgbaImage* picture;
      size_t index;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return next_ < pictures_.size() || closed_; });
        if (next_ == pictures_.size()) return;
        index = next_++;
        // A deque keeps its elements in place as it grows.
        picture = &pictures_[index];
      }
      std::string thumb = thumbnail_data_url(*picture);
      std::lock_guard lock(mutex_);
      thumbs_[index] = std::move(thumb);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<RgbaImage> pictures_;
  std::deque<std::string> thumbs_;
  size_t next_ = 0;
  bool closed_ = false;
  std::vector<std::thread> threads_;
};

// Fills `title` as it goes, so the caller need not read it again; its value counts only when the
// result is true. An unreadable process id lets the window through, while an unreadable state or
// frame leaves it out. The size limits are inclusive: 80 by 60 stays, 79 by 60 does not.
bool keep_window(platform::ScreenCapture& capture, uint32_t id, int64_t own_pid, std::string& title) {
  // A window whose owner cannot be read is not taken for ours.
  if (auto pid = capture.window_pid(id); pid && *pid == own_pid) return false;
  auto minimised = capture.window_minimised(id);
  if (!minimised || *minimised) return false;
  auto read = capture.window_title(id);
  title = read ? *read : "";
  if (blank(title)) return false;
  auto frame = capture.window_frame_size(id);
  return frame && frame->width >= kMinWindowWidth && frame->height >= kMinWindowHeight;
}

}  // namespace

json::OrderedValue serialize_capture_source(const CaptureSource& s) {
  json::OrderedValue v = json::OrderedValue::object();
  v["kind"] = s.kind;
  v["id"] = s.id;
  v["title"] = s.title;
  v["app"] = s.app;
  v["width"] = s.width;
  v["height"] = s.height;
  v["thumb"] = s.thumb;
  return v;
}

json::OrderedValue serialize_capture_listing(const CaptureListing& listing) {
  json::OrderedValue sources = json::OrderedValue::array();
  for (const CaptureSource& s : listing.sources) sources.push_back(serialize_capture_source(s));
  json::OrderedValue v = json::OrderedValue::object();
  v["mode"] = listing.mode;
  v["sources"] = std::move(sources);
  return v;
}

Result<CaptureListing> list_capture_sources(platform::ScreenCapture& capture, int64_t own_pid) {
  CaptureListing listing;
  // One thread is the caller's, which reads the display meanwhile.
  ThumbnailPool thumbnails(std::max(1u, std::thread::hardware_concurrency()) - 1);
  auto screens = capture.screens();
  if (!screens) return fail("Could not list the screens: " + screens.error());
  for (uint32_t id : *screens) {
    auto picture = capture.capture_screen(id);
    if (!picture) continue;
    auto name = capture.screen_name(id);
    // Reads the picture's size, so it has to come before the move into the pool.
    listing.sources.push_back(source_of("screen", id, name ? *name : "Screen", "", *picture));
    thumbnails.add(std::move(*picture));
  }
  auto windows = capture.windows();
  if (!windows) return fail("Could not list the windows: " + windows.error());
  capture.look_ahead(*windows);
  // Clears the look-ahead list on the way out, including when something below throws.
  struct Done {
    platform::ScreenCapture& capture;
    ~Done() { capture.look_ahead({}); }
  } done{capture};
  for (uint32_t id : *windows) {
    std::string title;
    if (!keep_window(capture, id, own_pid, title)) continue;
    auto picture = capture.capture_window(id);
    if (!picture) continue;
    auto app = capture.window_app(id);
    listing.sources.push_back(source_of("window", id, std::move(title), app ? *app : "", *picture));
    thumbnails.add(std::move(*picture));
  }
  std::deque<std::string> thumbs = thumbnails.finish();
  // Holds because each source pushed above was followed by exactly one add(), and skipped ones did
  // neither.
  for (size_t i = 0; i < listing.sources.size(); ++i) listing.sources[i].thumb = std::move(thumbs[i]);
  return listing;
}

Result<std::string> capture_target(platform::ScreenCapture& capture, std::string_view kind, uint32_t id) {
  // Begins as a failure that is never returned: each branch either assigns a picture or returns
  // its own error.
  Result<RgbaImage> picture = fail("");
  if (kind == "screen") {
    auto screens = capture.screens();
    if (!screens) return screens.failure();
    if (std::find(screens->begin(), screens->end(), id) == screens->end()) {
      return fail("That screen is no longer there");
    }
    picture = capture.capture_screen(id);
    if (!picture) return fail("Could not take the screen: " + picture.error());
  } else {
    auto windows = capture.windows();
    if (!windows) return windows.failure();
    if (std::find(windows->begin(), windows->end(), id) == windows->end()) return fail("That window has closed");
    picture = capture.capture_window(id);
    if (!picture) return fail("Could not take the window: " + picture.error());
  }
  auto png = encode_png(*picture);
  if (!png) return fail("Could not encode the screenshot: " + png.error());
  return png;
}

}  // namespace ovra
