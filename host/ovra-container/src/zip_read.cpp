#include "ovra/zip_read.h"

#include <unistd.h>
#include <zip.h>

#include <utility>

#include "ovra/io_error.h"
#include "ovra/zip_end.h"

namespace ovra {
namespace {

std::string error_text(zip_error_t* e) {
  std::string t = zip_error_strerror(e);
  zip_error_fini(e);
  return t;
}

}  // namespace

Result<ZipArchive> ZipArchive::open_fd(int owned_fd) {
  auto checked = check_zip_end_file(owned_fd);
  if (!checked) return fail("i/o error: " + checked.error().text);
  int fd = *checked;
  zip_error_t err;
  zip_error_init(&err);
  FILE* stream = fdopen(fd, "rb");
  if (!stream) {
    ::close(fd);
    return fail("i/o error: " + last_os_error());
  }
  zip_source_t* src = zip_source_filep_create(stream, 0, -1, &err);
  if (!src) {
    fclose(stream);
    return fail("invalid Zip archive: " + error_text(&err));
  }
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!z) {
    zip_source_free(src);  // closes the stream and with it the descriptor
    return fail("invalid Zip archive: " + error_text(&err));
  }
  zip_error_fini(&err);
  return ZipArchive(z);
}

Result<ZipArchive> ZipArchive::open_memory(std::string_view bytes) {
  auto checked = check_zip_end(bytes);
  if (!checked) return fail("i/o error: " + checked.error().text);
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  if (!src) return fail("invalid Zip archive: " + error_text(&err));
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!z) {
    zip_source_free(src);
    return fail("invalid Zip archive: " + error_text(&err));
  }
  zip_error_fini(&err);
  return ZipArchive(z);
}

ZipArchive::ZipArchive(ZipArchive&& o) noexcept : z_(std::exchange(o.z_, nullptr)) {}

ZipArchive& ZipArchive::operator=(ZipArchive&& o) noexcept {
  if (this != &o) {
    if (z_) zip_discard(z_);
    z_ = std::exchange(o.z_, nullptr);
  }
  return *this;
}

ZipArchive::~ZipArchive() {
  if (z_) zip_discard(z_);
}

uint64_t ZipArchive::count() const {
  zip_int64_t n = zip_get_num_entries(z_, 0);
  return n < 0 ? 0 : static_cast<uint64_t>(n);
}

std::string ZipArchive::name(uint64_t index) const {
  const char* n = zip_get_name(z_, index, ZIP_FL_ENC_GUESS);
  return n ? n : "";
}

uint64_t ZipArchive::declared_size(uint64_t index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(z_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return 0;
  return st.size;
}

Result<std::string> ZipArchive::read(uint64_t index, uint64_t limit) const {
  zip_file_t* f = zip_fopen_index(z_, index, 0);
  if (!f) return fail(zip_strerror(z_));
  std::string out;
  // Trust the declared size only as a hint for the first allocation.
  uint64_t hint = declared_size(index);
  out.reserve(static_cast<size_t>(std::min<uint64_t>(hint, limit) + 1));
  char buf[1 << 16];
  for (;;) {
    uint64_t room = limit + 1 - out.size();
    if (room == 0) break;
    zip_int64_t n = zip_fread(f, buf, std::min<uint64_t>(room, sizeof buf));
    if (n < 0) {
      std::string e = zip_file_strerror(f);
      zip_fclose(f);
      return fail(e);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  if (out.size() > limit) {
    zip_fclose(f);
    return out;
  }
  // libzip verifies the checksum when the entry is closed after a full read.
  if (int rc = zip_fclose(f); rc != 0) {
    zip_error_t e;
    zip_error_init_with_code(&e, rc);
    return fail(error_text(&e));
  }
  return out;
}

}  // namespace ovra
