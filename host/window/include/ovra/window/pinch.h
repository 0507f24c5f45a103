// A touchpad pinch as the page hears it. The engine would magnify the whole
// page on a pinch without the page knowing; the window claims the gesture
// and hands each step of scale to the page as Ctrl wheels, which the page's
// wheel zoom turns back into that scale (a wheel of d pixels below its
// mouse threshold is a factor of exp(-d / 100)).
#pragma once

#include <string>
#include <vector>

namespace ovra::window {

// Below the travel the page's wheel zoom takes for a mouse notch.
inline constexpr double kPinchWheelLimit = 40.0;

// The wheel travels, in pixels, that together stand for one step of scale
// (the new scale over the last): -100 ln(step) cut into pieces of at most
// the limit. A step that is not a positive finite number, or 1, gives none.
std::vector<double> pinch_wheel_deltas(double step);

// The page script that dispatches those wheels, with Ctrl held, at the
// point (in the view's own pixels) on the element under it.
std::string pinch_wheel_script(double x, double y, const std::vector<double>& deltas);

}  // namespace ovra::window
