#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ovra/json/value.h"
#include "ovra/window/page_files.h"
#include "ovra/window/slide_frames.h"

namespace {

const std::string kKey(64, 'c');

// The engine reads a rule's url-filter as a regular expression searched in
// the whole address, without regard to case unless the rule asks.
TEST(SlideFrames, TheRulesBlockEveryNetworkLoadBelowTheTopPageAndNothingElse) {
  auto rules = ovra::json::parse(ovra::window::slide_frame_rules());
  ASSERT_TRUE(rules.ok());
  ASSERT_TRUE(rules->is_array());
  struct Case {
    const char* address;
    bool blocked;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8080/fetch", true},   {"https://ovraoffice.example/api", true},
      {"ws://127.0.0.1:9000/socket", true},    {"wss://ovraoffice.example/ws/watch/x", true},
      {"HTTP://127.0.0.1/", true},             {"data:image/png;base64,AAAA", false},
      {"blob:ovra-app://localhost/1-2-3", false}, {"ovra-app://localhost/index.html", false},
      {"about:srcdoc", false},
  };
  for (const auto& c : cases) {
    // An address counts as blocked when at least one rule matches it. The icase flag is what lets
    // the upper-case HTTP address match.
    bool blocked = false;
    for (const auto& rule : *rules) {
      EXPECT_EQ(rule["action"]["type"], "block");
      EXPECT_EQ(rule["trigger"]["load-context"], ovra::json::Value::array({"child-frame"}));
      const std::regex pattern(rule["trigger"]["url-filter"].get<std::string>(), std::regex::icase);
      if (std::regex_search(c.address, pattern)) blocked = true;
    }
    EXPECT_EQ(blocked, c.blocked) << c.address;
  }
}

// The shell runs page files of ours as they are served, then calls what
// they publish with the key and our origin.
TEST(SlideFrames, TheBridgeScriptsAreThePageFilesRunWithTheKeyAndOurOrigin) {
  auto table = ovra::window::page_files();
  // A missing or unreadable file is recorded as a failure and yields an empty string, because
  // ASSERT macros cannot be used in a lambda that returns a value.
  auto served = [&](const char* name) {
    const auto* file = ovra::window::find_page_file(table, name);
    EXPECT_NE(file, nullptr) << name;
    auto text = file ? ovra::window::decompress_page_file(*file) : ovra::fail("no file");
    EXPECT_TRUE(text.ok()) << name;
    return text.ok() ? *text : std::string();
  };
  auto canvas = ovra::window::canvas_bridge_script(table, kKey);
  ASSERT_TRUE(canvas.ok()) << canvas.error();
  EXPECT_EQ(*canvas, served("/canvas-bridge.js") + "\n;window.CanvasBridge(\"" + kKey + "\", \"ovra-app://localhost\");\n");
  auto show = ovra::window::show_bridge_script(table, kKey);
  ASSERT_TRUE(show.ok()) << show.error();
  // The effects file comes before the bridge that uses it. The newline and semicolon between them
  // keep the end of one file from joining the start of the next.
  EXPECT_EQ(*show, served("/stream-effects.js") + "\n;" + served("/show-bridge.js") + "\n;window.ShowBridge(\"" + kKey +
                       "\", \"ovra-app://localhost\", function () { return window.StreamEffects; });\n");

  // With an empty table the first lookup fails, so the show bridge's error names stream-effects.js
  // and not show-bridge.js.
  auto none = table.subspan(0, 0);
  EXPECT_EQ(ovra::window::canvas_bridge_script(none, kKey).error(), "this build has no canvas bridge (canvas-bridge.js)");
  EXPECT_EQ(ovra::window::show_bridge_script(none, kKey).error(), "this build has no effects scan (stream-effects.js)");
}

}  // namespace
