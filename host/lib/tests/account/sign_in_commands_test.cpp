/*
 * Drives the sign-in commands against real local ports: begin opens a listener and returns its
 * port, await takes that listener and blocks until the browser's callback, and cancel ends
 * whichever is pending. The shared PendingSignIn holds the listener until a wait takes it, and
 * then the stop that can end that wait. A state text ties each wait to its own begin, so a late
 * wait cannot take a newer attempt's listener. The tests compare outcomes as text and probe ports
 * by trying to connect.
 */
#include "ovra/sign_in_commands.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "../../../ovra-signin/tests/browser_peer.h"

namespace {

using namespace std::chrono_literals;
using ovra::PendingSignIn;
using ovra::SharedState;
using ovra::TaskRuntime;
using signin_test::BrowserConnection;

// Puts success and failure into one string, with errors in angle brackets, so a single comparison
// covers both.
std::string text(const ovra::Result<ovra::json::OrderedValue>& r) {
  return r ? ovra::json::to_compact(*r) : "<" + r.error() + ">";
}

TEST(SignInCommands, AwaitingNeedsAPendingListener) {
  SharedState<PendingSignIn> state;
  TaskRuntime runtime;
  EXPECT_EQ(text(ovra::await_sign_in(state, runtime, "xyz")), "<Sign-in was not started>");
  auto port = ovra::begin_sign_in(state, "xyz");
  ASSERT_TRUE(port.ok()) << port.error();
  ASSERT_TRUE(ovra::cancel_sign_in(state).ok());
  // A negative result means the connection failed, which is how these tests see that a port is
  // closed.
  EXPECT_LT(signin_test::connect_to(*port), 0) << "cancelling closes the port";
  EXPECT_EQ(text(ovra::await_sign_in(state, runtime, "xyz")), "<Sign-in was not started>");
  EXPECT_TRUE(ovra::cancel_sign_in(state).ok()) << "cancelling with nothing pending";
}

TEST(SignInCommands, ASecondBeginReplacesTheFirstAndEachAttemptWaitsOnItsOwn) {
  SharedState<PendingSignIn> state;
  TaskRuntime runtime;
  auto first = ovra::begin_sign_in(state, "one");
  auto second = ovra::begin_sign_in(state, "xyz");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(*first, *second);
  EXPECT_LT(signin_test::connect_to(*first), 0) << "the first port stops answering";
  // The first attempt's wait, coming late, does not take the second's listener.
  EXPECT_EQ(text(ovra::await_sign_in(state, runtime, "one")), "<Sign-in was not started>");
  // Made before the wait, because the wait blocks this thread until the callback has come.
  BrowserConnection browser(*second, signin_test::get("/callback?code=abc&state=xyz"));
  EXPECT_EQ(text(ovra::await_sign_in(state, runtime, "xyz")), R"({"code":"abc","state":"xyz","error":null})");
  EXPECT_NE(browser.answer().find("<h1>You are signed in</h1>"), std::string::npos);
  EXPECT_EQ(text(ovra::await_sign_in(state, runtime, "xyz")), "<Sign-in was not started>") << "the wait took the listener";
}

// A wait on a worker of its own, once the state holds its stop: the
// listener has then left the state and only the stop can end it.
std::future<ovra::Result<ovra::json::OrderedValue>> waiting(SharedState<PendingSignIn>& state, TaskRuntime& runtime) {
  // The lambda holds references, so `state` and `runtime` must outlive the returned future.
  auto waited = std::async(std::launch::async, [&] { return ovra::await_sign_in(state, runtime, "xyz"); });
  for (;;) {
    auto lock = state.lock();
    // Returning sooner would let begin or cancel run before the wait had taken the listener. The
    // wait would then report that sign-in was not started, and the stop would go untested.
    if (lock && (*lock)->waiting && !(*lock)->listener) return waited;
    std::this_thread::yield();
  }
}

TEST(SignInCommands, BeginAndCancelEachEndTheWaitThatRuns) {
  // First round: a new begin ends the running wait. Second round: cancel does.
  for (bool again : {true, false}) {
    SharedState<PendingSignIn> state;
    TaskRuntime runtime;
    auto first = ovra::begin_sign_in(state, "xyz");
    ASSERT_TRUE(first.ok());
    auto waited = waiting(state, runtime);
    // The cancel round needs some value here; its port 0 is not used, as that round leaves the
    // loop before the second browser connects.
    ovra::Result<uint16_t> second = again ? ovra::begin_sign_in(state, "abc") : ovra::Result<uint16_t>(uint16_t{0});
    if (!again) {
      ASSERT_TRUE(ovra::cancel_sign_in(state).ok());
    }
    // get() blocks until the wait has ended, so the port check after it cannot run too early.
    EXPECT_EQ(text(waited.get()), "<Sign-in was cancelled. Nothing was changed.>") << (again ? "Sign in again" : "Cancel");
    EXPECT_LT(signin_test::connect_to(*first), 0) << "the first attempt's port is closed";
    if (!again) continue;
    // Pressed twice: one listener, the second, and it still signs in.
    ASSERT_TRUE(second.ok());
    BrowserConnection browser(*second, signin_test::get("/callback?code=c2&state=abc"));
    EXPECT_EQ(text(ovra::await_sign_in(state, runtime, "abc")), R"({"code":"c2","state":"abc","error":null})");
    auto lock = state.lock();
    EXPECT_FALSE((*lock)->waiting) << "a finished wait leaves no stop behind";
  }
}

TEST(SignInCommands, TheWaitRunsOutAndClosesItsPort) {
  SharedState<PendingSignIn> state;
  TaskRuntime runtime;
  auto port = ovra::begin_sign_in(state, "xyz");
  ASSERT_TRUE(port.ok());
  ovra::signin::WaitLimits limits;
  // Short enough for a test, with no browser ever connecting, so the deadline is what ends the
  // wait.
  limits.deadline = 300ms;
  EXPECT_EQ(text(ovra::await_sign_in_within(state, runtime, "xyz", limits)), "<Sign-in timed out. Nothing was changed.>");
  EXPECT_LT(signin_test::connect_to(*port), 0);
}

TEST(SignInCommands, APoisonedLockIsSaidAndNothingIsKept) {
  SharedState<PendingSignIn> state;
  TaskRuntime runtime;
  // Poisoned before the first use, so begin, await and cancel must each report the lock itself,
  // not a missing sign-in.
  state.poison();
  auto port = ovra::begin_sign_in(state, "xyz");
  ASSERT_FALSE(port.ok());
  EXPECT_EQ(port.error(), "poisoned lock: another task failed inside");
  EXPECT_EQ(text(ovra::await_sign_in(state, runtime, "xyz")), "<poisoned lock: another task failed inside>");
  EXPECT_EQ(ovra::cancel_sign_in(state).error(), "poisoned lock: another task failed inside");
}

TEST(SignInCommands, AWaitThatNeverRanIsATaskError) {
  SharedState<PendingSignIn> state;
  TaskRuntime runtime;
  ASSERT_TRUE(ovra::begin_sign_in(state, "xyz").ok());
  // The listener is pending, so the wait gets past the "not started" check and fails on the
  // stopped runtime instead.
  runtime.shutdown();
  auto waited = ovra::await_sign_in(state, runtime, "xyz");
  ASSERT_FALSE(waited.ok());
  // rfind from position 0 is a prefix test; the text after "task " is left open.
  EXPECT_EQ(waited.error().rfind("Sign-in task error: task ", 0), 0u) << waited.error();
}

}  // namespace
