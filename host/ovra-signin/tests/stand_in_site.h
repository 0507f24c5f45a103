// A stand-in account site on 127.0.0.1, port of its choosing, that logs
// every request. It behaves as the real site does where the program relies
// on it (codes for a proof key, tokens, who is signed in, destinations,
// sign-out revoking the token), and any path can be made to answer
// something else instead.
#pragma once

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cctype>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ovra/base64.h"
#include "ovra/json/value.h"

namespace signin_test {

// One request as the site logged it. Header names keep the spelling they came with, which is why
// `header` compares them without regard to case; of a name sent twice in the same spelling, the
// last value stored remains.
struct HeardRequest {
  std::string method;
  std::string path;
  std::string query;
  std::map<std::string, std::string> headers;
  std::string body;

  std::string header(const std::string& name) const {
    auto lower = [](std::string t) {
      // `tolower` is undefined for negative values, which a plain `char` above 127 may be, hence
      // the step through `unsigned char`.
      for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return t;
    };
    for (const auto& [k, v] : headers) {
      if (lower(k) == lower(name)) return v;
    }
    return {};
  }
};

// An answer that replaces the site's own for one path. With an empty `location` no Location header
// is sent, and with an empty `body` no content or content type is set.
struct CannedAnswer {
  CannedAnswer(int s, std::string b, std::string type = "application/json", std::string where = {})
      : status(s), body(std::move(b)), content_type(std::move(type)), location(std::move(where)) {}
  int status;
  std::string body;
  std::string content_type;
  std::string location;
};

// Base64 in the URL alphabet without padding, the form a proof-key challenge takes. The bytes FB
// FF encode to `+/8=` and come out as `-_8`.
inline std::string b64url(const std::string& bytes) {
  std::string s = ovra::base64_encode(bytes);
  for (char& c : s) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!s.empty() && s.back() == '=') s.pop_back();
  return s;
}

// Answers the 32 raw bytes, not hex, because `exchange` encodes them with `b64url`. The length is
// passed explicitly since a digest may contain zero bytes.
inline std::string sha256(const std::string& text) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), d);
  return std::string(reinterpret_cast<char*>(d), sizeof d);
}

// A certificate for 127.0.0.1 that nothing trusts.
class SelfSigned {
 public:
  SelfSigned() {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, the version that allows the
    // extension added below.
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 7);
    // Valid from a minute ago, so that a small clock step does not make it not yet valid, until an
    // hour from now.
    X509_gmtime_adj(X509_getm_notBefore(cert_), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    // Issuer and subject are the same name, as a self-signed certificate requires.
    X509_set_issuer_name(cert_, name);
    X509V3_CTX v3;
    X509V3_set_ctx(&v3, cert_, cert_, nullptr, nullptr, 0);
    // Clients that check the host look for an IP address among the subject alternative names, so
    // the common name alone would not do.
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(cert_, ext, -1);
    // `X509_add_ext` stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
    // Signing comes last because the signature covers every field set above; a later change would
    // invalidate it.
    X509_sign(cert_, key_, EVP_sha256());
  }
  ~SelfSigned() {
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }
  // `cert` and `key` lend their pointers; this object goes on owning both and frees them.
  X509* cert() const { return cert_; }
  EVP_PKEY* key() const { return key_; }

 private:
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
};

// Runs an HTTP or HTTPS server on a thread of its own while the test steers it from outside.
// `mutex_` guards the log, the tokens, the codes and the switches, since requests are handled on
// the server's threads. The constructor returns only once the server is running, so `site` can be
// used straight away.
class StandInSite {
 public:
  StandInSite() : StandInSite(std::make_unique<httplib::Server>()) {}
  explicit StandInSite(const SelfSigned& tls) : StandInSite(std::make_unique<httplib::SSLServer>(tls.cert(), tls.key())) {}
  ~StandInSite() { stop(); }
  StandInSite(const StandInSite&) = delete;

  std::string site() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }

  // `path` answers this from now on, whatever the request.
  void answer(const std::string& path, CannedAnswer a) {
    std::lock_guard<std::mutex> hold(mutex_);
    canned_.insert_or_assign(path, std::move(a));
  }
  // The next authorization is declined by the user.
  void decline() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Holds for one authorization: `authorize` clears it as it declines.
    decline_ = true;
  }
  // The site forgets every token it issued, as a revoke on its own pages.
  void revoke_all() {
    std::lock_guard<std::mutex> hold(mutex_);
    tokens_.clear();
  }
  void issue_token(const std::string& token) {
    std::lock_guard<std::mutex> hold(mutex_);
    tokens_.insert(token);
  }
  // Requests to `path` wait until `release` is called.
  void hold_answers(const std::string& path) {
    std::lock_guard<std::mutex> hold(mutex_);
    // Only one path is held at a time; a second call replaces the first.
    held_path_ = path;
  }
  void release() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Never set back to false, so one release lets through every later request as well.
    released_ = true;
    release_cv_.notify_all();
  }

  // Answers a copy made under the lock, so a test can walk through it while the server goes on
  // logging.
  std::vector<HeardRequest> heard() {
    std::lock_guard<std::mutex> hold(mutex_);
    return heard_;
  }
  std::vector<std::string> paths_heard() {
    std::vector<std::string> out;
    // Goes through `heard`, which takes the lock itself; holding `mutex_` here as well would
    // deadlock.
    for (const auto& r : heard()) out.push_back(r.method + " " + r.path);
    return out;
  }

  void stop() {
    // A handler still waiting on a held path would keep the server from finishing, and the join
    // below would never return. After the first stop the thread is no longer joinable, so calling
    // again, as the destructor does, is harmless.
    release();
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
  }

 private:
  explicit StandInSite(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
    scheme_ = dynamic_cast<httplib::SSLServer*>(server_.get()) ? "https" : "http";
    auto any = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    // GET and POST of any path reach `handle`, so unknown paths are logged before they get their
    // 404.
    server_->Get(R"(/.*)", any);
    server_->Post(R"(/.*)", any);
    // Binding happens before the thread starts, so the port the system picked is known when the
    // constructor returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock<std::mutex> hold(mutex_);
    HeardRequest heard{req.method, req.path, {}, {}, req.body};
    for (const auto& [k, v] : req.headers) heard.headers[k] = v;
    // Rebuilt from the parsed parameters, so escapes are already decoded and the text can differ
    // from what was sent.
    for (const auto& [k, v] : req.params) heard.query += (heard.query.empty() ? "" : "&") + k + "=" + v;
    // Logged before any waiting, so a test can see that a held request has arrived.
    heard_.push_back(heard);
    // The wait gives up `mutex_`, so the test and other requests can go on meanwhile.
    if (req.path == held_path_) release_cv_.wait(hold, [&] { return released_; });
    // Canned answers come before the built-in behaviour and skip its effects: a canned sign-out,
    // for instance, revokes no token.
    if (auto it = canned_.find(req.path); it != canned_.end()) {
      res.status = it->second.status;
      if (!it->second.location.empty()) res.set_header("Location", it->second.location);
      if (!it->second.body.empty()) res.set_content(it->second.body, it->second.content_type);
      return;
    }
    const std::string bearer = bearer_of(heard.header("Authorization"));
    if (req.path == "/account/authorize/") return authorize(req, res);
    if (req.path == "/api/token/") return exchange(req, res);
    if (req.path == "/api/whoami/") {
      if (!tokens_.count(bearer)) return json(res, 401, R"({"detail":"Invalid token."})");
      return json(res, 200, R"({"name":"Ann Example","username":"ann@example.org"})");
    }
    if (req.path == "/api/destinations/") {
      if (!tokens_.count(bearer)) return json(res, 401, R"({"detail":"Invalid token."})");
      return json(res, 200,
                  R"({"destinations":[{"name":"Main hall","broadcast_path":"/live/k3n9x2q/key-abcdefghijklmnop","code":"k3n9x2q","expired":false}]})");
    }
    if (req.path == "/api/sign-out/" && req.method == "POST") {
      // Erasing an unknown token does nothing, so signing out twice still answers 200.
      tokens_.erase(bearer);
      return json(res, 200, "{}");
    }
    res.status = 404;
  }

  static std::string bearer_of(const std::string& header) {
    // The prefix is 7 characters long: `Bearer abc` gives `abc`. Any other scheme gives an empty
    // token.
    return header.rfind("Bearer ", 0) == 0 ? header.substr(7) : std::string();
  }

  static void json(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "application/json");
  }

  // Called with `mutex_` held. Sends the browser back to the redirect address with either a
  // refusal or a fresh code (`code1`, `code2` and so on), echoing `state` so the caller can match
  // the answer to its request. The challenge is kept under the code for `exchange` to check.
  void authorize(const httplib::Request& req, httplib::Response& res) {
    std::string redirect = req.get_param_value("redirect_uri");
    std::string state = req.get_param_value("state");
    std::string target;
    if (decline_) {
      decline_ = false;
      target = redirect + "?error=access_denied&state=" + state;
    } else {
      std::string code = "code" + std::to_string(++issued_);
      challenges_[code] = req.get_param_value("code_challenge");
      target = redirect + "?code=" + code + "&state=" + state;
    }
    res.status = 302;
    res.set_header("Location", target);
  }

  void exchange(const httplib::Request& req, httplib::Response& res) {
    auto body = ovra::json::parse(req.body);
    // The order matters: the members are looked up only after the body is known to have parsed and
    // to be an object.
    if (!body || !body->is_object() || !(*body)["code"].is_string() || !(*body)["verifier"].is_string())
      return json(res, 400, R"({"error":"The request was not understood."})");
    std::string code = (*body)["code"].get<std::string>();
    auto it = challenges_.find(code);
    // The verifier's hash must equal the challenge given at authorization. A wrong verifier
    // returns before the erase, so the code stays usable.
    if (it == challenges_.end() || b64url(sha256((*body)["verifier"].get<std::string>())) != it->second)
      return json(res, 400, R"({"error":"That sign-in code is not valid."})");
    // A code works once; exchanging it again finds nothing. `code1` yields the token
    // `tok-code1-7f3a9c`.
    challenges_.erase(it);
    std::string token = "tok-" + code + "-7f3a9c";
    tokens_.insert(token);
    json(res, 200, R"({"token":")" + token + R"("})");
  }

  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable release_cv_;
  bool released_ = false;
  std::string held_path_;
  bool decline_ = false;
  int issued_ = 0;
  std::map<std::string, CannedAnswer> canned_;
  std::map<std::string, std::string> challenges_;
  std::set<std::string> tokens_;
  std::vector<HeardRequest> heard_;
};

}  // namespace signin_test
