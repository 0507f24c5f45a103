#include "ovra/platform/credential_store.h"

#include <libsecret/secret.h>
#include <gtest/gtest.h>

#include <string>

#include "fresh_process.h"
#include "secret_service_session.h"

namespace {

using ovra::platform::protect_for_user;
using ovra::platform::unprotect_for_user;

void need_secret_service() {
  std::string why;
  ovra::testing::start_secret_service(&why);
  ASSERT_EQ(why, "");
}

// What the key ring holds our key under, for the tests that take it away.
const SecretSchema kKeySchema = [] {
  SecretSchema s{};
  s.name = "com.ovraoffice.deck.ProtectionKey";
  s.flags = SECRET_SCHEMA_NONE;
  s.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
  return s;
}();

// Inside a fresh copy: a key ring session of its own and one value sealed
// under its key.
std::string sealed_in_a_session_of_its_own(const char* clear) {
  std::string why;
  ovra::testing::start_secret_service(&why);
  CHILD_CHECK(why.empty(), "%s\n", why.c_str());
  auto sealed = protect_for_user(clear);
  CHILD_CHECK(sealed.ok(), "protect: %s\n", sealed.error().c_str());
  return *sealed;
}

TEST(CredentialStore, ProtectedBytesComeBackOnlyWhole) {
  need_secret_service();
  struct Case {
    std::string clear;
  };
  const Case cases[] = {{"tok"}, {""}, {std::string("a\0b\xFF", 4)}, {std::string(5000, 'x')}};
  for (const auto& c : cases) {
    auto sealed = protect_for_user(c.clear);
    ASSERT_TRUE(sealed.ok()) << sealed.error();
    if (!c.clear.empty()) {
      EXPECT_EQ(sealed->find(c.clear), std::string::npos);
    }
    auto back = unprotect_for_user(*sealed);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.clear);
  }
  // A fresh nonce each time: equal secrets never look equal at rest.
  EXPECT_NE(*protect_for_user("tok"), *protect_for_user("tok"));
}

TEST(CredentialStore, DamagedValuesGiveNothing) {
  need_secret_service();
  auto sealed = protect_for_user("token-123");
  ASSERT_TRUE(sealed.ok()) << sealed.error();
  std::string flipped_body = *sealed;
  flipped_body[flipped_body.size() / 2] ^= 1;
  std::string flipped_tag = *sealed;
  flipped_tag.back() ^= 0x80;
  std::string other_format = *sealed;
  other_format[0] = 2;
  struct Case {
    const char* what;
    std::string value;
  };
  const Case cases[] = {
      {"empty", ""},
      {"one byte", "\x01"},
      {"cut short", sealed->substr(0, sealed->size() - 1)},
      {"changed body", flipped_body},
      {"changed tag", flipped_tag},
      {"unknown format", other_format},
      {"clear text", "token-123"},
  };
  for (const auto& c : cases) EXPECT_FALSE(unprotect_for_user(c.value).has_value()) << c.what;
}

TEST(CredentialStore, ValuesSealedUnderAnotherKeyGiveNothing) {
  IN_FRESH_PROCESS({
    const std::string sealed = sealed_in_a_session_of_its_own("tok");
    // The key ring loses our key: the value is now like one copied from
    // another user's profile.
    secret_password_clear_sync(&kKeySchema, nullptr, nullptr, "application",
                               "com.ovraoffice.deck", nullptr);
    CHILD_CHECK(!unprotect_for_user(sealed), "read back without its key\n");
    auto fresh = protect_for_user("tok");
    CHILD_CHECK(fresh.ok(), "protect under a new key: %s\n", fresh.error().c_str());
    CHILD_CHECK(!unprotect_for_user(sealed), "read back under another key\n");
    CHILD_CHECK(unprotect_for_user(*fresh) == std::optional<std::string>("tok"),
                "new key does not read its own value\n");
  });
}

TEST(CredentialStore, LockedKeyRingRefusesWithoutAsking) {
  IN_FRESH_PROCESS({
    const std::string sealed = sealed_in_a_session_of_its_own("tok");
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    SecretCollection* ring = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
    GList* objects = g_list_append(nullptr, ring);
    secret_service_lock_sync(service, objects, nullptr, nullptr, nullptr);
    auto refused = protect_for_user("tok");
    CHILD_CHECK(!refused.ok(), "protected into a locked key ring\n");
    CHILD_CHECK(refused.error() == "the default key ring is locked", "said: %s\n",
                refused.error().c_str());
    CHILD_CHECK(!unprotect_for_user(sealed), "read from a locked key ring\n");
  });
}

TEST(CredentialStore, WithoutASecretServiceProtectionFailsWithTheSystemText) {
  IN_FRESH_PROCESS({
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ovra-no-bus", 1);
    auto refused = protect_for_user("tok");
    CHILD_CHECK(!refused.ok(), "protected without a Secret Service\n");
    CHILD_CHECK(refused.error().rfind("Could not connect: ", 0) == 0, "said: %s\n",
                refused.error().c_str());
    CHILD_CHECK(!unprotect_for_user("\x01whatever-bytes-here-long-enough"), "read something\n");
  });
}

}  // namespace
