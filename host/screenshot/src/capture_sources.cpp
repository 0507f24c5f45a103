#include "ovra/capture_sources.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "ovra/screenshot_png.h"

namespace ovra {

namespace {

constexpr uint32_t kMinWindowWidth = 80;
constexpr uint32_t kMinWindowHeight = 60;

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

CaptureSource source_of(std::string kind, uint32_t id, std::string title, std::string app,
                        const RgbaImage& picture) {
  return CaptureSource{std::move(kind), id, std::move(title), std::move(app), picture.width, picture.height, ""};
}

// The thumbnails are most of a listing's work and need nothing of the
// display, so they are made side by side once every picture is taken.
void make_thumbnails(std::vector<CaptureSource>& sources, const std::vector<RgbaImage>& pictures) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < sources.size();) sources[i].thumb = thumbnail_data_url(pictures[i]);
  };
  const size_t helpers =
      std::min<size_t>(sources.size(), std::max(1u, std::thread::hardware_concurrency())) - (sources.empty() ? 0 : 1);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
}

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
  std::vector<RgbaImage> pictures;
  auto screens = capture.screens();
  if (!screens) return fail("Could not list the screens: " + screens.error());
  for (uint32_t id : *screens) {
    auto picture = capture.capture_screen(id);
    if (!picture) continue;
    auto name = capture.screen_name(id);
    listing.sources.push_back(source_of("screen", id, name ? *name : "Screen", "", *picture));
    pictures.push_back(std::move(*picture));
  }
  auto windows = capture.windows();
  if (!windows) return fail("Could not list the windows: " + windows.error());
  for (uint32_t id : *windows) {
    std::string title;
    if (!keep_window(capture, id, own_pid, title)) continue;
    auto picture = capture.capture_window(id);
    if (!picture) continue;
    auto app = capture.window_app(id);
    listing.sources.push_back(source_of("window", id, std::move(title), app ? *app : "", *picture));
    pictures.push_back(std::move(*picture));
  }
  make_thumbnails(listing.sources, pictures);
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
