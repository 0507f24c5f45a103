#include "ovra/zip_write.h"

#include <zip.h>

namespace ovra {
namespace {

constexpr zip_uint16_t kDosDate1980 = 0x0021;

// Every entry unpacks as an ordinary file (-rw-r--r--), or a folder anyone
// may enter: the library's default, or attributes carried from a package
// written elsewhere, could make files nobody may read.
constexpr zip_uint32_t kFileMode = 0100644u << 16;
constexpr zip_uint32_t kFolderMode = 0040755u << 16;

int set_ordinary_attributes(zip_t* zip, zip_uint64_t index, std::string_view name) {
  const bool folder = !name.empty() && name.back() == '/';
  return zip_file_set_external_attributes(zip, index, 0, ZIP_OPSYS_UNIX, folder ? kFolderMode : kFileMode);
}

}  // namespace

ZipWriter::ZipWriter() {
  zip_error_t err;
  zip_error_init(&err);
  source_ = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (source_) {
    // The source outlives the archive so its bytes can be read after close.
    zip_source_keep(source_);
    zip_ = zip_open_from_source(source_, ZIP_TRUNCATE, &err);
  }
  if (!zip_) start_error_ = zip_error_strerror(&err);
  zip_error_fini(&err);
}

ZipWriter::~ZipWriter() {
  if (zip_) zip_discard(zip_);
  if (source_) zip_source_free(source_);
}

Status ZipWriter::added(int64_t index, std::string_view name, bool deflate) {
  if (index < 0) return fail(zip_strerror(zip_));
  auto i = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(zip_, i, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0 ||
      zip_file_set_dostime(zip_, i, 0, kDosDate1980, 0) != 0 || set_ordinary_attributes(zip_, i, name) != 0) {
    return fail(zip_strerror(zip_));
  }
  return {};
}

Status ZipWriter::add(const std::string& name, std::string_view bytes, bool deflate) {
  return add_owned(name, std::string(bytes), deflate);
}

Status ZipWriter::add_owned(const std::string& name, std::string bytes, bool deflate) {
  if (!zip_) return fail(start_error_);
  const std::string& copy = kept_.emplace_back(std::move(bytes));
  zip_source_t* src = zip_source_buffer(zip_, copy.data(), copy.size(), 0);
  if (!src) return fail(zip_strerror(zip_));
  zip_int64_t index = zip_file_add(zip_, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (index < 0) zip_source_free(src);
  return added(index, name, deflate);
}

Status ZipWriter::add_raw(const ZipArchive& from, uint64_t index) {
  if (!zip_) return fail(start_error_);
  zip_t* in = from.handle();
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(in, index, ZIP_FL_ENC_RAW, &st) != 0) return fail(zip_strerror(in));
  zip_source_t* src = zip_source_zip(zip_, in, index, ZIP_FL_COMPRESSED, 0, -1);
  if (!src) return fail(zip_strerror(zip_));
  zip_int64_t added = zip_file_add(zip_, st.name, src, ZIP_FL_ENC_RAW);
  if (added < 0) {
    zip_source_free(src);
    return fail(zip_strerror(zip_));
  }
  auto i = static_cast<zip_uint64_t>(added);
  // The method is named, or the writer would deflate a stored entry.
  if (zip_set_file_compression(zip_, i, static_cast<zip_int32_t>(st.comp_method), 0) != 0 ||
      set_ordinary_attributes(zip_, i, st.name ? std::string_view(st.name) : std::string_view()) != 0 ||
      ((st.valid & ZIP_STAT_MTIME) && zip_file_set_mtime(zip_, i, st.mtime, 0) != 0)) {
    return fail(zip_strerror(zip_));
  }
  return {};
}

Result<std::string> ZipWriter::finish() {
  if (!zip_) return fail(start_error_);
  if (zip_close(zip_) != 0) {
    std::string e = zip_strerror(zip_);
    zip_discard(zip_);
    zip_ = nullptr;
    return fail(e);
  }
  zip_ = nullptr;
  // The entries are written: their bytes can go before the package's are
  // copied out.
  kept_.clear();
  std::string out;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(source_, &st) != 0 || zip_source_open(source_) != 0) {
    return fail(zip_error_strerror(zip_source_error(source_)));
  }
  out.resize(static_cast<size_t>(st.size));
  zip_int64_t n = zip_source_read(source_, out.data(), out.size());
  zip_source_close(source_);
  if (n < 0 || static_cast<uint64_t>(n) != st.size) return fail(zip_error_strerror(zip_source_error(source_)));
  return out;
}

}  // namespace ovra
