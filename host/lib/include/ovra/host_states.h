// The four shared states that start-up registers, in registration order,
// each a single instance behind its own poisonable lock. Start-up owns them
// for the life of the process; the command layer hands a handler the lock,
// never a held guard, and the body locks it itself.
#pragma once

#include "ovra/app_state.h"
#include "ovra/convert_job.h"
#include "ovra/pending_sign_in.h"
#include "ovra/shared_state.h"
#include "ovra/stay_awake.h"

namespace ovra {

// A null member is a state that was never registered: every command that
// takes it answers "state not managed for field `…` on command `…`.".
struct HostStates {
  SharedState<AppState>* app_state = nullptr;
  SharedState<PendingSignIn>* pending_sign_in = nullptr;
  SharedState<ConvertState>* convert = nullptr;
  SharedState<StayAwake>* stay_awake = nullptr;
};

}  // namespace ovra
