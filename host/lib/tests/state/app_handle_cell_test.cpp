/*
 * Stores two handles in turn and checks that the second is refused and the first is still the one
 * returned.
 */
#include <gtest/gtest.h>

#include "command_fakes.h"
#include "ovra/app_handle_cell.h"

namespace {

TEST(AppHandleCell, TheFirstHandleStays) {
  auto first = std::make_shared<ovra::testing::FakeApp>();
  auto second = std::make_shared<ovra::testing::FakeApp>();
  EXPECT_TRUE(ovra::store_app_handle(first));
  EXPECT_FALSE(ovra::store_app_handle(second));
  EXPECT_EQ(ovra::app_handle().get(), first.get());
}

}  // namespace
