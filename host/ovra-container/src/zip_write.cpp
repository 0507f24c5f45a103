/*
 * Builds a zip package in memory with libzip. Entries come in as plain bytes, as streams deflated
 * ahead (on several threads if asked), or copied still packed from an open archive. Adding only
 * registers a source: libzip reads the bytes when finish closes the archive, so whatever a source
 * points to must stay alive and in place until then. A failed start is remembered, and adding or
 * finishing then returns its text.
 */
#include "ovra/zip_write.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

namespace ovra {
namespace {

// DOS dates pack the day in bits 0-4, the month in bits 5-8 and the years since 1980 above: 0x21
// is day 1, month 1, year 0. A fixed date keeps the clock out of the output.
constexpr zip_uint16_t kDosDate1980 = 0x0021;

// Every entry unpacks as an ordinary file (-rw-r--r--), or a folder anyone
// may enter: the library's default, or attributes carried from a package
// written elsewhere, could make files nobody may read.
constexpr zip_uint32_t kFileMode = 0100644u << 16;
// The Unix mode sits in the upper 16 bits of the external attributes, hence the shift.
constexpr zip_uint32_t kFolderMode = 0040755u << 16;

// A trailing slash is how zip marks a folder. The empty test comes first because back() on an
// empty name is undefined.
int set_ordinary_attributes(zip_t* zip, zip_uint64_t index, std::string_view name) {
  const bool folder = !name.empty() && name.back() == '/';
  return zip_file_set_external_attributes(zip, index, 0, ZIP_OPSYS_UNIX, folder ? kFolderMode : kFileMode);
}

// How the library deflates an entry whose compression flags are 0: the
// best level, the largest memory level, a raw stream; and the general
// purpose bits it writes for that level ("maximum compression").
constexpr int kLevel = Z_BEST_COMPRESSION;
constexpr int kMemLevel = MAX_MEM_LEVEL;
constexpr zip_uint16_t kLevelBits = 0x0002;
// Covers both level bits, so bit 1 is set, bit 2 is cleared and the other flags are left alone.
constexpr zip_uint16_t kLevelMask = 0x0006;

// A source handing the library an entry deflated ahead, with its size and
// checksum, so that it copies the stream as it is.
struct Reading {
  // Borrowed, not owned: the entry must outlive the closing of the archive, which is why
  // add_deflated passes one held in packed_.
  const DeflatedEntry* entry;
  zip_uint64_t at;
  zip_error_t error;
};

// libzip calls this with one command at a time; -1 reports failure, and a read answers the number
// of bytes copied.
zip_int64_t deflated_source(void* data, void* out, zip_uint64_t length, zip_source_cmd_t command) {
  auto* r = static_cast<Reading*>(data);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      r->at = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // Ten packed bytes read with a length of 8 give 8, then 2, then 0, which ends the stream.
      const zip_uint64_t n = std::min<zip_uint64_t>(length, r->entry->packed.size() - r->at);
      std::memcpy(out, r->entry->packed.data() + r->at, n);
      r->at += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      if (length < sizeof(zip_stat_t)) return -1;
      auto* st = static_cast<zip_stat_t*>(out);
      zip_stat_init(st);
      st->size = r->entry->size;
      st->comp_size = r->entry->packed.size();
      st->comp_method = ZIP_CM_DEFLATE;
      st->crc = r->entry->crc;
      // The valid bits tell libzip which fields to believe. With the method given as deflate here
      // and on the entry, it has no reason to pack again.
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
      if (length < sizeof(zip_file_attributes_t)) return -1;
      auto* a = static_cast<zip_file_attributes_t*>(out);
      a->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
      a->general_purpose_bit_flags = kLevelBits;
      a->general_purpose_bit_mask = kLevelMask;
      return 0;
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&r->error, out, length);
    case ZIP_SOURCE_FREE:
      // The source owns the Reading, so this last command frees it; the entry it points to is left
      // alone.
      zip_error_fini(&r->error);
      delete r;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_GET_FILE_ATTRIBUTES, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&r->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

zip_source_t* source_of(zip_t* zip, const DeflatedEntry& entry) {
  auto* r = new Reading{&entry, 0, {}};
  zip_error_init(&r->error);
  zip_source_t* src = zip_source_function(zip, deflated_source, r);
  // Without a source nothing will ever send ZIP_SOURCE_FREE, so the Reading is released here. The
  // caller finds the error text in zip.
  if (!src) {
    zip_error_fini(&r->error);
    delete r;
  }
  return src;
}

}  // namespace

Result<DeflatedEntry> deflate_entry(std::string_view bytes) {
  z_stream z{};
  // Negative window bits ask zlib for a raw stream without its header and trailer, the form zip
  // stores.
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    return fail("deflate: the packer could not start");
  }
  DeflatedEntry out;
  out.size = bytes.size();
  out.crc = static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
  // With room for the worst case, a single deflate call with Z_FINISH can complete the stream; the
  // string is cut to the real length afterwards.
  out.packed.resize(deflateBound(&z, static_cast<uLong>(bytes.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.packed.data());
  z.avail_out = static_cast<uInt>(out.packed.size());
  const int done = deflate(&z, Z_FINISH);
  out.packed.resize(z.total_out);
  deflateEnd(&z);
  if (done != Z_STREAM_END) return fail("deflate: the entry did not pack");
  return out;
}

// Results keep the order of the input, whichever thread finishes first. Each slot starts as a
// failure and is overwritten by its own result.
std::vector<Result<DeflatedEntry>> deflate_entries(std::vector<std::string> entries, unsigned threads) {
  std::vector<Result<DeflatedEntry>> out(entries.size(), fail("deflate: the entry was not packed"));
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic increment hands each index to one thread, so no two touch the same slot and no
    // lock is needed.
    for (size_t i = next++; i < entries.size(); i = next++) {
      out[i] = deflate_entry(entries[i]);
      // Swapping with an empty string gives the memory back at once; clear() could keep the
      // capacity.
      std::string().swap(entries[i]);
    }
  };
  // Eight threads for 3 entries become 3; zero threads or no entries become 1. The calling thread
  // is one of them, so a count of 3 starts two helpers.
  const unsigned count = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(entries.size())));
  std::vector<std::thread> helpers;
  for (unsigned k = 1; k < count; ++k) helpers.emplace_back(work);
  work();
  // The helpers use this function's locals by reference, so they must end before it returns.
  for (std::thread& t : helpers) t.join();
  return out;
}


ZipWriter::ZipWriter() {
  zip_error_t err;
  zip_error_init(&err);
  source_ = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (source_) {
    // The source outlives the archive so its bytes can be read after close.
    zip_source_keep(source_);
    zip_ = zip_open_from_source(source_, ZIP_TRUNCATE, &err);
  }
  // A constructor cannot return a Status, so the text waits here for the next call.
  if (!zip_) start_error_ = zip_error_strerror(&err);
  zip_error_fini(&err);
}

// zip_ is null once finish has run. Otherwise discarding drops the pending entries while kept_ and
// packed_, destroyed after this body, still hold their bytes.
ZipWriter::~ZipWriter() {
  if (zip_) zip_discard(zip_);
  if (source_) zip_source_free(source_);
}

// Last step shared by add_owned and add_deflated. A negative index is a failed zip_file_add, whose
// text is still in zip_.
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
  // libzip gets a pointer into this string, not a copy, so kept_ must not move its elements as it
  // grows.
  const std::string& copy = kept_.emplace_back(std::move(bytes));
  zip_source_t* src = zip_source_buffer(zip_, copy.data(), copy.size(), 0);
  if (!src) return fail(zip_strerror(zip_));
  zip_int64_t index = zip_file_add(zip_, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  // The archive takes over the source only when the add succeeds.
  if (index < 0) zip_source_free(src);
  return added(index, name, deflate);
}

Status ZipWriter::add_deflated(const std::string& name, DeflatedEntry entry) {
  if (!zip_) return fail(start_error_);
  const DeflatedEntry& kept = packed_.emplace_back(std::move(entry));
  zip_source_t* src = source_of(zip_, kept);
  if (!src) return fail(zip_strerror(zip_));
  zip_int64_t index = zip_file_add(zip_, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (index < 0) zip_source_free(src);
  return added(index, name, true);
}

// Copies the packed stream without inflating it. The source archive must stay open until finish.
// Unlike the other ways of adding, this keeps the entry's own modification time when it states
// one.
Status ZipWriter::add_raw(const ZipArchive& from, uint64_t index) {
  if (!zip_) return fail(start_error_);
  zip_t* in = from.handle();
  zip_stat_t st;
  zip_stat_init(&st);
  // Raw encoding here and in zip_file_add carries the name's bytes over unconverted.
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
    // The text belongs to the archive, so it is copied before the discard frees it. A failed
    // zip_close leaves the archive open.
    std::string e = zip_strerror(zip_);
    zip_discard(zip_);
    zip_ = nullptr;
    return fail(e);
  }
  // A successful close has freed the archive; the destructor must not discard it again.
  zip_ = nullptr;
  // The entries are written: their bytes can go before the package's are
  // copied out.
  kept_.clear();
  packed_.clear();
  std::string out;
  zip_stat_t st;
  zip_stat_init(&st);
  // Still readable because the constructor kept its own reference to the source.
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
