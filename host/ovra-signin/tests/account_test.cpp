#include "ovra/signin/account.h"

#include <gtest/gtest.h>

#include "stand_in_site.h"

namespace {

using namespace std::chrono_literals;
using ovra::json::Value;
using ovra::signin::ClientLimits;
using ovra::signin::KeptAccount;
using signin_test::CannedAnswer;
using signin_test::StandInSite;

// The kept account in memory: the site setting, the token, and every
// forget counted.
class MemoryAccount final : public KeptAccount {
 public:
  explicit MemoryAccount(Value site, std::optional<std::string> token = std::nullopt)
      : site_(std::move(site)), token_(std::move(token)) {}
  Value site_setting() override { return site_; }
  std::optional<std::string> token() override { return token_; }
  ovra::Status keep_token(const std::string& t) override {
    // Returns before the assignment, so a refused keep leaves the earlier token in place.
    if (refuse_keep) return ovra::fail("The key ring is locked, so the sign-in could not be kept.");
    token_ = t;
    return {};
  }
  ovra::Status forget() override {
    // Counted even when no token is held, which lets a test see that forget was called and not
    // just that the token is gone.
    ++forgets;
    token_.reset();
    return {};
  }
  int forgets = 0;
  bool refuse_keep = false;

 private:
  Value site_;
  std::optional<std::string> token_;
};

// An error comes back in angle brackets, as in "<Could not reach 127.0.0.1.>", so one string
// comparison covers both outcomes and a failure cannot pass for a JSON reply.
std::string reply_text(const ovra::Result<ovra::json::OrderedValue>& r) {
  return r ? ovra::json::to_compact(*r) : "<" + r.error() + ">";
}

TEST(TokenExchange, KeepsTheTokenTheSiteIssuesAndSendsNoCredential) {
  StandInSite site;
  site.answer("/api/token/", {200, R"({"token":"tok-1","extra":1})"});
  // The site setting ends in a slash here, yet the path heard below must be "/api/token/" with no
  // doubled slash. The old token is there to show that it is replaced on success and is not sent
  // along.
  MemoryAccount kept(site.site() + "/", "old-token");
  ASSERT_TRUE(ovra::signin::account_exchange(kept, "the-code", "the-verifier").ok());
  EXPECT_EQ(kept.token(), std::optional<std::string>("tok-1"));
  auto heard = site.heard();
  // ASSERT rather than EXPECT, because heard[0] below would be out of range if nothing had
  // arrived.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].method, "POST");
  EXPECT_EQ(heard[0].path, "/api/token/");
  EXPECT_EQ(heard[0].body, R"({"code":"the-code","verifier":"the-verifier"})");
  EXPECT_EQ(heard[0].header("Content-Type"), "application/json");
  EXPECT_EQ(heard[0].header("User-Agent"), "OvraOffice/0.1.0");
  // An empty value here stands for no credential, although "old-token" was held when the request
  // was made.
  EXPECT_EQ(heard[0].header("Authorization"), "");
}

TEST(TokenExchange, RefusalsSayWhyAndKeepTheTokenHeld) {
  struct Case {
    const char* what;
    CannedAnswer answer;
    const char* sentence;
  };
  // The site's own words are passed on only when "error" is text; an object or a web page gives
  // the general sentence. A 200 is still a failure unless "token" is a non-empty string without
  // line breaks, since the token later travels in a header line, where "\r\n" would begin a new
  // header.
  const Case cases[] = {
      {"400 with a text error", {400, R"({"error":"bad code"})"}, "bad code"},
      {"400 with an error that is not text", {400, R"({"error":{"code":1}})"}, "The site would not issue a token."},
      {"500 with a page", {500, "<html><body>Oops</body></html>", "text/html"}, "The site would not issue a token."},
      {"302 elsewhere", {302, "", "text/html", "https://elsewhere.example/"}, "The site would not issue a token."},
      {"200 with an empty token", {200, R"({"token":""})"}, "The site did not send a token."},
      {"200 with a number", {200, R"({"token":5})"}, "The site did not send a token."},
      {"200 with a line break in it", {200, R"({"token":"a\r\nX-Evil: 1"})"}, "The site did not send a token."},
      {"200 that is not JSON", {200, "token=abc", "text/plain"}, "The site did not send a token."},
      {"200 with nothing", {200, ""}, "The site did not send a token."},
  };
  for (const Case& c : cases) {
    // Each case gets a new site and a new account, so neither an earlier answer nor an earlier
    // token can carry over.
    StandInSite site;
    site.answer("/api/token/", c.answer);
    MemoryAccount kept(site.site(), "old-token");
    auto done = ovra::signin::account_exchange(kept, "c", "v");
    ASSERT_FALSE(done.ok()) << c.what;
    EXPECT_EQ(done.error(), c.sentence) << c.what;
    EXPECT_EQ(kept.token(), std::optional<std::string>("old-token")) << c.what;
  }
}

TEST(TokenExchange, AStoreThatRefusesFailsTheExchange) {
  StandInSite site;
  site.answer("/api/token/", {200, R"({"token":"tok-1"})"});
  MemoryAccount kept(site.site());
  // The site does issue a token here, so the failure can come only from keep_token, and its
  // sentence must reach the caller unchanged.
  kept.refuse_keep = true;
  auto done = ovra::signin::account_exchange(kept, "c", "v");
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), "The key ring is locked, so the sign-in could not be kept.");
}

TEST(TokenExchange, AnInsecureSiteIsNeverSentTheCode) {
  StandInSite site;
  MemoryAccount kept("http://LOCALHOST:" + std::to_string(site.port()));
  auto done = ovra::signin::account_exchange(kept, "c", "v");
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), "The account site is not a secure address, so nothing was sent.");
  EXPECT_TRUE(site.heard().empty());
}

TEST(AccountReadings, CarryTheBearerAndPassTheRepliesOn) {
  StandInSite site;
  site.issue_token("tok-1");
  MemoryAccount kept(site.site(), "tok-1");
  EXPECT_EQ(reply_text(ovra::signin::account_whoami(kept)),
            R"({"status":200,"body":{"name":"Ann Example","username":"ann@example.org"}})");
  EXPECT_EQ(reply_text(ovra::signin::account_destinations(kept)),
            R"({"status":200,"body":{"destinations":[{"broadcast_path":"/live/k3n9x2q/key-abcdefghijklmnop",)"
            R"("code":"k3n9x2q","expired":false,"name":"Main hall"}]}})");
  for (const auto& r : site.heard()) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.header("Authorization"), "Bearer tok-1") << r.path;
    EXPECT_EQ(r.header("User-Agent"), "OvraOffice/0.1.0") << r.path;
  }
  // Checks order as well as content: one request per call, with no extra round trip before or
  // between them.
  EXPECT_EQ(site.paths_heard(), (std::vector<std::string>{"GET /api/whoami/", "GET /api/destinations/"}));
  EXPECT_EQ(kept.forgets, 0);
}

TEST(AccountReadings, ARefusedTokenIsForgottenOnlyByWhoAmI) {
  StandInSite site;
  MemoryAccount kept(site.site(), "revoked");
  // The destinations call comes first on purpose: its 401 must leave the count at 0, so that the
  // single forget seen at the end can belong only to whoami.
  EXPECT_EQ(reply_text(ovra::signin::account_destinations(kept)), R"({"status":401,"body":{"detail":"Invalid token."}})");
  EXPECT_EQ(kept.forgets, 0);
  EXPECT_EQ(reply_text(ovra::signin::account_whoami(kept)), R"({"status":401,"body":{"detail":"Invalid token."}})");
  EXPECT_EQ(kept.forgets, 1);
}

TEST(AccountReadings, BodiesThatAreNotJsonAreNull) {
  struct Case {
    const char* what;
    CannedAnswer answer;
    const char* reply;
  };
  // A body that is empty or is not JSON becomes null while the status is kept, whether that is 204
  // or 500. The last case shows that a JSON body need not be an object and that 2.5 keeps its
  // form.
  const Case cases[] = {
      {"2xx and empty", {204, ""}, R"({"status":204,"body":null})"},
      {"a page", {500, "<html></html>", "text/html"}, R"({"status":500,"body":null})"},
      {"404", {404, ""}, R"({"status":404,"body":null})"},
      {"a list", {200, "[1,2.5]"}, R"({"status":200,"body":[1,2.5]})"},
  };
  for (const Case& c : cases) {
    StandInSite site;
    site.answer("/api/destinations/", c.answer);
    MemoryAccount kept(site.site(), "t");
    EXPECT_EQ(reply_text(ovra::signin::account_destinations(kept)), c.reply) << c.what;
  }
}

TEST(AccountReadings, WithoutATokenNothingIsSentAnywhere) {
  StandInSite site;
  // One address is secure and the other is not, yet both give status 0 and a null body instead of
  // an error: with no token held there is nothing to send, so the kind of site makes no
  // difference.
  for (std::string configured : {site.site(), std::string("http://example.org")}) {
    MemoryAccount kept(configured);
    EXPECT_EQ(reply_text(ovra::signin::account_whoami(kept)), R"({"status":0,"body":null})") << configured;
    EXPECT_EQ(reply_text(ovra::signin::account_destinations(kept)), R"({"status":0,"body":null})") << configured;
  }
  EXPECT_TRUE(site.heard().empty());
}

TEST(AccountReadings, ARedirectIsNotFollowedWithTheBearer) {
  StandInSite other;
  StandInSite site;
  site.answer("/api/whoami/", {302, "", "text/html", other.site() + "/api/whoami/"});
  MemoryAccount kept(site.site(), "tok-1");
  EXPECT_EQ(reply_text(ovra::signin::account_whoami(kept)), R"({"status":302,"body":null})");
  EXPECT_TRUE(other.heard().empty());
  EXPECT_EQ(kept.forgets, 0);
}

TEST(AccountReadings, TransportFailuresNameTheSiteUsed) {
  signin_test::SelfSigned certificate;
  StandInSite unknown(certificate);
  MemoryAccount untrusted(unknown.site(), "tok-1");
  // The sentence names the host without its port, and a certificate failure reads the same as a
  // site that is down.
  EXPECT_EQ(reply_text(ovra::signin::account_whoami(untrusted)), "<Could not reach 127.0.0.1.>");
  EXPECT_TRUE(unknown.heard().empty()) << "nothing reached a site whose certificate is not trusted";

  StandInSite down;
  // The address is taken while the site still runs; after stop() its port has no listener, so the
  // connection fails.
  const std::string gone = down.site();
  down.stop();
  MemoryAccount unreachable(gone, "tok-1");
  EXPECT_EQ(reply_text(ovra::signin::account_whoami(unreachable)), "<Could not reach 127.0.0.1.>");
  // A transport failure says nothing about whether the token is valid, so it must not be
  // forgotten.
  EXPECT_EQ(unreachable.forgets, 0);

  StandInSite slow;
  slow.hold_answers("/api/whoami/");
  MemoryAccount waiting(slow.site(), "tok-1");
  ClientLimits limits;
  // Cuts the total time allowed to 300 ms, because the held answer would otherwise keep the test
  // waiting for the normal limit.
  limits.total = 300ms;
  EXPECT_EQ(reply_text(ovra::signin::account_whoami(waiting, limits)), "<127.0.0.1 took too long to answer.>");
}

TEST(SignOut, TellsTheSiteAndForgets) {
  StandInSite site;
  site.issue_token("tok-1");
  MemoryAccount kept(site.site(), "tok-1");
  ASSERT_TRUE(ovra::signin::account_sign_out(kept).ok());
  EXPECT_EQ(kept.forgets, 1);
  auto heard = site.heard();
  // Guards the heard[0] lookups that follow.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].method + " " + heard[0].path, "POST /api/sign-out/");
  EXPECT_EQ(heard[0].header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(heard[0].body, "");
}

TEST(SignOut, ForgetsWhateverTheNetworkDoes) {
  StandInSite down;
  const std::string gone = down.site();
  down.stop();
  StandInSite slow;
  slow.hold_answers("/api/sign-out/");
  ClientLimits limits;
  // Sign-out is bounded by its own limit, separate from the total one used for the readings.
  limits.sign_out = 300ms;
  struct Case {
    const char* what;
    Value site;
    std::optional<std::string> token;
  };
  // Signing out must succeed and forget exactly once in every case, even when there is no token to
  // forget or the site is one that may not be sent anything.
  const Case cases[] = {
      {"site down", gone, "tok-1"},
      {"site too slow", slow.site(), "tok-1"},
      {"insecure site", "http://example.org", "tok-1"},
      {"no token", slow.site(), std::nullopt},
  };
  for (const Case& c : cases) {
    MemoryAccount kept(c.site, c.token);
    EXPECT_TRUE(ovra::signin::account_sign_out(kept, limits).ok()) << c.what;
    EXPECT_EQ(kept.forgets, 1) << c.what;
  }
  // Two cases share the slow site, but the one without a token sends nothing, so a single request
  // is expected.
  EXPECT_EQ(slow.paths_heard(), std::vector<std::string>{"POST /api/sign-out/"}) << "only the held token was sent";
}

}  // namespace
