// Whether the program currently asks the system to keep the screen on
// (during a show); off at start-up. The page turns it on when a slide show
// opens and off when the show ends.
#pragma once

#include "ovra/platform/keep_awake.h"
#include "ovra/result.h"
#include "ovra/shared_state.h"

namespace ovra {

struct StayAwake {
  bool on = false;
};

// set_stay_awake {on}: asks the system only when `on` differs from the
// request in force, and answers `on`. A refusal keeps the recorded state,
// so the next call with the same wish asks again: "SetThreadExecutionState
// refused" (the program's one wording for it; the system's reason goes to
// the standard error stream).
Result<bool> set_stay_awake(bool on, SharedState<StayAwake>& state, platform::KeepAwake& system);

}  // namespace ovra
