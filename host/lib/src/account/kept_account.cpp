/*
 * Keeps the account token in the platform's credential store and moves a clear token left in the
 * settings file over to it. A read looks at the settings first, so that the move happens on the
 * first read that finds such a token. Signing out removes the token and the account's entries in
 * the settings together.
 */
#include "ovra/kept_account.h"

#include "ovra/platform/credential_store.h"
#include "ovra/settings.h"

namespace ovra {
namespace {

constexpr const char* kPlainToken = "accountToken";

std::optional<std::string> plain_token(const json::Value& settings) {
  auto it = settings.find(kPlainToken);
  if (it == settings.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
  return it->get<std::string>();
}

// A clear token from an earlier version goes into the key ring, and out of
// the file once the key ring holds a token.
void move_plain_token() {
  (void)change_settings([](json::Value& object) -> Result<bool> {
    // Looked up again in the object being changed, since the caller found the token in a
    // separately loaded copy.
    auto plain = plain_token(object);
    if (!plain) return false;
    // A token already in the key ring wins over the clear one. When storing fails, the clear token
    // stays in the file, so it is not lost.
    if (!platform::read_account_secret() && !platform::store_account_secret(*plain)) return false;
    object.erase(kPlainToken);
    return true;
  });
}

}  // namespace

std::optional<std::string> read_account_token() {
  if (auto plain = plain_token(load_settings())) {
    move_plain_token();
    // If the move failed and the key ring holds nothing, the clear token still answers.
    if (auto kept = platform::read_account_secret()) return kept;
    return plain;
  }
  return platform::read_account_secret();
}

Status write_account_token(const std::string& token) {
  return change_settings([&](json::Value& object) -> Result<bool> {
    Status kept = platform::store_account_secret(token);
    // The clear copy goes only after the key ring has taken the new token.
    if (!kept) return kept.failure();
    return object.erase(kPlainToken) > 0;
  });
}

Status erase_account_token() { return platform::erase_account_secret(); }

bool has_account_token() { return read_account_token().has_value(); }

Status forget_account() {
  Status erased = Status();
  bool tried = false;
  Status written = change_settings([&](json::Value& object) -> Result<bool> {
    erased = erase_account_token();
    tried = true;
    for (const char* key : {kPlainToken, "accountState", "accountCache", "accountName"}) object.erase(key);
    return true;
  });
  // When the settings change fails before its callback runs, the token is still erased. A failed
  // erase is reported ahead of a failed write.
  if (!tried) erased = erase_account_token();
  if (!erased) return erased;
  return written;
}

bool account_signed_in() {
  if (!settings_path()) return false;
  return has_account_token();
}

json::Value SettingsAccount::site_setting() {
  json::Value settings = load_settings();
  auto it = settings.find("accountSite");
  return it == settings.end() ? json::Value(nullptr) : *it;
}

}  // namespace ovra
