#include "ovra/sign_in_commands.h"

#include <gtest/gtest.h>

#include <future>

#include "../../../ovra-signin/tests/browser_peer.h"

namespace {

using namespace std::chrono_literals;
using ovra::PendingSignIn;
using ovra::SharedState;
using ovra::TaskRuntime;
using signin_test::BrowserConnection;

std::string text(const ovra::Result<ovra::json::OrderedValue>& r) {
  return r ? ovra::json::to_compact(*r) : "<" + r.error() + ">";
}

TEST(SignInCommands, AwaitingNeedsAPendingListener) {
  SharedState<PendingSignIn> state;
  TaskRuntime runtime;
  EXPECT_EQ(text(ovra::await_sign_in(state, runtime)), "<Sign-in was not started>");
  auto port = ovra::begin_sign_in(state);
  ASSERT_TRUE(port.ok()) << port.error();
  ASSERT_TRUE(ovra::cancel_sign_in(state).ok());
  EXPECT_LT(signin_test::connect_to(*port), 0) << "cancelling closes the port";
  EXPECT_EQ(text(ovra::await_sign_in(state, runtime)), "<Sign-in was not started>");
  EXPECT_TRUE(ovra::cancel_sign_in(state).ok()) << "cancelling with nothing pending";
}

TEST(SignInCommands, ASecondBeginReplacesTheFirst) {
  SharedState<PendingSignIn> state;
  TaskRuntime runtime;
  auto first = ovra::begin_sign_in(state);
  auto second = ovra::begin_sign_in(state);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(*first, *second);
  EXPECT_LT(signin_test::connect_to(*first), 0) << "the first port stops answering";
  BrowserConnection browser(*second, signin_test::get("/callback?code=abc&state=xyz"));
  EXPECT_EQ(text(ovra::await_sign_in(state, runtime)), R"({"code":"abc","state":"xyz","error":null})");
  EXPECT_NE(browser.answer().find("<h1>You are signed in</h1>"), std::string::npos);
  EXPECT_EQ(text(ovra::await_sign_in(state, runtime)), "<Sign-in was not started>") << "the wait took the listener";
}

TEST(SignInCommands, TheWaitRunsOutAndClosesItsPort) {
  SharedState<PendingSignIn> state;
  TaskRuntime runtime;
  auto port = ovra::begin_sign_in(state);
  ASSERT_TRUE(port.ok());
  ovra::signin::WaitLimits limits;
  limits.deadline = 300ms;
  EXPECT_EQ(text(ovra::await_sign_in_within(state, runtime, limits)), "<Sign-in timed out. Nothing was changed.>");
  EXPECT_LT(signin_test::connect_to(*port), 0);
}

TEST(SignInCommands, APoisonedLockIsSaidAndNothingIsKept) {
  SharedState<PendingSignIn> state;
  TaskRuntime runtime;
  state.poison();
  auto port = ovra::begin_sign_in(state);
  ASSERT_FALSE(port.ok());
  EXPECT_EQ(port.error(), "poisoned lock: another task failed inside");
  EXPECT_EQ(text(ovra::await_sign_in(state, runtime)), "<poisoned lock: another task failed inside>");
  EXPECT_EQ(ovra::cancel_sign_in(state).error(), "poisoned lock: another task failed inside");
}

TEST(SignInCommands, AWaitThatNeverRanIsATaskError) {
  SharedState<PendingSignIn> state;
  TaskRuntime runtime;
  ASSERT_TRUE(ovra::begin_sign_in(state).ok());
  runtime.shutdown();
  auto waited = ovra::await_sign_in(state, runtime);
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error().rfind("Sign-in task error: task ", 0), 0u) << waited.error();
}

}  // namespace
