// What the host keeps of a signed-in account between runs. The token lives
// in the user's key ring as one item and nowhere else: not in settings.json,
// not in any other file, log or reply; the window can only ask whether one
// is held. The name, the site and the page's cached answer are ordinary
// settings (settings.h).
#pragma once

#include <optional>
#include <string>

#include "ovra/json/value.h"
#include "ovra/result.h"
#include "ovra/signin/account.h"

namespace ovra {

// The token, or none; reading never fails. A token that an earlier
// version left in clear under `accountToken` in settings.json counts as
// held, and is moved into the key ring the first time it is read; the key
// stays only while the key ring refuses it.
std::optional<std::string> read_account_token();

// Under the settings lock: keeps the token in the key ring in place of any
// earlier one, then drops a clear `accountToken` from settings.json. The
// key ring's refusal is the failure, with settings.json left as it was.
Status write_account_token(const std::string& token);

// Removes the key ring's item; a missing one is no failure.
Status erase_account_token();

bool has_account_token();

// Under the settings lock: erases the token and removes `accountToken`,
// `accountState`, `accountCache` and `accountName` from settings.json,
// keeping every other key (a missing file becomes `{}`). Both steps are
// taken whatever the first did; the first failure is answered.
Status forget_account();

// Command `account_signed_in`: whether a token is held; false when the
// settings folder cannot be resolved. Never fails.
bool account_signed_in();

// The kept account as the web-service client reads and changes it: the
// site from settings.json, the token as above, both read afresh each time.
class SettingsAccount final : public signin::KeptAccount {
 public:
  json::Value site_setting() override;
  std::optional<std::string> token() override { return read_account_token(); }
  Status keep_token(const std::string& token) override { return write_account_token(token); }
  Status forget() override { return forget_account(); }
};

}  // namespace ovra
