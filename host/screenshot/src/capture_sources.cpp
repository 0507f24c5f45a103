#include "ovra/capture_sources.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>

#include "ovra/screenshot_png.h"

namespace ovra {

namespace {

constexpr uint32_t kMinWindowWidth = 80;
constexpr uint32_t kMinWindowHeight = 60;

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

CaptureSource source_of(std::string kind, uint32_t id, std::string title, std::string app, PictureSize size) {
  return CaptureSource{std::move(kind), id, std::move(title), std::move(app), size.width, size.height, ""};
}

// Each picture is shrunk as it is taken, and its thumbnail encoded by a
// helper while the next picture is taken: the taking waits on the display,
// the encoding only on the processor.
class ThumbnailEncoders {
 public:
  ThumbnailEncoders() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned helpers = std::min(kMostHelpers, cores - 1);
    for (unsigned i = 0; i < helpers; ++i) helpers_.emplace_back([this] { work(); });
  }
  ~ThumbnailEncoders() { finish(); }

  void add(RgbaImage thumbnail) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pictures_.push_back(std::move(thumbnail));
      urls_.emplace_back();
    }
    wake_.notify_one();
  }

  // Every URL, in the order the thumbnails came.
  std::vector<std::string> finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    work();
    for (std::thread& t : helpers_) t.join();
    helpers_.clear();
    return {std::make_move_iterator(urls_.begin()), std::make_move_iterator(urls_.end())};
  }

 private:
  static constexpr unsigned kMostHelpers = 2;

  void work() {
    for (;;) {
      RgbaImage* picture;
      std::string* url;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return next_ < pictures_.size() || done_; });
        if (next_ == pictures_.size()) return;
        // Elements of a deque stay where they are as more are added.
        picture = &pictures_[next_];
        url = &urls_[next_];
        ++next_;
      }
      *url = shrunk_thumbnail_data_url(*picture);
      *picture = RgbaImage{};
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<RgbaImage> pictures_;
  std::deque<std::string> urls_;
  size_t next_ = 0;
  bool done_ = false;
  std::vector<std::thread> helpers_;
};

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
  auto screens = capture.screens();
  if (!screens) return fail("Could not list the screens: " + screens.error());
  ThumbnailEncoders encoders;
  for (uint32_t id : *screens) {
    AreaShrink shrink;
    if (!capture.capture_screen_rows(id, shrink)) continue;
    auto name = capture.screen_name(id);
    listing.sources.push_back(source_of("screen", id, name ? *name : "Screen", "", shrink.source()));
    encoders.add(shrink.take());
  }
  auto windows = capture.windows();
  if (!windows) return fail("Could not list the windows: " + windows.error());
  for (uint32_t id : *windows) {
    std::string title;
    if (!keep_window(capture, id, own_pid, title)) continue;
    AreaShrink shrink;
    if (!capture.capture_window_rows(id, shrink)) continue;
    auto app = capture.window_app(id);
    listing.sources.push_back(source_of("window", id, std::move(title), app ? *app : "", shrink.source()));
    encoders.add(shrink.take());
  }
  std::vector<std::string> urls = encoders.finish();
  for (size_t i = 0; i < listing.sources.size(); ++i) listing.sources[i].thumb = std::move(urls[i]);
  return listing;
}

Result<std::string> capture_target(platform::ScreenCapture& capture, std::string_view kind, uint32_t id) {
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
