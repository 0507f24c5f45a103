// Whether the program currently asks the system to keep the screen on
// (during a show); off at start-up.
#pragma once

namespace ovra {

struct StayAwake {
  bool on = false;
};

}  // namespace ovra
