/*
 * Tests that the account token is kept, replaced, read and erased in the key ring, and what is
 * said when the ring is locked or cannot be reached. The first case runs in the test process
 * itself; the other two run in fresh processes, where one locks the ring and the other points the
 * bus address at nothing. Beside the code under test, a libsecret search of the test's own counts
 * the items.
 */
#include "ovra/platform/credential_store.h"

#include <libsecret/secret.h>
#include <gtest/gtest.h>

#include <string>

#include "fresh_process.h"
#include "secret_service_session.h"

namespace {

using ovra::platform::erase_account_secret;
using ovra::platform::read_account_secret;
using ovra::platform::store_account_secret;

void need_secret_service() {
  std::string why;
  ovra::testing::start_secret_service(&why);
  ASSERT_EQ(why, "");
}

// What the key ring holds the token under, as another program would look.
const SecretSchema kTokenSchema = [] {
  // Zeroed, so the attribute slots after the first have no name, which ends the list for
  // libsecret.
  SecretSchema s{};
  s.name = "com.ovraoffice.deck.AccountToken";
  s.flags = SECRET_SCHEMA_NONE;
  s.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
  return s;
}();

// How many items of ours the key ring holds, locked ones included.
int items_held() {
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
  GHashTable* attrs = secret_attributes_build(&kTokenSchema, "application", "com.ovraoffice.deck", nullptr);
  // SECRET_SEARCH_ALL returns every match, not just the first, so a duplicate would count as 2. No
  // unlock flag is given, so locked items are listed and stay locked.
  GList* found = secret_service_search_sync(service, &kTokenSchema, attrs, SECRET_SEARCH_ALL, nullptr, nullptr);
  int n = static_cast<int>(g_list_length(found));
  g_list_free_full(found, g_object_unref);
  g_hash_table_unref(attrs);
  g_object_unref(service);
  return n;
}

TEST(CredentialStore, KeepsOneTokenReplacedAndErased) {
  need_secret_service();
  ASSERT_TRUE(erase_account_secret().ok()) << "erasing nothing is no failure";
  EXPECT_EQ(read_account_secret(), std::nullopt);
  ASSERT_TRUE(store_account_secret("tok-1").ok());
  // The two bytes are one UTF-8 letter, so text beyond ASCII must come back unchanged.
  ASSERT_TRUE(store_account_secret("tok-2 \xC3\xA9").ok());
  EXPECT_EQ(read_account_secret(), std::optional<std::string>("tok-2 \xC3\xA9"));
  // A read alone would not show a first token left beside the second.
  EXPECT_EQ(items_held(), 1);
  ASSERT_TRUE(erase_account_secret().ok());
  EXPECT_EQ(read_account_secret(), std::nullopt);
  EXPECT_EQ(items_held(), 0);
}

// The token is stored while the ring is open, then the default collection is locked. After that a
// read must give nothing, a store and an erase must each fail with their own text, and the item
// must still be counted.
TEST(CredentialStore, ALockedKeyRingRefusesWithoutAsking) {
  IN_FRESH_PROCESS({
    std::string why;
    ovra::testing::start_secret_service(&why);
    CHILD_CHECK(why.empty(), "%s\n", why.c_str());
    CHILD_CHECK(store_account_secret("tok").ok(), "could not keep a token\n");
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    SecretCollection* ring = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                              SECRET_COLLECTION_NONE, nullptr, nullptr);
    GList* objects = g_list_append(nullptr, ring);
    secret_service_lock_sync(service, objects, nullptr, nullptr, nullptr);
    CHILD_CHECK(!read_account_secret(), "read from a locked key ring\n");
    auto refused = store_account_secret("tok-2");
    CHILD_CHECK(!refused.ok(), "kept a token in a locked key ring\n");
    CHILD_CHECK(refused.error() == "The key ring is locked, so the sign-in could not be kept. Unlock it and sign in again.",
                "said: %s\n", refused.error().c_str());
    auto kept = erase_account_secret();
    CHILD_CHECK(!kept.ok() && kept.error() == "The key ring is locked, so the sign-in kept in it could not be removed.",
                "erase said: %s\n", kept.ok() ? "nothing" : kept.error().c_str());
    CHILD_CHECK(items_held() == 1, "the locked item went\n");
  });
}

// Only the start of the store's error is compared, so GLib's reason after it may vary. Erasing
// must succeed here, unlike with a locked ring.
TEST(CredentialStore, WithoutASecretServiceKeepingSaysWhy) {
  IN_FRESH_PROCESS({
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ovra-no-bus", 1);
    auto refused = store_account_secret("tok");
    CHILD_CHECK(!refused.ok(), "kept a token without a Secret Service\n");
    CHILD_CHECK(refused.error().rfind("No key ring is available to keep the sign-in: Could not connect: ", 0) == 0,
                "said: %s\n", refused.error().c_str());
    CHILD_CHECK(!read_account_secret(), "read something\n");
    CHILD_CHECK(erase_account_secret().ok(), "erasing failed without a key ring\n");
  });
}

}  // namespace
