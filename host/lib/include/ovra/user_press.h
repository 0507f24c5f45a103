// A real press of the pointer in one of the program's windows, as the
// display server reports it to the window layer. A page, and a slide
// inside it, can post any message it likes, but cannot make the display
// server report a press, so an address a slide's link asks for opens only
// after one. A key is no press: Space moves a show on, and a slide could
// ride on it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace ovra {

class UserPressGate {
 public:
  using Clock = std::chrono::steady_clock;

  // The primary button was pressed at `when`.
  void note(Clock::time_point when);

  // True when a press came no longer than `kWindow` before `now` and has
  // not been spent yet; spends it, so one press opens one address.
  bool take(Clock::time_point now);

  // Long enough for a click to cross from the slide to the host, short
  // enough that a slide's timer cannot ride on a press made long before.
  static constexpr std::chrono::milliseconds kWindow{2000};

 private:
  // Ticks of the steady clock since its epoch; 0 means none to spend.
  std::atomic<int64_t> last_{0};
};

// The program's one gate: the window layer notes, open_external takes.
UserPressGate& user_press_gate();

}  // namespace ovra
