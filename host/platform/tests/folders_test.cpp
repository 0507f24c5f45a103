/*
 * Checks how the config, data, family and documents folders are derived from environment variables
 * and, for documents, from a user-dirs.dirs file. Both tests walk a table: a row gives the
 * environment and the expected answer, and the loop sets that environment through an EnvGuard,
 * calls the resolver and compares. The environment belongs to the whole process, so it must be in
 * place before the resolver runs.
 */
#include "ovra/platform/folders.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "env_guard.h"

namespace {

using ovra::testing::EnvGuard;
using Env = std::optional<std::string>;
const Env unset = std::nullopt;

struct Case {
  const char* what;
  // Absent and empty are different inputs; the rows expect both to fall through to the next
  // source.
  Env home, xdg_config, xdg_data, local_app_data;
  std::function<ovra::Result<std::string>()> resolve;
  std::string expected;  // the folder, or the failure sentence
  bool ok;
};

TEST(Folders, FollowTheXdgMappingAndNeverResolveRelativePaths) {
  using namespace ovra::platform;
  // The rows fix the order of sources: family_base_dir takes LOCALAPPDATA, then XDG_DATA_HOME,
  // then HOME, and answers the base without the application's folder name. Joining leaves a single
  // slash, so "/x/cfg//" and a HOME of "/" give no doubled one.
  const Case cases[] = {
      {"config from XDG", "/h", "/x/cfg", unset, unset, app_config_dir,
       "/x/cfg/com.ovraoffice.deck", true},
      {"config trailing slash", "/h", "/x/cfg//", unset, unset, app_config_dir,
       "/x/cfg/com.ovraoffice.deck", true},
      {"config from HOME", "/h", unset, unset, unset, app_config_dir,
       "/h/.config/com.ovraoffice.deck", true},
      {"empty XDG counts as unset", "/h", "", unset, unset, app_config_dir,
       "/h/.config/com.ovraoffice.deck", true},
      {"relative XDG counts as unset", "/h", "cfg", unset, unset, app_config_dir,
       "/h/.config/com.ovraoffice.deck", true},
      {"HOME is the root", "/", unset, unset, unset, app_config_dir,
       "/.config/com.ovraoffice.deck", true},
      {"config without HOME", unset, unset, unset, unset, app_config_dir,
       "HOME is not set to an absolute folder", false},
      {"config with a relative HOME", "h", unset, unset, unset, app_config_dir,
       "HOME is not set to an absolute folder", false},
      {"XDG config needs no HOME", unset, "/x/cfg", unset, unset, app_config_dir,
       "/x/cfg/com.ovraoffice.deck", true},
      {"data from XDG", "/h", "/x/cfg", "/x/data", unset, app_data_dir,
       "/x/data/com.ovraoffice.deck", true},
      {"data from HOME", "/h", unset, unset, unset, app_data_dir,
       "/h/.local/share/com.ovraoffice.deck", true},
      {"family from LOCALAPPDATA", "/h", unset, "/x/data", "/l/app", family_base_dir, "/l/app",
       true},
      {"family from XDG data", "/h", unset, "/x/data", unset, family_base_dir, "/x/data", true},
      {"family from HOME", "/h", unset, unset, unset, family_base_dir, "/h/.local/share", true},
      {"empty LOCALAPPDATA counts as unset", "/h", unset, unset, "", family_base_dir,
       "/h/.local/share", true},
      {"family with nothing set", unset, unset, unset, unset, family_base_dir,
       "HOME is not set to an absolute folder", false},
  };
  for (const auto& c : cases) {
    EnvGuard env;
    env.set("HOME", c.home);
    env.set("XDG_CONFIG_HOME", c.xdg_config);
    env.set("XDG_DATA_HOME", c.xdg_data);
    env.set("LOCALAPPDATA", c.local_app_data);
    auto r = c.resolve();
    // Fatal on a mismatch, because the next line reads value() or error() according to c.ok.
    ASSERT_EQ(r.ok(), c.ok) << c.what;
    EXPECT_EQ(c.ok ? r.value() : r.error(), c.expected) << c.what;
  }
}

TEST(Folders, DocumentsFromTheUserDirsFileElseHome) {
  char tmpl[] = "/tmp/ovra-folders-test-XXXXXX";
  const std::string config = ::mkdtemp(tmpl);
  struct Row {
    const char* what;
    Env home;
    std::optional<std::string> file;  // user-dirs.dirs, none when absent
    std::string expected;
    bool ok;
  };
  // With HOME "/h", "$HOME/Papers" becomes "/h/Papers", while a relative or unterminated entry
  // counts as not listed and gives "/h/Documents".
  const Row rows[] = {
      {"listed below HOME", "/h", "XDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "/h/Papers", true},
      {"listed absolute", "/h", "# by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", "/srv/docs", true},
      {"listed relative is no folder", "/h", "XDG_DOCUMENTS_DIR=\"docs\"\n", "/h/Documents", true},
      {"line without its end quote", "/h", "XDG_DOCUMENTS_DIR=\"/srv/docs\n", "/h/Documents", true},
      {"not listed", "/h", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/h/Documents", true},
      {"no file", "/h", std::nullopt, "/h/Documents", true},
      {"no HOME and nothing listed", unset, std::nullopt, "HOME is not set to an absolute folder", false},
  };
  for (const auto& r : rows) {
    // Clears the previous row's file, so that a row without one really runs without one; removing
    // a missing file is no error.
    std::filesystem::remove(config + "/user-dirs.dirs");
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // documents_dir reads it.
    if (r.file) std::ofstream(config + "/user-dirs.dirs") << *r.file;
    EnvGuard env;
    env.set("HOME", r.home);
    // Points the lookup at the temporary folder instead of the real user's configuration.
    env.set("XDG_CONFIG_HOME", config);
    auto got = ovra::platform::documents_dir();
    ASSERT_EQ(got.ok(), r.ok) << r.what;
    EXPECT_EQ(r.ok ? got.value() : got.error(), r.expected) << r.what;
  }
  std::filesystem::remove_all(config);
}

}  // namespace
