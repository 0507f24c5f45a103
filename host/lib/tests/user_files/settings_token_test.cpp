/*
 * Exercises how the account token is kept in the settings file. store_setting seals it with the
 * help of the desktop's Secret Service and writes it as Base64, and read_account_token reverses
 * this, answering nothing when any step fails. The general readers either refuse the key or hand
 * out the sealed text. Tests that seal a token call need_secret_service first, and the last one
 * runs without the service to show that a token is never written unprotected.
 */
#include <gtest/gtest.h>

#include <string>

#include "../../platform/tests/fresh_process.h"
#include "../../platform/tests/secret_service_session.h"
#include "ovra/base64.h"
#include "ovra/files.h"
#include "ovra/settings.h"
#include "ovra/user_files.h"
#include "temp_home.h"

namespace {

using ovra::json::Value;
using ovra::testing::names_in;
using ovra::testing::TempHome;

// The reason ends up in why, so a failure prints it. ASSERT leaves only this helper; the calling
// test still runs on.
void need_secret_service() {
  std::string why;
  ovra::testing::start_secret_service(&why);
  ASSERT_EQ(why, "");
}

std::string file_text(const std::string& path) {
  auto r = ovra::read_whole_file(path);
  return r ? *r : "<" + r.error() + ">";
}

TEST(AccountToken, IsStoredProtectedAndReadBackOnlyByTheHost) {
  need_secret_service();
  TempHome home;
  ASSERT_TRUE(ovra::store_setting("accountToken", "tok-1234").ok());
  Value stored = ovra::json::parse(file_text(home.settings_file())).value();
  ASSERT_TRUE(stored["accountToken"].is_string());
  const std::string text = stored["accountToken"].get<std::string>();
  EXPECT_EQ(file_text(home.settings_file()).find("tok-1234"), std::string::npos);
  // Base64 alone would already hide the token from the search above, so the decoded bytes are
  // searched as well.
  auto sealed = ovra::base64_decode(text);
  ASSERT_TRUE(sealed.has_value()) << text;
  EXPECT_EQ(sealed->find("tok-1234"), std::string::npos);

  EXPECT_EQ(ovra::read_account_token(), std::optional<std::string>("tok-1234"));
  auto refused = ovra::get_setting("accountToken");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "That setting is not available to the window.");
  // Every other reader sees only the protected form.
  EXPECT_EQ(ovra::load_settings()["accountToken"], Value(text));

  // Storing null removes the key, as it does for ordinary settings, and leaves an empty object in
  // the file.
  ASSERT_TRUE(ovra::store_setting("accountToken", nullptr).ok());
  EXPECT_EQ(ovra::read_account_token(), std::nullopt);
  EXPECT_EQ(file_text(home.settings_file()), "{}");
}

TEST(AccountToken, AnythingButAProtectedStringReadsAsSignedOut) {
  need_secret_service();
  TempHome home;
  ASSERT_TRUE(ovra::store_setting("accountToken", "real").ok());
  std::string sealed = *ovra::base64_decode(ovra::load_settings()["accountToken"].get<std::string>());
  // Flips one bit in the middle. Encoded again it is still well-formed Base64, so only the check
  // made while unsealing can notice the change.
  sealed[sealed.size() / 2] ^= 1;
  struct Case {
    const char* what;
    std::string file;
  };
  // "real" is the very token that was stored, but in clear text. It is also well-formed Base64, so
  // decoding alone does not rule it out.
  const Case cases[] = {
      {"no key", "{}"},
      {"a number", R"({"accountToken":5})"},
      {"clear text", R"({"accountToken":"real"})"},
      {"not Base64", R"({"accountToken":"not base64!"})"},
      {"Base64 of junk", R"({"accountToken":"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="})"},
      {"changed in the file", "{\"accountToken\":\"" + ovra::base64_encode(sealed) + "\"}"},
      {"damaged file", "{\"accountToken\":"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ovra::write_whole_file(home.settings_file(), c.file).ok());
    EXPECT_EQ(ovra::read_account_token(), std::nullopt) << c.what;
  }
}

TEST(AccountToken, ForgettingTheAccountRemovesItsFourKeysTogether) {
  need_secret_service();
  TempHome home;
  ASSERT_TRUE(ovra::store_setting("accountToken", "tok").ok());
  ASSERT_TRUE(ovra::set_setting("accountName", "Ann").ok());
  ASSERT_TRUE(ovra::set_setting("accountState", Value{{"name", "Ann"}}).ok());
  ASSERT_TRUE(ovra::set_setting("accountCache", "{}").ok());
  ASSERT_TRUE(ovra::set_setting("uiTheme", "dark").ok());
  // This call removes accountToken, accountName, accountState and accountCache and leaves
  // unrelated settings such as uiTheme in place.
  ASSERT_TRUE(ovra::account_store().ok());
  EXPECT_EQ(file_text(home.settings_file()), "{\n  \"uiTheme\": \"dark\"\n}");
  EXPECT_EQ(ovra::read_account_token(), std::nullopt);
}

TEST(AccountToken, OnlyTextCanBeStoredAsTheToken) {
  TempHome home;
  // No Secret Service is requested here: the type is refused before sealing, and no settings file
  // is created.
  auto refused = ovra::store_setting("accountToken", 12345);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The account token must be text");
  EXPECT_FALSE(ovra::path_exists(home.settings_file()));
}

TEST(AccountToken, WithoutASecretServiceNothingIsWritten) {
  // A process of its own keeps the changed bus address away from the other tests. The refusal is
  // checked twice: with no settings file, where the folder must stay empty, and over an existing
  // one, whose bytes must not change and beside which no temporary file may remain.
  IN_FRESH_PROCESS({
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ovra-no-bus", 1);
    TempHome home;
    // First without any file, then over an existing one.
    auto refused = ovra::store_setting("accountToken", "tok");
    CHILD_CHECK(!refused.ok(), "stored without a Secret Service\n");
    CHILD_CHECK(!refused.error().empty(), "no sentence\n");
    CHILD_CHECK(names_in(home.config_dir()).empty(), "wrote a file\n");

    const std::string before = "{\n  \"uiTheme\": \"dark\"\n}";
    CHILD_CHECK(ovra::create_private_folders(home.config_dir()).ok(), "fixture\n");
    CHILD_CHECK(ovra::write_whole_file(home.settings_file(), before).ok(), "fixture\n");
    refused = ovra::store_setting("accountToken", "tok");
    CHILD_CHECK(!refused.ok(), "stored without a Secret Service\n");
    CHILD_CHECK(refused.error().rfind("Could not connect: ", 0) == 0, "said: %s\n",
                refused.error().c_str());
    CHILD_CHECK(file_text(home.settings_file()) == before, "changed the file\n");
    CHILD_CHECK(names_in(home.config_dir()) == std::vector<std::string>{"settings.json"},
                "left another file\n");
    CHILD_CHECK(!ovra::read_account_token(), "read a token\n");
  });
}

}  // namespace
