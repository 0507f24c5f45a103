/*
 * Checks the list that decides which window operations a page may call. capability gives a map
 * from operation name to grants, and operation_allowed wants a listed operation, an exact window
 * label and a local page together; lacking one of them refuses the call. operation_of and
 * refusal_sentence stand around that decision: one cuts the operation out of a command name, the
 * other words the refusal.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ovra/window/capability.h"

namespace {

using ovra::window::capability;
using ovra::window::operation_allowed;

TEST(Capability, TheTwoShowWindowsByExactLabelOnOurPagesOnly) {
  struct Case {
    const char* operation;
    const char* label;
    bool local;
    bool allowed;
  };
  // Several refused rows differ from an accepted one in a single point: Main in its case, "main "
  // and "window|set_title " in a trailing space, presenter-2 in its suffix. Matching by prefix,
  // trimming or folding case would let them through.
  const std::vector<Case> cases = {
      {"window|set_title", "main", true, true},
      {"window|set_title", "presenter", true, true},
      {"window|set_fullscreen", "presenter", true, true},
      {"event|emit", "presenter", true, true},
      {"event|listen", "main", true, true},
      {"webview|create_webview_window", "main", true, true},
      {"window|set_title", "other", true, false},
      {"window|set_title", "Main", true, false},
      {"window|set_title", "main ", true, false},
      {"window|set_title", "presenter-2", true, false},
      {"window|set_title", "", true, false},
      {"event|listen", "other", true, false},
      {"window|set_title", "main", false, false},
      {"event|emit", "presenter", false, false},
      // Outside the list, from either window.
      {"window|show", "main", true, false},
      {"window|set_focus", "presenter", true, false},
      {"window|maximize", "main", true, false},
      {"window|unminimize", "main", true, false},
      {"deep-link|get_current", "main", true, false},
      {"deep-link|register", "presenter", true, false},
      {"event|emit_to", "main", true, false},
      {"dialog|open", "main", true, false},
      {"image|from_path", "main", true, false},
      {"path|resolve_directory", "main", true, false},
      {"process|exit", "main", true, false},
      {"window|set_title ", "main", true, false},
      {"", "main", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(operation_allowed(capability(), c.operation, c.label, c.local), c.allowed)
        << c.operation << " from " << c.label << (c.local ? "" : " (remote)");
  }
}

TEST(Capability, EveryGrantNamesTheTwoWindowsAndLocalPages) {
  for (const auto& [op, grants] : capability()) {
    ASSERT_FALSE(grants.empty()) << op;
    for (const auto& g : grants) {
      EXPECT_TRUE(g.local) << op;
      // Vectors compare in order, so main has to come before presenter in each grant.
      EXPECT_EQ(g.windows, std::vector<std::string>({"main", "presenter"})) << op;
    }
  }
  EXPECT_EQ(capability().size(), 21u);
}

TEST(Capability, OperationNamesAndRefusal) {
  EXPECT_EQ(ovra::window::operation_of("plugin:window|set_title"), "window|set_title");
  // Without the "plugin:" prefix a command names no operation, and the empty string says so.
  EXPECT_EQ(ovra::window::operation_of("get_setting"), "");
  EXPECT_EQ(ovra::window::operation_of("plugin"), "");
  EXPECT_EQ(ovra::window::refusal_sentence("window|show", "presenter"),
            "The window \"presenter\" may not call window|show");
}

}  // namespace
