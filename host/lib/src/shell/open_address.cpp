/*
 * Decides which addresses may be opened and passes them to the system's opener. open_external
 * serves links in a slide: the address must satisfy the action rules, a recent press is spent, and
 * a mail address loses its unlisted fields. open_in_browser asks for no press and accepts only
 * https, or plain http to the loopback address with a port.
 */
#include "ovra/open_address.h"

#include <array>

#include "ovra/actions.h"
#include "ovra/unicode_space.h"

namespace ovra {

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_kept_mail_field(std::string_view field) {
  static constexpr std::array<std::string_view, 5> kKept = {"to", "cc", "bcc", "subject", "body"};
  // Without a '=' the whole field is the name, because substr takes everything when find answers
  // npos. Case does not matter: "Subject=x" is kept.
  std::string name = ascii_lower(field.substr(0, field.find('=')));
  for (std::string_view k : kKept)
    if (name == k) return true;
  return false;
}

// Plain http is for the program's own listener on the loopback address, so
// the port must end the authority: "http://127.0.0.1:@elsewhere/" would
// otherwise name another host.
bool is_loopback_http(std::string_view url) {
  constexpr std::string_view kHead = "http://127.0.0.1:";
  if (!url.starts_with(kHead)) return false;
  size_t at = kHead.size();
  size_t digits = at;
  while (digits < url.size() && url[digits] >= '0' && url[digits] <= '9') ++digits;
  if (digits == at) return false;
  return digits == url.size() || url[digits] == '/' || url[digits] == '?' || url[digits] == '#';
}

}  // namespace

// Rebuilds a mailto address with only the kept fields, in their order:
// "mailto:x?attach=f&subject=s" becomes "mailto:x?subject=s". Other addresses, and those without a
// query, come back unchanged.
std::string safe_mail_address(std::string_view address) {
  if (ascii_lower(address.substr(0, 7)) != "mailto:") return std::string(address);
  size_t query = address.find('?');
  if (query == std::string_view::npos) return std::string(address);
  std::string out(address.substr(0, query));
  std::string_view fields = address.substr(query + 1);
  // Written only in front of a kept field, so when no field is kept the result has no trailing
  // '?'.
  char joiner = '?';
  for (size_t at = 0; at <= fields.size();) {
    size_t amp = fields.find('&', at);
    if (amp == std::string_view::npos) amp = fields.size();
    std::string_view field = fields.substr(at, amp - at);
    if (!field.empty() && is_kept_mail_field(field)) {
      out += joiner;
      out += field;
      joiner = '&';
    }
    at = amp + 1;
  }
  return out;
}

Status open_external(platform::Opener& opener, UserPressGate& gate, const std::string& url) {
  if (!actions::is_valid("url:" + url)) return fail("That address is not one a link may open");
  // Asked after the address check, because take uses the press up: a refused address leaves it for
  // the next link.
  if (!gate.take(UserPressGate::Clock::now())) return fail("A link opens only when it is clicked in the slide");
  if (Status s = opener.open_address(safe_mail_address(url)); !s)
    return fail("Could not open the address: " + s.error());
  return {};
}

Status open_in_browser(platform::Opener& opener, const std::string& url) {
  std::string_view trimmed = detail::trim_unicode_space(url);
  if (!trimmed.starts_with("https://") && !is_loopback_http(trimmed))
    return fail("Only a secure web address can be opened");
  if (Status s = opener.open_web_address(std::string(trimmed), kBrowserSettle); !s)
    return fail("Could not open the browser: " + s.error());
  return {};
}

}  // namespace ovra
