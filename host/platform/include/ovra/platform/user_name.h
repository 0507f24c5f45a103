// The full name of the person logged in, as the system knows it.
//
// Windows (documented, not built here): GetUserNameExW with NameDisplay into
// 256 UTF-16 units, once more with the reported size plus one when that is
// too small; unpaired surrogates become U+FFFD.
//
// Linux: the passwd entry of the real user id (getpwuid_r), its GECOS field
// up to the first comma.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovra::platform {

// The name as the system holds it, untrimmed, in UTF-8 (bytes that are not
// UTF-8 become U+FFFD); none when the system has no entry for the user.
std::optional<std::string> login_full_name();

// The full-name part of a GECOS field: the text before the first comma.
std::string full_name_from_gecos(std::string_view gecos);

}  // namespace ovra::platform
