// GET over https and nothing else: libcurl with the peer's certificate and
// host name verified, no other protocol allowed, redirects included.
// Addresses of any other scheme are refused before anything is sent.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "ovra/result.h"

namespace ovra::window {

struct HttpsOptions {
  // Certificates to trust instead of the system's (tests: their own
  // authority); empty for the system's.
  std::string ca_file;
  long connect_seconds = 20;
  // A transfer slower than one byte a second for this long is given up.
  long stall_seconds = 60;
  // The whole transfer; 0 for no limit.
  long total_seconds = 0;
};

// "{address} is not an https address" unless it is one. The calls below
// refuse such an address with it before anything is sent; their other
// failures are the client's own text ("Couldn't connect to server", "SSL
// certificate problem: ...").
Status require_https(const std::string& address);

struct HttpsReply {
  long status = 0;
  std::string body;
};

// The whole answer, when it is at most `limit` bytes; a longer one fails
// with "the answer is larger than {limit} bytes".
Result<HttpsReply> https_get(const std::string& address, uint64_t limit, const HttpsOptions& options);

// A 200 answer handed over piece by piece: `started` once, with the length
// the server announced if any, then `piece` for every piece; a piece
// answered false stops the transfer with that piece's failure. Any other
// status is the failure "the server answered {status}". Answers the number
// of bytes received.
Result<uint64_t> https_download(const std::string& address, uint64_t limit, const HttpsOptions& options,
                                const std::function<void(std::optional<uint64_t>)>& started,
                                const std::function<Status(std::span<const uint8_t>)>& piece);

}  // namespace ovra::window
