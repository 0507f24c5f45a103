/*
 * Talks to the account site through libcurl on behalf of the host. A call turns the stored setting
 * into a checked address, fills a Request and hands it to send, whose Received becomes an
 * AccountReply with a parsed or null body. KeptAccount is the state the calls share:
 * exchange_token stores a token there, account_get and account_post_sign_out read it, and
 * forgetting it ends the sign-in. Results report transport and storage failures, so in account_get
 * an HTTP error status is still an ordinary reply.
 */
#include "ovra/signin/account.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "ovra/signin/secure_site.h"
#include "ovra/unicode_space.h"

namespace ovra::signin {
namespace {

// The site's replies are a few hundred bytes; a body past this is not
// taken in whole and reads as one that did not arrive.
constexpr size_t kBodyLimit = 4 * 1024 * 1024;

// Worker threads may make their first calls at the same moment; call_once lets one of them set
// libcurl up while the others wait.
void init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Easy = std::unique_ptr<CURL, EasyFree>;
using Headers = std::unique_ptr<curl_slist, ListFree>;

// Both time limits must be filled in by the caller: libcurl reads a zero total as no limit, and a
// zero connect time as its own default.
struct Request {
  const char* method = "GET";
  std::string url;
  std::optional<std::string> bearer;
  std::optional<std::string> json_body;
  std::chrono::milliseconds connect{0};
  std::chrono::milliseconds total{0};
};

// whole is true only when the transfer ended without an error and the body stayed within
// kBodyLimit; otherwise body may be a fragment and must not be parsed.
struct Received {
  long status = 0;
  std::string body;
  bool whole = false;
};

struct Sink {
  std::string body;
  bool overflow = false;
};

// libcurl calls this once per piece of the body. The size is checked before appending, so the text
// never grows past kBodyLimit, and the error value makes libcurl abort the transfer.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  if (sink->body.size() + n > kBodyLimit) {
    sink->overflow = true;
    return CURL_WRITEFUNC_ERROR;
  }
  sink->body.append(data, n);
  return n;
}

// A fresh client for one call.
Result<Easy> signin_http_client() {
  init_once();
  Easy easy(curl_easy_init());
  if (!easy) return fail("Could not start a connection: the network library could not make a client");
  return easy;
}

// Sends one request. A reply whose status line arrived is a reply, its body
// marked whole or not; no status at all is the transport sentence.
Result<Received> send(const std::string& site, const Request& request) {
  auto made = signin_http_client();
  if (!made) return made.failure();
  CURL* c = made->get();
  Headers headers;
  auto add = [&](const std::string& line) { headers.reset(curl_slist_append(headers.release(), line.c_str())); };
  Sink sink;
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Calls run on worker threads, so libcurl must not use signals for its time-outs.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total.count()));
  // libcurl copies string options, so the temporary may go at the end of this statement.
  curl_easy_setopt(c, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  add("Accept: application/json");
  // A header name with nothing after the colon removes libcurl's own header. Without this line a
  // larger POST could wait for a "100 Continue" before sending its body.
  add("Expect:");
  if (request.bearer) add("Authorization: Bearer " + *request.bearer);
  if (std::string_view(request.method) == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    const std::string& body = request.json_body ? *request.json_body : std::string();
    // The size has to be set before CURLOPT_COPYPOSTFIELDS, which uses it to know how many bytes
    // to copy. The copy is needed because body ends with this block, before the transfer runs.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, body.c_str());
    // Without a body, the empty form removes the form type libcurl would otherwise announce for a
    // POST.
    add(request.json_body ? "Content-Type: application/json" : "Content-Type:");
  }
  // libcurl keeps a pointer to this list rather than a copy, so headers must live until
  // curl_easy_perform returns.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  CURLcode code = curl_easy_perform(c);
  Received got;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &got.status);
  // The status is looked at before the result code. If 200 arrives and the time then runs out
  // halfway through the body, the caller gets status 200 with whole false, not a time-out
  // sentence.
  if (got.status <= 0) return fail(network_error_text(site, code == CURLE_OPERATION_TIMEDOUT));
  got.whole = code == CURLE_OK && !sink.overflow;
  got.body = std::move(sink.body);
  return got;
}

// An empty, cut-off or unparsable body leaves null here, so callers need only check the body's
// type.
AccountReply read_account_reply(const Received& got) {
  AccountReply reply;
  reply.status = got.status;
  reply.body = nullptr;
  if (got.whole && !got.body.empty()) {
    if (auto parsed = json::parse(got.body)) reply.body = std::move(*parsed);
  }
  return reply;
}

// A token the site may send back as a bearer header: not empty, and no
// character that would end or split the header line.
bool usable_token(const json::Value& token) {
  if (!token.is_string()) return false;
  const std::string& t = token.get_ref<const std::string&>();
  if (t.empty()) return false;
  // Reading the bytes as unsigned keeps those from 0x80 up, which a signed char would make
  // negative, from counting as control characters.
  for (unsigned char c : t) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// The site's body kept as it came, in a reply whose own keys keep order.
json::OrderedValue ordered(const json::Value& v) {
  // Keys are copied in the order Value holds them, which is sorted: {"b":1,"a":2} gives "a" first.
  // The recursion is bounded for parsed bodies, since the reader refuses nesting at level 128.
  if (v.is_object()) {
    json::OrderedValue o = json::OrderedValue::object();
    for (auto it = v.begin(); it != v.end(); ++it) o[it.key()] = ordered(it.value());
    return o;
  }
  if (v.is_array()) {
    json::OrderedValue a = json::OrderedValue::array();
    for (const auto& item : v) a.push_back(ordered(item));
    return a;
  }
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>();
  // Unsigned numbers get their own branch so that 18446744073709551615, too large for int64_t,
  // keeps its value.
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) return v.get<double>();
  return nullptr;
}

}  // namespace

json::OrderedValue account_reply_to_json(const AccountReply& reply) {
  json::OrderedValue r = json::OrderedValue::object();
  r["status"] = static_cast<int64_t>(reply.status);
  r["body"] = ordered(reply.body);
  return r;
}

Result<std::string> account_site_url(const json::Value& configured) {
  std::string site;
  if (configured.is_string()) {
    std::string_view v = detail::trim_unicode_space(configured.get_ref<const std::string&>());
    while (!v.empty() && v.back() == '/') v.remove_suffix(1);
    site = std::string(v);
  }
  // A setting that is not text, or that holds nothing but white space and slashes, ends up empty
  // here and takes the default. The result has no slash at its end, so callers append paths that
  // begin with one.
  if (site.empty()) site = std::string(kDefaultSite);
  if (!is_secure_site(site)) return fail(kInsecureSite);
  return site;
}

std::string network_error_text(std::string_view site, bool timed_out) {
  std::string host(site_host(site));
  return timed_out ? host + " took too long to answer." : "Could not reach " + host + ".";
}

Status exchange_token(KeptAccount& kept, const std::string& code, const std::string& verifier,
                      const ClientLimits& limits) {
  auto site = account_site_url(kept.site_setting());
  if (!site) return site.failure();
  json::OrderedValue body = json::OrderedValue::object();
  body["code"] = code;
  body["verifier"] = verifier;
  Request request;
  request.method = "POST";
  request.url = *site + "/api/token/";
  request.json_body = json::to_compact(body);
  request.connect = limits.connect;
  request.total = limits.total;
  auto got = send(*site, request);
  if (!got) return got.failure();
  AccountReply reply = read_account_reply(*got);
  // Redirects are not followed, so a 302 counts as a refusal too. A 400 with {"error":"Code
  // expired"} answers "Code expired"; a 400 with an HTML page has a null body and gets the fixed
  // sentence.
  if (reply.status < 200 || reply.status > 299) {
    if (reply.body.is_object()) {
      auto error = reply.body.find("error");
      if (error != reply.body.end() && error->is_string()) return fail(error->get<std::string>());
    }
    return fail("The site would not issue a token.");
  }
  // A 2xx reply that was cut off also ends here, because its body was read as null.
  if (!reply.body.is_object()) return fail("The site did not send a token.");
  auto token = reply.body.find("token");
  if (token == reply.body.end() || !usable_token(*token)) return fail("The site did not send a token.");
  return kept.keep_token(token->get<std::string>());
}

Result<AccountReply> account_get(KeptAccount& kept, std::string_view path, bool forget_on_401,
                                 const ClientLimits& limits) {
  auto token = kept.token();
  if (!token) return AccountReply{0, nullptr};
  auto site = account_site_url(kept.site_setting());
  if (!site) return site.failure();
  Request request;
  request.url = *site + std::string(path);
  request.bearer = *token;
  request.connect = limits.connect;
  request.total = limits.total;
  auto got = send(*site, request);
  if (!got) return got.failure();
  AccountReply reply = read_account_reply(*got);
  // Other statuses, such as 403 or 500, go back to the caller with the account kept.
  if (forget_on_401 && reply.status == 401) {
    Status forgot = kept.forget();
    if (!forgot) return forgot.failure();
  }
  return reply;
}

// The token is read first and the account forgotten last, because the request still needs the
// credential that forget removes.
Status account_post_sign_out(KeptAccount& kept, const ClientLimits& limits) {
  auto token = kept.token();
  if (token) {
    auto site = account_site_url(kept.site_setting());
    if (site) {
      Request request;
      request.method = "POST";
      request.url = *site + "/api/sign-out/";
      request.bearer = *token;
      request.connect = limits.sign_out;
      request.total = limits.sign_out;
      (void)send(*site, request);
    }
  }
  return kept.forget();
}

Status account_exchange(KeptAccount& kept, const std::string& code, const std::string& verifier,
                        const ClientLimits& limits) {
  return exchange_token(kept, code, verifier, limits);
}

Result<json::OrderedValue> account_whoami(KeptAccount& kept, const ClientLimits& limits) {
  // A 401 here means the site no longer accepts the token, so the account is forgotten;
  // account_destinations hands a 401 on and keeps it.
  auto reply = account_get(kept, "/api/whoami/", true, limits);
  if (!reply) return reply.failure();
  return account_reply_to_json(*reply);
}

Result<json::OrderedValue> account_destinations(KeptAccount& kept, const ClientLimits& limits) {
  auto reply = account_get(kept, "/api/destinations/", false, limits);
  if (!reply) return reply.failure();
  return account_reply_to_json(*reply);
}

Status account_sign_out(KeptAccount& kept, const ClientLimits& limits) { return account_post_sign_out(kept, limits); }

}  // namespace ovra::signin
