/*
 * Exercises the settings store: one JSON object in settings.json below the user's config folder,
 * read through get_setting and load_settings and changed through set_setting. A change is checked
 * against the list of allowed keys, merged into what the file holds, written under a temporary
 * name and renamed into place. The tests look at the answers and also at the folder's contents,
 * because leftover temporary files and copies of damaged files show up only there. Most of them
 * create their own TempHome, so they start without a settings file.
 */
#include "ovra/settings.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ovra/files.h"
#include "ovra/user_files.h"
#include "temp_home.h"

namespace {

using ovra::json::Value;
using ovra::testing::names_created_during;
using ovra::testing::names_in;
using ovra::testing::TempHome;

// A read error comes back in angle brackets, so a failed comparison prints the reason instead of
// dereferencing an empty result.
std::string file_text(const std::string& path) {
  auto r = ovra::read_whole_file(path);
  return r ? *r : "<" + r.error() + ">";
}

// st starts zeroed, so a path that cannot be examined gives mode 0, which matches none of the
// expected modes.
unsigned mode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

// A successful change answers with JSON null. ASSERT leaves only this helper, so the calling test
// carries on after a failure here.
void set_ok(std::string_view key, const Value& value) {
  auto r = ovra::set_setting(key, value);
  ASSERT_TRUE(r.ok()) << key << ": " << r.error();
  EXPECT_TRUE(r->is_null());
}

TEST(Settings, TwoChangesWriteSortedPrettyTextPrivateToTheUser) {
  TempHome home;
  set_ok("uiTheme", "dark");
  set_ok("titlebar", "system");
  // uiTheme was set first but titlebar is written first: keys are sorted, not kept in order of
  // arrival. The text has no final newline.
  EXPECT_EQ(file_text(home.settings_file()), "{\n  \"titlebar\": \"system\",\n  \"uiTheme\": \"dark\"\n}");
  EXPECT_EQ(mode_of(home.settings_file()), 0600u);
  EXPECT_EQ(mode_of(home.config_dir()), 0700u);
  EXPECT_EQ(*ovra::get_setting("uiTheme"), Value("dark"));
  EXPECT_EQ(names_in(home.config_dir()), std::vector<std::string>{"settings.json"});
}

TEST(Settings, NestedValuesKeepTheirKindsAndSortedKeys) {
  TempHome home;
  // Nested keys are sorted too, while the array keeps its order and 1 stays an integer beside 2.5.
  // The null inside the object is kept; only a null given as the setting's whole value removes a
  // key.
  set_ok("ui.layout", ovra::json::parse(R"({"z":[1,2.5,-3],"a":{"y":true,"b":null}})").value());
  EXPECT_EQ(file_text(home.settings_file()),
            "{\n  \"ui.layout\": {\n    \"a\": {\n      \"b\": null,\n      \"y\": true\n    },\n"
            "    \"z\": [\n      1,\n      2.5,\n      -3\n    ]\n  }\n}");
}

TEST(Settings, NullRemovesAKeyAndAlwaysRewritesTheFile) {
  TempHome home;
  set_ok("ui.a", 1);
  set_ok("ui.b", 2);
  set_ok("ui.a", nullptr);
  EXPECT_EQ(file_text(home.settings_file()), "{\n  \"ui.b\": 2\n}");
  EXPECT_TRUE(ovra::get_setting("ui.a")->is_null());

  struct stat before {}, after {};
  ::stat(home.settings_file().c_str(), &before);
  set_ok("ui.never-set", nullptr);
  ::stat(home.settings_file().c_str(), &after);
  // The old and new files exist together until the rename, so their inode numbers must differ.
  // Writing in place would have kept the number, and skipping the needless write would have too.
  EXPECT_NE(before.st_ino, after.st_ino);  // replaced by a rename
  EXPECT_EQ(file_text(home.settings_file()), "{\n  \"ui.b\": 2\n}");
}

TEST(Settings, AllowListDecidesBeforeAnyFileAccess) {
  // The limit counts what follows "ui.": 60 letters and the four characters Z9._ make exactly 64,
  // which is allowed, and 65 is not.
  const std::string ok64 = "ui." + std::string(60, 'a') + "Z9._";
  const std::string long65 = "ui." + std::string(65, 'a');
  struct Case {
    std::string key;
    bool readable, writable;
  };
  // Names without the prefix must match exactly, so a change of case, a trailing space or an added
  // letter is refused. After "ui." at least one character is needed, from ASCII letters, digits,
  // dot, underscore and hyphen. accountSite is the one key here that can be read but not written.
  const Case cases[] = {
      {"uiTheme", true, true},       {"titlebar", true, true},
      {"viewPrefs", true, true},     {"accountName", true, true},
      {"accountSite", true, false},  {"accountState", true, true},
      {"accountCache", true, true},  {"accountToken", false, false},
      {"ui.a", true, true},          {ok64, true, true},
      {"ui.-_.", true, true},        {long65, false, false},
      {"ui.", false, false},         {"ui", false, false},
      {"", false, false},            {"ui.a b", false, false},
      {"ui.\xC3\xA9", false, false}, {"UI.x", false, false},
      {"Ui.x", false, false},        {"ui.a/b", false, false},
      {"uitheme", false, false},     {"accountname", false, false},
      {"uiTheme ", false, false},    {"accountTokens", false, false},
  };
  TempHome home;
  // Allowed keys are only asked about, never set, because setting one would create the config
  // folder whose absence is checked at the end.
  for (const auto& c : cases) {
    EXPECT_EQ(ovra::readable_setting(c.key), c.readable) << c.key;
    EXPECT_EQ(ovra::writable_setting(c.key), c.writable) << c.key;
    if (!c.readable) {
      auto r = ovra::get_setting(c.key);
      ASSERT_FALSE(r.ok()) << c.key;
      EXPECT_EQ(r.error(), "That setting is not available to the window.");
    }
    if (!c.writable) {
      auto r = ovra::set_setting(c.key, "x");
      ASSERT_FALSE(r.ok()) << c.key;
      EXPECT_EQ(r.error(), "That setting is not available to the window.");
    }
  }
  // Refusals never resolved, created or read anything.
  EXPECT_FALSE(ovra::path_exists(home.dir + "/config"));
}

TEST(Settings, AccountSiteIsReadOnlyForTheWindow) {
  TempHome home;
  ASSERT_TRUE(ovra::create_private_folders(home.config_dir()).ok());
  // The value is put into the file directly, since set_setting refuses this key.
  ASSERT_TRUE(ovra::write_whole_file(home.settings_file(), R"({"accountSite":"https://x.example"})").ok());
  EXPECT_EQ(*ovra::get_setting("accountSite"), Value("https://x.example"));
  EXPECT_FALSE(ovra::set_setting("accountSite", "https://y.example").ok());
  // A key that is allowed but absent reads as null and is no error.
  EXPECT_TRUE(ovra::get_setting("uiTheme")->is_null());
}

TEST(Settings, DamagedFileReadsEmptyAndIsKeptAsideBeforeTheNextWrite) {
  // A file counts as damaged when it is not exactly one JSON object in valid UTF-8. Nothing is
  // salvaged from it: the stray character row holds a good uiTheme and still reads as null.
  struct Case {
    const char* what;
    std::string text;
    bool damaged;
    Value theme;  // what get_setting("uiTheme") answers
  };
  const Case cases[] = {
      {"array", "[1]", true, nullptr},
      {"stray character", R"({"uiTheme":"dark"} x)", true, nullptr},
      {"not JSON", "uiTheme=dark", true, nullptr},
      {"not UTF-8", "{\"uiTheme\":\"\xFF\"}", true, nullptr},
      {"empty file", "", true, nullptr},
      {"string", R"("dark")", true, nullptr},
      {"repeated key keeps the last", R"({"uiTheme":"light","uiTheme":"dark"})", false, "dark"},
      {"trailing white space", "{\"uiTheme\":\"dark\"}\n\t ", false, "dark"},
  };
  for (const auto& c : cases) {
    // A new home for each row means the first copy set aside is always numbered 1.
    TempHome home;
    ASSERT_TRUE(ovra::create_private_folders(home.config_dir()).ok());
    ASSERT_TRUE(ovra::write_whole_file(home.settings_file(), c.text).ok());
    EXPECT_EQ(*ovra::get_setting("uiTheme"), c.theme) << c.what;
    EXPECT_EQ(ovra::load_settings().is_object(), true) << c.what;
    set_ok("titlebar", "integrated");
    if (c.damaged) {
      // The write starts from an empty object, so titlebar is the only key, and the damaged text
      // survives unchanged under the other name.
      EXPECT_EQ(file_text(home.settings_file()), "{\n  \"titlebar\": \"integrated\"\n}") << c.what;
      EXPECT_EQ(file_text(home.settings_file() + ".unreadable-1"), c.text) << c.what;
    } else {
      EXPECT_EQ(file_text(home.settings_file()),
                "{\n  \"titlebar\": \"integrated\",\n  \"uiTheme\": \"dark\"\n}")
          << c.what;
      EXPECT_EQ(names_in(home.config_dir()), std::vector<std::string>{"settings.json"}) << c.what;
    }
  }
}

TEST(Settings, EveryDamagedFileKeepsItsOwnName) {
  TempHome home;
  ASSERT_TRUE(ovra::create_private_folders(home.config_dir()).ok());
  ASSERT_TRUE(ovra::write_whole_file(home.settings_file(), "first damage").ok());
  set_ok("ui.a", 1);
  ASSERT_TRUE(ovra::write_whole_file(home.settings_file(), "second damage").ok());
  set_ok("ui.b", 2);
  // ui.a is missing because "second damage" replaced the file that held it. The second copy takes
  // the next free number, so the first is not overwritten.
  EXPECT_EQ(file_text(home.settings_file()), "{\n  \"ui.b\": 2\n}");
  EXPECT_EQ(file_text(home.settings_file() + ".unreadable-1"), "first damage");
  EXPECT_EQ(file_text(home.settings_file() + ".unreadable-2"), "second damage");
}

// A damaged file the user may not link (another user's, under the system's
// protection of links, or on a file system without links) is still moved
// aside, and the new setting is written.
TEST(Settings, DamagedFileThatCannotBeLinkedIsMovedAside) {
  // Changing a file's owner and switching to another user both need root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user to own the damaged file";
  TempHome home;
  ASSERT_TRUE(ovra::create_private_folders(home.config_dir()).ok());
  ASSERT_TRUE(ovra::write_whole_file(home.settings_file(), "damaged").ok());
  ::chmod(home.settings_file().c_str(), 0600);
  // The user's own folders, the damaged file left to root.
  for (std::string d = home.config_dir(); d.size() > home.dir.size(); d = d.substr(0, d.rfind('/'))) {
    // Walks from the config folder upwards, cutting off one name at a time, and stops before
    // home.dir, which is handed over separately below.
    ASSERT_EQ(::chown(d.c_str(), 65534, 65534), 0) << d;
  }
  ASSERT_EQ(::chown(home.dir.c_str(), 65534, 65534), 0);

  // Only the child gives up root; the parent keeps it to read files that belong to either user
  // afterwards.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group has to go first, since a process that has given up root may no longer change it.
    // Exit code 3 means the switch failed, 1 that the setting was refused.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::_exit(ovra::set_setting("titlebar", "integrated").ok() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(file_text(home.settings_file()), "{\n  \"titlebar\": \"integrated\"\n}");
  EXPECT_EQ(file_text(home.settings_file() + ".unreadable-1"), "damaged");
}

TEST(Settings, TemporaryNamesCountUpAndALeftoverFailsOnlyItsOwnAttempt) {
  TempHome home;
  set_ok("ui.a", 1);
  const std::string prefix = "settings.json." + std::to_string(::getpid()) + "-";
  auto created = names_created_during(home.config_dir(), [] { set_ok("ui.b", 2); });
  ASSERT_EQ(created.size(), 1u);
  ASSERT_EQ(created[0].rfind(prefix, 0), 0u) << created[0];
  ASSERT_EQ(created[0].substr(created[0].size() - 5), ".part");
  // stoul stops at the dot of ".part". The number is read from a real name because it depends on
  // the writes made before.
  unsigned long n = std::stoul(created[0].substr(prefix.size()));

  // Occupies the name the next write will choose. That write must fail without overwriting or
  // deleting the file, and it still uses up n + 1, so the following one succeeds with n + 2.
  const std::string leftover = home.config_dir() + "/" + prefix + std::to_string(n + 1) + ".part";
  ASSERT_TRUE(ovra::write_whole_file(leftover, "someone's").ok());
  auto refused = ovra::set_setting("ui.c", 3);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "File exists (os error 17)");
  EXPECT_EQ(file_text(home.settings_file()), "{\n  \"ui.a\": 1,\n  \"ui.b\": 2\n}");
  EXPECT_EQ(file_text(leftover), "someone's");

  created = names_created_during(home.config_dir(), [] { set_ok("ui.c", 3); });
  EXPECT_EQ(created, std::vector<std::string>{prefix + std::to_string(n + 2) + ".part"});
  EXPECT_EQ(*ovra::get_setting("ui.c"), Value(3));
}

TEST(Settings, FailedWriteLeavesNoTemporaryFile) {
  TempHome home;
  // A folder where the file should be: it cannot be replaced.
  ASSERT_TRUE(ovra::create_private_folders(home.settings_file() + "/inside").ok());
  auto refused = ovra::set_setting("uiTheme", "dark");
  ASSERT_FALSE(refused.ok());
  // Only the shape of the message is checked, not which system error it reports.
  EXPECT_NE(refused.error().find("(os error "), std::string::npos) << refused.error();
  EXPECT_EQ(names_in(home.config_dir()), std::vector<std::string>{"settings.json"});
  EXPECT_TRUE(ovra::is_directory(home.settings_file() + "/inside"));
}

TEST(Settings, ConcurrentChangesToDifferentKeysLoseNone) {
  TempHome home;
  constexpr int kThreads = 8, kEach = 15;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Each change rewrites the whole file, so two threads working from the same old contents
      // would drop each other's keys. Each thread has its own keys, which makes the expected
      // result independent of timing: 8 * 15 = 120 entries.
      for (int i = 0; i < kEach; ++i)
        EXPECT_TRUE(ovra::set_setting("ui.t" + std::to_string(t) + "-" + std::to_string(i), i).ok());
    });
  }
  for (auto& th : threads) th.join();
  Value all = ovra::load_settings();
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kEach; ++i)
      EXPECT_EQ(all.value("ui.t" + std::to_string(t) + "-" + std::to_string(i), Value()), Value(i));
  EXPECT_EQ(names_in(home.config_dir()), std::vector<std::string>{"settings.json"});
}

TEST(Settings, UnresolvableFolderReadsNullAndRefusesChanges) {
  struct Case {
    const char* what;
    std::optional<std::string> home, xdg;
    std::string error;
  };
  TempHome base;
  ASSERT_TRUE(ovra::write_whole_file(base.dir + "/plain-file", "").ok());
  // In the second row HOME is a usable folder, yet the change fails on the plain file, so
  // XDG_CONFIG_HOME takes precedence.
  const Case cases[] = {
      {"no HOME", std::nullopt, std::nullopt,
       "Failed to resolve app config dir: HOME is not set to an absolute folder"},
      {"config under a file", base.dir, base.dir + "/plain-file",
       "Failed to create app config dir: Not a directory (os error 20)"},
  };
  for (const auto& c : cases) {
    ovra::testing::EnvGuard env;
    env.set("HOME", c.home);
    env.set("XDG_CONFIG_HOME", c.xdg);
    // Reading hides the missing folder behind null and an empty object; only a change reports why
    // it failed.
    EXPECT_TRUE(ovra::get_setting("uiTheme")->is_null()) << c.what;
    EXPECT_TRUE(ovra::load_settings().empty()) << c.what;
    auto refused = ovra::set_setting("uiTheme", "dark");
    ASSERT_FALSE(refused.ok()) << c.what;
    EXPECT_EQ(refused.error(), c.error) << c.what;
  }
}

}  // namespace
