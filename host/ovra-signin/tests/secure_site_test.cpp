/*
 * Tables of addresses with the expected answers pin down which site addresses count as secure and
 * what becomes of the rest. The first two tests take the low-level checks: the secure-or-not
 * decision and cutting the authority out of an address. The last two take what is built around
 * them: the configured account site with its default, and the sentences shown when a request
 * fails. No test opens a connection; each passes text in and compares what comes back.
 */
#include "ovra/signin/secure_site.h"

#include <gtest/gtest.h>

#include "ovra/signin/account.h"

namespace {

using ovra::json::Value;
using ovra::signin::account_site_url;
using ovra::signin::is_secure_site;
using ovra::signin::site_authority;

// Takes the place of a missing result, so that a refusal fits in the same string column as an
// accepted site. No case gives this text as an address, so the two cannot be confused.
const char* const kRefused = "<refused>";

TEST(SecureSite, HttpsAnywhereAndPlainHttpOnlyToThisMachine) {
  struct Case {
    const char* address;
    bool secure;
  };
  const Case cases[] = {
      {"https://ovraoffice.example", true},
      {"https://x.org:8443/path?q#f", true},
      {"  https://x.org  ", true},
      {"http://localhost:8000", true},
      {"http://127.0.0.1", true},
      {"http://127.0.0.1:99999", true},
      {"http://[::1]:8443", true},
      {"http://[::1]", true},
      {"http://127.0.0.1/", true},
      {"http://127.0.0.1:", false},
      {"http://127.0.0.1:8a", false},
      {"http://LOCALHOST", false},
      {"HTTPS://x.org", false},
      {"http://example.org", false},
      {"http://127.0.0.2", false},
      {"http://localhost.evil.org", false},
      {"http://[::2]", false},
      {"https://u@x.org", false},
      {"https://", false},
      {"https://x\\y.org", false},
      {"https://x y.org", false},
      {"https://x\x01y.org", false},
      {"ftp://127.0.0.1", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_secure_site(c.address), c.secure) << c.address;
}

TEST(SecureSite, TheAuthorityEndsAtThePathQueryOrFragment) {
  EXPECT_EQ(site_authority("https://a.org/x", "https://").value_or(kRefused), "a.org");
  EXPECT_EQ(site_authority("https://a.org?x", "https://").value_or(kRefused), "a.org");
  EXPECT_EQ(site_authority("https://a.org#x", "https://").value_or(kRefused), "a.org");
  // The prefix has to match the address, otherwise there is no authority at all.
  EXPECT_EQ(site_authority("https://a.org", "http://").value_or(kRefused), kRefused);
}

TEST(SiteAddress, TrimmedOrTheDefaultAndOnlyWhenSecure) {
  struct Case {
    const char* what;
    Value configured;
    const char* site;
  };
  // Values with nothing left after trimming, and values that are not text, fall back to the
  // default site. Text that names an insecure site is refused instead of being replaced by the
  // default.
  const Case cases[] = {
      {"https with slashes and spaces", "  https://acct.example//  ", "https://acct.example"},
      {"http to localhost", "http://localhost:8000", "http://localhost:8000"},
      {"http to 127.0.0.1", "http://127.0.0.1", "http://127.0.0.1"},
      {"http to [::1]", "http://[::1]:8443", "http://[::1]:8443"},
      {"blank", "   ", "https://ovraoffice.example"},
      {"only slashes", "///", "https://ovraoffice.example"},
      {"absent", nullptr, "https://ovraoffice.example"},
      {"not text", 12, "https://ovraoffice.example"},
      {"a colon and no digits", "http://127.0.0.1:", kRefused},
      {"capital host", "http://LOCALHOST", kRefused},
      {"another http host", "http://acct.example", kRefused},
      {"a user before the host", "https://u@acct.example", kRefused},
  };
  for (const Case& c : cases) {
    auto got = account_site_url(c.configured);
    if (!got) {
      EXPECT_EQ(got.error(), "The account site is not a secure address, so nothing was sent.") << c.what;
    }
    // Compared for refusals too: a case expected to be refused that yields a site fails here,
    // where the check of the error text above would have been skipped.
    EXPECT_EQ(got ? *got : std::string(kRefused), c.site) << c.what;
  }
}

TEST(SiteAddress, TransportSentencesNameTheHostUsed) {
  using ovra::signin::network_error_text;
  // Scheme, port and path are left out of the sentence, while the brackets of an IPv6 host stay.
  // The flag chooses the timeout wording.
  EXPECT_EQ(network_error_text("http://127.0.0.1:4000", false), "Could not reach 127.0.0.1.");
  EXPECT_EQ(network_error_text("https://acct.example/x", true), "acct.example took too long to answer.");
  EXPECT_EQ(network_error_text("http://[::1]:8443", false), "Could not reach [::1].");
}

}  // namespace
