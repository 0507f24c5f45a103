// The account commands as the page calls them. The three sign-in commands
// move the pending listener in and out of `PendingSignIn`, holding its lock
// only for the swap; the wait and every call to the account site run on a
// worker of the async runtime, never on the thread that delivers calls.
#pragma once

#include <cstdint>
#include <string>

#include "ovra/json/value.h"
#include "ovra/pending_sign_in.h"
#include "ovra/result.h"
#include "ovra/shared_state.h"
#include "ovra/signin/account.h"
#include "ovra/task_runtime.h"

namespace ovra {

// begin_sign_in {state}: opens a listener before taking the lock and keeps
// it as the pending one of the attempt with that state, closing any earlier
// and ending a wait that runs; answers its port.
Result<uint16_t> begin_sign_in(SharedState<PendingSignIn>& state, std::string attempt);

// await_sign_in {state}: takes the pending listener of the attempt with the
// state `expected` ("Sign-in was not started" without one) and waits on a
// worker for the browser's callback that carries that state; answers
// {code, state, error}. A worker that ends without an answer: "Sign-in task error: {e}".
Result<json::OrderedValue> await_sign_in(SharedState<PendingSignIn>& state, TaskRuntime& runtime, std::string expected);
// The same within other limits than the browser is given.
Result<json::OrderedValue> await_sign_in_within(SharedState<PendingSignIn>& state, TaskRuntime& runtime,
                                                std::string expected, const signin::WaitLimits& limits);

// cancel_sign_in: closes the pending listener if there is one, and ends the
// wait that runs, which then answers "Sign-in was cancelled. Nothing was
// changed.".
Status cancel_sign_in(SharedState<PendingSignIn>& state);

// The account site's commands: each resolves the settings folder first
// (its sentence answered as it is), then calls the site on a worker.
Status account_exchange(TaskRuntime& runtime, std::string code, std::string verifier);
Result<json::OrderedValue> account_whoami(TaskRuntime& runtime);
Result<json::OrderedValue> account_destinations(TaskRuntime& runtime);
Status account_sign_out(TaskRuntime& runtime);

}  // namespace ovra
