/*
 * Checks how one pinch step is split into wheel deltas and how those deltas are written into the
 * script that delivers them to the page. The deltas are checked by their combined zoom, the script
 * by its text alone.
 */
#include "ovra/window/pinch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace ovra::window {
namespace {

double total(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

TEST(PinchWheels, EachStepBecomesWheelsWhoseZoomIsThatStep) {
  for (double step : {1.04, 0.97, 1.0001, 1.9, 0.3, 4.0}) {
    auto d = pinch_wheel_deltas(step);
    ASSERT_FALSE(d.empty()) << step;
    // The page multiplies by exp(-d / 100) for each wheel.
    double factor = 1;
    for (double one : d) {
      EXPECT_LE(std::abs(one), kPinchWheelLimit) << step;
      factor *= std::exp(-one / 100);
    }
    EXPECT_NEAR(factor, step, 1e-9) << step;
    // The deltas add up in the exponent, so their sum is fixed by the step: for 4.0 it is -100 *
    // ln 4, about -138.6, spread over four wheels, while 1.04 needs about -3.9 and fits in one.
    EXPECT_NEAR(total(d), -100 * std::log(step), 1e-9);
  }
  EXPECT_EQ(pinch_wheel_deltas(1.04).size(), 1u);
  EXPECT_EQ(pinch_wheel_deltas(4.0).size(), 4u);
}

TEST(PinchWheels, NoScaleOrNoReadingIsNoWheel) {
  for (double step : {1.0, 0.0, -2.0, std::nan(""), double(INFINITY)}) EXPECT_TRUE(pinch_wheel_deltas(step).empty()) << step;
}

TEST(PinchWheels, TheScriptCarriesThePointAndTravelsLocaleFree) {
  EXPECT_EQ(pinch_wheel_script(12.5, 40, {-3.5, -3.5}).substr(0, 56),
            "(function(x,y,ds){var t=document.elementFromPoint(x,y)||");
  std::string s = pinch_wheel_script(12.5, 40, {-3.5, 2});
  EXPECT_NE(s.find(")(12.5,40,[-3.5,2]);"), std::string::npos) << s;
  EXPECT_NE(pinch_wheel_script(NAN, 1, {}).find(")(0,1,[]);"), std::string::npos);
}

}  // namespace
}  // namespace ovra::window
