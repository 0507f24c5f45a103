#include "ovra/stay_awake.h"

#include "ovra/deck_files.h"

namespace ovra {

Result<bool> set_stay_awake(bool on, SharedState<StayAwake>& state, platform::KeepAwake& system) {
  // The lock keeps the recorded state and the system's request in step.
  auto guard = state.lock();
  if (!guard) return guard.failure();
  StayAwake& s = **guard;
  if (on == s.on) return on;
  if (Status asked = system.hold(on); !asked) {
    warn("keep-awake: " + asked.error());
    return fail("SetThreadExecutionState refused");
  }
  s.on = on;
  return on;
}

}  // namespace ovra
