// What Insert > Screenshot can take: the screens and the other programs'
// windows, listed with thumbnails, and one of them captured whole. Both
// work through a ScreenCapture, so the rules here run against a fake one
// in tests; they take no application state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/json/value.h"
#include "ovra/platform/screen_capture.h"
#include "ovra/result.h"

namespace ovra {

struct CaptureSource {
  std::string kind;  // "screen" or "window"
  uint32_t id = 0;   // the capture's identifier, handed back to take it
  std::string title;
  std::string app;  // a window's program, "" for a screen
  uint32_t width = 0;
  uint32_t height = 0;
  std::string thumb;  // a PNG data URL, "" when it could not be encoded
};

struct CaptureListing {
  std::string mode = "list";
  std::vector<CaptureSource> sources;
};

// kind, id, title, app, width, height, thumb, in that order.
json::OrderedValue serialize_capture_source(const CaptureSource& source);
// {mode, sources}.
json::OrderedValue serialize_capture_listing(const CaptureListing& listing);

// Screens first, then windows, each in the capture's order. Left out: a
// screen that cannot be captured; a window of the process `own_pid`, a
// minimised one (or one whose state cannot be read), one with a blank
// title, one whose frame is under 80 by 60 or cannot be measured, one that
// cannot be captured. "Could not list the screens: {e}" and "Could not
// list the windows: {e}" end it.
Result<CaptureListing> list_capture_sources(platform::ScreenCapture& capture, int64_t own_pid);

// The PNG of screen `id` when kind is exactly "screen", else of window
// `id`: "That screen is no longer there", "That window has closed",
// "Could not take the screen: {e}", "Could not take the window: {e}",
// "Could not encode the screenshot: {e}", or the capture's own text when it
// cannot list.
Result<std::string> capture_target(platform::ScreenCapture& capture, std::string_view kind, uint32_t id);

}  // namespace ovra
