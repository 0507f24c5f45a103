// What the watcher knows of one file: its size, its last-write time and the
// SHA-256 of its contents, and how it reads them. A file counts as changed
// only when its contents differ; size and time only say when to look.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ovra::watch {

using Digest = std::array<uint8_t, 32>;

struct FileVersion {
  uint64_t size = 0;
  // Milliseconds since 1970-01-01 00:00 UTC, truncated; 0 before 1970.
  int64_t modified = 0;
  Digest digest{};
  // Which file of the system it was: another file renamed over the path
  // within the same millisecond and of the same size is still another file.
  uint64_t device = 0;
  uint64_t inode = 0;

  bool operator==(const FileVersion&) const = default;
};

enum class Change { same, changed, removed };

// "same", "changed" or "removed".
std::string_view change_word(Change change);

// A file time in the watcher's milliseconds.
int64_t modified_millis(const timespec& t);

// One look at a file's metadata.
struct Fingerprint {
  enum class Kind { present, missing, failed } kind = Kind::failed;
  uint64_t size = 0;
  int64_t modified = 0;
  uint64_t device = 0;
  uint64_t inode = 0;

  bool present() const { return kind == Kind::present; }
  bool missing() const { return kind == Kind::missing; }
  bool failed() const { return kind == Kind::failed; }
  // Both missing, or both present as the same file with the same size and
  // time.
  bool steady_with(const Fingerprint& o) const;
  bool matches(const FileVersion& v) const {
    return present() && size == v.size && modified == v.modified && device == v.device && inode == v.inode;
  }
};

// Missing only when the system says the file does not exist; any other
// error is a failed look.
Fingerprint file_fingerprint(const std::string& path);

// Why a file could not be read; a missing file reads "entity not found".
struct ReadFailure {
  bool not_found = false;
  std::string text;
};

template <class T>
struct Read {
  std::optional<T> value;
  ReadFailure failure;

  explicit operator bool() const { return value.has_value(); }
};

// The SHA-256 of the whole contents, read 1 MiB at a time.
Read<Digest> hash_file(const std::string& path);
// The same of a file already open for reading, from its start; the
// descriptor's position is left alone.
Read<Digest> hash_open_file(int fd);

// Where the SHA-256 of a file stood at every 4 MiB of it. A later file
// that begins with the same bytes takes its digest on from the furthest of
// these within them, and reads only what follows.
class DigestMarks {
 public:
  struct Mark;
  DigestMarks();
  ~DigestMarks();
  DigestMarks(const DigestMarks&) = delete;
  DigestMarks& operator=(const DigestMarks&) = delete;

  // The furthest mark within the first `upto` bytes, or null.
  const Mark* furthest_within(uint64_t upto) const;
  static uint64_t offset_of(const Mark& mark);

 private:
  friend struct DigestMarksAccess;
  std::vector<std::unique_ptr<Mark>> marks_;
};

inline constexpr uint64_t kDigestMarkEvery = 4 << 20;

// The SHA-256 of a file while it is being written, read back on a thread
// of its own a little behind the writer, so that the digest is ready about
// when the last byte is instead of one whole reading of the file later.
// The writer only appends and says after each write how much of the file
// is final, and how much of its start is byte for byte the start of
// `base`, the file whose marks were given: that much is not read again.
// `finish` gives the digest of exactly the size written.
class DigestBehind {
 public:
  // Reads through a descriptor of its own, duplicated from `fd`.
  explicit DigestBehind(int fd, std::shared_ptr<const DigestMarks> base = nullptr);
  ~DigestBehind();
  DigestBehind(const DigestBehind&) = delete;
  DigestBehind& operator=(const DigestBehind&) = delete;

  // Bytes [0, upto) will not change again; [0, from_base) are those of the base.
  void written(uint64_t upto, uint64_t from_base = 0);
  // The file is `size` bytes, all written; waits for the digest.
  Read<Digest> finish(uint64_t size);
  // After `finish`: where the digest stood along this file.
  std::shared_ptr<const DigestMarks> marks() const { return marks_; }

 private:
  void run();

  int fd_ = -1;
  std::shared_ptr<const DigestMarks> base_;
  std::shared_ptr<DigestMarks> marks_;
  std::mutex mutex_;
  std::condition_variable moved_;
  uint64_t final_ = 0;
  uint64_t from_base_ = 0;
  std::optional<uint64_t> size_;
  bool abandoned_ = false;
  Read<Digest> result_;
  std::thread thread_;
};

// The digest of a whole file as `hash_open_file` reads it, with its marks.
Read<Digest> hash_open_file(int fd, std::shared_ptr<const DigestMarks>& marks);

// Size, time and digest of one state of the file: when the size or time
// moved while the contents were read, the file is read again (three reads
// at most, the last one answered whatever it saw).
Read<FileVersion> read_version(const std::string& path);

// Whether another program holds the file open for writing right now, asked
// through a read lease. A file that cannot be leased (not ours, a file
// system without leases) is not held, and steadiness rests on its size and
// time alone.
bool held_for_writing(const std::string& path);

// How long a check waits for a file to stop changing.
inline constexpr std::chrono::milliseconds kSettleStep{150};
inline constexpr std::chrono::milliseconds kSettleLimit{10000};

// Waits until two looks 150 ms apart agree and nobody holds the file open
// for writing, or 10 s have passed; answers the last look. A failed look
// ends the wait at once and is answered. `is_known` says whether a look
// shows the version already known: such a file needs no lease, since it
// would be answered unread anyway and a writer still at work raises another
// notice.
Fingerprint settle(const std::string& path, const std::function<bool(const Fingerprint&)>& is_known);

// What a look at a file means against the known version.
struct Comparison {
  Change change = Change::same;
  // The version read, when the contents were read.
  std::optional<FileVersion> version;
  // Nothing could be learned (a failed look or read): answered as same,
  // and it changes nothing.
  bool inconclusive = false;
};

// Decides with one look: missing is removed; the known size and time are
// same, unread; otherwise the contents decide.
Comparison compare_with_known(const std::string& path, const FileVersion& known, const Fingerprint& look);

// `settle` and then `compare_with_known` with its last look.
Comparison settle_and_compare(const std::string& path, const FileVersion& known);

}  // namespace ovra::watch
