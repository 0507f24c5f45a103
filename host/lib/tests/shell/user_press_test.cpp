/*
 * Checks that a noted press allows one opening within a limited time, using made-up times instead
 * of waiting.
 */
#include "ovra/user_press.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {

using Clock = UserPressGate::Clock;
using std::chrono::milliseconds;

TEST(UserPressGate, OnePressOpensOneAddressWhileItIsFresh) {
  // One fixed base for noting and taking, so the results do not depend on how fast the test runs.
  const Clock::time_point t0 = Clock::now();
  struct Case {
    const char* why;
    bool pressed;
    milliseconds later;
    bool opens;
  };
  // The edge itself still counts: exactly kWindow opens, one millisecond more does not.
  const Case cases[] = {
      {"no press at all", false, milliseconds(0), false},
      {"at once", true, milliseconds(0), true},
      {"at the edge of the window", true, UserPressGate::kWindow, true},
      {"just past it", true, UserPressGate::kWindow + milliseconds(1), false},
      {"a press from the future does not count", true, milliseconds(-5), false},
  };
  for (const Case& c : cases) {
    UserPressGate gate;
    if (c.pressed) gate.note(t0);
    EXPECT_EQ(gate.take(t0 + c.later), c.opens) << c.why;
    // Holds for each row, whether the first take succeeded or was refused.
    EXPECT_FALSE(gate.take(t0 + c.later)) << c.why << ": a press is spent once";
  }
}

TEST(UserPressGate, AStalePressIsSpentByTheRefusal) {
  UserPressGate gate;
  const Clock::time_point t0 = Clock::now();
  gate.note(t0);
  // Too late to open, and the press is used up as well; only the new one noted at 6000 lets the
  // take 100 ms later succeed.
  EXPECT_FALSE(gate.take(t0 + milliseconds(5000)));
  gate.note(t0 + milliseconds(6000));
  EXPECT_TRUE(gate.take(t0 + milliseconds(6100))) << "a new press counts again";
}

}  // namespace
}  // namespace ovra
