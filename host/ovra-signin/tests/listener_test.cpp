/*
 * Tests the listener that receives the browser's return from sign-in, from parsing the request
 * line to the page sent back and the closing of the port. Most listener tests make their
 * BrowserConnections first, then move the listener into a wait on another thread, and finally read
 * what each connection was answered. The port number has to be read before that move. The state
 * "xyz" ties the tests together: start_wait expects it, and only a callback carrying it may end
 * the wait with a result.
 */
#include "ovra/signin/listener.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "browser_peer.h"

namespace {

using namespace std::chrono_literals;
using ovra::signin::answer_page;
using ovra::signin::open_signin_listener;
using ovra::signin::parse_callback_query;
using ovra::signin::SignInCallback;
using ovra::signin::wait_for_browser;
using ovra::signin::WaitStop;
using ovra::signin::WaitLimits;
using signin_test::BrowserConnection;
using signin_test::get;

// Stands for an absent value, so that a missing parameter and an empty one ("") stay distinct in
// the comparisons.
const char* const kNone = "<none>";

std::string shown(const std::optional<std::string>& v) { return v ? *v : kNone; }

// Held as full literal text, headers included, so any change to the page's wording or style must
// be made here too, along with its Content-Length.
const std::string kSignedInPage =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 451\r\nConnection: close\r\n\r\n"
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>You are signed in</title><style>"
    "body{font-family:system-ui,sans-serif;display:flex;align-items:center;justify-content:center;height:100vh;"
    "margin:0;background:#f6f7f9;color:#16181d}div{text-align:center}h1{font-size:20px;margin:0 0 8px}"
    "p{color:#6b7488;margin:0}</style></head><body><div><h1>You are signed in</h1>"
    "<p>You can close this tab and go back to where you started.</p></div></body></html>";

const std::string kStoppedPage =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 434\r\nConnection: close\r\n\r\n"
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Sign-in stopped</title><style>"
    "body{font-family:system-ui,sans-serif;display:flex;align-items:center;justify-content:center;height:100vh;"
    "margin:0;background:#f6f7f9;color:#16181d}div{text-align:center}h1{font-size:20px;margin:0 0 8px}"
    "p{color:#6b7488;margin:0}</style></head><body><div><h1>Sign-in stopped</h1>"
    "<p>Nothing was shared. You can close this tab.</p></div></body></html>";

TEST(CallbackQuery, TakesCodeStateAndErrorAsTheBrowserSentThem) {
  struct Case {
    const char* line;
    const char* code;
    const char* state;
    const char* error;
  };
  // The table fixes the parsing rules. "a%20b+c%2" becomes "a b c%2": both %20 and "+" turn into
  // spaces, while a cut-off or non-hex escape stays as written. The last of two equal keys wins,
  // keys are case-sensitive, and only the first "=" splits. "code" without "=" is absent but
  // "code=" is empty. The byte %FF is not valid UTF-8 and becomes U+FFFD. The path is not checked,
  // and a no-break space ends the target just as a plain space does.
  const Case cases[] = {
      {"GET /callback?code=abc&state=xyz HTTP/1.1\r\n", "abc", "xyz", kNone},
      {"GET /callback?error=access_denied&state=s HTTP/1.1", kNone, "s", "access_denied"},
      {"GET /callback?code=c&error=e HTTP/1.1", "c", kNone, "e"},
      {"GET /callback?code=a%20b+c%2 HTTP/1.1", "a b c%2", kNone, kNone},
      {"GET /callback?code=%zz HTTP/1.1", "%zz", kNone, kNone},
      {"GET /callback?code=%4a%4A HTTP/1.1", "JJ", kNone, kNone},
      {"GET /callback?code=1&code=2 HTTP/1.1", "2", kNone, kNone},
      {"GET /callback?CODE=1&state=s HTTP/1.1", kNone, "s", kNone},
      {"GET /callback?code&state=s HTTP/1.1", kNone, "s", kNone},
      {"GET /callback?code= HTTP/1.1", "", kNone, kNone},
      {"GET /callback?code=a=b HTTP/1.1", "a=b", kNone, kNone},
      {"GET /elsewhere?code=abc HTTP/1.1", "abc", kNone, kNone},
      {"GET /callback?code=%FF HTTP/1.1", "\xEF\xBF\xBD", kNone, kNone},
      {"GET /favicon.ico HTTP/1.1", kNone, kNone, kNone},
      {"GET /callback HTTP/1.1", kNone, kNone, kNone},
      {"  GET\t /x?state=t\xC2\xA0HTTP/1.1", kNone, "t", kNone},
      {"GET", kNone, kNone, kNone},
      {"", kNone, kNone, kNone},
  };
  for (const Case& c : cases) {
    SignInCallback got = parse_callback_query(c.line);
    EXPECT_EQ(shown(got.code), c.code) << c.line;
    EXPECT_EQ(shown(got.state), c.state) << c.line;
    EXPECT_EQ(shown(got.error), c.error) << c.line;
  }
}

TEST(CallbackQuery, AnswersTheThreeKeysInOrderWithNulls) {
  // state is left unset and error is set to empty, so the reply must show null for the first and
  // "" for the second.
  SignInCallback c;
  c.code = "abc";
  c.error = "";
  EXPECT_EQ(ovra::json::to_compact(ovra::signin::callback_to_reply(c)), R"({"code":"abc","state":null,"error":""})");
}

TEST(AnswerPage, IsTheFixedPageWithItsByteLength) {
  EXPECT_EQ(answer_page(true), kSignedInPage);
  EXPECT_EQ(answer_page(false), kStoppedPage);
  for (bool in : {true, false}) {
    std::string page = answer_page(in);
    // Adding 4 steps over the blank line that ends the headers, so the subtraction below counts
    // body bytes alone.
    size_t body = page.find("\r\n\r\n") + 4;
    EXPECT_NE(page.find("Content-Length: " + std::to_string(page.size() - body) + "\r\n"), std::string::npos);
  }
}

// The wait, started once the browser's connections are all made, so what
// each one sent is already there when it is taken in. This attempt's state
// is "xyz".
std::future<ovra::Result<SignInCallback>> start_wait(ovra::signin::Listener listener, WaitLimits limits,
                                                     const WaitStop* stop = nullptr) {
  // The listener is moved into the task, which has to be mutable so that it can move it on into
  // the wait. stop is held as a bare pointer, so its target must outlive the returned future.
  return std::async(std::launch::async, [l = std::move(listener), limits, stop]() mutable {
    return wait_for_browser(std::move(l), "xyz", limits, stop);
  });
}

TEST(Listener, OnlyThisAttemptsCallbackEndsTheWait) {
  auto listener = open_signin_listener();
  ASSERT_TRUE(listener.ok()) << listener.error();
  const uint16_t port = listener->port();
  ASSERT_GT(port, 0);

  // Sends nothing and stays open, whereas the next one closes its sending side at once. The first
  // is closed unanswered, but the second, having reached its end, gets the stopped page.
  BrowserConnection idle(port);
  BrowserConnection empty(port);
  ::shutdown(empty.fd, SHUT_WR);
  BrowserConnection icon(port, get("/favicon.ico"));
  BrowserConnection partial(port, "GET /callback?code=half");
  // Over 9000 bytes before the line ends. Even with the right state at its end, it must be turned
  // away.
  BrowserConnection huge(port, "GET /callback?code=" + std::string(9000, 'x') + "&state=xyz HTTP/1.1\r\n\r\n");
  // Anything on this machine can connect first: a callback of another
  // attempt, or with no state, is turned away and the wait goes on.
  BrowserConnection other(port, get("/callback?code=forged&state=xyzz"));
  BrowserConnection declined(port, get("/callback?error=access_denied&state=other"));
  BrowserConnection stateless(port, get("/callback?code=forged"));
  // Made last, so the connections that must not end the wait are already queued ahead of the one
  // that does.
  BrowserConnection browser(port, get("/callback?code=abc&state=xyz"));

  WaitLimits limits;
  // Shortens the time a connection may take over its request line, so the idle and partial ones
  // are given up soon.
  limits.request_time = 200ms;
  // get() returns only when the wait is over; the answers read below are by then in the sockets'
  // buffers.
  auto waited = start_wait(std::move(*listener), limits).get();
  ASSERT_TRUE(waited.ok()) << waited.error();
  EXPECT_EQ(shown(waited->code), "abc");
  EXPECT_EQ(shown(waited->state), "xyz");
  EXPECT_EQ(shown(waited->error), kNone);

  EXPECT_EQ(idle.answer(), "") << "an idle connection is closed unanswered";
  EXPECT_EQ(partial.answer(), "") << "a request line that never ends is closed unanswered";
  // read_to_end adds "<reset>" if a connection breaks off, so an exact match also shows that each
  // page arrived whole and was closed in order, even for the oversized request.
  for (BrowserConnection* c : {&empty, &icon, &huge, &other, &declined, &stateless}) EXPECT_EQ(c->answer(), kStoppedPage);
  EXPECT_EQ(browser.answer(), kSignedInPage);

  EXPECT_LT(signin_test::connect_to(port), 0) << "the port is closed once the wait has answered";
}

TEST(Listener, ConnectionsThatSendNothingHoldUpNoOther) {
  auto listener = open_signin_listener();
  ASSERT_TRUE(listener.ok()) << listener.error();
  const uint16_t port = listener->port();
  // Held by pointer because BrowserConnection closes its descriptor when destroyed: if the vector
  // copied its elements while growing, the destroyed originals would close sockets still in use.
  std::vector<std::unique_ptr<BrowserConnection>> idle;
  for (int i = 0; i < 20; ++i) idle.push_back(std::make_unique<BrowserConnection>(port));
  BrowserConnection browser(port, get("/callback?code=abc&state=xyz"));

  // The idle ones, taken in first, may each wait an hour: an answer to the
  // browser comes while all of them are still open. The browser gives up
  // after a minute only so that a wait that takes them one by one fails
  // instead of hanging.
  WaitLimits limits;
  limits.request_time = std::chrono::hours(1);
  timeval guard{60, 0};
  // After 60 seconds without data recv fails, so answer() returns text ending in "<reset>", which
  // cannot equal the page.
  ASSERT_EQ(::setsockopt(browser.fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard), 0);
  auto waited = start_wait(std::move(*listener), limits);
  // Read before waited.get(), because the point is that the answer comes while the idle
  // connections are still open.
  std::string answer = browser.answer();
  // Closed, they let a wait that takes them one by one end too.
  if (answer != kSignedInPage) idle.clear();
  EXPECT_EQ(answer, kSignedInPage) << "the browser was not answered while the idle connections were open";
  ASSERT_TRUE(waited.get().ok());
  for (auto& c : idle) EXPECT_EQ(c->answer(), "") << "an idle connection is closed unanswered once the wait ends";
}

TEST(Listener, AnErrorOfThisAttemptEndsTheWaitWithTheStoppedPage) {
  auto listener = open_signin_listener();
  ASSERT_TRUE(listener.ok()) << listener.error();
  BrowserConnection browser(listener->port(), get("/callback?error=access_denied&state=xyz"));
  auto waited = start_wait(std::move(*listener), {}).get();
  // A declined sign-in is still a successful wait: the error travels in the callback's own field,
  // not in the Result.
  ASSERT_TRUE(waited.ok()) << waited.error();
  EXPECT_EQ(shown(waited->code), kNone);
  EXPECT_EQ(shown(waited->state), "xyz");
  EXPECT_EQ(shown(waited->error), "access_denied");
  EXPECT_EQ(browser.answer(), kStoppedPage);
}

TEST(Listener, NoRequestBeforeTheDeadlineTimesOutAndClosesThePort) {
  auto listener = open_signin_listener();
  ASSERT_TRUE(listener.ok()) << listener.error();
  const uint16_t port = listener->port();
  WaitLimits limits;
  // The deadline limits the whole wait, unlike request_time, which limits one connection.
  limits.deadline = 300ms;
  auto waited = start_wait(std::move(*listener), limits).get();
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error(), "Sign-in timed out. Nothing was changed.");
  EXPECT_LT(signin_test::connect_to(port), 0);
  // connect_to restores errno after closing its socket, so this is the reason the connect itself
  // failed: no listener is left on the port.
  EXPECT_EQ(errno, ECONNREFUSED);
}

TEST(Listener, AStoppedWaitEndsAtOnceAndClosesItsPortAndConnections) {
  // Covers a stop given before the wait begins, which must not be lost, as well as one given after
  // the task is started.
  for (bool before : {true, false}) {
    auto listener = open_signin_listener();
    ASSERT_TRUE(listener.ok()) << listener.error();
    const uint16_t port = listener->port();
    auto stop = WaitStop::open();
    ASSERT_TRUE(stop.ok()) << stop.error();
    BrowserConnection idle(port);
    if (before) (*stop)->stop();
    // waited is declared after stop, so it is destroyed first, and a future from std::async blocks
    // there until its task ends. The pointer therefore stays valid even if an assertion leaves the
    // loop early.
    auto waited = start_wait(std::move(*listener), {}, stop->get());
    if (!before) (*stop)->stop();
    auto got = waited.get();
    ASSERT_FALSE(got.ok()) << "stopped " << (before ? "before" : "during") << " the wait";
    EXPECT_EQ(got.error(), "Sign-in was cancelled. Nothing was changed.");
    EXPECT_LT(signin_test::connect_to(port), 0);
    // Searches for "HTTP/" instead of expecting an empty answer, since the connection may end in a
    // reset, which reads as "<reset>".
    EXPECT_EQ(idle.answer().find("HTTP/"), std::string::npos) << "a connection left is not answered";
  }
}

TEST(Listener, EachListenerHasAPortOfItsOwn) {
  auto a = open_signin_listener();
  auto b = open_signin_listener();
  ASSERT_TRUE(a.ok() && b.ok());
  // Both listeners are open at the same moment, so neither can be reusing a port the other has
  // given up.
  EXPECT_NE(a->port(), b->port());
  const uint16_t port = a->port();
  // Closing directly, with no wait ever started, must free the port as well.
  a->close();
  EXPECT_LT(signin_test::connect_to(port), 0);
}

}  // namespace
