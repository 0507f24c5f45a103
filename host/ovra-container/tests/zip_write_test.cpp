#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ovra/zip_write.h"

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
