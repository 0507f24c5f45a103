// Per-user protection of small secrets kept in the program's own files (the
// account token in settings.json): bytes protected here can be given back
// only to the same user on the same computer, and are never stored in clear.
//
// Windows (documented, not built here): CryptProtectData and
// CryptUnprotectData in the scope of the current user, with
// CRYPTPROTECT_UI_FORBIDDEN.
//
// Linux: the bytes are sealed with AES-256-GCM under a 256-bit key that lives
// in the user's Secret Service (libsecret), in the default collection. The
// key is made on first use. Nothing here ever asks the user anything: a
// locked or missing key ring makes protection fail and reading give none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ovra/result.h"

namespace ovra::platform {

// The protected form of `clear`, or the system's text of why it could not be
// protected (no Secret Service, a locked key ring, ...).
Result<std::string> protect_for_user(std::string_view clear);

// The clear bytes, or none when they cannot be recovered here: another
// user's or computer's data, a damaged value, no key, no Secret Service.
std::optional<std::string> unprotect_for_user(std::string_view protected_bytes);

}  // namespace ovra::platform
