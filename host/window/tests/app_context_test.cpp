/*
 * Checks how the application context is made on a thread with a stack of its own, and how failures
 * there come back. A built context has to carry the configuration, the package facts, the page
 * table, the page scripts and the capability object. An exception or a thread that cannot start
 * has to arrive as an error result. The last test works on a plain configuration and needs no
 * context.
 */
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ovra/window/app_context.h"

namespace {

TEST(AppContext, BuiltOnItsOwnThread) {
  auto c = ovra::window::create_context(ovra::window::page_files());
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_EQ(c->config.product_name, "OvraDeck");
  EXPECT_EQ(c->package.version.minor, 8u);
  EXPECT_EQ(c->page_files.size(), ovra::window::page_files().size());
  ASSERT_NE(c->page_api, nullptr);
  EXPECT_EQ(c->page_api->size(), 6u);  // the five page scripts and the test clock
  // Compared by address: the context refers to the one shared object, not to a copy.
  EXPECT_EQ(c->capability, &ovra::window::capability());
}

TEST(AppContext, FailuresOfTheContextThread) {
  auto broken = ovra::window::create_context(ovra::window::page_files(), ovra::window::kContextStackBytes,
                                             [] { throw std::runtime_error("no memory left"); });
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), "the application context failed during its creation: no memory left");

  // A stack no system can give: the thread cannot start.
  auto unstarted = ovra::window::create_context(ovra::window::page_files(), std::numeric_limits<size_t>::max() / 2);
  ASSERT_FALSE(unstarted.ok());
  // rfind with start 0 looks at the beginning alone, so 0 means the text opens with these words;
  // what the system adds after them may vary.
  EXPECT_EQ(unstarted.error().rfind("unable to create thread with 8MiB stack: ", 0), 0u) << unstarted.error();
  EXPECT_NE(unstarted.error().find("(os error "), std::string::npos) << unstarted.error();
}

TEST(AppContext, HiddenJobChangesThreeFlagsOnly) {
  auto config = ovra::window::make_app_config();
  // A copy, taken first, since hide_all_windows changes the configuration in place.
  auto before = config.windows[0];
  ovra::window::hide_all_windows(config);
  auto after = config.windows[0];
  EXPECT_FALSE(after.visible);
  EXPECT_FALSE(after.focus);
  EXPECT_TRUE(after.skip_taskbar);
  after.visible = before.visible;
  after.focus = before.focus;
  after.skip_taskbar = before.skip_taskbar;
  EXPECT_EQ(after.title, before.title);
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.min_height, before.min_height);
  EXPECT_EQ(after.resizable, before.resizable);
}

}  // namespace
