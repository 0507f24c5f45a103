// The host's half of the browser's return trip: a listening socket on the
// loopback address, opened before the browser is sent to the account site,
// that waits for the site's redirect to come back with its code, shows the
// browser a small page and hands the query's values on. Nothing here judges
// them: the page made the proof key and the state and checks what comes back.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ovra/json/value.h"
#include "ovra/result.h"

namespace ovra::signin {

// What came back in the request's query. An empty value (`code=`) is
// present and empty.
struct SignInCallback {
  std::optional<std::string> code;
  std::optional<std::string> state;
  std::optional<std::string> error;
};

// {"code", "state", "error"} in that order, an absent value as null.
json::OrderedValue callback_to_reply(const SignInCallback& callback);

// A non-blocking TCP socket listening on 127.0.0.1, closed when the value
// goes (or by `close`). Nothing from outside the machine can reach it.
class Listener {
 public:
  Listener() = default;
  Listener(int fd, uint16_t port) : fd_(fd), port_(port) {}
  Listener(Listener&& o) noexcept : fd_(o.fd_), port_(o.port_) { o.fd_ = -1; }
  Listener& operator=(Listener&& o) noexcept;
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener() { close(); }

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  uint16_t port() const { return port_; }
  void close();

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Binds 127.0.0.1 port 0 and makes the socket non-blocking. Failures:
// "Could not listen: {e}", "Could not read the port: {e}", "Could not set
// the listener: {e}", {e} being the system's text.
Result<Listener> open_signin_listener();

// How long the wait lasts, how often it looks at the clock when nothing
// happens, and how long one connection may take to send its request line.
struct WaitLimits {
  std::chrono::milliseconds deadline{std::chrono::seconds(300)};
  std::chrono::milliseconds poll{120};
  std::chrono::milliseconds request_time{std::chrono::seconds(5)};
};

// The longest request line read; a longer one counts as one without a code.
inline constexpr size_t kRequestLineLimit = 8 * 1024;

// How many connections are read at once; one more drops the oldest, so
// connections left open cannot keep the browser's out.
inline constexpr size_t kOpenConnectionLimit = 32;

// Ends a running wait from another thread: the wait watches it and stops
// as soon as `stop` is called, whenever that is, even before the wait began.
class WaitStop {
 public:
  // "Could not set the listener: {e}" when the system gives no pipe.
  static Result<std::shared_ptr<WaitStop>> open();
  WaitStop(const WaitStop&) = delete;
  WaitStop& operator=(const WaitStop&) = delete;
  ~WaitStop();

  void stop();
  // Readable once stopped.
  int fd() const { return read_; }

 private:
  WaitStop(int read, int write) : read_(read), write_(write) {}
  int read_ = -1;
  int write_ = -1;
};

// What a stopped wait answers.
inline constexpr std::string_view kSignInCancelled = "Sign-in was cancelled. Nothing was changed.";

// Waits on `listener`, which it owns and always closes before answering,
// for the request whose query carries a code or an error together with
// `expected_state`, the state this attempt sent the browser off with; the
// deadline counts from the start of the wait. Every other request (an icon
// fetch, a callback of another attempt, anything else on this machine that
// connects) gets the "Sign-in stopped" page, and a connection that sends
// no whole request line in time (a browser's idle preconnection) is closed
// unanswered; in each case the wait goes on. Connections are read side by
// side, so one that sends nothing holds up none of the others.
// Failures: "Sign-in timed out. Nothing was changed.", `kSignInCancelled`
// once `stop` is stopped, "Could not accept: {e}".
Result<SignInCallback> wait_for_browser(Listener listener, std::string_view expected_state,
                                        const WaitLimits& limits = {}, const WaitStop* stop = nullptr);

// The values of "code", "state" and "error" in a request line's query.
// Keys are matched exactly; a later piece replaces an earlier one; values
// are form-decoded byte by byte ("+" a space, "%" and two hex digits a byte,
// any other "%" kept) and read as UTF-8, invalid sequences as U+FFFD.
SignInCallback parse_callback_query(std::string_view request_line);

// The whole HTTP response the browser is shown: "You are signed in" when a
// code came, "Sign-in stopped" otherwise.
std::string answer_page(bool signed_in);

// Writes `answer_page` to the connection and closes it; a browser that has
// gone away is no failure.
void answer_browser(int connection, bool signed_in);

}  // namespace ovra::signin
