// The account site's web service, as the host calls it: every call that
// carries the user's credential is made here, so the token never reaches
// the web view. The client trades the browser's code for a token, asks who
// is signed in and which streaming destinations the account has, and tells
// the site when the user signs out; it hands the site's replies on as they
// came and judges only what the token exchange needs.
//
// Every call reads the site and the token afresh and builds its own
// connection: libcurl over http or https only, certificates checked,
// redirects never followed (a bearer header must not travel on to another
// address), the user agent "OvraOffice/0.1.0". All calls block; the host
// runs them on worker threads.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "ovra/json/value.h"
#include "ovra/result.h"

namespace ovra::signin {

// The family's account site, used when `accountSite` is absent or blank.
inline constexpr std::string_view kDefaultSite = "https://ovraoffice.example";
inline constexpr std::string_view kUserAgent = "OvraOffice/0.1.0";
inline constexpr const char* kInsecureSite = "The account site is not a secure address, so nothing was sent.";

// What the client needs of the account kept on this computer. The host
// program keeps it: the token in the user's key ring, the rest in
// settings.json.
class KeptAccount {
 public:
  virtual ~KeptAccount() = default;
  // The `accountSite` setting as stored now, null when absent.
  virtual json::Value site_setting() = 0;
  // The token, or none; reading never fails.
  virtual std::optional<std::string> token() = 0;
  // Keeps a new token in place of any earlier one.
  virtual Status keep_token(const std::string& token) = 0;
  // Forgets the token, the name and the cached answer.
  virtual Status forget() = 0;
};

// How long a call may take. Tests shorten them.
struct ClientLimits {
  std::chrono::milliseconds connect{std::chrono::seconds(15)};
  std::chrono::milliseconds total{std::chrono::seconds(30)};
  // The sign-out's limit, for the connection and the whole call alike.
  std::chrono::milliseconds sign_out{std::chrono::seconds(4)};
};

// A reply of the site as the page receives it: the HTTP status (0 when no
// token is held and nothing was sent) and the body read as JSON, null when
// it is empty, not JSON or did not arrive whole.
struct AccountReply {
  long status = 0;
  json::Value body;
};

// {"status", "body"} in that order.
json::OrderedValue account_reply_to_json(const AccountReply& reply);

// The site address from the configured setting: a text trimmed of white
// space and of every "/" at its end, else `kDefaultSite`; refused with
// `kInsecureSite` when `is_secure_site` refuses it.
Result<std::string> account_site_url(const json::Value& configured);

// The sentence for a request that got no answer, naming the host it was
// sent to: "{host} took too long to answer." after a time-out, "Could not
// reach {host}." otherwise.
std::string network_error_text(std::string_view site, bool timed_out);

// POST {site}/api/token/ {"code", "verifier"} without a credential, and the
// token kept. Failures: the site address's, a transport sentence, the
// reply's "error" text on a refusal ("The site would not issue a token."
// without one), "The site did not send a token." for a 2xx reply without a
// usable token, or the store's sentence. A failure keeps any token held.
Status exchange_token(KeptAccount& kept, const std::string& code, const std::string& verifier,
                      const ClientLimits& limits = {});

// GET {site}{path} with the bearer credential. Without a token: status 0
// and no request, whatever the site. With `forget_on_401`, a 401 forgets
// the account before the reply is answered (the forget's failure instead).
Result<AccountReply> account_get(KeptAccount& kept, std::string_view path, bool forget_on_401,
                                 const ClientLimits& limits = {});

// Tells the site within the sign-out limit if it can (token held, secure
// site), ignoring its answer, then forgets the account in every case;
// answers only the forget's failure.
Status account_post_sign_out(KeptAccount& kept, const ClientLimits& limits = {});

// The commands' bodies, as the page calls them.
Status account_exchange(KeptAccount& kept, const std::string& code, const std::string& verifier,
                        const ClientLimits& limits = {});
Result<json::OrderedValue> account_whoami(KeptAccount& kept, const ClientLimits& limits = {});
Result<json::OrderedValue> account_destinations(KeptAccount& kept, const ClientLimits& limits = {});
Status account_sign_out(KeptAccount& kept, const ClientLimits& limits = {});

}  // namespace ovra::signin
