// The arguments of the shell's window, event and web-view operations as
// pages send them, read without the toolkit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ovra/json/value.h"
#include "ovra/result.h"

namespace ovra::window {

// Event names: letters, digits and "-", "/", ":", "_". Names beginning
// "ovra://" are the shell's own notices, which pages hear but never send.
inline constexpr std::string_view kShellEventHead = "ovra://";
inline constexpr const char* kCreatedEvent = "ovra://created";
inline constexpr const char* kCreationErrorEvent = "ovra://creation-error";
inline constexpr const char* kDestroyedEvent = "ovra://destroyed";
inline constexpr const char* kCloseRequestedEvent = "ovra://close-requested";
inline constexpr const char* kResizedEvent = "ovra://resized";
inline constexpr const char* kFocusChangedEvent = "ovra://focus-changed";
// An update's download, to the page that asked for it: {event: "started",
// contentLength}, {event: "progress", chunkLength}, {event: "finished"}.
inline constexpr const char* kUpdateProgressEvent = "ovra://update-progress";

bool is_event_name(std::string_view name);
// A name a page may emit: an event name that is not one of the shell's.
Result<std::string> page_event_name(const json::Value& args);

// Window labels follow the event-name alphabet.
bool is_window_label(std::string_view label);

struct Rgba {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;
  bool operator==(const Rgba&) const = default;
};

// [r, g, b] or [r, g, b, a] with whole numbers 0 to 255, "#rgb",
// "#rrggbb", "#rrggbbaa", or {red, green, blue, alpha?}.
Result<Rgba> read_color(const json::Value& value);

enum class ResizeEdge { north, north_east, east, south_east, south, south_west, west, north_west };

// "North", "NorthEast", ... "NorthWest".
Result<ResizeEdge> read_resize_edge(const json::Value& value);

// A new window holding a web view, as the page asks for it.
struct WebviewWindowOptions {
  std::string label;
  // The full address on our origin.
  std::string address;
  std::string title = "OvraDeck";
  int width = 800;
  int height = 600;
  bool resizable = true;
};

// {label, url?, title?, width?, height?, resizable?}; other keys are left
// alone. `url` is a page of ours relative to the origin ("presenter.html?
// slide=2", "/index.html"); any address with a scheme or a host of its own
// is refused: a window holds nothing but the program's own pages.
Result<WebviewWindowOptions> read_webview_options(const json::Value& args);

}  // namespace ovra::window
