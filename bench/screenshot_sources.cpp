// The screenshot picker's listing on the desktop named by DISPLAY: the
// median time of `list_capture_sources` (every screen and window captured,
// measured and shrunk to a thumbnail) beside the floor, capturing the same
// screens and windows raw with nothing else done. Prints both and their
// ratio, and the raw capture of the windows alone beside them; run by
// screenshot-sources.sh, which makes the desktop.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ovra/capture_sources.h"
#include "ovra/platform/screen_capture.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class F>
double time_ms(F f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
  std::vector<double> listing, floor, windows_only;
  size_t sources = 0, screens = 0, windows = 0;
  for (int i = 0; i < rounds; ++i) {
    listing.push_back(time_ms([&] {
      auto capture = ovra::platform::system_screen_capture();
      auto l = ovra::list_capture_sources(*capture, ::getpid());
      if (!l) {
        std::fprintf(stderr, "bench: %s\n", l.error().c_str());
        std::exit(1);
      }
      sources = l->sources.size();
    }));
    // Each list is held before it is walked: the capture's answers are
    // temporaries.
    floor.push_back(time_ms([&] {
      auto capture = ovra::platform::system_screen_capture();
      const auto screen_ids = *capture->screens();
      screens = 0;
      for (uint32_t s : screen_ids) screens += capture->capture_screen(s).ok();
      const auto ids = *capture->windows();
      windows = 0;
      for (uint32_t w : ids) windows += capture->capture_window(w).ok();
    }));
    windows_only.push_back(time_ms([&] {
      auto capture = ovra::platform::system_screen_capture();
      const auto ids = *capture->windows();
      for (uint32_t w : ids) (void)capture->capture_window(w);
    }));
  }
  const double l = median(listing), f = median(floor), w = median(windows_only);
  std::printf("screenshot_sources: %zu sources listed, median %.1f ms over %d rounds\n", sources, l, rounds);
  std::printf("floor (raw capture of the %zu screens and %zu windows listed): median %.1f ms\n", screens, windows, f);
  std::printf("ratio: %.2f\n", l / f);
  std::printf("(the windows alone, raw: median %.1f ms, ratio %.2f)\n", w, l / w);
  return 0;
}
