// What the updater's tests make for themselves: a certificate authority and
// an https server on 127.0.0.1 that trusts it, a signing key pair in the
// minisign format, update packages, and a copy of the program in a folder
// of its own. No key of any kind is stored with the tests.
#pragma once

#include <httplib.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ovra/base64.h"
#include "ovra/files.h"
#include "ovra/window/minisign.h"

namespace update_test {

namespace fs = std::filesystem;

inline std::string bytes_text(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// A folder that goes with the test.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "ovra-update-test-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// An Ed25519 key pair and the minisign files made with it.
class SigningKey {
 public:
  explicit SigningKey(uint8_t id_seed) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key_);
    EVP_PKEY_CTX_free(ctx);
    for (size_t i = 0; i < 8; ++i) id_[i] = static_cast<uint8_t>(id_seed + i * 17);
  }
  ~SigningKey() { EVP_PKEY_free(key_); }
  SigningKey(const SigningKey&) = delete;

  // The same key id as `other`, but this pair's key: a forged id.
  void take_id_of(const SigningKey& other) { id_ = other.id_; }

  std::string public_key() const {
    uint8_t raw[32];
    size_t n = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_, raw, &n);
    std::string line = "Ed" + bytes_text(id_.data(), 8) + bytes_text(raw, 32);
    return ovra::base64_encode("untrusted comment: minisign public key\n" + ovra::base64_encode(line) + "\n");
  }

  // The signature file, in base64, as the feed carries it.
  std::string sign(const std::string& file, const std::string& trusted_comment, bool prehashed = true) const {
    std::string message = file;
    if (prehashed) {
      ovra::window::Blake2b512 h;
      h.update({reinterpret_cast<const uint8_t*>(file.data()), file.size()});
      auto d = h.finish();
      message = bytes_text(d.data(), d.size());
    }
    std::string signature = raw_sign(message);
    std::string line = std::string(prehashed ? "ED" : "Ed") + bytes_text(id_.data(), 8) + signature;
    std::string global = raw_sign(signature + trusted_comment);
    return ovra::base64_encode("untrusted comment: signature from a test key\n" + ovra::base64_encode(line) +
                               "\ntrusted comment: " + trusted_comment + "\n" + ovra::base64_encode(global) + "\n");
  }

 private:
  std::string raw_sign(const std::string& message) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    uint8_t out[64];
    size_t n = sizeof out;
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_);
    EVP_DigestSign(ctx, out, &n, reinterpret_cast<const uint8_t*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    return bytes_text(out, n);
  }

  EVP_PKEY* key_ = nullptr;
  std::array<uint8_t, 8> id_{};
};

// A self-signed certificate for 127.0.0.1, written where curl can trust it.
class TestAuthority {
 public:
  explicit TestAuthority(const fs::path& folder) {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert_), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert_, name);
    X509V3_CTX v3;
    X509V3_set_ctx(&v3, cert_, cert_, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
      X509_add_ext(cert_, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert_, key_, EVP_sha256());
    ca_file = (folder / "authority.pem").string();
    FILE* f = std::fopen(ca_file.c_str(), "w");
    PEM_write_X509(f, cert_);
    std::fclose(f);
  }
  ~TestAuthority() {
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }
  X509* cert() const { return cert_; }
  EVP_PKEY* key() const { return key_; }
  std::string ca_file;

 private:
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
};

// Until the server's accepting loop runs: a stop before that is lost and
// the loop would never end.
inline void wait_running(const httplib::Server& server) {
  while (!server.is_running()) std::this_thread::yield();
}

// The feed and the packages, served over https on a port of its choosing.
class FeedServer {
 public:
  explicit FeedServer(const TestAuthority& authority) : server_(authority.cert(), authority.key()) {
    server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> hold(mutex_);
      requests_.push_back(req.path);
      auto at = routes_.find(req.path);
      if (at == routes_.end()) {
        res.status = 404;
        return;
      }
      res.status = at->second.first;
      if (!at->second.second.empty()) res.set_content(at->second.second, "application/octet-stream");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    wait_running(server_);
  }
  ~FeedServer() { stop(); }

  void route(const std::string& path, int status, std::string body = {}) {
    std::lock_guard<std::mutex> hold(mutex_);
    routes_[path] = {status, std::move(body)};
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> hold(mutex_);
    return requests_;
  }
  std::string site() const { return "https://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  void stop() {
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }

 private:
  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> routes_;
  std::vector<std::string> requests_;
};

struct ZipEntry {
  std::string name;
  std::string bytes;
  // Unix mode with its file type; 0 leaves the attributes unset.
  unsigned mode = 0100644;
};

inline std::string make_zip(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  // The entries' bytes must live until the archive is written.
  std::vector<std::unique_ptr<std::string>> kept;
  for (const ZipEntry& e : entries) {
    zip_int64_t i;
    if (!e.name.empty() && e.name.back() == '/') {
      i = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      auto* copy = new std::string(e.bytes);
      zip_source_t* s = zip_source_buffer(z, copy->data(), copy->size(), 0);
      i = zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_UTF_8);
      kept.push_back(std::unique_ptr<std::string>(copy));
    }
    if (e.mode) zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(e.mode) << 16);
  }
  zip_close(z);
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  zip_int64_t size = zip_source_tell(buffer);
  zip_source_seek(buffer, 0, SEEK_SET);
  std::string out(static_cast<size_t>(size), '\0');
  zip_source_read(buffer, out.data(), out.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  return out;
}

// Every file and folder below `root`, with its type, permissions and bytes.
inline std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    std::string what = std::to_string(st.st_mode) + ":";
    if (S_ISREG(st.st_mode)) what += *ovra::read_whole_file(it->path().string());
    out[fs::relative(it->path(), root).string()] = what;
  }
  return out;
}

// The entries beside `folder` in its parent, by name.
inline std::vector<std::string> siblings(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder.parent_path())) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace update_test
