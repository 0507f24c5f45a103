#include <stdexcept>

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

}  // namespace
