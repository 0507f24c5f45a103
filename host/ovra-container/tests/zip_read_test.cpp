#include "ovra/zip_read.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zip_maker.h"

namespace {

using ovra::testing::make_zip;
using ovra::testing::ZipEntry;

// What opening the package answers from memory and from a file: "" when it
// opens, else the reader's text (both must agree).
std::string opened(const std::string& bytes) {
  auto memory = ovra::ZipArchive::open_memory(bytes);
  char path[] = "/tmp/ovra-zip-read-XXXXXX";
  int fd = ::mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::lseek(fd, 0, SEEK_SET);
  ::unlink(path);
  auto file = ovra::ZipArchive::open_fd(fd);
  const std::string from_memory = memory ? "" : memory.error();
  const std::string from_file = file ? "" : file.error();
  EXPECT_EQ(from_memory, from_file);
  return from_memory;
}

TEST(ZipRead, PackagesThatReadTwoWaysAreRefusedAsDamaged) {
  ZipEntry renamed{"ppt/slides/slide1.xml", "<a/>"};
  renamed.local_name = "ppt/slides/slide9.xml";
  struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"one name twice", {{"manifest.json", "{}"}, {"a.html", "1"}, {"manifest.json", "{\"x\":1}"}},
       "invalid Zip archive: the package holds two entries named manifest.json"},
      {"a directory name its local header does not share", {{"a.xml", "<a/>"}, renamed},
       "invalid Zip archive: the entry ppt/slides/slide1.xml is named ppt/slides/slide9.xml in its local header"},
      // Names a deck reader takes as one are still two entries of the zip:
      // which of them wins is the deck's own rule.
      {"a name with and without a leading ./", {{"a.html", "1"}, {"./a.html", "2"}}, ""},
      {"names that differ only in case", {{"ppt/Slide.xml", "1"}, {"ppt/slide.xml", "2"}}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(opened(make_zip(c.entries)), c.refusal) << c.what;
}

// An entry of a few kilobytes that inflates to far more than its
// directory says is read no further than what the directory says.
TEST(ZipRead, AStreamLongerThanDeclaredStopsAtTheDeclaredSize) {
  ZipEntry liar = ovra::testing::deflate_entry("ppt/media/image1.png", std::string(64 << 20, '\0'));
  liar.size = 6000;
  ZipEntry exact = ovra::testing::deflate_entry("ppt/media/image2.png", std::string(6000, 'x'));
  const std::string bytes = make_zip({liar, exact});
  auto zip = ovra::ZipArchive::open_memory(bytes);
  ASSERT_TRUE(zip.ok()) << zip.error();
  uint64_t handed = 0;
  auto read = zip->stream(0, 512u << 20, [&](std::string_view chunk) { handed += chunk.size(); });
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "it unpacks to more than the 6000 bytes its directory declares");
  EXPECT_LE(handed, 6001u);
  auto whole = zip->read(1, 512u << 20);
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(*whole, std::string(6000, 'x'));
  // The caller's own limit still stops a stream that fits its directory.
  auto cut = zip->read(1, 100);
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ(cut->size(), 101u);
}

TEST(ZipRead, LocalHeadersAreFoundOnceTheNamesAreChecked) {
  const std::string bytes = make_zip({{"a.xml", "<a/>"}, {"b.xml", "<b/>"}});
  auto zip = ovra::ZipArchive::open_memory(bytes);
  ASSERT_TRUE(zip.ok()) << zip.error();
  EXPECT_TRUE(zip->check_local_header(0).ok());
  EXPECT_TRUE(zip->check_local_header(1).ok());
  EXPECT_FALSE(zip->check_local_header(2).ok());
}

}  // namespace
