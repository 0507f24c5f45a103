/*
 * Tests the limits on a package at two stages: check_package judges what the zip directory
 * declares, and read_part_bounded then counts the bytes that really come out. The packages are
 * built in memory with sizes, checksums or flags that can be set to disagree with the content, so
 * huge parts cost almost nothing. Most expectations compare whole refusal texts, so a change of
 * wording fails them too. The last test runs the same path over real presentations.
 */
#include "ovra/bounded.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ovra/files.h"
#include "zip_maker.h"
#include "ovra/test/corpus.h"

namespace {

using ovra::BoundedPackage;
using ovra::Limits;
using ovra::testing::make_zip;
using ovra::testing::ZipEntry;

constexpr int64_t kMiB = 1048576;

// The content is a single byte; only the stated sizes are large. Without a packed size the two are
// equal, a ratio of 1 to 1, so that only the size limits can refuse the entry.
ZipEntry declared(std::string name, int64_t size, int64_t packed = -1) {
  ZipEntry e{std::move(name), "x"};
  e.size = size;
  e.packed = packed < 0 ? size : packed;
  return e;
}

// The refusal text, or "" when the package passes.
std::string check(const std::string& bytes, const Limits& limits = {}) {
  auto zip = ovra::ZipArchive::open_memory(bytes);
  EXPECT_TRUE(zip.ok()) << zip.error();
  // EXPECT_TRUE records a failure but goes on, so this return keeps the code from using an archive
  // that is not there.
  if (!zip) return "not opened";
  auto checked = ovra::check_package(std::move(*zip), limits);
  return checked ? "" : checked.refusal().text();
}

TEST(BoundedPackage, DirectoryChecksRefuseBeforeUnpacking) {
  std::vector<ZipEntry> many;
  // One entry over the limit; dropping the last leaves exactly 20000, which must pass.
  for (int i = 0; i < 20001; ++i) many.push_back({"p" + std::to_string(i), ""});
  const std::string too_many = make_zip(many);
  many.pop_back();
  const std::string enough = make_zip(many);

  std::vector<ZipEntry> five, four;
  // Each part is under the 512 MB media limit, so only the sum can refuse: five make 2500 MiB,
  // over the 2048 allowed, and four make 2000.
  for (int i = 1; i <= 5; ++i) five.push_back(declared("ppt/media/v" + std::to_string(i) + ".mp4", 500 * kMiB));
  four.assign(five.begin(), five.begin() + 4);

  std::string bad_local = make_zip({{"a.xml", "<a/>"}});
  // Spoils the signature of the first local header and leaves the directory whole, so the archive
  // still opens and the refusal has to come from the local header check.
  bad_local[0] = 'X';

  struct Case {
    const char* what;
    std::string bytes;
    // Empty when the package must pass.
    std::string refusal;
  };
  // The ratio case is 4 MiB from 10 KiB, about 410 to 1. The 1 MiB part passes even from one byte
  // because the ratio is not judged up to that size. The 200 MiB part breaks both rules and shows
  // that size is reported first.
  const std::vector<Case> cases = {
      {"20,001 entries", too_many, "The file has 20001 parts; the most it may have is 20000."},
      {"20,000 entries", enough, ""},
      {"a large picture", make_zip({declared("ppt/media/image1.png", 600 * kMiB)}),
       "The part ppt/media/image1.png unpacks to 600 MB (the limit is 512 MB)."},
      {"a large slide", make_zip({declared("ppt/slides/slide1.xml", 129 * kMiB)}),
       "The part ppt/slides/slide1.xml unpacks to 129 MB (the limit is 128 MB)."},
      {"five stored media parts", make_zip(five), "The file unpacks to 2.4 GB (the limit is 2.0 GB)."},
      {"four stored media parts", make_zip(four), ""},
      {"over the ratio", make_zip({declared("ppt/slides/slide2.xml", 4 * kMiB, 10240)}),
       "The part ppt/slides/slide2.xml is 10 KB packed and 4 MB unpacked, more than 200 to 1."},
      {"1 MiB from one byte", make_zip({declared("a.xml", kMiB, 1)}), ""},
      {"too large and over the ratio, refused for its size",
       make_zip({declared("ppt/slides/slide3.xml", 200 * kMiB, 1)}),
       "The part ppt/slides/slide3.xml unpacks to 200 MB (the limit is 128 MB)."},
      {"a damaged local header", bad_local,
       "The file is not a readable zip archive (invalid Zip archive: Invalid local file header)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check(c.bytes), c.refusal);
  }
}

// The page's package scan applies the same six numbers under the same keys;
// a change made on one side only is caught here.
TEST(BoundedPackage, DefaultsAreThePagesNumbers) {
  // The script is searched as text, not run, so its layout matters: each key on its own line after
  // four spaces, with its value in plain digits.
  auto page = ovra::read_whole_file(std::string(OVRA_SOURCE_DIR) + "/ui/zip-limits-values.js");
  ASSERT_TRUE(page.ok()) << page.error();
  auto value_of = [&](const std::string& key) -> uint64_t {
    // The line break before the key and the colon after it keep "ratio" from matching
    // "ratio_from_bytes".
    size_t at = page->find("\n    " + key + ": ");
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) return 0;
    // Seven is the line break, four spaces, the colon and the space around the key: for "ratio"
    // the number starts 12 characters on. stoull stops at the first character that is not a digit.
    return std::stoull(page->substr(at + key.size() + 7));
  };
  const Limits host;
  EXPECT_EQ(value_of("part_bytes"), host.part_bytes);
  EXPECT_EQ(value_of("media_bytes"), host.media_bytes);
  EXPECT_EQ(value_of("package_bytes"), host.package_bytes);
  EXPECT_EQ(value_of("entries"), host.entries);
  EXPECT_EQ(value_of("ratio"), host.ratio);
  EXPECT_EQ(value_of("ratio_from_bytes"), host.ratio_from_bytes);
  // An override in the defaults would make the host differ from the page even with all six numbers
  // equal.
  EXPECT_TRUE(host.name_overrides.empty());
}

TEST(BoundedPackage, EachPartGetsItsLimitByName) {
  const Limits limits;
  // The folder or the ending makes a part media, in any letter case: A.XML counts because of its
  // folder, and a bare "png" counts too.
  for (const char* media : {"ppt/embeddings/oleObject1.bin", "ppt/fonts/font1.fntdata", "PPT/MEDIA/A.XML",
                            "docProps/thumbnail.JPEG", "png", "a/b.webp"}) {
    EXPECT_EQ(ovra::limit_for(limits, media), limits.media_bytes) << media;
  }
  // The last two miss a media ending by one letter, so an ending has to match whole.
  for (const char* part : {"ppt/slides/slide1.xml", "[Content_Types].xml", "mimetype", "a.pn", "x.fntdatax"}) {
    EXPECT_EQ(ovra::limit_for(limits, part), limits.part_bytes) << part;
  }
  Limits with_overrides;
  // The slide matches both overrides and gets 10 from the first. The second applies even inside
  // the media folder, so overrides come before the built-in rule.
  with_overrides.name_overrides = {{"ppt/slides/", 10}, {".xml", 20}};
  EXPECT_EQ(ovra::limit_for(with_overrides, "ppt/slides/slide1.xml"), 10u);  // first in list order
  EXPECT_EQ(ovra::limit_for(with_overrides, "ppt/media/a.xml"), 20u);         // by its ending
  EXPECT_EQ(ovra::limit_for(with_overrides, "PPT/SLIDES/a.XML"), with_overrides.part_bytes);  // case kept
}

TEST(BoundedPackage, RatioStartsPastItsFloor) {
  const Limits limits;
  EXPECT_FALSE(ovra::ratio_exceeded(limits, 1, 1048576));
  EXPECT_TRUE(ovra::ratio_exceeded(limits, 1, 1048577));
  // The division drops the fraction: 2009999 / 10000 is 200, not over the limit, while 2010000 /
  // 10000 is 201.
  EXPECT_FALSE(ovra::ratio_exceeded(limits, 10000, 2009999));  // 200.9 to 1 still passes
  EXPECT_TRUE(ovra::ratio_exceeded(limits, 10000, 2010000));
  EXPECT_TRUE(ovra::ratio_exceeded(limits, 0, 2 * 1048576));  // no packed bytes counts as one
}

// KB and MB round up, so 1025 bytes read as 2 KB, while GB rounds to the nearest tenth. The unit
// is picked before rounding, which is why 1048575 gives 1024 KB and not 1 MB.
TEST(BoundedPackage, SizesReadAsAPersonReadsThem) {
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {0, "0 bytes"},
      {1, "1 bytes"},
      {1023, "1023 bytes"},
      {1024, "1 KB"},
      {1025, "2 KB"},
      {1048575, "1024 KB"},
      {1048576, "1 MB"},
      {1048577, "2 MB"},
      {134217728, "128 MB"},
      {1073741823, "1024 MB"},
      {1073741824, "1.0 GB"},
      {1342177280, "1.2 GB"},  // 1.25 GiB: an exact half goes to the even digit
      {1395864371, "1.3 GB"},  // a little over 1.3
      {1449551462, "1.3 GB"},  // a hair under 1.35 GiB
      {1449551463, "1.4 GB"},  // a hair over
      {2147483648, "2.0 GB"},
      {UINT64_MAX, "17179869184.0 GB"},
  };
  for (const auto& [n, want] : cases) EXPECT_EQ(ovra::human_size(n), want) << n;
}

// The archive only views the bytes, so the caller must keep them in a variable that outlives the
// returned package; a temporary would leave it dangling.
BoundedPackage open_checked(const std::string& bytes, const Limits& limits = {}) {
  auto zip = ovra::ZipArchive::open_memory(bytes);
  EXPECT_TRUE(zip.ok()) << zip.error();
  auto checked = ovra::check_package(std::move(*zip), limits);
  EXPECT_TRUE(checked.ok()) << checked.refusal().text();
  return std::move(checked).value();
}

// Folds success and refusal into one string, so a single comparison covers both. Each call also
// adds to the package's running total.
std::string read_text(BoundedPackage& p, const std::string& name) {
  auto part = ovra::read_part_bounded(p, name);
  return part ? "read " + std::to_string(part->size()) : part.refusal().text();
}

TEST(BoundedPackage, PartsAreCountedAsTheyUnpack) {
  // A directory that says 1 KB for a stream of 200 MiB of zeros: the read
  // stops one byte past what the directory declares, long before the
  // slide limit (a part of kilobytes can inflate to gigabytes).
  ZipEntry liar = ovra::testing::deflate_entry("ppt/slides/slide1.xml", std::string(200 * kMiB, '\0'));
  // Set after packing, so the stream still holds all 200 MiB. The small figure gets the part past
  // the directory checks, and the read then stops at byte 1025.
  liar.size = 1024;
  ZipEntry encrypted{"ppt/slides/slide2.xml", "<p/>"};
  encrypted.encrypted = true;
  ZipEntry bad_crc{"ppt/slides/slide3.xml", "<p/>"};
  // Not the content's checksum. The mismatch only shows once the part has been read to its end.
  bad_crc.crc = 1234;
  const std::string bytes = make_zip({liar, encrypted, bad_crc, {"ppt/slides/slide4.xml", "<p:sld/>"}});
  BoundedPackage p = open_checked(bytes);

  EXPECT_EQ(read_text(p, "ppt/slides/slide1.xml"),
            "The part ppt/slides/slide1.xml cannot be read (it unpacks to more than the 1024 bytes its directory "
            "declares).");
  EXPECT_EQ(read_text(p, "ppt/slides/slide2.xml"),
            "The part ppt/slides/slide2.xml cannot be read (No password provided).");
  EXPECT_EQ(read_text(p, "ppt/slides/slide3.xml"), "The part ppt/slides/slide3.xml cannot be read (CRC error).");
  EXPECT_EQ(read_text(p, "ppt/slides/slide99.xml"), "The part ppt/slides/slide99.xml is not in the file.");
  // Part names are matched with their letter case, although slide4 is there in lower case.
  EXPECT_EQ(read_text(p, "PPT/Slides/Slide4.xml"), "The part PPT/Slides/Slide4.xml is not in the file.");
  EXPECT_EQ(read_text(p, "ppt/slides/slide4.xml"), "read 8");
  EXPECT_EQ(p.unpacked_total, 8u);  // refused reads hand out and count nothing
}

TEST(BoundedPackage, RunningTotalStaysRefusedOncePassed) {
  Limits small;
  small.package_bytes = 10;
  const std::string bytes = make_zip({{"a.xml", "123456"}, {"b.xml", "123456"}, {"c.xml", ""}});
  auto zip = ovra::ZipArchive::open_memory(bytes);
  ASSERT_TRUE(zip.ok());
  // The declared sizes add up past the limit, so the directory alone refuses it...
  auto refused = ovra::check_package(std::move(*zip), small);
  // The three parts declare 6 + 6 + 0 = 12 bytes against a limit of 10.
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.refusal().text(), "The file unpacks to 12 bytes (the limit is 10 bytes).");

  // ...and what the reads hand out counts again on every read, so the
  // total can pass the limit later; from then on even an empty part is refused.
  const std::string fits = make_zip({{"a.xml", "123456"}, {"c.xml", ""}});
  auto zip2 = ovra::ZipArchive::open_memory(fits);
  ASSERT_TRUE(zip2.ok());
  auto checked = ovra::check_package(std::move(*zip2), small);
  ASSERT_TRUE(checked.ok());
  BoundedPackage& p = *checked;
  EXPECT_EQ(read_text(p, "a.xml"), "read 6");
  // The second read brings the total to 6 + 6 = 12. It is refused, yet the 12 stays, so c.xml is
  // refused next although it adds nothing.
  EXPECT_EQ(read_text(p, "a.xml"), "The file unpacks to 12 bytes (the limit is 10 bytes).");
  EXPECT_EQ(read_text(p, "c.xml"), "The file unpacks to 12 bytes (the limit is 10 bytes).");
  EXPECT_EQ(p.unpacked_total, 12u);
}

TEST(BoundedPackage, EveryRealPresentationPassesAndReadsWhole) {
  std::vector<std::string> files;
  if (DIR* dir = ::opendir(OVRA_PPTX_CORPUS)) {
    while (dirent* e = ::readdir(dir)) {
      std::string n = e->d_name;
      if (n.ends_with(".pptx")) files.push_back(std::string(OVRA_PPTX_CORPUS) + "/" + n);
    }
    ::closedir(dir);
  }
  OVRA_NEED_CORPUS(!files.empty(), OVRA_PPTX_CORPUS);
  // readdir promises no order; sorting makes runs comparable.
  std::sort(files.begin(), files.end());
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    auto bytes = ovra::read_whole_file(path);
    ASSERT_TRUE(bytes.ok());
    auto zip = ovra::ZipArchive::open_memory(*bytes);
    ASSERT_TRUE(zip.ok()) << zip.error();
    // The names are taken now because the archive is moved into check_package below.
    std::vector<std::string> names;
    for (uint64_t i = 0; i < zip->count(); ++i) names.push_back(zip->name(i));
    auto checked = ovra::check_package(std::move(*zip), Limits{});
    ASSERT_TRUE(checked.ok()) << checked.refusal().text();
    uint64_t total = 0;
    for (const std::string& name : names) {
      // A name ending in a slash is a folder, with no content to read.
      if (name.ends_with("/")) continue;
      auto part = ovra::read_part_bounded(*checked, name);
      ASSERT_TRUE(part.ok()) << part.refusal().text();
      total += part->size();
    }
    // Each part was read once, so the running total must equal the sum of the sizes handed out.
    EXPECT_EQ(checked->unpacked_total, total);
  }
}

}  // namespace
