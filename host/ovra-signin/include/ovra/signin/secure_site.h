// Which account site addresses the host will send anything to: https to
// any host, plain http only to this machine. The account token and the
// sign-in's code travel only to an address this rule accepts.
#pragma once

#include <optional>
#include <string_view>

namespace ovra::signin {

// The authority after `scheme_prefix` (which must begin the address byte for
// byte, letter case included), up to the first "/", "?", "#" or the end;
// none when it is empty or holds "@", a backslash, white space or a control
// character.
std::optional<std::string_view> site_authority(std::string_view address, std::string_view scheme_prefix);

// The address, trimmed of white space, has an https authority, or an http
// one whose host is exactly "127.0.0.1", "localhost" or "[::1]" with no
// port or a ":" and digits.
bool is_secure_site(std::string_view address);

// The host part of a secure address's authority ("[::1]" kept whole), the
// name a transport failure is told with; empty when there is none.
std::string_view site_host(std::string_view address);

}  // namespace ovra::signin
