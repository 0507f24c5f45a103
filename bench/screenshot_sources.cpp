// The screenshot picker's listing on the desktop named by DISPLAY: the
// median time of `list_capture_sources` (every screen and window captured,
// measured and shrunk to a thumbnail) beside the floor, capturing the same
// screens and windows raw with nothing else done. Prints both and their
// ratio; run by screenshot-sources.sh, which makes the desktop.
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
  std::vector<double> listing, floor;
  size_t sources = 0, windows = 0;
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
    floor.push_back(time_ms([&] {
      auto capture = ovra::platform::system_screen_capture();
      for (uint32_t s : *capture->screens()) (void)capture->capture_screen(s);
      auto ids = *capture->windows();
      windows = ids.size();
      for (uint32_t w : ids) (void)capture->capture_window(w);
    }));
  }
  const double l = median(listing), f = median(floor);
  std::printf("screenshot_sources: %zu sources listed from %zu windows, median %.1f ms over %d rounds\n", sources,
              windows, l, rounds);
  std::printf("floor (raw capture of every screen and window): median %.1f ms\n", f);
  std::printf("ratio: %.2f\n", l / f);
  return 0;
}
