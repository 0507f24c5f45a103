// Feeds arbitrary bytes to both forms of the zip end check. Beyond not
// crashing, the two forms must give the same answer, a refusal must carry
// the package prefix, and a pass must hand back the input untouched with the
// descriptor at offset 0.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "ovra/zip_end.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

int fd_holding(const std::uint8_t* data, std::size_t size) {
  static const int fd = memfd_create("zip-end-fuzz", MFD_CLOEXEC);
  require(fd >= 0);
  // One memfd reused across runs; a duplicate is handed over, since the
  // check closes what it is given on failure.
  require(::ftruncate(fd, 0) == 0);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    require(n > 0);
    done += static_cast<std::size_t>(n);
  }
  const int dup = ::dup(fd);
  require(dup >= 0);
  return dup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto in_memory = ovra::check_zip_end(bytes);
  if (in_memory) {
    require(in_memory->data() == bytes.data() && in_memory->size() == size);
  } else {
    require(in_memory.error().kind == ovra::ZipEndError::Kind::invalid_data);
    require(in_memory.error().text.rfind("not a readable zip package: ", 0) == 0);
  }

  const int fd = fd_holding(data, size);
  auto on_file = ovra::check_zip_end_file(fd);
  require(on_file.ok() == in_memory.ok());
  if (on_file) {
    require(*on_file == fd);
    require(::lseek(fd, 0, SEEK_CUR) == 0);
    ::close(fd);
  } else {
    require(on_file.error().kind == in_memory.error().kind);
    require(on_file.error().text == in_memory.error().text);
  }
  return 0;
}
