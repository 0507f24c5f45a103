/*
 * Fetches https addresses with libcurl, either into memory or piece by piece to a callback. Both
 * public functions fill a Transfer and pass it to run, which sets up the request; on_write then
 * receives the body, keeps the size limit and notes why it stopped. The two differ in how they
 * treat a status other than 200.
 */
#include "ovra/window/https_get.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "ovra/window/app_config.h"

namespace ovra::window {

namespace {

void init_once() {
  // libcurl's global setup has to come before the first handle; call_once makes other threads wait
  // until it is done.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// Links run with on_write for one request. It must outlive the transfer, because curl holds only a
// pointer to it.
struct Transfer {
  uint64_t limit = 0;
  uint64_t received = 0;
  CURL* curl = nullptr;
  bool checked_status = false;
  long status = 0;
  // Bodies of answers other than 200 are dropped, not handed on.
  bool passing = false;
  std::function<void(std::optional<uint64_t>)> started;
  std::function<Status(std::span<const uint8_t>)> piece;
  std::string failure;
};

// Called by curl for each chunk of the body. Returning n says that all of it was taken; the error
// value makes curl stop.
size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  // The status is looked up once, at the first chunk, because it decides whether the body is
  // handed on.
  if (!t->checked_status) {
    t->checked_status = true;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &t->status);
    t->passing = t->status == 200;
    if (t->passing && t->started) {
      curl_off_t length = -1;
      curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      // curl reports -1 when the server gave no length, which becomes an empty optional.
      t->started(length >= 0 ? std::optional<uint64_t>(static_cast<uint64_t>(length)) : std::nullopt);
    }
  }
  // Claiming the bytes lets the transfer end normally, so the caller still gets the status.
  if (!t->passing) return n;
  // Checked before anything is handed on: with a limit of 100 and 90 received, a chunk of 10
  // passes and one of 11 stops the transfer.
  if (t->received + n > t->limit) {
    t->failure = "the answer is larger than " + std::to_string(t->limit) + " bytes";
    return CURL_WRITEFUNC_ERROR;
  }
  t->received += n;
  Status taken = t->piece({reinterpret_cast<const uint8_t*>(data), n});
  if (!taken) {
    t->failure = taken.error();
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

// Runs one GET; `t` receives the body. Answers the status.
Result<long> run(const std::string& address, const HttpsOptions& options, Transfer& t) {
  Status https = require_https(address);
  if (!https) return https.failure();
  init_once();
  std::unique_ptr<CURL, EasyFree> curl(curl_easy_init());
  if (!curl) return fail("the network client could not start");
  CURL* c = curl.get();
  t.curl = c;
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  // Redirects are followed, so they are held to https as well; require_https sees only the first
  // address.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
  // Keeps curl from using signals for its timeouts, which would not suit a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connect_seconds);
  // Together with the next option: a transfer slower than one byte a second for stall_seconds is
  // given up. The overall limit is set only if total_seconds is positive.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.stall_seconds);
  if (options.total_seconds > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT, options.total_seconds);
  std::string agent = std::string(kProductName) + "/" + kVersionText;
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  CURLcode code = curl_easy_perform(c);
  // The reason noted by on_write goes first, since curl would only report a failed write.
  if (!t.failure.empty()) return fail(t.failure);
  if (code != CURLE_OK) return fail(error[0] ? std::string(error) : std::string(curl_easy_strerror(code)));
  // An answer without a body never reaches on_write, so the status is still to be read.
  if (!t.checked_status) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.status);
  return t.status;
}

}  // namespace

Status require_https(const std::string& address) {
  if (address.rfind("https://", 0) != 0) return fail(address + " is not an https address");
  return {};
}

// Any status counts as success here: a 404 gives a reply with that status and an empty body.
Result<HttpsReply> https_get(const std::string& address, uint64_t limit, const HttpsOptions& options) {
  HttpsReply reply;
  Transfer t;
  t.limit = limit;
  t.piece = [&](std::span<const uint8_t> bytes) -> Status {
    reply.body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {};
  };
  auto status = run(address, options, t);
  if (!status) return status.failure();
  reply.status = *status;
  return reply;
}

// Here a status other than 200 is an error. `started` may be empty, but `piece` must be callable.
// Pieces handed on before a failure stay with the caller, who has to discard them.
Result<uint64_t> https_download(const std::string& address, uint64_t limit, const HttpsOptions& options,
                                const std::function<void(std::optional<uint64_t>)>& started,
                                const std::function<Status(std::span<const uint8_t>)>& piece) {
  Transfer t;
  t.limit = limit;
  t.started = started;
  t.piece = piece;
  auto status = run(address, options, t);
  if (!status) return status.failure();
  if (*status != 200) return fail("the server answered " + std::to_string(*status));
  return t.received;
}

}  // namespace ovra::window
