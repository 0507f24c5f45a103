#include "ovra/origin_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ovra/file_replace.h"
#include "ovra/io_error.h"
#include "ovra/path_name.h"
#include "ovra/utf8.h"

namespace ovra {

namespace {

// The folder part of the origin, with its final slash, or "" for a bare
// file name.
std::string folder_of(const std::string& path) {
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return path;
  size_t slash = path.rfind('/', end);
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Streams the origin into the temporary copy. The copy gets the origin's
// permission bits, so a file only its owner may read does not become
// readable by everyone beside it.
ContentWriter copy_of(const std::string& origin) {
  return [origin](int out) -> std::optional<std::string> {
    OwnedFd in(::open(origin.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return last_os_error();
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return last_os_error();
    if (::fchmod(out, st.st_mode & 0777) != 0) return last_os_error();
    char buf[256 * 1024];
    for (;;) {
      ssize_t n = ::read(in.get(), buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        return last_os_error();
      }
      if (n == 0) return std::nullopt;
      if (auto e = write_all(out, std::string_view(buf, static_cast<size_t>(n)))) return e;
    }
  };
}

// Writes the copy; the failure is the text after the command's sentence.
// A link at the copy's place that leads nowhere is refused, and never
// followed to make the copy somewhere else.
std::optional<std::string> make_copy(const std::string& origin, const std::string& copy_path) {
  auto failure = write_file_at(copy_path, copy_of(origin));
  if (!failure) return std::nullopt;
  // Reading the origin or filling the temporary file fails with the
  // system's text alone; the other steps say which file they were writing.
  if (failure->step == ReplaceFailure::Step::write) return failure->error;
  return package_write_sentence(utf8_lossy(copy_path), *failure);
}

}  // namespace

std::string origin_copy_name(std::string_view origin) {
  auto stem = path_file_stem(origin);
  std::string name = stem ? utf8_lossy(*stem) : std::string("presentation");
  name += ".original";
  if (auto ext = path_extension(origin)) name += "." + utf8_lossy(*ext);
  return name;
}

Result<OriginSave> prepare_origin_save(AppStateLock& state) {
  // Held across the copy, so no other deck command runs while it is made.
  auto guard = state.lock();
  if (!guard) return guard.failure();
  AppState& s = **guard;
  if (!s.pptx_origin) return fail("This deck was not opened from a PowerPoint file");
  const std::string origin = *s.pptx_origin;

  OriginSave reply{utf8_lossy(origin), std::nullopt};
  struct stat st {};
  // A missing origin needs no copy: the export makes the file anew. A copy
  // already there (or a link that leads somewhere) is the one kept before.
  if (::stat(origin.c_str(), &st) == 0) {
    const std::string name = origin_copy_name(origin);
    const std::string copy_path = folder_of(origin) + name;
    if (::stat(copy_path.c_str(), &st) != 0) {
      if (auto error = make_copy(origin, copy_path)) {
        return fail("could not keep a copy of the original beside it, so nothing was written: " + *error);
      }
      reply.copy = name;
    }
  }
  s.granted_export = origin;
  return reply;
}

}  // namespace ovra
