/*
 * Keeps the account secret as an item in the desktop's key ring, through libsecret. Reading,
 * storing and erasing each make their own connection and use the same schema and application
 * attribute, which is how one finds what another left. A lock is met differently by each: reading
 * passes over locked items, storing refuses a locked collection, and erasing removes what it can
 * and then reports failure. The service is asked synchronously, so the calling thread waits for
 * it.
 */
#include "ovra/platform/credential_store.h"

#include <libsecret/secret.h>

#include <memory>

#include "glib_ptr.h"
#include "ovra/platform/folders.h"
#include "ovra/utf8.h"

namespace ovra::platform {
namespace {

const SecretSchema* token_schema() {
  static const SecretSchema schema = [] {
    // Zeroing the whole struct matters: libsecret reads attributes until it meets one without a
    // name.
    SecretSchema s{};
    s.name = "com.ovraoffice.deck.AccountToken";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// Frees the list's cells and drops its reference on each item, so an item pointer taken from a
// list is good only while its ListPtr lives.
struct ListFree {
  void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
struct ValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
struct TableUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};

using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using CollectionPtr = std::unique_ptr<SecretCollection, ObjectUnref>;
using ItemPtr = std::unique_ptr<SecretItem, ObjectUnref>;
using ListPtr = std::unique_ptr<GList, ListFree>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;

TablePtr token_attributes() {
  // The variadic call needs null-terminated text and a null to end its pairs. The table copies the
  // strings, so app may go on return.
  std::string app(kApplicationIdentifier);
  return TablePtr(secret_attributes_build(token_schema(), "application", app.c_str(), nullptr));
}

Result<ServicePtr> connect() {
  GError* raw = nullptr;
  SecretService* s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
  // Owned before the test, so either return frees it.
  ErrorPtr err(raw);
  if (!s) return fail(err ? err->message : "the Secret Service cannot be reached");
  return ServicePtr(s);
}

// Our items, locked ones included; searching never unlocks, so nothing
// prompts the user.
ListPtr our_items(SecretService* service, bool load_secrets) {
  GError* raw = nullptr;
  TablePtr attrs = token_attributes();
  // Without SECRET_SEARCH_ALL the search stops at one match, which could be a locked one, and
  // erasing would leave the others behind. Secrets are loaded only for reading; erasing needs just
  // the items.
  int flags = SECRET_SEARCH_ALL | (load_secrets ? SECRET_SEARCH_LOAD_SECRETS : 0);
  ListPtr items(secret_service_search_sync(service, token_schema(), attrs.get(), static_cast<SecretSearchFlags>(flags),
                                           nullptr, &raw));
  ErrorPtr err(raw);
  return items;
}

}  // namespace

std::optional<std::string> read_account_secret() {
  auto service = connect();
  if (!service) return std::nullopt;
  ListPtr items = our_items(service->get(), true);
  for (GList* l = items.get(); l; l = l->next) {
    auto* item = static_cast<SecretItem*>(l->data);
    if (secret_item_get_locked(item)) continue;
    ValuePtr value(secret_item_get_secret(item));
    if (!value) continue;
    gsize n = 0;
    const gchar* bytes = secret_value_get(value.get(), &n);
    std::string text(bytes, n);
    // An unusable secret does not end the search: if the first item is empty and the second holds
    // "abc", the answer is "abc".
    if (!text.empty() && is_valid_utf8(text)) return text;
  }
  return std::nullopt;
}

Status store_account_secret(std::string_view secret) {
  auto service = connect();
  if (!service) return fail("No key ring is available to keep the sign-in: " + service.error());
  GError* raw = nullptr;
  CollectionPtr collection(secret_collection_for_alias_sync(service->get(), SECRET_COLLECTION_DEFAULT,
                                                            SECRET_COLLECTION_NONE, nullptr, &raw));
  ErrorPtr err(raw);
  if (err) return fail("No key ring is available to keep the sign-in: " + std::string(err->message));
  if (!collection) return fail("The key ring has no default collection to keep the sign-in in.");
  if (secret_collection_get_locked(collection.get()))
    return fail("The key ring is locked, so the sign-in could not be kept. Unlock it and sign in again.");
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  TablePtr attrs = token_attributes();
  // REPLACE overwrites an item with the same attributes, so signing in again does not pile up
  // items. raw is still null here, as GLib requires, because an earlier error has already
  // returned.
  ItemPtr item(secret_item_create_sync(collection.get(), token_schema(), attrs.get(), "OvraDeck account sign-in",
                                       value.get(), SECRET_ITEM_CREATE_REPLACE, nullptr, &raw));
  err.reset(raw);
  if (!item) return fail("The key ring did not keep the sign-in: " + std::string(err ? err->message : "no reason given"));
  return {};
}

Status erase_account_secret() {
  auto service = connect();
  // Without a key ring there is nothing of ours in one.
  if (!service) return {};
  ListPtr items = our_items(service->get(), false);
  // A locked item is only noted, so the unlocked ones after it still go. With three items and the
  // second locked, the first and third are deleted and the call then fails. A failed deletion ends
  // the loop at once.
  bool locked = false;
  for (GList* l = items.get(); l; l = l->next) {
    auto* item = static_cast<SecretItem*>(l->data);
    if (secret_item_get_locked(item)) {
      locked = true;
      continue;
    }
    GError* raw = nullptr;
    if (!secret_item_delete_sync(item, nullptr, &raw)) {
      ErrorPtr err(raw);
      return fail("The sign-in could not be removed from the key ring: " +
                  std::string(err ? err->message : "no reason given"));
    }
  }
  if (locked) return fail("The key ring is locked, so the sign-in kept in it could not be removed.");
  return {};
}

}  // namespace ovra::platform
