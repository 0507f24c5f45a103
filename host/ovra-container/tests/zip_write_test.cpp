#include "ovra/zip_write.h"

#include <zip.h>

#include <gtest/gtest.h>

#include <random>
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

// Entries deflated ahead, on several threads, make the package `add` makes.
namespace {

using ovra::ZipWriter;

struct Entry {
  std::string name;
  std::string bytes;
};

// Entries a package of pictures and parts holds: noise that does not
// pack, text that does, an empty one and a large one.
std::vector<Entry> sample_entries() {
  std::mt19937 random(7);
  std::string noise(300000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string xml;
  for (int i = 0; i < 20000; ++i) xml += "<a:t>slide text " + std::to_string(i % 97) + "</a:t>";
  std::string large(5 << 20, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 2654435761u) >> 13);
  return {{"ppt/media/image-1-1.jpeg", noise}, {"ppt/slides/slide1.xml", xml}, {"empty.txt", ""},
          {"ppt/media/image-2-1.png", large}};
}

TEST(ZipWriter, EntriesDeflatedAheadOnSeveralThreadsMakeTheSamePackage) {
  const std::vector<Entry> entries = sample_entries();
  ZipWriter one_by_one;
  for (const Entry& e : entries) ASSERT_TRUE(one_by_one.add(e.name, e.bytes).ok());
  auto expected = one_by_one.finish();
  ASSERT_TRUE(expected.ok()) << expected.error();

  for (unsigned threads : {1u, 3u, 8u}) {
    std::vector<std::string> bytes;
    for (const Entry& e : entries) bytes.push_back(e.bytes);
    auto packed = ovra::deflate_entries(std::move(bytes), threads);
    ASSERT_EQ(packed.size(), entries.size());
    ZipWriter ahead;
    // A stored entry and a copied one may stand between them.
    for (size_t i = 0; i < entries.size(); ++i) {
      ASSERT_TRUE(packed[i].ok()) << packed[i].error();
      EXPECT_EQ(packed[i]->size, entries[i].bytes.size());
      ASSERT_TRUE(ahead.add_deflated(entries[i].name, std::move(*packed[i])).ok());
    }
    auto got = ahead.finish();
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_TRUE(*got == *expected) << threads << " threads: " << got->size() << " bytes against " << expected->size();
  }
}

TEST(ZipWriter, DeflatedEntriesStandInOrderBesideStoredOnes) {
  const std::vector<Entry> entries = sample_entries();
  ZipWriter mixed;
  ZipWriter plain;
  for (size_t i = 0; i < entries.size(); ++i) {
    const bool stored = i % 2 == 1;
    ASSERT_TRUE(plain.add(entries[i].name, entries[i].bytes, !stored).ok());
    if (stored) {
      ASSERT_TRUE(mixed.add(entries[i].name, entries[i].bytes, false).ok());
    } else {
      auto packed = ovra::deflate_entry(entries[i].bytes);
      ASSERT_TRUE(packed.ok());
      ASSERT_TRUE(mixed.add_deflated(entries[i].name, std::move(*packed)).ok());
    }
  }
  auto a = mixed.finish();
  auto b = plain.finish();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_TRUE(*a == *b);
  auto archive = ovra::ZipArchive::open_memory(*a);
  ASSERT_TRUE(archive.ok()) << archive.error();
  ASSERT_EQ(archive->count(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(archive->name(i), entries[i].name);
}

}  // namespace
