#include "ovra/titlebar.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace ovra {

namespace {

// One rectangle for the process, as four values: one read between two of
// the four stores sees a rectangle that is briefly half old, which no hit
// test minds.
std::atomic<int32_t> g_left{0}, g_top{0}, g_right{0}, g_bottom{0};
std::atomic<bool> g_hovered{false};

int32_t device_pixels(double css, double scale) {
  double v = std::round(css * scale);
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

}  // namespace

MaxButtonRect max_button_rect(double x, double y, double width, double height, double scale) {
  if (!(width > 0) || !(height > 0)) return {};
  if (!(scale > 0) || std::isinf(scale)) scale = 1;
  return {device_pixels(x, scale), device_pixels(y, scale), device_pixels(x + width, scale),
          device_pixels(y + height, scale)};
}

MaxButtonRect stored_max_button() {
  return {g_left.load(), g_top.load(), g_right.load(), g_bottom.load()};
}

bool max_button_hovered() { return g_hovered.load(); }

Status titlebar_install(WindowHandle& window) { return window.install_caption(); }

Status titlebar_set_max_button(WindowHandle& window, double x, double y, double width, double height) {
  MaxButtonRect r = max_button_rect(x, y, width, height, window.scale_factor());
  g_left.store(r.left);
  g_top.store(r.top);
  g_right.store(r.right);
  g_bottom.store(r.bottom);
  // A button that is gone is not under the pointer.
  if (r == MaxButtonRect{}) g_hovered.store(false);
  return {};
}

bool titlebar_max_hovered() { return g_hovered.load(); }

}  // namespace ovra
