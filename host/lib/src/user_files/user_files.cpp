#include "ovra/user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "ovra/files.h"
#include "ovra/io_error.h"
#include "ovra/utf8.h"

namespace ovra {
namespace {

constexpr int kKeptNames = 1000;

// Moves an unreadable file aside under the first free ".unreadable-{n}"
// name, never over an earlier kept file. A rename, not a link: a link is
// refused for a file of another user or on a file system without links,
// and the write that follows would then fail for good.
Result<std::optional<std::string>> keep_aside(const std::string& target) {
  using Kept = std::optional<std::string>;
  // Only a damaged file is kept aside; a folder in its place is not moved.
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return Kept();
  if (!S_ISREG(st.st_mode)) return fail(os_error_text(S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
  for (int n = 1; n <= kKeptNames; ++n) {
    std::string kept = target + ".unreadable-" + std::to_string(n);
    int r = ::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE);
    if (r != 0 && errno == EINVAL) {
      // A file system that cannot refuse to replace: look first.
      struct stat st {};
      if (::lstat(kept.c_str(), &st) == 0) continue;
      r = ::rename(target.c_str(), kept.c_str());
    }
    if (r == 0) return Kept(kept);
    if (errno == ENOENT) return Kept();
    if (errno != EEXIST) return fail(last_os_error());
  }
  return fail(os_error_text(EEXIST));
}

Status write_all(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error());
    }
    if (n == 0) return fail("failed to write whole buffer");
    done += static_cast<size_t>(n);
  }
  return {};
}

std::string parent_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Status create_private_folders(const std::string& dir) {
  if (dir.empty()) return fail(os_error_text(ENOENT));
  for (size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
    std::string part = dir.substr(0, end);
    if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), 0700) != 0) {
      if (errno != EEXIST) return fail(last_os_error());
      if (!is_directory(part)) return fail(os_error_text(ENOTDIR));
    }
    if (end == std::string::npos) break;
  }
  return {};
}

StoredObject read_stored_object(const std::string& path) {
  StoredObject out;
  auto text = read_whole_file(path);
  if (!text) {
    out.unreadable = path_exists(path);
    return out;
  }
  if (!is_valid_utf8(*text)) {
    out.unreadable = true;
    return out;
  }
  auto parsed = json::parse(*text);
  if (!parsed || !parsed->is_object()) {
    out.unreadable = true;
    return out;
  }
  out.object = std::move(parsed.value());
  return out;
}

Status replace_file(const std::string& target, std::string_view bytes, const Replacement& how) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (how.exclusive ? O_EXCL : O_TRUNC);
  int fd = ::open(how.temp_path.c_str(), flags, 0600);
  if (fd < 0) return fail(last_os_error());
  auto give_up = [&](std::string error) {
    ::unlink(how.temp_path.c_str());
    return Status(fail(std::move(error)));
  };
  // A leftover opened without O_EXCL keeps its own mode otherwise.
  if (::fchmod(fd, 0600) != 0) {
    std::string err = last_os_error();
    ::close(fd);
    return give_up(err);
  }
  Status written = write_all(fd, bytes);
  if (written && ::fsync(fd) != 0) written = fail(last_os_error());
  if (::close(fd) != 0 && written) written = fail(last_os_error());
  if (!written) return give_up(written.error());
  std::optional<std::string> kept;
  if (how.keep_old) {
    auto aside = keep_aside(target);
    if (!aside) return give_up(aside.error());
    kept = *aside;
  }
  if (::rename(how.temp_path.c_str(), target.c_str()) != 0) {
    std::string err = last_os_error();
    // The target is unchanged on failure: the kept file goes back.
    if (kept) ::rename(kept->c_str(), target.c_str());
    return give_up(err);
  }
  // The rename itself should survive a crash too; a folder that cannot be
  // flushed still holds the new file.
  int dir = ::open(parent_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace ovra
