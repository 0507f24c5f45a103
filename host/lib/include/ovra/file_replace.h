// Writing a file whole, the one way every output of the program reaches the
// disk: the new contents go into a temporary file beside the target,
// "{file name}.{process id}-{n}.tmp", which is flushed to the disk and then
// moved to the target. A reader, or a crash at any moment, finds the old
// file or the new one, never a part. What stands at the target is never
// written through: a file or a link there is replaced (the link itself, not
// what it names), and where nothing stands the new file is moved in only if
// nothing came meanwhile. A replaced file keeps its permission bits; a
// failure removes the temporary file and leaves the target as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

// An open descriptor that closes itself.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& o) noexcept : fd_(o.release()) {}
  OwnedFd& operator=(OwnedFd&& o) noexcept;
  ~OwnedFd();
  int get() const { return fd_; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Why a replacement failed; `error` is the system's text where there is one.
struct ReplaceFailure {
  enum class Step { not_a_file_path, create, no_free_name, write, flush, rename, dangling_link } step;
  std::string error;
};

// Writes the new contents into the open temporary file; the failure is the
// system's text.
using ContentWriter = std::function<std::optional<std::string>(int fd)>;

// Writes all the bytes; the failure is the system's text.
std::optional<std::string> write_all(int fd, std::string_view bytes);

// Copies the rest of the open file `from` into `to`, in the kernel where it
// can, so the bytes never pass through this process; the failure is the
// system's text.
std::optional<std::string> copy_all(int from, int to);

// The next value of the process-wide temporary-name counter.
uint64_t next_temp_number();

// Writes the file `leaf` (one plain name) inside the open folder `dir`. A
// link there that leads nowhere is refused (`dangling_link`, the system's
// text of following it) and so is a folder (`create`); a new file that
// finds something at its place when it is moved in is refused (`rename`).
// With `kept`, the new file stays open for reading through it afterwards,
// naming the very file written even if another program later renames
// something else over the path.
std::optional<ReplaceFailure> write_in_folder(int dir, const std::string& leaf, const ContentWriter& write,
                                              OwnedFd* kept = nullptr);

// The same for a path: its folder is opened (the folders on the way are the
// user's own layout, links included) and its last component is written. A
// path without a last component (a root, or one ending in "..") is
// `not_a_file_path`.
std::optional<ReplaceFailure> write_file_at(const std::string& target, const ContentWriter& write,
                                            OwnedFd* kept = nullptr);

// Removes from the open folder `dir` what replacements of this program left
// when their process was killed mid-write: "{leaf}.{process id}-{n}.tmp"
// (with `leaf`, for that one file only; without, for any file), a regular
// file of this user whose process no longer runs and that no one holds
// open for writing. Nothing else is touched. Answers the names removed.
std::vector<std::string> remove_stale_temporaries(int dir, std::optional<std::string_view> leaf);

// The package writers' sentence for a failure: "{target} is not a file
// path", "cannot write {target}: {error}", "cannot write {target}: no free
// temporary name", "could not flush {target}: {error}" or "cannot write
// {target}: the link points to nothing usable ({error})".
std::string package_write_sentence(const std::string& target, const ReplaceFailure& failure);

// For tests that stop a writer at its most delicate moment: called with the
// temporary file's name once it is complete and flushed, before the rename.
using BeforeRenameHook = void (*)(const std::string& temp_name);
void set_before_rename_hook(BeforeRenameHook hook);

}  // namespace ovra
