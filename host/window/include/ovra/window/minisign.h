// Minisign keys and signatures, checked with OpenSSL's Ed25519.
//
// A public key file is two lines: an untrusted comment, then base64 of
// "Ed", an 8-byte key id and the 32-byte key. A signature file is four: an
// untrusted comment; base64 of the algorithm ("Ed" signs the file itself,
// "ED" its BLAKE2b-512 digest), the signer's key id and the 64-byte
// signature; "trusted comment: " and a text; base64 of a second signature
// over the first one followed by that text. The second signature makes the
// trusted comment as trustworthy as the file, which is what lets an update
// be judged by its signature before a byte of it is downloaded.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "ovra/result.h"

namespace ovra::window {

struct MinisignKey {
  std::array<uint8_t, 8> id{};
  std::array<uint8_t, 32> key{};
};

struct MinisignSignature {
  // "ED": the signature is over the file's BLAKE2b-512 digest.
  bool prehashed = true;
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<uint8_t, 64> comment_signature{};
};

// The key as the configuration holds it: base64 of the whole key file.
Result<MinisignKey> read_minisign_key(std::string_view base64_of_file);

// A signature as the update feed carries it: base64 of the whole file.
Result<MinisignSignature> read_minisign_signature(std::string_view base64_of_file);

// Whether `key` made the signature and its trusted comment: the key ids
// agree and the second signature holds. Says nothing about the file yet.
Status check_signer(const MinisignKey& key, const MinisignSignature& signature);

// BLAKE2b-512, fed piece by piece while a file arrives.
class Blake2b512 {
 public:
  Blake2b512();
  ~Blake2b512();
  Blake2b512(const Blake2b512&) = delete;
  Blake2b512& operator=(const Blake2b512&) = delete;
  void update(std::span<const uint8_t> bytes);
  std::array<uint8_t, 64> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Whether `key` signed the file: the key ids agree and the signature holds
// over it. `digest` is the file's
// BLAKE2b-512 (for "ED"); `whole` is the file itself, read only for the
// older "Ed" form, which signs the bytes directly.
Status check_file_signature(const MinisignKey& key, const MinisignSignature& signature,
                            const std::array<uint8_t, 64>& digest, const std::function<Result<std::string>()>& whole);

}  // namespace ovra::window
