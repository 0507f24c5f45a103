// The user's protected credential storage, holding the account token: one
// item owned by this application, readable only by the same user on the
// same computer, never written anywhere in clear.
//
// Windows (documented, not built here): one generic credential of the
// Credential Manager (CredWriteW / CredReadW / CredDeleteW) named after the
// application.
//
// Linux: one item of the user's Secret Service (libsecret) in the default
// collection, schema "com.ovraoffice.deck.AccountToken", attribute
// `application` = "com.ovraoffice.deck". Nothing here ever asks the user
// anything: a locked or missing key ring makes keeping fail and reading
// give none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ovra/result.h"

namespace ovra::platform {

// The token, or none: no item, a locked key ring, no Secret Service, or a
// value that is not UTF-8 text.
std::optional<std::string> read_account_secret();

// Keeps `secret` in place of any earlier one, or says why the key ring
// could not keep it (the system's own description where it gave one).
Status store_account_secret(std::string_view secret);

// Removes the item; one that is not there is no failure. A locked key ring
// keeps it, and that is said.
Status erase_account_secret();

}  // namespace ovra::platform
