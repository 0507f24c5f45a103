#include "ovra/file_replace.h"

#include <dirent.h>
#include <stdio.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <limits>

#include "ovra/io_error.h"

namespace ovra {

namespace {

std::atomic<uint64_t> g_temp_counter{0};
std::atomic<BeforeRenameHook> g_before_rename{nullptr};

constexpr int kTempNames = 100;

std::string decimal(uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The folder part and the last component of a path, skipping trailing
// slashes and "." components the way the system's path parser does.
bool split_last(const std::string& path, std::string& folder, std::string& leaf) {
  size_t end = path.size();
  for (;;) {
    while (end > 0 && path[end - 1] == '/') --end;
    size_t begin = path.rfind('/', end == 0 ? 0 : end - 1);
    begin = begin == std::string::npos || end == 0 ? 0 : begin + 1;
    if (end == 0) return false;
    std::string_view comp(path.data() + begin, end - begin);
    if (comp == "." && begin > 0) {
      end = begin;
      continue;
    }
    if (comp == "." || comp == "..") return false;
    leaf.assign(comp);
    folder = begin == 0 ? "." : path.substr(0, begin);
    return true;
  }
}

}  // namespace

OwnedFd& OwnedFd::operator=(OwnedFd&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.release();
  }
  return *this;
}

OwnedFd::~OwnedFd() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return std::nullopt;
}

std::optional<std::string> copy_all(int from, int to) {
  bool in_kernel = true;
  char buffer[1 << 16];
  for (;;) {
    if (in_kernel) {
      ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size_t{1} << 30, 0);
      if (n > 0) continue;
      if (n == 0) return std::nullopt;
      if (errno == EINTR) continue;
      // Not between these two files (another file system, a pipe): copied
      // through a buffer instead.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return last_os_error();
      in_kernel = false;
    }
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return last_os_error();
    if (n == 0) return std::nullopt;
    if (auto failure = write_all(to, std::string_view(buffer, static_cast<size_t>(n)))) return failure;
  }
}

uint64_t next_temp_number() { return g_temp_counter.fetch_add(1); }

void set_before_rename_hook(BeforeRenameHook hook) { g_before_rename.store(hook); }

std::optional<ReplaceFailure> write_in_folder(int dir, const std::string& leaf, const ContentWriter& write,
                                              OwnedFd* kept) {
  using Step = ReplaceFailure::Step;
  // What stands at the path is looked at, never gone through: a link is
  // replaced like a file, so that one planted where the program writes
  // cannot aim the write at a file nobody named.
  struct stat old {};
  bool fresh = false, has_old = false;
  if (::fstatat(dir, leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return ReplaceFailure{Step::create, last_os_error()};
    fresh = true;
  } else if (S_ISLNK(old.st_mode)) {
    struct stat named {};
    if (::fstatat(dir, leaf.c_str(), &named, 0) != 0) return ReplaceFailure{Step::dangling_link, last_os_error()};
  } else if (S_ISDIR(old.st_mode)) {
    return ReplaceFailure{Step::create, os_error_text(EISDIR)};
  } else {
    // The old file's permission bits carry over, so a package the user
    // made private stays private and a shared one stays shared.
    has_old = S_ISREG(old.st_mode);
  }

  std::string temp;
  OwnedFd fd;
  const std::string prefix = leaf + "." + decimal(static_cast<uint64_t>(::getpid())) + "-";
  for (int tries = 0; tries < kTempNames && !fd; ++tries) {
    temp = prefix + decimal(next_temp_number()) + ".tmp";
    int f = ::openat(dir, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     has_old ? 0600 : 0666);
    if (f >= 0) {
      fd = OwnedFd(f);
    } else if (errno != EEXIST) {
      return ReplaceFailure{Step::create, last_os_error()};
    }
  }
  if (!fd) return ReplaceFailure{Step::no_free_name, ""};

  auto failed = [&](Step step, std::string error) {
    ::unlinkat(dir, temp.c_str(), 0);
    return ReplaceFailure{step, std::move(error)};
  };
  if (has_old && ::fchmod(fd.get(), old.st_mode & 07777) != 0) return failed(Step::write, last_os_error());
  if (auto e = write(fd.get())) return failed(Step::write, *e);
  if (::fsync(fd.get()) != 0) return failed(Step::flush, last_os_error());
  // What is kept is opened for reading only: a descriptor open for writing
  // would make every later settle check of the file think another program
  // is still writing it.
  OwnedFd reader;
  if (kept) {
    int r = ::openat(dir, temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (r < 0) return failed(Step::write, last_os_error());
    reader = OwnedFd(r);
  }
  if (BeforeRenameHook hook = g_before_rename.load()) hook(temp);
  if (fresh) {
    // Made only where nothing stands still: what another program put there
    // meanwhile is its own, and stays.
    int r = ::renameat2(dir, temp.c_str(), dir, leaf.c_str(), RENAME_NOREPLACE);
    if (r != 0 && errno == EINVAL) {
      // A file system without that rename: a hard link is just as exclusive.
      r = ::linkat(dir, temp.c_str(), dir, leaf.c_str(), 0);
      if (r == 0) ::unlinkat(dir, temp.c_str(), 0);
    }
    if (r != 0) return failed(Step::rename, last_os_error());
  } else if (::renameat(dir, temp.c_str(), dir, leaf.c_str()) != 0) {
    return failed(Step::rename, last_os_error());
  }
  // The rename itself is only durable once the folder is flushed too; the
  // file is in place either way, so a failure here changes nothing.
  ::fsync(dir);
  if (kept) *kept = std::move(reader);
  return std::nullopt;
}

std::optional<ReplaceFailure> write_file_at(const std::string& target, const ContentWriter& write, OwnedFd* kept) {
  std::string folder, leaf;
  if (!split_last(target, folder, leaf)) return ReplaceFailure{ReplaceFailure::Step::not_a_file_path, ""};
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return ReplaceFailure{ReplaceFailure::Step::create, last_os_error()};
  OwnedFd dir_fd(dir);
  return write_in_folder(dir, leaf, write, kept);
}

namespace {

// The process id in a temporary name of ours for `leaf` (any leaf when
// none is given), or none when the name is not one this program makes.
std::optional<pid_t> temporary_owner(std::string_view name, std::optional<std::string_view> leaf) {
  if (!name.ends_with(".tmp")) return std::nullopt;
  name.remove_suffix(4);
  const size_t dash = name.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const size_t dot = name.rfind('.', dash);
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  if (leaf && name.substr(0, dot) != *leaf) return std::nullopt;
  auto digits = [](std::string_view d) {
    return !d.empty() && d.size() <= 20 && d.find_first_not_of("0123456789") == std::string_view::npos;
  };
  const std::string_view pid = name.substr(dot + 1, dash - dot - 1), n = name.substr(dash + 1);
  if (!digits(pid) || !digits(n)) return std::nullopt;
  uint64_t value = 0;
  auto r = std::from_chars(pid.data(), pid.data() + pid.size(), value);
  if (r.ec != std::errc() || value == 0 || value > static_cast<uint64_t>(std::numeric_limits<pid_t>::max())) {
    return std::nullopt;
  }
  return static_cast<pid_t>(value);
}

// Whether some process holds the file open for writing: a read lease is
// refused while one does. Where no lease can be taken the answer is no,
// and the dead owner alone decides.
bool held_for_writing(int dir, const char* name) {
  OwnedFd fd(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return errno != ENOENT;
  if (::fcntl(fd.get(), F_SETLEASE, F_RDLCK) != 0) return errno == EAGAIN;
  ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
  return false;
}

}  // namespace

std::vector<std::string> remove_stale_temporaries(int dir, std::optional<std::string_view> leaf) {
  std::vector<std::string> removed;
  const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return removed;
  DIR* d = ::fdopendir(listed);
  if (!d) {
    ::close(listed);
    return removed;
  }
  std::vector<std::pair<std::string, pid_t>> candidates;
  while (dirent* e = ::readdir(d)) {
    if (auto pid = temporary_owner(e->d_name, leaf)) candidates.emplace_back(e->d_name, *pid);
  }
  ::closedir(d);
  for (const auto& [name, pid] : candidates) {
    // A process that still runs may be writing it now; so may this one.
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      continue;
    }
    if (held_for_writing(dir, name.c_str())) continue;
    if (::unlinkat(dir, name.c_str(), 0) == 0) removed.push_back(name);
  }
  return removed;
}

std::string package_write_sentence(const std::string& target, const ReplaceFailure& failure) {
  using Step = ReplaceFailure::Step;
  switch (failure.step) {
    case Step::not_a_file_path: return target + " is not a file path";
    case Step::no_free_name: return "cannot write " + target + ": no free temporary name";
    case Step::flush: return "could not flush " + target + ": " + failure.error;
    case Step::dangling_link: return "cannot write " + target + ": the link points to nothing usable (" + failure.error + ")";
    case Step::create:
    case Step::write:
    case Step::rename: break;
  }
  return "cannot write " + target + ": " + failure.error;
}

}  // namespace ovra
