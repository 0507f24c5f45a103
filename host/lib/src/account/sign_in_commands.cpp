#include "ovra/sign_in_commands.h"

#include "ovra/kept_account.h"
#include "ovra/settings.h"

namespace ovra {
namespace {

// What the wait gave, carried whole past the worker, so its own failure is
// told apart from a worker that ended without one.
struct Waited {
  Result<signin::SignInCallback> callback;
};

template <class Call>
auto on_worker(TaskRuntime& runtime, Call call) -> decltype(call(std::declval<SettingsAccount&>())) {
  if (auto path = settings_path(); !path) return path.failure();
  return runtime.run_blocking([call]() mutable {
    SettingsAccount kept;
    return call(kept);
  });
}

// Closes the pending listener and ends the running wait, under the lock.
void end_attempt(PendingSignIn& pending) {
  pending.listener.reset();
  pending.state.clear();
  if (pending.waiting) pending.waiting->stop();
  pending.waiting.reset();
}

}  // namespace

Result<uint16_t> begin_sign_in(SharedState<PendingSignIn>& state, std::string attempt) {
  auto opened = signin::open_signin_listener();
  if (!opened) return opened.failure();
  auto lock = state.lock();
  // A poisoned lock drops the new listener, which closes it.
  if (!lock) return lock.failure();
  uint16_t port = opened->port();
  end_attempt(**lock);
  (*lock)->listener = std::move(*opened);
  (*lock)->state = std::move(attempt);
  return port;
}

Result<json::OrderedValue> await_sign_in(SharedState<PendingSignIn>& state, TaskRuntime& runtime, std::string expected) {
  return await_sign_in_within(state, runtime, std::move(expected), {});
}

Result<json::OrderedValue> await_sign_in_within(SharedState<PendingSignIn>& state, TaskRuntime& runtime,
                                                std::string expected, const signin::WaitLimits& limits) {
  std::optional<signin::Listener> listener;
  std::shared_ptr<signin::WaitStop> stop;
  {
    auto lock = state.lock();
    if (!lock) return lock.failure();
    // Only this attempt's listener: one a later attempt opened is not ours.
    if (!(*lock)->listener || (*lock)->state != expected) return fail("Sign-in was not started");
    auto made = signin::WaitStop::open();
    if (!made) return made.failure();
    stop = std::move(*made);
    listener.swap((*lock)->listener);
    (*lock)->state.clear();
    if ((*lock)->waiting) (*lock)->waiting->stop();
    (*lock)->waiting = stop;
  }
  auto waited = runtime.run_blocking([l = std::move(*listener), expected = std::move(expected), stop, limits]() mutable {
    return Waited{signin::wait_for_browser(std::move(l), expected, limits, stop.get())};
  });
  // The wait is over: its stop goes, unless a newer attempt's took its place.
  if (auto lock = state.lock(); lock && (*lock)->waiting == stop) (*lock)->waiting.reset();
  if (!waited) return fail("Sign-in task error: " + waited.error());
  if (!waited->callback) return waited->callback.failure();
  return signin::callback_to_reply(*waited->callback);
}

Status cancel_sign_in(SharedState<PendingSignIn>& state) {
  auto lock = state.lock();
  if (!lock) return lock.failure();
  end_attempt(**lock);
  return {};
}

Status account_exchange(TaskRuntime& runtime, std::string code, std::string verifier) {
  return on_worker(runtime, [code = std::move(code), verifier = std::move(verifier)](SettingsAccount& kept) {
    return signin::account_exchange(kept, code, verifier);
  });
}

Result<json::OrderedValue> account_whoami(TaskRuntime& runtime) {
  return on_worker(runtime, [](SettingsAccount& kept) { return signin::account_whoami(kept); });
}

Result<json::OrderedValue> account_destinations(TaskRuntime& runtime) {
  return on_worker(runtime, [](SettingsAccount& kept) { return signin::account_destinations(kept); });
}

Status account_sign_out(TaskRuntime& runtime) {
  return on_worker(runtime, [](SettingsAccount& kept) { return signin::account_sign_out(kept); });
}

}  // namespace ovra
