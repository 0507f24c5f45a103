// The deck commands as the page calls them: by name, with their keys.
#include <gtest/gtest.h>

#include <stdexcept>

#include "command_fakes.h"
#include "deck_fixtures.h"
#include "ovra/app_state.h"
#include "ovra/dispatch.h"

using namespace ovra;
using namespace ovra::testing;

namespace {

struct DeckHost {
  AppStateLock state;
  CommandHost host;
  DeckHost() { host.states.app_state = &state; }

  std::string call(const std::string& name, const std::string& args) {
    MadeCall m = make_call(name, args);
    EXPECT_TRUE(dispatch_command(std::move(m.call), host));
    Answer a;
    if (!m.answers->wait(a)) return "no answer";
    return (a.kind == Answer::reject ? "reject: " : "") + a.text;
  }
};

TEST(DeckCommands, ByNameWithTheirKeys) {
  TempDir temp, dir;
  ::setenv("TMPDIR", temp.path.c_str(), 1);
  put_file(dir / "deck/manifest.json", R"({"title":"T","slides":[]})");
  DeckHost h;
  const std::string folder = dir / "deck";
  struct Case {
    std::string name;
    std::string args;
    std::string expected;
  };
  const Case cases[] = {
      {"load_presentation", "{}",
       "reject: invalid args `folder` for command `load_presentation`: command load_presentation missing "
       "required key folder"},
      {"load_presentation", R"({"folder":")" + folder + R"("})",
       "reject: That presentation was not opened by you: " + folder},
      {"save_presentation", "{}", "reject: No presentation loaded"},
      {"create_scratch_presentation", R"({"title":"A<&"})",
       R"({"title":"Untitled Presentation","author":"Unknown","description":"","total_slides":1,)"
       R"("theme":{"background":"#ffffff","foreground":"#16181d","accent":"#c23049","secondary":"#5b3fa8"}})"},
      {"save_presentation", "{}", "null"},
      {"cleanup_scratch", "{}", "null"},
      {"deck_origin", "{}", "null"},
      {"get_theme_css", "{}",
       "\":root {\\n  --od-background: #ffffff;\\n  --od-foreground: #16181d;\\n  --od-accent: #c23049;\\n"
       "  --od-secondary: #5b3fa8;\\n  --od-muted: #737477;\\n  --od-on-accent: #ffffff;\\n"
       "  --od-surface: #f1f1f1;\\n  --od-border: #d0d1d2;\\n}\""},
  };
  for (const Case& c : cases) EXPECT_EQ(h.call(c.name, c.args), c.expected) << c.name << " " << c.args;
  EXPECT_TRUE(std::filesystem::is_empty(temp.path));  // the scratch folder is gone

  ASSERT_TRUE(grant_chosen_path(h.state, folder).ok());
  EXPECT_EQ(h.call("load_presentation", R"({"folder":")" + folder + R"("})"),
            R"({"title":"T","author":"","description":"","total_slides":0,"theme":null})");
  ::unsetenv("TMPDIR");
}

TEST(DeckCommands, AFailureInsideTheLockPoisonsTheLaterOnes) {
  DeckHost h;
  try {
    auto g = h.state.lock();
    throw std::runtime_error("failed inside");
  } catch (const std::runtime_error&) {
  }
  for (const char* name : {"load_presentation", "save_presentation", "create_scratch_presentation",
                           "cleanup_scratch", "get_theme_css", "deck_origin"}) {
    EXPECT_EQ(h.call(name, R"({"folder":"/tmp","title":null})"),
              "reject: poisoned lock: another task failed inside")
        << name;
  }
}

}  // namespace
