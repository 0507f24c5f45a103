/*
 * Checks how a task runtime starts, stops and reports work. spawn() takes a task and a second
 * callback that is called with the task's id if the task is cancelled, while run_blocking() hands
 * back a value or the text of how the work ended. Promises, not sleeps, fix the order of events
 * between threads.
 */
#include "ovra/task_runtime.h"

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

using ovra::Result;
using ovra::TaskRuntime;

TEST(TaskRuntime, AWaitingTaskDoesNotHoldUpTheNextOne) {
  TaskRuntime rt(8);
  std::promise<void> second_ran;
  std::promise<void> first_done;
  // The first task can only finish once the second one has run, so both
  // must be on threads of their own.
  rt.spawn(
      [&, f = second_ran.get_future().share()](uint64_t) {
        f.wait();
        first_done.set_value();
      },
      [](uint64_t) {});
  rt.spawn([&](uint64_t) { second_ran.set_value(); }, [](uint64_t) {});
  EXPECT_EQ(first_done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(TaskRuntime, StoppingCancelsWhatHasNotStartedAndWaitsForTheRest) {
  // One worker only, so the second task has to stay queued while the first one blocks.
  TaskRuntime rt(1);
  std::promise<void> release;
  std::promise<void> started;
  std::atomic<bool> first_finished{false};
  std::promise<std::string> cancelled;
  uint64_t first = rt.spawn(
      [&, f = release.get_future().share()](uint64_t) {
        started.set_value();
        f.wait();
        first_finished = true;
      },
      [](uint64_t) {});
  // Without this wait the first task might still be queued at shutdown and be cancelled too.
  started.get_future().wait();
  uint64_t second = rt.spawn([](uint64_t) { FAIL() << "a dropped task ran"; },
                             [&](uint64_t id) { cancelled.set_value(ovra::task_cancelled_text(id)); });
  EXPECT_EQ(second, first + 1);
  // Needs a thread of its own: shutdown() blocks until the first task ends, and that task waits
  // for the release below.
  std::thread stopper([&] { rt.shutdown(); });
  // The queued task is cancelled before the running one is let go.
  EXPECT_EQ(cancelled.get_future().get(), "task " + std::to_string(second) + " was cancelled");
  release.set_value();
  stopper.join();
  EXPECT_TRUE(first_finished);

  std::string late;
  // After shutdown the callback runs inside spawn(), so late is set when it returns.
  uint64_t third = rt.spawn([](uint64_t) {}, [&](uint64_t id) { late = ovra::task_cancelled_text(id); });
  EXPECT_EQ(late, "task " + std::to_string(third) + " was cancelled");
}

TEST(TaskRuntime, BlockingWorkGivesItsValueOrHowItEnded) {
  TaskRuntime rt(4);
  Result<int> value = rt.run_blocking([] { return 7; });
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 7);

  Result<std::string> refused = rt.run_blocking([]() -> Result<std::string> { return ovra::fail("no"); });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "no");

  Result<int> thrown = rt.run_blocking([]() -> int { throw std::runtime_error("boom"); });
  ASSERT_FALSE(thrown.ok());
  EXPECT_EQ(thrown.error().rfind("task ", 0), 0u);
  EXPECT_NE(thrown.error().find(" panicked"), std::string::npos);

  rt.shutdown();
  Result<int> after = rt.run_blocking([] { return 1; });
  ASSERT_FALSE(after.ok());
  EXPECT_NE(after.error().find(" was cancelled"), std::string::npos);
}

TEST(TaskRuntime, AThrowingTaskLeavesItsWorkerUsable) {
  TaskRuntime rt(1);
  // An int is not a std::exception, so a worker that caught only that type would be lost, and the
  // next call would have no thread to run on.
  rt.spawn([](uint64_t) { throw 42; }, [](uint64_t) {});
  EXPECT_EQ(rt.run_blocking([] { return 5; }).value(), 5);
  EXPECT_EQ(rt.threads(), 1u);
}

}  // namespace
