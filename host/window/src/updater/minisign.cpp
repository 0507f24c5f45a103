/*
 * Reads minisign keys and signatures and checks them with OpenSSL's Ed25519. The two readers turn
 * base64 text into fixed-size fields; check_signer then proves the trusted comment, and
 * check_file_signature the file itself. Neither check covers the other's part, so a caller who
 * relies on both must run both. Blake2b512 computes the digest that prehashed signatures are made
 * over.
 */
#include "ovra/window/minisign.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ovra/base64.h"

namespace ovra::window {

namespace {

constexpr const char* kUnreadableKey = "The program's update key could not be read";
constexpr const char* kUnreadableSignature = "That update's signature could not be read";
constexpr const char* kOtherKey = "That update is not signed with this program's key";
constexpr const char* kBadSignature = "That update's signature is not valid";
constexpr const char* kChanged = "That update was changed after it was signed";
constexpr std::string_view kTrustedHead = "trusted comment: ";

// The file's lines without their line ends ("\n" or "\r\n"); a last line
// may lack one.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b": a closing
  // line end adds no empty line.
  std::vector<std::string_view> out;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// Copies N bytes without looking at the length, so callers must check it first.
template <size_t N>
void copy_into(std::array<uint8_t, N>& out, std::string_view bytes) {
  std::memcpy(out.data(), bytes.data(), N);
}

bool ed25519_holds(const std::array<uint8_t, 32>& key, const std::array<uint8_t, 64>& signature,
                   std::span<const uint8_t> message) {
  EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
  if (!pkey) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // No digest is named because Ed25519 does its own hashing and takes the message in one call.
  // Comparing with 1 matters, as OpenSSL also reports errors with other values that are not zero.
  bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
            EVP_DigestVerify(ctx, signature.data(), signature.size(), message.data(), message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pkey);
  return ok;
}

std::span<const uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

Result<MinisignKey> read_minisign_key(std::string_view base64_of_file) {
  auto file = base64_decode(base64_of_file);
  if (!file) return fail(kUnreadableKey);
  auto lines = lines_of(*file);
  if (lines.size() < 2 || lines[0].rfind("untrusted comment:", 0) != 0) return fail(kUnreadableKey);
  auto raw = base64_decode(lines[1]);
  // 42 bytes are 2 for the algorithm, 8 for the key's id and 32 for the key; the copies below rely
  // on this size.
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) return fail(kUnreadableKey);
  MinisignKey key;
  copy_into(key.id, std::string_view(*raw).substr(2, 8));
  copy_into(key.key, std::string_view(*raw).substr(10, 32));
  return key;
}

Result<MinisignSignature> read_minisign_signature(std::string_view base64_of_file) {
  auto file = base64_decode(base64_of_file);
  if (!file) return fail(kUnreadableSignature);
  auto lines = lines_of(*file);
  // Four lines are needed: a free comment, the file's signature, the trusted comment and the
  // signature over that comment.
  if (lines.size() < 4 || lines[0].rfind("untrusted comment:", 0) != 0 ||
      lines[2].rfind(kTrustedHead, 0) != 0)
    return fail(kUnreadableSignature);
  auto raw = base64_decode(lines[1]);
  auto second = base64_decode(lines[3]);
  // The first is 2 + 8 + 64 = 74 bytes, the second a bare signature of 64.
  if (!raw || raw->size() != 74 || !second || second->size() != 64) return fail(kUnreadableSignature);
  MinisignSignature s;
  std::string_view algorithm = std::string_view(*raw).substr(0, 2);
  // Case matters: "ED" means that the file's digest was signed, "Ed" the file itself.
  if (algorithm == "ED") s.prehashed = true;
  else if (algorithm == "Ed") s.prehashed = false;
  else return fail(kUnreadableSignature);
  copy_into(s.key_id, std::string_view(*raw).substr(2, 8));
  copy_into(s.signature, std::string_view(*raw).substr(10, 64));
  // Kept without its head, because the signature covers only the text after it.
  s.trusted_comment = std::string(lines[2].substr(kTrustedHead.size()));
  copy_into(s.comment_signature, *second);
  return s;
}

Status check_signer(const MinisignKey& key, const MinisignSignature& signature) {
  if (signature.key_id != key.id) return fail(kOtherKey);
  // The comment's signature is made over the file's signature followed by the comment, so a
  // 10-byte comment gives 74 bytes to check. This ties the comment to that one signature: it does
  // not hold beside another.
  std::vector<uint8_t> message(signature.signature.begin(), signature.signature.end());
  auto comment = bytes_of(signature.trusted_comment);
  message.insert(message.end(), comment.begin(), comment.end());
  if (!ed25519_holds(key.key, signature.comment_signature, message)) return fail(kBadSignature);
  return {};
}

// Defined here so that the header need not know OpenSSL's types.
struct Blake2b512::State {
  EVP_MD_CTX* ctx = nullptr;
};

Blake2b512::Blake2b512() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  if (state_->ctx) EVP_DigestInit_ex(state_->ctx, EVP_blake2b512(), nullptr);
}

Blake2b512::~Blake2b512() { EVP_MD_CTX_free(state_->ctx); }

// May be called many times, so a file can be hashed as it arrives instead of being held in memory.
void Blake2b512::update(std::span<const uint8_t> bytes) {
  if (state_->ctx) EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size());
}

// Ends the computation: call it once, after the last update.
std::array<uint8_t, 64> Blake2b512::finish() {
  std::array<uint8_t, 64> out{};
  unsigned int n = 0;
  if (state_->ctx) EVP_DigestFinal_ex(state_->ctx, out.data(), &n);
  return out;
}

// `whole` is called only for signatures that are not prehashed, as those need the full file at
// once. For them `digest` is not used; for prehashed ones the file is not fetched again.
Status check_file_signature(const MinisignKey& key, const MinisignSignature& signature,
                            const std::array<uint8_t, 64>& digest,
                            const std::function<Result<std::string>()>& whole) {
  // The ids are compared first so that a foreign key is reported as such, not as a changed file.
  if (signature.key_id != key.id) return fail(kOtherKey);
  if (signature.prehashed) {
    if (!ed25519_holds(key.key, signature.signature, digest)) return fail(kChanged);
    return {};
  }
  auto bytes = whole();
  if (!bytes) return bytes.failure();
  if (!ed25519_holds(key.key, signature.signature, bytes_of(*bytes))) return fail(kChanged);
  return {};
}

}  // namespace ovra::window
