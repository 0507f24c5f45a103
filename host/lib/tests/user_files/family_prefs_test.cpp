/*
 * Checks the switch that says whether a person's name goes into documents, and the search for that
 * name. The switch lives in prefs.json, so its tests run inside a TempHome, where they can write
 * files of their own. The search takes the account name first, then the login's full name, then
 * the environment; its tests replace the last two through NameWorld and fake_login. The identity
 * and preview tests near the end need both, since they read stored settings as well as the login
 * and environment.
 */
#include "ovra/family_prefs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ovra/files.h"
#include "ovra/settings.h"
#include "ovra/user_files.h"
#include "temp_home.h"

namespace {

using ovra::json::Value;
using ovra::testing::EnvGuard;
using ovra::testing::names_created_during;
using ovra::testing::names_in;
using ovra::testing::TempHome;
using Name = std::optional<std::string>;

// A read that fails gives its error in angle brackets, so a comparison that fails prints the
// reason.
std::string file_text(const std::string& path) {
  auto r = ovra::read_whole_file(path);
  return r ? *r : "<" + r.error() + ">";
}

// The folder is made first because a new TempHome is empty. A failed ASSERT here leaves only this
// helper, and the calling test runs on.
void put_file(const std::string& dir, const std::string& path, const std::string& text) {
  ASSERT_TRUE(ovra::create_private_folders(dir).ok());
  ASSERT_TRUE(ovra::write_whole_file(path, text).ok());
}

// The system's answer for the login's full name, as a test sets it.
Name login_answer;
Name fake_login() { return login_answer; }

// Sets the login stand-in and the three environment names for one case.
struct NameWorld {
  // An empty optional means the variable is not set, which differs from setting it to "". The
  // login answer is a global that outlives this object, so a test that passes fake_login sets up
  // its own NameWorld first.
  NameWorld(Name login, Name user, Name logname, Name username) {
    login_answer = std::move(login);
    env.set("USER", std::move(user));
    env.set("LOGNAME", std::move(logname));
    env.set("USERNAME", std::move(username));
  }
  EnvGuard env;
};
const Name none = std::nullopt;

TEST(FamilyPrefs, OnlyTheBooleanFalseTurnsNamesOff) {
  struct Case {
    std::optional<std::string> file;  // none: no prefs.json
    bool on;
  };
  // Wrong types, broken JSON and invalid UTF-8 all read as on. With a repeated key the last value
  // counts, so true followed by false reads as off.
  const Case cases[] = {
      {std::nullopt, true},
      {R"({"nameInDocuments":false})", false},
      {R"({"nameInDocuments":true})", true},
      {R"({"nameInDocuments":"no"})", true},
      {R"({"nameInDocuments":0})", true},
      {R"({"nameInDocuments":null})", true},
      {R"({"other":false})", true},
      {R"([false])", true},
      {R"(false)", true},
      {R"({"nameInDocuments":false)", true},
      {R"({"nameInDocuments":true,"nameInDocuments":false})", false},
      {"{\"nameInDocuments\":false,\"x\":\"\xFF\"}", true},
  };
  for (const auto& c : cases) {
    // A new home for each row keeps one row's prefs.json from being read by the next.
    TempHome home;
    if (c.file) put_file(home.prefs_dir(), home.prefs_file(), *c.file);
    EXPECT_EQ(ovra::name_in_documents_on(), c.on) << c.file.value_or("(none)");
    EXPECT_EQ(*ovra::name_in_documents_get(), Value(c.on)) << c.file.value_or("(none)");
  }
}

TEST(FamilyPrefs, SettingKeepsEveryOtherKey) {
  TempHome home;
  put_file(home.prefs_dir(), home.prefs_file(), R"({"other":1,"nameInDocuments":"no","z":{"b":2,"a":1}})");
  std::vector<std::string> created;
  // The folder has to exist before the watch is placed, which put_file has seen to. The watch
  // reports creations only, so a rename onto prefs.json would not be listed.
  created = names_created_during(home.prefs_dir(), [] {
    auto r = ovra::name_in_documents_set(false);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->is_null());
  });
  EXPECT_EQ(created, std::vector<std::string>{"prefs.json." + std::to_string(::getpid()) + ".tmp"});
  // Keys come out sorted at every depth, so "b","a" inside "z" turns into "a","b", and the text
  // has no final line break.
  EXPECT_EQ(file_text(home.prefs_file()),
            "{\n  \"nameInDocuments\": false,\n  \"other\": 1,\n  \"z\": {\n    \"a\": 1,\n    \"b\": 2\n  }\n}");
  EXPECT_EQ(names_in(home.prefs_dir()), std::vector<std::string>{"prefs.json"});
  EXPECT_FALSE(ovra::name_in_documents_on());
  ASSERT_TRUE(ovra::name_in_documents_set(true).ok());
  EXPECT_TRUE(ovra::name_in_documents_on());
}

TEST(FamilyPrefs, FirstSetCreatesTheFamilyFolder) {
  TempHome home;
  // Nothing has made the folder yet, so the call has to create it as well as the file.
  ASSERT_TRUE(ovra::name_in_documents_set(false).ok());
  EXPECT_EQ(file_text(home.prefs_file()), "{\n  \"nameInDocuments\": false\n}");
  struct stat st {};
  ::stat(home.prefs_file().c_str(), &st);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(FamilyPrefs, AFileThatIsNotAnObjectIsKeptAsideAndReplaced) {
  const char* damaged[] = {"\"a string\"", "[1,2]", "{\"nameInDocuments\":", "\xFF\xFE"};
  for (const char* text : damaged) {
    TempHome home;
    put_file(home.prefs_dir(), home.prefs_file(), text);
    ASSERT_TRUE(ovra::name_in_documents_set(false).ok()) << text;
    EXPECT_EQ(file_text(home.prefs_file()), "{\n  \"nameInDocuments\": false\n}") << text;
    // The old bytes must survive unchanged, even when they are not UTF-8. The number is 1 because
    // each text gets a new home.
    EXPECT_EQ(file_text(home.prefs_file() + ".unreadable-1"), text);
  }
}

TEST(FamilyPrefs, WithNoFamilyFolderTheSwitchReadsOnAndCannotBeSet) {
  TempHome home;
  EnvGuard env;
  // All three have to go, since any one of them still leads to a folder, as the next test shows.
  for (const char* v : {"HOME", "LOCALAPPDATA", "XDG_DATA_HOME"}) env.set(v, std::nullopt);
  EXPECT_EQ(*ovra::name_in_documents_get(), Value(true));
  auto refused = ovra::name_in_documents_set(false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "OvraOffice has no state directory for its preferences");
}

TEST(FamilyPrefs, TheFolderFollowsTheFamilyMapping) {
  TempHome home;
  EnvGuard env;
  // TempHome sets all three variables, so removing them one at a time shows the order:
  // LOCALAPPDATA, then XDG_DATA_HOME, then .local/share under HOME.
  env.set("LOCALAPPDATA", std::nullopt);
  EXPECT_EQ(*ovra::prefs_file(), home.dir + "/data/OvraOffice/prefs.json");
  env.set("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(*ovra::prefs_file(), home.dir + "/.local/share/OvraOffice/prefs.json");
}

TEST(DocumentName, CleaningJoinsWordsWithSingleSpacesAndCutsAt255) {
  const std::string a300(300, 'a'), a255(255, 'a'), a254(254, 'a');
  struct Case {
    std::string in;
    Name out;
  };
  // Control characters count as spaces here, and a run of them gives one space. In the fourth row
  // the cut at 255 would end in the space after the 254 letters, so that space goes too and 254
  // remain.
  const Case cases[] = {
      {"A\tB\n  C", "A B C"},
      {"  Ann   Lee  ", "Ann Lee"},
      {a300, a255},
      {a254 + " xyz", a254},
      {"Zo\xC3\xAB\xC2\xA0M\xE3\x80\x80N", "Zo\xC3\xAB M N"},  // U+00A0, U+3000
      {"A\x01\x7F" "B\xC2\x85" "C", "A B C"},                   // control characters
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},                 // U+200B is not white space
      {"", none},
      {" \t\r\n\x01", none},
  };
  for (const auto& c : cases) EXPECT_EQ(ovra::clean_display_name(c.in), c.out) << c.in;
  // 255 characters, not bytes.
  std::string e300;
  // Each of these characters takes two bytes, so the 255 that are kept make 510 bytes.
  for (int i = 0; i < 300; ++i) e300 += "\xC3\xA9";
  EXPECT_EQ(ovra::clean_display_name(e300)->size(), 510u);
}

TEST(DocumentName, AuthorComesFromAccountThenLoginThenEnvironment) {
  struct Case {
    const char* what;
    bool on;
    Name configured, login, user, logname, username, expected;
  };
  // A blank account or login name passes the search on, but a USER that is set and blank ends it
  // with no name, even when LOGNAME or USERNAME has one. Only a USER that is not UTF-8 is skipped.
  const Case cases[] = {
      {"switch off", false, "Ann", "Lou", "bob", none, none, none},
      {"account name", true, "Ann", "Lou", "bob", none, none, "Ann"},
      {"account name cleaned", true, "A\tB\n  C", "Lou", none, none, none, "A B C"},
      {"blank account name falls through", true, " \t\x01 ", "Lou", "bob", none, none, "Lou"},
      {"login name trimmed", true, none, "  Lou Lee  ", "bob", none, none, "Lou Lee"},
      {"login name cleaned", true, none, "Lou\t\tLee", none, none, none, "Lou Lee"},
      {"blank login name", true, none, "   ", "bob", none, none, "bob"},
      {"no login name", true, none, none, " bob ", "lg", "un", "bob"},
      {"LOGNAME second", true, none, none, none, "lg", "un", "lg"},
      {"USERNAME third", true, none, none, none, none, "un", "un"},
      {"empty USER stops the search", true, none, none, "", "lg", "un", none},
      {"blank USER stops the search", true, none, none, "  ", none, "un", none},
      {"USER that is not UTF-8 is skipped", true, none, none, "b\xFFob", "lg", none, "lg"},
      {"nothing anywhere", true, none, none, none, none, none, none},
  };
  for (const auto& c : cases) {
    NameWorld world(c.login, c.user, c.logname, c.username);
    EXPECT_EQ(ovra::document_author_name(c.on, c.configured, fake_login), c.expected) << c.what;
  }
}

TEST(DocumentName, AccountDisplayNameFromTheSettings) {
  struct Case {
    const char* settings;
    Name expected;
  };
  // The order is accountName, then the state's name, then its username up to the first "@": " cy
  // @x@y" gives "cy". Blank values and values that are not strings are passed over, and an empty
  // part before the "@" gives no name.
  const Case cases[] = {
      {R"({"accountName":"  Ann  ","accountState":{"name":"Bea"}})", "Ann"},
      {R"({"accountName":"   ","accountState":{"name":"Bea"}})", "Bea"},
      {R"({"accountName":5,"accountState":{"name":" Bea "}})", "Bea"},
      {R"({"accountState":{"name":"","username":"cy@example.com"}})", "cy"},
      {R"({"accountState":{"username":" cy @x@y"}})", "cy"},
      {R"({"accountState":{"username":"@example.com"}})", none},
      {R"({"accountState":{"username":"plain"}})", "plain"},
      {R"({"accountState":"Bea"})", none},
      {R"({"accountState":{"name":7,"username":null}})", none},
      {R"({})", none},
      {R"([])", none},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ovra::account_display_name(ovra::json::parse(c.settings).value()), c.expected) << c.settings;
}

TEST(DocumentName, IdentityStampsGeneratorAndSaverWhileTheSwitchIsOn) {
  TempHome home;
  // The login and USER both hold other names, so "Ann" below can only come from the stored
  // setting.
  NameWorld world("Lou", "bob", none, none);
  ASSERT_TRUE(ovra::set_setting("accountName", "Ann").ok());

  ovra::DocumentIdentity on = ovra::name_for_documents("Deck", "0.8.1", fake_login);
  EXPECT_EQ(on.generator, "OvraOffice Deck 0.8.1");
  EXPECT_EQ(on.last_saver, Name("Ann"));
  EXPECT_EQ(*ovra::name_in_documents_preview(fake_login), Value("Ann"));

  ASSERT_TRUE(ovra::name_in_documents_set(false).ok());
  // Turning the switch off removes the saver's name only; the generator text stays the same.
  ovra::DocumentIdentity off = ovra::name_for_documents("Deck", "0.8.1", fake_login);
  EXPECT_EQ(off.generator, "OvraOffice Deck 0.8.1");
  EXPECT_EQ(off.last_saver, none);
  // The preview ignores the stored switch: the page shows its own text.
  EXPECT_EQ(*ovra::name_in_documents_preview(fake_login), Value("Ann"));

  // Signing out shows at the very next call; nothing is cached.
  ASSERT_TRUE(ovra::set_setting("accountName", nullptr).ok());
  EXPECT_EQ(*ovra::name_in_documents_preview(fake_login), Value("Lou"));
}

TEST(DocumentName, PreviewIsNullWhenThereIsNoNameAnywhere) {
  TempHome home;
  // USERNAME holds a usable name, so the null result comes from the empty USER ending the search.
  NameWorld world(none, "", none, "bob");
  EXPECT_TRUE(ovra::name_in_documents_preview(fake_login)->is_null());
  // No prefs.json exists in this home, so the switch reads on and the saver is missing only for
  // want of a name.
  EXPECT_EQ(ovra::name_for_documents("Deck", "0.8.1", fake_login).last_saver, none);
}

}  // namespace
