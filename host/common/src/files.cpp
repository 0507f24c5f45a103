/*
 * Reads and writes whole files through POSIX calls and answers what a path names. Both readers
 * share one loop, the whole-file read being the limited one at its highest limit. A failed read or
 * write takes errno's text before close can change it.
 */
#include "ovra/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ovra/io_error.h"

namespace ovra {

Result<std::string> read_file_limited(const std::string& path, uint64_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(last_os_error());
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(os_error_text(EISDIR));
  }
  std::string out;
  if (st.st_size > 0) {
    out.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), limit) + 1));
  }
  char buf[1 << 16];
  while (out.size() <= limit) {
    // With a limit of 10 the loop stops at 11 bytes, enough to show that the file is too large.
    size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buf, limit + 1 - out.size()));
    ssize_t n = ::read(fd, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string err = last_os_error();
      ::close(fd);
      return fail(err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

Result<std::string> read_whole_file(const std::string& path) {
  // One below the maximum, since limit + 1 would otherwise wrap to 0.
  return read_file_limited(path, UINT64_MAX - 1);
}

Status write_whole_file(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(last_os_error());
  size_t done = 0;
  // write may take only part of the bytes, so each round goes on from `done`.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string err = last_os_error();
      ::close(fd);
      return fail(err);
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) return fail(last_os_error());
  return {};
}

bool path_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace ovra
