/*
 * Decides whether a file's contents differ from a known version, using cheap `stat` looks to avoid
 * needless reading and SHA-256 to settle the matter. `settle` waits for a quiet file, then
 * `compare_with_known` reads it through `read_version` if its metadata moved. All hashing goes
 * through `feed`, which also saves the digest state at every mark it reaches. `DigestBehind` runs
 * the same loop on its own thread while a file is being written: the writer calls `written` as it
 * goes and `finish` at the end, and the two sides share their progress under `mutex_`.
 */
#include "ovra/watch/file_version.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "ovra/io_error.h"

namespace ovra::watch {

namespace {

// A quarter of the distance between marks, so full reads from a mark land exactly on the next one.
constexpr size_t kHashBuffer = 1 << 20;

using Ctx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

Ctx new_ctx() { return Ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free); }

// Takes the error code as an argument so that callers pass `errno` before another call can
// overwrite it. `compare_with_known` relies on `not_found` to tell a removed file from an
// unreadable one.
ReadFailure failure_of(int code) {
  if (code == ENOENT) return {true, "entity not found"};
  return {false, os_error_text(code)};
}

// Closes its descriptor on every way out; a negative one, from a failed open, is simply left.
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

// Unlike `file_fingerprint`, keeps the reason for a failure, which `read_version` passes on.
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

// Nanoseconds are cut, not rounded: 5 s and 1,999,999 ns give 5001.
int64_t modified_millis(const timespec& t) {
  if (t.tv_sec < 0) return 0;
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// A failed look is steady with nothing, not even with another failed one.
bool Fingerprint::steady_with(const Fingerprint& o) const {
  if (missing() && o.missing()) return true;
  return present() && o.present() && size == o.size && modified == o.modified && device == o.device &&
         inode == o.inode;
}

Fingerprint file_fingerprint(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Only ENOENT counts as missing. A permission error, say, must not be reported as a removal.
    return {errno == ENOENT ? Fingerprint::Kind::missing : Fingerprint::Kind::failed, 0, 0};
  }
  return {Fingerprint::Kind::present, static_cast<uint64_t>(st.st_size), modified_millis(st.st_mtim),
          static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

Read<Digest> hash_open_file(int fd) {
  std::shared_ptr<const DigestMarks> marks;
  return hash_open_file(fd, marks);
}

// Owns its digest state; freeing a null one is harmless, so a half-made mark can be dropped.
struct DigestMarks::Mark {
  uint64_t offset = 0;
  EVP_MD_CTX* state = nullptr;
  ~Mark() { EVP_MD_CTX_free(state); }
};

// Defaulted here, not in the header, because destroying the vector's pointers needs the complete
// `Mark`.
DigestMarks::DigestMarks() = default;
DigestMarks::~DigestMarks() = default;

const DigestMarks::Mark* DigestMarks::furthest_within(uint64_t upto) const {
  // Needs the marks in ascending order. With marks at 4, 8 and 12 MiB and `upto` at 10 MiB, the
  // search stops at 12 and the one before it, 8, is answered; a mark exactly at `upto` counts, and
  // below 4 MiB there is none.
  auto after = std::upper_bound(marks_.begin(), marks_.end(), upto,
                                [](uint64_t v, const std::unique_ptr<Mark>& m) { return v < m->offset; });
  return after == marks_.begin() ? nullptr : std::prev(after)->get();
}

uint64_t DigestMarks::offset_of(const Mark& mark) { return mark.offset; }

struct DigestMarksAccess {
  // A copy of the digest's state as it stands after `offset` bytes.
  static bool keep(DigestMarks& marks, uint64_t offset, const EVP_MD_CTX* state) {
    auto mark = std::make_unique<DigestMarks::Mark>();
    mark->offset = offset;
    mark->state = EVP_MD_CTX_new();
    if (!mark->state || EVP_MD_CTX_copy_ex(mark->state, state) != 1) return false;
    // Appends without sorting, so callers must add marks by rising offset, as `furthest_within`
    // expects.
    marks.marks_.push_back(std::move(mark));
    return true;
  }
  static const EVP_MD_CTX* state(const DigestMarks::Mark& mark) { return mark.state; }
  static const std::vector<std::unique_ptr<DigestMarks::Mark>>& all(const DigestMarks& marks) { return marks.marks_; }
};

namespace {

// Reads [at, up to `limit`) into the digest, stopping at the next mark,
// which it keeps when it gets there; answers the new position.
Read<uint64_t> feed(EVP_MD_CTX* ctx, int fd, uint64_t at, uint64_t limit, std::vector<unsigned char>& buffer,
                    DigestMarks& marks) {
  // The mark strictly beyond `at`: from 5 MiB it is 8 MiB, and from exactly 4 MiB it is 8 MiB as
  // well.
  const uint64_t next_mark = (at / kDigestMarkEvery + 1) * kDigestMarkEvery;
  // `limit` must lie above `at`: equal would ask for nothing and look like the end of the file,
  // and below would wrap around as unsigned.
  const size_t want = static_cast<size_t>(std::min<uint64_t>({buffer.size(), limit - at, next_mark - at}));
  ssize_t n;
  do {
    n = ::pread(fd, buffer.data(), want, static_cast<off_t>(at));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return {std::nullopt, failure_of(errno)};
  // An unchanged position is how callers learn that the file has ended.
  if (n == 0) return {at, {}};
  EVP_DigestUpdate(ctx, buffer.data(), static_cast<size_t>(n));
  at += static_cast<uint64_t>(n);
  // A mark that cannot be kept only costs a later file a longer reading.
  if (at == next_mark) DigestMarksAccess::keep(marks, at, ctx);
  return {at, {}};
}

// Ends the digest: the context cannot be fed any further afterwards.
Read<Digest> final_digest(EVP_MD_CTX* ctx) {
  Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx, digest.data(), &length) != 1 || length != digest.size()) {
    return {std::nullopt, {false, "SHA-256 is not available"}};
  }
  return {digest, {}};
}

}  // namespace

// The duplicate lets the caller close its own descriptor, but both share one file position, which
// is why `feed` reads by offset. When no descriptor or thread can be had, the failure waits in
// `result_` until `finish` returns it.
DigestBehind::DigestBehind(int fd, std::shared_ptr<const DigestMarks> base)
    : fd_(::fcntl(fd, F_DUPFD_CLOEXEC, 0)), base_(std::move(base)) {
  if (fd_ < 0) {
    result_ = {std::nullopt, failure_of(errno)};
    return;
  }
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error& e) {
    result_ = {std::nullopt, {false, e.what()}};
  }
}

DigestBehind::~DigestBehind() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set under the lock so the thread cannot miss it between testing its condition and falling
      // asleep. The thread is joined before the descriptor it reads from is closed.
      abandoned_ = true;
    }
    moved_.notify_all();
    thread_.join();
  }
  if (fd_ >= 0) ::close(fd_);
}

void DigestBehind::written(uint64_t upto, uint64_t from_base) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Both values only grow, so a call that advances neither need not wake the thread.
    if (upto <= final_ && from_base <= from_base_) return;
    final_ = std::max(final_, upto);
    // The shared start is capped at what is final: `written` with 6 MiB and a base of 9 MiB counts
    // 6 MiB.
    from_base_ = std::max(from_base_, std::min(from_base, upto));
  }
  moved_.notify_all();
}

Read<Digest> DigestBehind::finish(uint64_t size) {
  // No thread means it never started or was already joined, so a second call gives the same
  // answer.
  if (!thread_.joinable()) return result_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    size_ = size;
  }
  moved_.notify_all();
  thread_.join();
  return result_;
}

// Writes `result_` and `marks_` without the lock; they may be read only after the join in
// `finish`.
void DigestBehind::run() {
  Ctx ctx = new_ctx();
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    result_ = {std::nullopt, {false, "SHA-256 is not available"}};
    return;
  }
  auto marks = std::make_shared<DigestMarks>();
  std::vector<unsigned char> buffer(kHashBuffer);
  uint64_t at = 0;
  for (;;) {
    std::optional<uint64_t> size;
    uint64_t limit = 0, from_base = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      moved_.wait(lock, [&] { return abandoned_ || size_ || final_ > at; });
      if (abandoned_) return;
      size = size_;
      from_base = from_base_;
      // Once the size is known it replaces the progress reported so far as the limit.
      limit = size ? *size : final_;
    }
    // Where this file is still the base, the base's digest state is this
    // file's too: taken over with the marks on the way, not read.
    if (base_ && from_base > at) {
      // With 10 MiB shared and base marks at 4 and 8 MiB, the state at 8 MiB is copied and reading
      // resumes there, so at most the last stretch before the difference is read again.
      const DigestMarks::Mark* mark = base_->furthest_within(from_base);
      if (mark && DigestMarks::offset_of(*mark) > at &&
          EVP_MD_CTX_copy_ex(ctx.get(), DigestMarksAccess::state(*mark)) == 1) {
        const uint64_t to = DigestMarks::offset_of(*mark);
        for (const auto& m : DigestMarksAccess::all(*base_)) {
          const uint64_t o = DigestMarks::offset_of(*m);
          // The marks passed over are copied too, so that this file can serve as a full base for
          // the next.
          if (o > at && o <= to) DigestMarksAccess::keep(*marks, o, DigestMarksAccess::state(*m));
        }
        at = to;
        // Back to the wait, because `at` may now have reached `limit`, and `feed` needs something
        // left to read.
        continue;
      }
    }
    if (size && at >= *size) {
      // An empty file ends here at once, with the digest of no bytes. Being beyond the size means
      // more was reported as written than `finish` was told.
      if (at == *size) break;
      result_ = {std::nullopt, {false, "the file is longer than the size written"}};
      return;
    }
    auto moved = feed(ctx.get(), fd_, at, limit, buffer, *marks);
    if (!moved) {
      result_ = {std::nullopt, moved.failure};
      return;
    }
    // All bytes up to `limit` were promised, so an end of file before it is an error and not a
    // reason to wait.
    if (*moved.value == at) {
      result_ = {std::nullopt, {false, "the file ended before the size written"}};
      return;
    }
    at = *moved.value;
  }
  result_ = final_digest(ctx.get());
  // Marks are handed out only with a good digest; otherwise `marks` answers null.
  if (result_) marks_ = std::move(marks);
}

Read<Digest> hash_open_file(int fd, std::shared_ptr<const DigestMarks>& marks) {
  Ctx ctx = new_ctx();
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    return {std::nullopt, {false, "SHA-256 is not available"}};
  }
  auto kept = std::make_shared<DigestMarks>();
  std::vector<unsigned char> buffer(kHashBuffer);
  // Read by offset: the caller may share the descriptor's position with
  // another reader.
  uint64_t at = 0;
  for (;;) {
    // Without a limit, only the end of the file stops the loop.
    auto moved = feed(ctx.get(), fd, at, std::numeric_limits<uint64_t>::max(), buffer, *kept);
    if (!moved) return {std::nullopt, moved.failure};
    if (*moved.value == at) break;
    at = *moved.value;
  }
  auto digest = final_digest(ctx.get());
  // On failure the caller's `marks` is left as it was.
  if (digest) marks = std::move(kept);
  return digest;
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
    // Looks before and after the reading bracket it. Device and inode are compared too, so a file
    // renamed over the path in between also forces another reading.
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
  // The kernel grants a read lease only while nobody has the file open for writing. It was needed
  // just for that answer, so it is given back at once.
  if (::fcntl(fd.get(), F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
    return false;
  }
  // EAGAIN is the refusal because of a writer. Other errors mean that no lease can be had here,
  // which says nothing about writers.
  return errno == EAGAIN;
}

// Even a quiet file costs one step of 150 ms, since two looks are needed. `is_known` may be empty;
// the lease then decides.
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
    // Each look is compared with the one just before it, so the file need only have been quiet for
    // the last step.
    before = look;
  }
}

Comparison compare_with_known(const std::string& path, const FileVersion& known, const Fingerprint& look) {
  if (look.failed()) return {Change::same, std::nullopt, true};
  if (look.missing()) return {Change::removed, std::nullopt, false};
  if (look.matches(known)) return {Change::same, std::nullopt, false};
  auto read = read_version(path);
  if (!read) {
    // The file can vanish between the look and the reading, which is a removal as well.
    if (read.failure.not_found) return {Change::removed, std::nullopt, false};
    return {Change::same, std::nullopt, true};
  }
  // The digest alone decides. The version goes back even when the contents are the same, since its
  // time or inode may be new.
  Change change = read.value->digest == known.digest ? Change::same : Change::changed;
  return {change, read.value, false};
}

Comparison settle_and_compare(const std::string& path, const FileVersion& known) {
  Fingerprint last = settle(path, [&](const Fingerprint& f) { return f.matches(known); });
  return compare_with_known(path, known, last);
}

}  // namespace ovra::watch
