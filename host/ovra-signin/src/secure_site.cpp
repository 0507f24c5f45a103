/*
 * Takes the host and port out of a web address and decides whether the address counts as secure.
 * is_secure_site and site_host trim Unicode spaces first, then hand the text to site_authority,
 * which matches the scheme prefix exactly and returns a view into the text it was given, not a
 * copy. An accepted https authority is enough by itself; http also needs a loopback host and a
 * well-formed port.
 */
#include "ovra/signin/secure_site.h"

#include "ovra/unicode_space.h"

namespace ovra::signin {
namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Host and port part of an authority: "[::1]" is a host of its own, any
// other host runs to the first ":".
std::pair<std::string_view, std::string_view> split_host(std::string_view authority) {
  // "[::1]:80" splits into "[::1]" and ":80"; "[::1]x" leaves "x", which port_part_ok refuses.
  if (authority.starts_with("[::1]")) return {authority.substr(0, 5), authority.substr(5)};
  size_t colon = authority.find(':');
  if (colon == std::string_view::npos) return {authority, {}};
  return {authority.substr(0, colon), authority.substr(colon)};
}

bool port_part_ok(std::string_view port) {
  if (port.empty()) return true;
  if (port.size() < 2 || port[0] != ':') return false;
  for (char c : port.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> site_authority(std::string_view address, std::string_view scheme_prefix) {
  if (!address.starts_with(scheme_prefix)) return std::nullopt;
  std::string_view rest = address.substr(scheme_prefix.size());
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty()) return std::nullopt;
  for (size_t i = 0; i < authority.size();) {
    auto [c, n] = detail::code_point_at(authority, i);
    // A length of zero would leave i standing still, so one byte is stepped over to keep the loop
    // moving.
    if (n == 0) {
      ++i;
      continue;
    }
    if (c == '@' || c == '\\' || is_control(c) || detail::is_unicode_space(c)) return std::nullopt;
    i += n;
  }
  return authority;
}

bool is_secure_site(std::string_view address) {
  std::string_view trimmed = detail::trim_unicode_space(address);
  if (site_authority(trimmed, "https://")) return true;
  auto authority = site_authority(trimmed, "http://");
  if (!authority) return false;
  auto [host, port] = split_host(*authority);
  if (!port_part_ok(port)) return false;
  return host == "[::1]" || host == "127.0.0.1" || host == "localhost";
}

std::string_view site_host(std::string_view address) {
  std::string_view trimmed = detail::trim_unicode_space(address);
  auto authority = site_authority(trimmed, "https://");
  if (!authority) authority = site_authority(trimmed, "http://");
  if (!authority) return {};
  if (authority->starts_with('[')) {
    // The colons inside the brackets must not end the host.
    size_t close = authority->find(']');
    if (close != std::string_view::npos) return authority->substr(0, close + 1);
  }
  return authority->substr(0, authority->find(':'));
}

}  // namespace ovra::signin
