// The screens and other programs' top-level windows of the desktop, and
// their pixels. Each question may fail with the system's own text. An
// object keeps one connection to the display and is used from one thread at
// a time; make a new one for each listing or capture.
//
// On Windows this is a capture library over the desktop window manager;
// here it is X11 (see system_screen_capture).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ovra/result.h"

namespace ovra::platform {

// 8-bit RGBA, rows top to bottom, no padding between rows.
struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

struct FrameSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;

  // The screens' identifiers, in the system's order.
  virtual Result<std::vector<uint32_t>> screens() = 0;
  virtual Result<std::string> screen_name(uint32_t screen) = 0;
  virtual Result<RgbaImage> capture_screen(uint32_t screen) = 0;

  // The top-level windows' identifiers, in the system's order.
  virtual Result<std::vector<uint32_t>> windows() = 0;
  // Says which windows the questions below are about to be asked of, so a
  // backend may ask the system about them all at once; until the next call
  // it may answer them as they stood then (the pixels are always taken
  // fresh). An empty list ends that.
  virtual void look_ahead(const std::vector<uint32_t>& /*windows*/) {}
  // The process that owns the window.
  virtual Result<int64_t> window_pid(uint32_t window) = 0;
  virtual Result<bool> window_minimised(uint32_t window) = 0;
  virtual Result<std::string> window_title(uint32_t window) = 0;
  // The name of the program the window belongs to.
  virtual Result<std::string> window_app(uint32_t window) = 0;
  // The part of the window a person sees, without invisible borders or
  // shadows.
  virtual Result<FrameSize> window_frame_size(uint32_t window) = 0;
  virtual Result<RgbaImage> capture_window(uint32_t window) = 0;
};

// The X11 desktop named by DISPLAY. Screens are the RandR monitors (one for
// the whole root window where RandR has none); windows are the window
// manager's client list, or the root's mapped children where no window
// manager keeps one. Without an X11 display every question fails with the
// reason, so a Wayland session without Xwayland lists nothing.
std::unique_ptr<ScreenCapture> system_screen_capture();

}  // namespace ovra::platform
