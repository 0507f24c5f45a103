/*
 * Checks where an account token lives through exchange, migration, forgetting and signing out: in
 * the key ring, with settings.json holding no copy once the ring has taken it. Each test builds a
 * temporary home, seeds settings.json or the key ring, runs the account commands and compares the
 * file's exact text afterwards. Tests that lock the ring or cut off its bus run in a fresh
 * process, where they report through CHILD_CHECK. The others call need_secret_service first, since
 * the ring is shared between tests of one process.
 */
#include "ovra/kept_account.h"

#include <libsecret/secret.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../../ovra-signin/tests/stand_in_site.h"
#include "../../../platform/tests/fresh_process.h"
#include "../../../platform/tests/secret_service_session.h"
#include "ovra/files.h"
#include "ovra/platform/credential_store.h"
#include "ovra/settings.h"
#include "ovra/sign_in_commands.h"
#include "ovra/user_files.h"
#include "temp_home.h"

namespace {

using ovra::testing::names_in;
using ovra::testing::TempHome;
using signin_test::StandInSite;

// The test's own key ring, holding no token of ours.
void need_secret_service() {
  // The erase clears what an earlier test in this process may have left. The ASSERT macros need a
  // function returning void, which is why the reason comes back through `why`.
  std::string why;
  ovra::testing::start_secret_service(&why);
  ASSERT_EQ(why, "");
  ASSERT_TRUE(ovra::platform::erase_account_secret().ok());
}

// A failed read gives its error in angle brackets, so a comparison with the expected text fails
// and shows the reason.
std::string file_text(const std::string& path) {
  auto r = ovra::read_whole_file(path);
  return r ? *r : "<" + r.error() + ">";
}

// Replaces the file on a second call, which the tests that seed it repeatedly rely on.
void write_settings(const TempHome& home, const std::string& text) {
  ASSERT_TRUE(ovra::create_private_folders(home.config_dir()).ok());
  ASSERT_TRUE(ovra::write_whole_file(home.settings_file(), text).ok());
}

// Every file below `root` whose bytes hold `needle`.
std::vector<std::string> files_holding(const std::string& root, const std::string& needle) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file() && file_text(e.path().string()).find(needle) != std::string::npos)
      out.push_back(e.path().string());
  }
  return out;
}

// Locks the collection behind the default alias. The calls are synchronous, so the next statement
// already meets the locked ring.
void lock_the_key_ring() {
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
  SecretCollection* ring =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
  GList* objects = g_list_append(nullptr, ring);
  secret_service_lock_sync(service, objects, nullptr, nullptr, nullptr);
}

// Distinctive enough that finding it in a file means the token itself was written there.
constexpr const char* kToken = "tok-secret-9d2f41";

TEST(KeptAccount, AnExchangedTokenIsInTheKeyRingAndInNoFile) {
  need_secret_service();
  TempHome home;
  StandInSite site;
  site.answer("/api/token/", {200, std::string(R"({"token":")") + kToken + R"("})"});
  write_settings(home, "{\n  \"accountSite\": \"" + site.site() + "\"\n}");
  // Taken before the exchange, so the later true can be put down to the exchange.
  EXPECT_FALSE(ovra::account_signed_in());

  ovra::TaskRuntime runtime;
  ASSERT_TRUE(ovra::account_exchange(runtime, "code-1", "verifier-1").ok());
  EXPECT_TRUE(ovra::account_signed_in());
  EXPECT_EQ(ovra::platform::read_account_secret(), std::optional<std::string>(kToken));
  // Searches the whole temporary home, not just settings.json, so a copy in another file would
  // show up as its path.
  EXPECT_EQ(files_holding(home.dir, kToken), std::vector<std::string>{});
  EXPECT_EQ(file_text(home.settings_file()), "{\n  \"accountSite\": \"" + site.site() + "\"\n}");
  // The setting is refused by its name: settings.json holds no accountToken at this point.
  auto refused = ovra::get_setting("accountToken");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "That setting is not available to the window.");
}

TEST(KeptAccount, ALockedKeyRingFailsTheExchangeAndWritesNothing) {
  // The site answers with a good token, so the failure comes from keeping it. The settings text,
  // the folder's listing and the signed-in state are then checked separately, because a fallback
  // to a file could show in one of them and not the others.
  IN_FRESH_PROCESS({
    std::string why;
    ovra::testing::start_secret_service(&why);
    CHILD_CHECK(why.empty(), "%s\n", why.c_str());
    lock_the_key_ring();
    TempHome home;
    StandInSite site;
    site.answer("/api/token/", {200, std::string(R"({"token":")") + kToken + R"("})"});
    const std::string before = "{\n  \"accountSite\": \"" + site.site() + "\",\n  \"uiTheme\": \"dark\"\n}";
    CHILD_CHECK(ovra::create_private_folders(home.config_dir()).ok(), "fixture\n");
    CHILD_CHECK(ovra::write_whole_file(home.settings_file(), before).ok(), "fixture\n");
    ovra::TaskRuntime runtime;
    auto refused = ovra::account_exchange(runtime, "code-1", "verifier-1");
    CHILD_CHECK(!refused.ok(), "kept a token in a locked key ring\n");
    CHILD_CHECK(refused.error() == "The key ring is locked, so the sign-in could not be kept. Unlock it and sign in again.",
                "said: %s\n", refused.error().c_str());
    CHILD_CHECK(file_text(home.settings_file()) == before, "settings.json changed\n");
    CHILD_CHECK(names_in(home.config_dir()) == std::vector<std::string>{"settings.json"}, "left another file\n");
    CHILD_CHECK(!ovra::account_signed_in(), "reads as signed in\n");
  });
}

TEST(KeptAccount, AClearTokenFromAnEarlierVersionMovesIntoTheKeyRing) {
  need_secret_service();
  TempHome home;
  write_settings(home, R"({"accountToken":"legacy-tok","accountName":"Ann","uiTheme":"dark"})");
  // Asking whether the account is signed in is what moves the token: the ring holds it after this
  // call and the file has lost it.
  EXPECT_TRUE(ovra::account_signed_in());
  EXPECT_EQ(ovra::platform::read_account_secret(), std::optional<std::string>("legacy-tok"));
  // The move rewrites the file in indented form, with the other two keys kept.
  EXPECT_EQ(file_text(home.settings_file()), "{\n  \"accountName\": \"Ann\",\n  \"uiTheme\": \"dark\"\n}");
  EXPECT_EQ(ovra::read_account_token(), std::optional<std::string>("legacy-tok"));
}

TEST(KeptAccount, AClearTokenStaysHeldWhileTheKeyRingRefusesIt) {
  // The bus address names a socket that does not exist, so the ring cannot be reached. It is set
  // before the first account call, and in the child so that the parent's environment stays as it
  // was. The token must still be readable from the file, which keeps its exact bytes because the
  // move did not succeed.
  IN_FRESH_PROCESS({
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ovra-no-bus", 1);
    TempHome home;
    const std::string before = R"({"accountToken":"legacy-tok","uiTheme":"dark"})";
    CHILD_CHECK(ovra::create_private_folders(home.config_dir()).ok(), "fixture\n");
    CHILD_CHECK(ovra::write_whole_file(home.settings_file(), before).ok(), "fixture\n");
    CHILD_CHECK(ovra::read_account_token() == std::optional<std::string>("legacy-tok"), "lost the token\n");
    CHILD_CHECK(ovra::account_signed_in(), "reads as signed out\n");
    CHILD_CHECK(file_text(home.settings_file()) == before, "the file changed\n");
  });
}

TEST(KeptAccount, OnlyNonEmptyTextCountsAsAClearToken) {
  need_secret_service();
  TempHome home;
  // In turn: no key, empty text, a number, null, and a file cut off after the colon. None of them
  // signs in, and none causes the rewrite that a real clear token does, so even the broken file
  // keeps its text.
  for (const char* file : {"{}", R"({"accountToken":""})", R"({"accountToken":5})", R"({"accountToken":null})",
                           R"({"accountToken":)"}) {
    write_settings(home, file);
    EXPECT_FALSE(ovra::account_signed_in()) << file;
    EXPECT_EQ(file_text(home.settings_file()), file) << "left as it was";
  }
}

TEST(KeptAccount, ForgettingDropsTheFourKeysAndTheItem) {
  need_secret_service();
  TempHome home;
  // Starts with a token in the ring and no settings file, the state in which forgetting has to
  // create the file.
  ASSERT_TRUE(ovra::write_account_token("tok-1").ok());
  EXPECT_EQ(names_in(home.config_dir()), std::vector<std::string>{}) << "keeping a token writes no file";
  ASSERT_TRUE(ovra::forget_account().ok());
  EXPECT_EQ(file_text(home.settings_file()), "{}") << "a missing file becomes an empty object";
  EXPECT_FALSE(ovra::account_signed_in());

  ASSERT_TRUE(ovra::write_account_token("tok-2").ok());
  // Now both places hold a token, "tok-2" in the ring and "old" in the file. Forgetting must drop
  // both; an "old" left behind would be moved into the ring by the next check and sign the account
  // in again. accountCache, accountName, accountState and accountToken go, while accountSite and
  // uiTheme stay.
  write_settings(home,
                 "{\n  \"accountCache\": \"{}\",\n  \"accountName\": \"Ann\",\n  \"accountSite\": \"https://a.example\","
                 "\n  \"accountState\": {\n    \"name\": \"Ann\"\n  },\n  \"accountToken\": \"old\",\n  \"uiTheme\": "
                 "\"dark\"\n}");
  ASSERT_TRUE(ovra::forget_account().ok());
  EXPECT_EQ(file_text(home.settings_file()), "{\n  \"accountSite\": \"https://a.example\",\n  \"uiTheme\": \"dark\"\n}");
  EXPECT_EQ(ovra::platform::read_account_secret(), std::nullopt);
  EXPECT_FALSE(ovra::account_signed_in());
}

TEST(KeptAccount, SigningOutWithTheSiteDownStillForgets) {
  need_secret_service();
  TempHome home;
  StandInSite down;
  // The address is taken while the site still runs; stopping it afterwards leaves a well-formed
  // address with no site behind it.
  const std::string gone = down.site();
  down.stop();
  write_settings(home, "{\"accountName\":\"Ann\",\"accountSite\":\"" + gone + "\"}");
  ASSERT_TRUE(ovra::write_account_token("tok-1").ok());
  ovra::TaskRuntime runtime;
  // Success here means the local forgetting worked, though the site could not be told.
  ASSERT_TRUE(ovra::account_sign_out(runtime).ok());
  EXPECT_EQ(file_text(home.settings_file()), "{\n  \"accountSite\": \"" + gone + "\"\n}");
  EXPECT_FALSE(ovra::account_signed_in());
}

}  // namespace
