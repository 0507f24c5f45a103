#include "ovra/platform/credential_store.h"

#include <libsecret/secret.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <mutex>
#include <vector>

#include "glib_ptr.h"
#include "ovra/platform/folders.h"

namespace ovra::platform {
namespace {

// The sealed form: a format byte, the nonce, the cipher text, the tag.
constexpr unsigned char kFormat = 1;
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// Binds a sealed value to this use, so it cannot be passed off as another.
constexpr std::string_view kContext = "com.ovraoffice.deck protected setting";

const SecretSchema* key_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "com.ovraoffice.deck.ProtectionKey";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// Key creation is a read-then-write on the key ring; one at a time here.
std::mutex& key_mutex() {
  static std::mutex m;
  return m;
}

struct ListFree {
  void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
struct ValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
struct TableUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct CipherFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using CollectionPtr = std::unique_ptr<SecretCollection, ObjectUnref>;
using ItemPtr = std::unique_ptr<SecretItem, ObjectUnref>;
using ListPtr = std::unique_ptr<GList, ListFree>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;
using CipherPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

TablePtr key_attributes() {
  std::string app(kApplicationIdentifier);
  return TablePtr(secret_attributes_build(key_schema(), "application", app.c_str(), nullptr));
}

Result<ServicePtr> connect() {
  GError* raw = nullptr;
  SecretService* s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
  ErrorPtr err(raw);
  if (!s) return fail(err ? err->message : "the Secret Service cannot be reached");
  return ServicePtr(s);
}

// Every key of ours the key ring holds unlocked; searching never unlocks, so
// nothing prompts the user.
std::vector<std::string> stored_keys(SecretService* service) {
  std::vector<std::string> keys;
  GError* raw = nullptr;
  TablePtr attrs = key_attributes();
  ListPtr items(secret_service_search_sync(service, key_schema(), attrs.get(),
                                           static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                           nullptr, &raw));
  ErrorPtr err(raw);
  for (GList* l = items.get(); l; l = l->next) {
    auto* item = static_cast<SecretItem*>(l->data);
    if (secret_item_get_locked(item)) continue;
    ValuePtr value(secret_item_get_secret(item));
    if (!value) continue;
    gsize n = 0;
    const gchar* bytes = secret_value_get(value.get(), &n);
    if (n == kKeySize) keys.emplace_back(bytes, n);
  }
  return keys;
}

Result<std::string> make_key(SecretService* service) {
  GError* raw = nullptr;
  CollectionPtr collection(secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
  ErrorPtr err(raw);
  if (err) return fail(err->message);
  if (!collection) return fail("the Secret Service has no default key ring");
  if (secret_collection_get_locked(collection.get())) return fail("the default key ring is locked");

  std::string key(kKeySize, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1)
    return fail("the system gave no random bytes");
  ValuePtr value(secret_value_new(key.data(), static_cast<gssize>(key.size()),
                                  "application/octet-stream"));
  TablePtr attrs = key_attributes();
  ItemPtr item(secret_item_create_sync(collection.get(), key_schema(), attrs.get(),
                                       "OvraDeck protection key", value.get(),
                                       SECRET_ITEM_CREATE_REPLACE, nullptr, &raw));
  err.reset(raw);
  if (!item) return fail(err ? err->message : "the key ring did not keep the key");
  // Another process may have made its own key at the same moment; the one
  // the key ring kept is the one everybody uses from now on.
  std::vector<std::string> kept = stored_keys(service);
  if (kept.empty()) return fail("the key ring did not keep the key");
  return kept.front();
}

Result<std::string> seal(const std::string& key, std::string_view clear) {
  std::string out(1 + kNonceSize + clear.size() + kTagSize, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  o[0] = kFormat;
  if (RAND_bytes(o + 1, kNonceSize) != 1) return fail("the system gave no random bytes");
  CipherPtr ctx(EVP_CIPHER_CTX_new());
  int n = 0;
  auto k = reinterpret_cast<const unsigned char*>(key.data());
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, o + 1) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &n,
                              reinterpret_cast<const unsigned char*>(kContext.data()),
                              static_cast<int>(kContext.size())) == 1 &&
            EVP_EncryptUpdate(ctx.get(), o + 1 + kNonceSize, &n,
                              reinterpret_cast<const unsigned char*>(clear.data()),
                              static_cast<int>(clear.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), o + 1 + kNonceSize + n, &n) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                                o + 1 + kNonceSize + clear.size()) == 1;
  if (!ok) return fail("the data could not be encrypted");
  return out;
}

std::optional<std::string> open_sealed(const std::string& key, std::string_view sealed) {
  if (sealed.size() < 1 + kNonceSize + kTagSize || static_cast<unsigned char>(sealed[0]) != kFormat)
    return std::nullopt;
  auto s = reinterpret_cast<const unsigned char*>(sealed.data());
  size_t body = sealed.size() - 1 - kNonceSize - kTagSize;
  std::string out(body, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  std::vector<unsigned char> tag(s + 1 + kNonceSize + body, s + sealed.size());
  CipherPtr ctx(EVP_CIPHER_CTX_new());
  int n = 0;
  auto k = reinterpret_cast<const unsigned char*>(key.data());
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, s + 1) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &n,
                              reinterpret_cast<const unsigned char*>(kContext.data()),
                              static_cast<int>(kContext.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), o, &n, s + 1 + kNonceSize, static_cast<int>(body)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), o + n, &n) == 1;
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

Result<std::string> protect_for_user(std::string_view clear) {
  std::lock_guard<std::mutex> hold(key_mutex());
  auto service = connect();
  if (!service) return service.failure();
  std::vector<std::string> keys = stored_keys(service->get());
  std::string key;
  if (!keys.empty()) {
    key = keys.front();
  } else {
    auto made = make_key(service->get());
    if (!made) return made.failure();
    key = std::move(made.value());
  }
  return seal(key, clear);
}

std::optional<std::string> unprotect_for_user(std::string_view protected_bytes) {
  std::lock_guard<std::mutex> hold(key_mutex());
  auto service = connect();
  if (!service) return std::nullopt;
  for (const std::string& key : stored_keys(service->get())) {
    if (auto clear = open_sealed(key, protected_bytes)) return clear;
  }
  return std::nullopt;
}

}  // namespace ovra::platform
