#include "ovra/zip_write.h"

#include <zip.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovra/zip_read.h"

namespace {

// A package made with the zip library itself, each entry carrying the
// system and attributes given: what other programs (or an older writer of
// ours) leave in the files a deck takes in.
struct Foreign {
  std::string name;
  zip_uint8_t system;
  zip_uint32_t attributes;
};

std::string foreign_package(const std::vector<Foreign>& entries) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_source_keep(buffer);
  zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &err);
  static const char kBytes[] = "<p/>";
  for (const Foreign& e : entries) {
    zip_source_t* src = zip_source_buffer(z, kBytes, sizeof kBytes - 1, 0);
    const zip_int64_t i = e.name.back() == '/' ? zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8)
                                               : zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (e.name.back() == '/') zip_source_free(src);
    zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, e.system, e.attributes);
  }
  zip_close(z);
  zip_source_open(buffer);
  zip_stat_t st;
  zip_stat_init(&st);
  zip_source_stat(buffer, &st);
  std::string out(static_cast<size_t>(st.size), '\0');
  zip_source_read(buffer, out.data(), out.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&err);
  return out;
}

struct Seen {
  std::string name;
  zip_uint8_t system;
  zip_uint32_t mode;  // the Unix mode, the upper half of the attributes
};

std::vector<Seen> attributes_of(const std::string& package) {
  auto archive = ovra::ZipArchive::open_memory(package);
  EXPECT_TRUE(archive.ok());
  std::vector<Seen> seen;
  if (!archive.ok()) return seen;
  for (uint64_t i = 0; i < archive->count(); ++i) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive->handle(), i, 0, &system, &attributes);
    seen.push_back({archive->name(i), system, attributes >> 16});
  }
  return seen;
}

// Whatever an entry came from, it unpacks as a file anyone may read and
// its owner may write, or as a folder anyone may enter: `unzip` on Linux
// takes these bits as the file's permissions.
TEST(ZipWriter, EveryEntryUnpacksWithOrdinaryPermissions) {
  const std::string from = foreign_package({
      {"ppt/slides/slide1.xml", ZIP_OPSYS_UNIX, 0},                     // mode 0: nobody may read it
      {"ppt/media/image1.png", ZIP_OPSYS_UNIX, 0100777u << 16},        // anyone may run it
      {"docProps/app.xml", ZIP_OPSYS_DOS, 0x20},                       // the archive bit only
      {"ppt/embeddings/", ZIP_OPSYS_UNIX, 0040700u << 16},            // a folder only its owner enters
  });
  auto source = ovra::ZipArchive::open_memory(from);
  ASSERT_TRUE(source.ok()) << source.error();

  ovra::ZipWriter writer;
  ASSERT_TRUE(writer.add("[Content_Types].xml", "<Types/>").ok());
  ASSERT_TRUE(writer.add("mimetype", "application/x", false).ok());
  ASSERT_TRUE(writer.add_owned("ppt/presentation.xml", "<p:presentation/>").ok());
  for (uint64_t i = 0; i < source->count(); ++i) ASSERT_TRUE(writer.add_raw(*source, i).ok());
  auto out = writer.finish();
  ASSERT_TRUE(out.ok()) << out.error();

  const std::vector<std::string> names = {"[Content_Types].xml", "mimetype", "ppt/presentation.xml",
                                          "ppt/slides/slide1.xml", "ppt/media/image1.png", "docProps/app.xml",
                                          "ppt/embeddings/"};
  const std::vector<Seen> seen = attributes_of(*out);
  ASSERT_EQ(seen.size(), names.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].name);
    EXPECT_EQ(seen[i].name, names[i]);
    EXPECT_EQ(seen[i].system, ZIP_OPSYS_UNIX);
    EXPECT_EQ(seen[i].mode, names[i].back() == '/' ? 0040755u : 0100644u) << std::oct << seen[i].mode;
  }
}

}  // namespace
