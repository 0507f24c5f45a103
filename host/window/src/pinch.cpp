/*
 * Turns one pinch step into wheel events with the control key held, sent to the element under the
 * pointer. pinch_wheel_deltas makes the list of deltas that pinch_wheel_script writes into its
 * script.
 */
#include "ovra/window/pinch.h"

#include <charconv>
#include <cmath>

namespace ovra::window {

namespace {

// to_chars uses a dot whatever the locale, as JavaScript needs.
std::string number(double value) {
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

}  // namespace

std::vector<double> pinch_wheel_deltas(double step) {
  std::vector<double> out;
  if (!std::isfinite(step) || step <= 0 || step == 1) return out;
  // The logarithm makes opposite steps cancel: 2 gives about -69.3 and 0.5 about 69.3. Were the
  // limit 50, each would go out as two equal halves.
  const double travel = -100.0 * std::log(step);
  const int pieces = static_cast<int>(std::ceil(std::abs(travel) / kPinchWheelLimit));
  for (int i = 0; i < pieces; ++i) out.push_back(travel / pieces);
  return out;
}

std::string pinch_wheel_script(double x, double y, const std::vector<double>& deltas) {
  std::string list;
  for (double d : deltas) {
    if (!list.empty()) list += ',';
    list += number(d);
  }
  return "(function(x,y,ds){var t=document.elementFromPoint(x,y)||document.documentElement;"
         "for(var i=0;i<ds.length;i++){t.dispatchEvent(new WheelEvent('wheel',{deltaY:ds[i],deltaMode:0,ctrlKey:true,"
         "clientX:x,clientY:y,bubbles:true,cancelable:true,composed:true}));}})(" +
         number(std::isfinite(x) ? x : 0) + "," + number(std::isfinite(y) ? y : 0) + ",[" + list + "]);";
}

}  // namespace ovra::window
