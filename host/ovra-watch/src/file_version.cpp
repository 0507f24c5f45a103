#include "ovra/watch/file_version.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include "ovra/io_error.h"

namespace ovra::watch {

namespace {

constexpr size_t kHashBuffer = 1 << 20;

ReadFailure failure_of(int code) {
  if (code == ENOENT) return {true, "entity not found"};
  return {false, os_error_text(code)};
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

struct Metadata {
  uint64_t size;
  int64_t modified;
  uint64_t device;
  uint64_t inode;

  bool operator==(const Metadata&) const = default;
};

Read<Metadata> metadata_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {std::nullopt, failure_of(errno)};
  return {Metadata{static_cast<uint64_t>(st.st_size), modified_millis(st.st_mtim), static_cast<uint64_t>(st.st_dev),
                   static_cast<uint64_t>(st.st_ino)},
          {}};
}

}  // namespace

std::string_view change_word(Change change) {
  switch (change) {
    case Change::same:
      return "same";
    case Change::changed:
      return "changed";
    case Change::removed:
      return "removed";
  }
  return "same";
}

int64_t modified_millis(const timespec& t) {
  if (t.tv_sec < 0) return 0;
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

bool Fingerprint::steady_with(const Fingerprint& o) const {
  if (missing() && o.missing()) return true;
  return present() && o.present() && size == o.size && modified == o.modified && device == o.device &&
         inode == o.inode;
}

Fingerprint file_fingerprint(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return {errno == ENOENT ? Fingerprint::Kind::missing : Fingerprint::Kind::failed, 0, 0};
  }
  return {Fingerprint::Kind::present, static_cast<uint64_t>(st.st_size), modified_millis(st.st_mtim),
          static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

Read<Digest> hash_open_file(int fd) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    return {std::nullopt, {false, "SHA-256 is not available"}};
  }
  std::vector<unsigned char> buffer(kHashBuffer);
  // Read by offset: the caller may share the descriptor's position with
  // another reader.
  off_t at = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {std::nullopt, failure_of(errno)};
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n));
    at += n;
  }
  Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != digest.size()) {
    return {std::nullopt, {false, "SHA-256 is not available"}};
  }
  return {digest, {}};
}

Read<Digest> hash_file(const std::string& path) {
  // Not blocking: a pipe given a deck's name must not hang the caller, and
  // another program's write lease makes the open fail instead of waiting.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return {std::nullopt, failure_of(errno)};
  return hash_open_file(fd.get());
}

Read<FileVersion> read_version(const std::string& path) {
  for (int attempt = 1;; ++attempt) {
    auto before = metadata_of(path);
    if (!before) return {std::nullopt, before.failure};
    auto digest = hash_file(path);
    if (!digest) return {std::nullopt, digest.failure};
    auto after = metadata_of(path);
    if (!after) return {std::nullopt, after.failure};
    const Metadata& m = *after.value;
    if (*before.value == m || attempt == 3) return {FileVersion{m.size, m.modified, *digest.value, m.device, m.inode}, {}};
  }
}

bool held_for_writing(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  // Another program's write lease makes the open itself refuse to wait.
  if (fd.get() < 0) return errno == EWOULDBLOCK;
  // Should a writer open the file during the instant the lease is held, the
  // kernel signals this process; the default signal would end it, so the
  // break is announced with one that is ignored unless someone asks for it.
  ::fcntl(fd.get(), F_SETSIG, SIGURG);
  if (::fcntl(fd.get(), F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
    return false;
  }
  return errno == EAGAIN;
}

Fingerprint settle(const std::string& path, const std::function<bool(const Fingerprint&)>& is_known) {
  const auto start = std::chrono::steady_clock::now();
  Fingerprint before = file_fingerprint(path);
  if (before.failed()) return before;
  for (;;) {
    std::this_thread::sleep_for(kSettleStep);
    Fingerprint look = file_fingerprint(path);
    if (look.failed()) return look;
    bool steady = look.steady_with(before);
    // A missing file cannot be opened, which ends the wait as well.
    if (steady && (look.missing() || (is_known && is_known(look)) || !held_for_writing(path))) return look;
    if (std::chrono::steady_clock::now() - start > kSettleLimit) return look;
    before = look;
  }
}

Comparison compare_with_known(const std::string& path, const FileVersion& known, const Fingerprint& look) {
  if (look.failed()) return {Change::same, std::nullopt, true};
  if (look.missing()) return {Change::removed, std::nullopt, false};
  if (look.matches(known)) return {Change::same, std::nullopt, false};
  auto read = read_version(path);
  if (!read) {
    if (read.failure.not_found) return {Change::removed, std::nullopt, false};
    return {Change::same, std::nullopt, true};
  }
  Change change = read.value->digest == known.digest ? Change::same : Change::changed;
  return {change, read.value, false};
}

Comparison settle_and_compare(const std::string& path, const FileVersion& known) {
  Fingerprint last = settle(path, [&](const Fingerprint& f) { return f.matches(known); });
  return compare_with_known(path, known, last);
}

}  // namespace ovra::watch
