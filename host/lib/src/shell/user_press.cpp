/*
 * Remembers the latest press in one value and lets it be spent once, within a limited time.
 */
#include "ovra/user_press.h"

namespace ovra {

void UserPressGate::note(Clock::time_point when) {
  int64_t ticks = when.time_since_epoch().count();
  // Zero stands for no press, so a press at tick zero is stored as 1.
  last_.store(ticks == 0 ? 1 : ticks);
}

bool UserPressGate::take(Clock::time_point now) {
  // The exchange clears the press even if it then proves too old, and of two callers only one can
  // get it.
  int64_t pressed = last_.exchange(0);
  if (pressed == 0) return false;
  auto age = now - Clock::time_point(Clock::duration(pressed));
  return age >= Clock::duration::zero() && age <= kWindow;
}

UserPressGate& user_press_gate() {
  static UserPressGate gate;
  return gate;
}

}  // namespace ovra
