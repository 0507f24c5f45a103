// Replays the slides the slide fuzzer starts from and the inputs it kept,
// and every slide of the real files, against the properties it checks.
#include <dirent.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovra/files.h"
#include "ovra/test/corpus.h"
#include "ovra/zip_read.h"
#include "slide_fuzz_properties.h"

namespace {

using ovra::pptx::testing::broken_slide;
using ovra::pptx::testing::unsafe_markup;

// A folder that cannot be opened gives an empty list, just as an empty folder does, so a caller
// has to check that it got something. Names come in whatever order the directory yields them; the
// dot test drops "." and ".." along with hidden files.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    }
    ::closedir(dir);
  }
  return out;
}

TEST(SlideFuzzReplay, TheKeptInputsKeepTheProperties) {
  const std::string folder = std::string(OVRA_SOURCE_DIR) + "/host/pptx_import/tests/fixtures/slides";
  const std::vector<std::string> names = names_in(folder);
  // Without this a missing folder would run the loop zero times and pass.
  EXPECT_FALSE(names.empty());
  for (const std::string& n : names) {
    auto bytes = ovra::read_whole_file(folder + "/" + n);
    ASSERT_TRUE(bytes.ok()) << n;
    EXPECT_EQ(broken_slide(*bytes), "") << n;
  }
}

TEST(SlideFuzzReplay, EverySlideOfTheRealFilesKeepsTheProperties) {
  const std::string folder = std::string(OVRA_SOURCE_DIR) + "/../shared/corpus/pptx";
  size_t slides = 0;
  for (const std::string& n : names_in(folder)) {
    if (!n.ends_with(".pptx")) continue;
    auto bytes = ovra::read_whole_file(folder + "/" + n);
    ASSERT_TRUE(bytes.ok()) << n;
    auto zip = ovra::ZipArchive::open_memory(*bytes);
    if (!zip) continue;
    for (uint64_t i = 0; i < zip->count(); ++i) {
      const std::string name = zip->name(i);
      // A name such as "ppt/slides/_rels/slide1.xml.rels" fails the first test, since "_rels"
      // follows "slides/" there.
      if (!name.starts_with("ppt/slides/slide") || !name.ends_with(".xml")) continue;
      auto slide = zip->read(i, 64 << 20);
      if (!slide) continue;
      EXPECT_EQ(broken_slide(*slide), "") << n << " " << name;
      ++slides;
    }
  }
  // Only slides that reached the check are counted, so this stays 0 when the folder is missing or
  // nothing in it could be read.
  OVRA_NEED_CORPUS(slides > 0, folder);
}

TEST(SlideFuzzReplay, TheMarkupCheckFindsWhatItLooksFor) {
  // "data-on" passes because the check looks for "on" only right after white space or a slash, and
  // "onclick=1" because it stands after the tag's ">".
  EXPECT_EQ(unsafe_markup("<div class=\"a\" data-on=\"x\">onclick=1 &lt;script</div>"), "");
  EXPECT_EQ(unsafe_markup("<img src=x onerror=alert(1)>"), "an event handler attribute onerror");
  EXPECT_EQ(unsafe_markup("<div title='a' onclick=\"b\">"), "an event handler attribute onclick");
  EXPECT_EQ(unsafe_markup("<a href=\"JavaScript:alert(1)\">"), "the page holds javascript:");
  EXPECT_EQ(unsafe_markup("<p><SCRIPT>x</SCRIPT></p>"), "the page holds <script");
}

}  // namespace
