/*
 * Receives the browser's return from the account site over a loopback socket. open_signin_listener
 * must come first, since its port is needed for the return address; the Listener is then moved
 * into wait_for_browser, which runs one poll loop over the listener, the stop pipe and the open
 * connections. Request lines are gathered by read_more, taken apart by parse_callback_query and
 * answered by answer_browser. Another thread may end the loop through WaitStop, which has to
 * outlive the wait because only a plain pointer to it is held.
 */
#include "ovra/signin/listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "ovra/unicode_space.h"
#include "ovra/utf8.h"

namespace ovra::signin {
namespace {

using Clock = std::chrono::steady_clock;

std::string system_text(int error) { return std::system_category().message(error); }

json::OrderedValue optional_text(const std::optional<std::string>& v) {
  return v ? json::OrderedValue(*v) : json::OrderedValue(nullptr);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One pass decodes each input byte once, so "%2B" gives a plus sign and not a space, while
// "a+b%3D" gives "a b=". UTF-8 is repaired only after the bytes are joined, because one character
// may span several escapes, as in "%C3%A9".
std::string form_decode(std::string_view value) {
  std::string bytes;
  bytes.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < value.size() && hex_digit(value[i + 1]) >= 0 && hex_digit(value[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_digit(value[i + 1]) * 16 + hex_digit(value[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  return utf8_lossy(bytes);
}

// The second piece of the line split at Unicode white space, or empty.
std::string_view request_target(std::string_view line) {
  // For "GET /?code=a HTTP/1.1" this yields "/?code=a". The result is a view into line and lasts
  // no longer than it does.
  size_t i = 0, piece = 0;
  while (i < line.size()) {
    auto [c, n] = detail::code_point_at(line, i);
    if (n > 0 && detail::is_unicode_space(c)) {
      i += n;
      continue;
    }
    size_t start = i;
    while (i < line.size()) {
      auto [d, m] = detail::code_point_at(line, i);
      if (m > 0 && detail::is_unicode_space(d)) break;
      // A byte that decodes to length 0 still moves the index by one, so the loop cannot stall.
      i += m > 0 ? m : 1;
    }
    if (++piece == 2) return line.substr(start, i - start);
  }
  return {};
}

void close_fd(int fd) {
  if (fd >= 0) ::close(fd);
}

// Milliseconds left until `end`, never below zero, for poll().
int millis_until(Clock::time_point end) {
  // Part of a millisecond is cut off, so 0.4 ms becomes 0: poll then returns at once and the wait
  // loop looks at the clock again.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// One connection being read: what it has sent of its request line so far,
// and until when it may go on.
struct Incoming {
  int fd = -1;
  // Set once on accepting and not moved when bytes arrive, so sending slowly does not buy more
  // time.
  Clock::time_point until;
  std::string line;
};

// more keeps the connection in the list, line has its text parsed, too_long is answered as a
// request without a code, and gone is closed without a page.
enum class Read { more, line, too_long, gone };

// Takes what the connection has sent, up to and including the first line
// feed; the end of the stream ends the line too. Whatever else came in the
// same pieces (the headers) is read along and dropped.
Read read_more(Incoming& in) {
  char buffer[4096];
  for (;;) {
    // The socket is non-blocking, so the loop reads until a line feed, the limit, the end of the
    // stream or EAGAIN, which means wait for the next poll.
    ssize_t n = ::recv(in.fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Read::more : Read::gone;
    if (n == 0) return Read::line;
    std::string_view got(buffer, static_cast<size_t>(n));
    size_t feed = got.find('\n');
    in.line.append(got.substr(0, feed == std::string_view::npos ? got.size() : feed + 1));
    // The limit includes the line feed. A line of 8192 bytes ending in one is accepted; 8192 bytes
    // without one are refused, since the feed would be byte 8193.
    if (in.line.size() > kRequestLineLimit || (feed == std::string_view::npos && in.line.size() == kRequestLineLimit))
      return Read::too_long;
    if (feed != std::string_view::npos) return Read::line;
  }
}

// Errors accept() reports for a connection that failed on its way in: the
// next one may be fine.
bool passing_accept_error(int e) {
  switch (e) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names have the same value, a second case label would not compile.
    case EWOULDBLOCK:
#endif
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case ENETUNREACH:
      return true;
    // Anything else, such as running out of file descriptors, ends the whole wait with a failure.
    default:
      return false;
  }
}

}  // namespace

json::OrderedValue callback_to_reply(const SignInCallback& callback) {
  json::OrderedValue r = json::OrderedValue::object();
  r["code"] = optional_text(callback.code);
  r["state"] = optional_text(callback.state);
  r["error"] = optional_text(callback.error);
  return r;
}

// The socket held so far is closed before the other's is taken over. Without the self check,
// assigning a listener to itself would close its own socket.
Listener& Listener::operator=(Listener&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = o.fd_;
    port_ = o.port_;
    o.fd_ = -1;
  }
  return *this;
}

void Listener::close() {
  close_fd(fd_);
  // The -1 makes a second close, including the destructor's, do nothing.
  fd_ = -1;
}

Result<Listener> open_signin_listener() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail("Could not listen: " + system_text(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port 0 lets the system pick a free port, which getsockname reads back below.
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A full queue drops the browser's connection for a second or more:
  // leave room for whatever else connects before the wait takes them in.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    // errno is saved first because closing the socket may change it.
    int e = errno;
    close_fd(fd);
    return fail("Could not listen: " + system_text(e));
  }
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    int e = errno;
    close_fd(fd);
    return fail("Could not read the port: " + system_text(e));
  }
  int flags = ::fcntl(fd, F_GETFL);
  // The accept loop in wait_for_browser relies on this: it accepts until EAGAIN, and a blocking
  // socket would hang there once the queue is empty.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    int e = errno;
    close_fd(fd);
    return fail("Could not set the listener: " + system_text(e));
  }
  return Listener(fd, ntohs(bound.sin_port));
}

Result<std::shared_ptr<WaitStop>> WaitStop::open() {
  int ends[2];
  // The non-blocking end keeps stop from hanging on a full pipe, and O_CLOEXEC keeps both ends out
  // of programs the host starts.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return fail("Could not set the listener: " + system_text(errno));
  // The constructor is private, so std::make_shared could not reach it.
  return std::shared_ptr<WaitStop>(new WaitStop(ends[0], ends[1]));
}

WaitStop::~WaitStop() {
  close_fd(read_);
  close_fd(write_);
}

void WaitStop::stop() {
  // One byte is enough and stays until the pipe goes; a full pipe is
  // already stopped.
  const char byte = 1;
  while (::write(write_, &byte, 1) < 0 && errno == EINTR) {
  }
}

// Each round drops connections that have run out of time, polls, checks the stop, reads what
// arrived and then accepts newcomers. The listener is taken by value, so every return closes it.
Result<SignInCallback> wait_for_browser(Listener listener, std::string_view expected_state, const WaitLimits& limits,
                                        const WaitStop* stop) {
  const auto deadline = Clock::now() + limits.deadline;
  std::vector<Incoming> open;
  // Closes every connection still being read, unanswered.
  auto close_open = [&open] {
    for (Incoming& in : open) close_fd(in.fd);
    open.clear();
  };
  std::vector<pollfd> watched;
  for (;;) {
    auto now = Clock::now();
    if (now >= deadline) {
      close_open();
      return fail("Sign-in timed out. Nothing was changed.");
    }
    // The poll ends at the earliest of the deadline, the poll interval and the first connection to
    // run out of time.
    auto wake = std::min(deadline, now + limits.poll);
    std::erase_if(open, [&](Incoming& in) {
      if (in.until > now) {
        wake = std::min(wake, in.until);
        return false;
      }
      close_fd(in.fd);
      return true;
    });

    // The listener first, then the stop, then one entry per connection.
    watched.assign({pollfd{listener.fd(), POLLIN, 0}, pollfd{stop ? stop->fd() : -1, POLLIN, 0}});
    // The entry for open[i] is watched[i + 2], so open must not gain or lose elements until the
    // read loop is done.
    for (const Incoming& in : open) watched.push_back(pollfd{in.fd, POLLIN, 0});
    int ready = ::poll(watched.data(), watched.size(), millis_until(wake));
    if (ready < 0 && errno != EINTR) {
      close_open();
      return fail("Could not accept: " + system_text(errno));
    }
    // After a time-out or an interrupting signal, going round again checks the deadline and the
    // connections' times.
    if (ready <= 0) continue;
    // The stop is checked before the connections, so a cancellation wins over a callback that
    // arrives in the same round. Without a stop the entry's descriptor is -1, which poll ignores.
    if (watched[1].revents != 0) {
      close_open();
      return fail(std::string(kSignInCancelled));
    }

    for (size_t i = 0; i < open.size(); ++i) {
      if (watched[i + 2].revents == 0) continue;
      Incoming& in = open[i];
      Read read = read_more(in);
      if (read == Read::more) continue;
      if (read == Read::gone) {
        close_fd(in.fd);
      } else {
        SignInCallback callback;
        if (read == Read::line) callback = parse_callback_query(in.line);
        // A missing state never equals expected_state, not even an empty one. An empty code still
        // counts as present, as in "code=&state=s" when "s" is expected.
        bool ours = (callback.code || callback.error) && callback.state == expected_state;
        if (ours) {
          answer_browser(in.fd, callback.code.has_value());
          // answer_browser has already closed this descriptor; without the -1, close_open would
          // close the same number again.
          in.fd = -1;
          close_open();
          return callback;
        }
        answer_browser(in.fd, false);
      }
      in.fd = -1;
    }
    // Finished connections are removed only now, which keeps the indices in step during the loop
    // above and frees places before new ones are accepted.
    std::erase_if(open, [](const Incoming& in) { return in.fd < 0; });

    if (watched[0].revents == 0) continue;
    for (;;) {
      int connection = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (connection < 0) {
        int e = errno;
        // A connection that failed on its way in is skipped and the next one tried; EAGAIN means
        // the queue is empty and ends the accepting for this round.
        if (passing_accept_error(e) && e != EAGAIN && e != EWOULDBLOCK) continue;
        if (passing_accept_error(e)) break;
        close_open();
        return fail("Could not accept: " + system_text(e));
      }
      // New connections go to the back, so the front is the oldest: the 33rd to be open at once
      // pushes out the first.
      if (open.size() == kOpenConnectionLimit) {
        close_fd(open.front().fd);
        open.erase(open.begin());
      }
      open.push_back(Incoming{connection, Clock::now() + limits.request_time, {}});
    }
  }
}

// For "GET /?code=ab&state=s%31 HTTP/1.1" the result is code "ab" and state "s1". A piece without
// "=" is passed over, so a bare "code" leaves the value absent, while "code=" sets it to empty
// text.
SignInCallback parse_callback_query(std::string_view request_line) {
  SignInCallback out;
  std::string_view target = request_target(request_line);
  size_t mark = target.find('?');
  if (mark == std::string_view::npos) return out;
  std::string_view query = target.substr(mark + 1);
  for (;;) {
    size_t amp = query.find('&');
    // Without a further "&", amp is npos and substr takes the rest of the query as the last piece.
    std::string_view piece = query.substr(0, amp);
    size_t eq = piece.find('=');
    if (eq != std::string_view::npos) {
      std::string_view key = piece.substr(0, eq);
      std::optional<std::string>* slot = key == "code" ? &out.code
                                         : key == "state" ? &out.state
                                         : key == "error" ? &out.error
                                                          : nullptr;
      if (slot) *slot = form_decode(piece.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

// The page is built from fixed texts alone, so nothing from the request's query is echoed to the
// browser. Content-Length is taken from the finished body.
std::string answer_page(bool signed_in) {
  const char* heading = signed_in ? "You are signed in" : "Sign-in stopped";
  const char* text =
      signed_in ? "You can close this tab and go back to where you started." : "Nothing was shared. You can close this tab.";
  std::string body = std::string("<!doctype html><html><head><meta charset=\"utf-8\"><title>") + heading +
                     "</title><style>body{font-family:system-ui,sans-serif;display:flex;align-items:center;"
                     "justify-content:center;height:100vh;margin:0;background:#f6f7f9;color:#16181d}"
                     "div{text-align:center}h1{font-size:20px;margin:0 0 8px}p{color:#6b7488;margin:0}</style>"
                     "</head><body><div><h1>" +
                     heading + "</h1><p>" + text + "</p></div></body></html>";
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Takes over the descriptor and closes it on every path, so the caller must not use or close it
// afterwards.
void answer_browser(int connection, bool signed_in) {
  const std::string response = answer_page(signed_in);
  size_t sent = 0;
  while (sent < response.size()) {
    // MSG_NOSIGNAL turns a browser that has gone away into an error return; otherwise SIGPIPE
    // could end the host.
    ssize_t n = ::send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  // Closing with unread bytes waiting would reset the connection, and a
  // browser may then drop the page it was just sent: take what is there.
  ::shutdown(connection, SHUT_WR);
  char sink[4096];
  while (::recv(connection, sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
  close_fd(connection);
}

}  // namespace ovra::signin
