// Packages for the passes' tests, made and read back with libzip itself so
// that the entry settings the passes write can be seen: how each entry is
// packed and when it is dated.
#pragma once

#include <zip.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace ovra::pptx::testing {

// Defaults to a deflated entry with a date the passes do not write, so a test that sees 1980 knows
// the entry was written anew. Setting `stored` does the same for the compression.
struct Part {
  std::string name;
  std::string bytes;
  bool stored = false;        // packed without compression
  time_t mtime = 1600000000;  // 2020-09-13, not the passes' 1980
};

// Builds the archive in a memory source. Closing the archive gives up its hold on that source, so
// the extra reference taken by zip_source_keep is what lets the bytes be read afterwards; the
// zip_source_free at the end gives it back.
inline std::string pack(const std::vector<Part>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  for (const Part& p : parts) {
    // The last argument 0 leaves the bytes with the caller. libzip reads them during zip_close, so
    // the parts must live until then.
    zip_source_t* s = zip_source_buffer(z, p.bytes.data(), p.bytes.size(), 0);
    const zip_int64_t i = zip_file_add(z, p.name.c_str(), s, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), p.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    zip_file_set_mtime(z, static_cast<zip_uint64_t>(i), p.mtime, 0);
  }
  zip_close(z);
  // The source holds the finished archive once zip_close has run. Seeking to the end and asking
  // for the position gives its size.
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(buffer);
  zip_source_seek(buffer, 0, SEEK_SET);
  std::string out(static_cast<size_t>(size), '\0');
  zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(buffer);
  zip_source_free(buffer);
  return out;
}

struct Entry {
  std::string name;
  std::string bytes;
  bool deflated = false;
  bool dated_1980 = false;  // 1980-01-01 00:00:00
};

// Copies names and bytes out, so the result does not depend on the package text. An archive that
// does not open gives an empty list, which a size check in the test then reports.
inline std::vector<Entry> unpack(const std::string& package) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(package.data(), package.size(), 0, &error);
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
  std::vector<Entry> out;
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    Entry e;
    e.name = st.name;
    e.deflated = st.comp_method == ZIP_CM_DEFLATE;
    std::tm t{};
    // Zip times carry no zone and libzip reads them as local time, so breaking them down as local
    // time gives back the written fields in whatever zone the test runs. tm_year counts from 1900
    // and tm_mon from 0.
    localtime_r(&st.mtime, &t);
    e.dated_1980 = t.tm_year == 80 && t.tm_mon == 0 && t.tm_mday == 1 && t.tm_hour == 0 && t.tm_min == 0 && t.tm_sec == 0;
    e.bytes.resize(static_cast<size_t>(st.size));
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (f) {
      zip_fread(f, e.bytes.data(), st.size);
      zip_fclose(f);
    }
    out.push_back(std::move(e));
  }
  zip_close(z);
  return out;
}

// The pointer leads into the given list and lasts as long as that list does; it is null when no
// entry has the name.
inline const Entry* find(const std::vector<Entry>& entries, const std::string& name) {
  for (const Entry& e : entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

}  // namespace ovra::pptx::testing
