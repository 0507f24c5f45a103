/*
 * Checks when a lock guard poisons its state: an exception that unwinds through a held guard does,
 * a normal release or a later exception does not.
 */
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "ovra/shared_state.h"

namespace {

TEST(SharedState, ExceptionInsideTheLockPoisonsItForGood) {
  ovra::SharedState<int> state(1);
  {
    auto g = state.lock();
    ASSERT_TRUE(g.ok());
    **g = 2;
  }
  EXPECT_FALSE(state.poisoned());
  try {
    // The guard is local to the try block, so the throw destroys it during unwinding.
    auto g = state.lock();
    **g = 3;
    throw std::runtime_error("body failed");
  } catch (const std::exception&) {
  }
  EXPECT_TRUE(state.poisoned());
  auto again = state.lock();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "poisoned lock: another task failed inside");
}

TEST(SharedState, ExceptionOutsideTheLockLeavesItUsable) {
  ovra::SharedState<int> state(1);
  try {
    { auto g = state.lock(); }
    throw std::runtime_error("after");
  } catch (const std::exception&) {
  }
  EXPECT_TRUE(state.lock().ok());
}

TEST(SharedState, TryingTheLockNeverWaits) {
  ovra::SharedState<int> state(1);
  {
    auto held = state.lock();
    ASSERT_TRUE(held.ok());
    // Another thread finds it taken and goes on at once.
    bool got = true;
    // The join comes before the read of got, and held outlives both, so the attempt surely meets a
    // taken lock.
    std::thread([&] { got = state.try_lock().has_value(); }).join();
    EXPECT_FALSE(got);
  }
  auto free = state.try_lock();
  ASSERT_TRUE(free.has_value());
  **free = 5;
  // Gives up the guard first, or the lock below would find it still held.
  free.reset();
  auto again = state.lock();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(**again, 5);
  state.poison();
  EXPECT_FALSE(state.try_lock().has_value());
}

}  // namespace
