// Opening an address for the page: a link on a slide, or one of the few
// secure pages the program itself sends the user to (the account site, the
// download page). Both answer once the address has been handed to the
// desktop; a web browser is watched for a moment first, so that one that
// cannot start says so.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "ovra/platform/opener.h"
#include "ovra/result.h"
#include "ovra/user_press.h"

namespace ovra {

// A mail address without the header fields a mail program could be talked
// into acting on (an attachment taken from the disk, say): of its query
// only "to", "cc", "bcc", "subject" and "body" stay, in their order and as
// written. Any other address is answered unchanged.
std::string safe_mail_address(std::string_view address);

// open_external {url}: only an address a slide link may hold ("That address
// is not one a link may open"), and only after a real press in the window,
// which the gate spends ("A link opens only when it is clicked in the
// slide"): a slide's own script cannot make one. A mail address as
// `safe_mail_address` leaves it; "Could not open the address: {error}".
Status open_external(platform::Opener& opener, UserPressGate& gate, const std::string& url);

// open_in_browser {url}: trimmed of Unicode white space, it must begin with
// "https://", or be plain http to the loopback address with a port,
// "http://127.0.0.1:" and digits ending the address or followed by "/", "?"
// or "#" (letters not folded): "Only a secure web address can be opened";
// "Could not open the browser: {error}", also when the browser's launcher
// stops with a failure within `kBrowserSettle` (the answer waits that long
// for a launcher that is still running).
Status open_in_browser(platform::Opener& opener, const std::string& url);

// Long enough for a launcher that fails to have started and ended on a busy
// machine; one that goes on is a browser at work.
inline constexpr std::chrono::milliseconds kBrowserSettle{5000};

}  // namespace ovra
