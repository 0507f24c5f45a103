// Every XML part of every real presentation reads to its end, its events
// give back its bytes, and every tag's attributes walk without a fault.
#include <dirent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ovra/files.h"
#include "ovra/xml/attributes.h"
#include "ovra/xml/reader.h"
#include "ovra/zip_read.h"
#include "ovra/test/corpus.h"

namespace {

// A folder that can't be opened gives an empty list. The names are sorted because readdir promises
// no order, and failures should come in the same order on each run.
std::vector<std::string> corpus_files() {
  std::vector<std::string> files;
  if (DIR* dir = ::opendir(OVRA_PPTX_CORPUS)) {
    while (dirent* e = ::readdir(dir)) {
      // Copied at once, since the next readdir may overwrite the entry.
      std::string n = e->d_name;
      if (n.size() > 5 && n.ends_with(".pptx")) files.push_back(std::string(OVRA_PPTX_CORPUS) + "/" + n);
    }
    ::closedir(dir);
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool is_xml_part(std::string name) {
  // tolower is undefined for negative values other than EOF, which a plain char above 0x7F can be,
  // hence the cast to unsigned char first.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.ends_with(".xml") || name.ends_with(".rels");
}

TEST(XmlCorpus, EveryPartReadsToItsEndAndTilesItsBytes) {
  auto files = corpus_files();
  OVRA_NEED_CORPUS(!files.empty(), OVRA_PPTX_CORPUS);
  size_t parts = 0;
  size_t deepest = 0;
  for (const std::string& path : files) {
    auto bytes = ovra::read_whole_file(path);
    ASSERT_TRUE(bytes.ok()) << path;
    auto zip = ovra::ZipArchive::open_memory(*bytes);
    ASSERT_TRUE(zip.ok()) << path << ": " << zip.error();
    for (uint64_t i = 0; i < zip->count(); ++i) {
      const std::string name = zip->name(i);
      if (!is_xml_part(name)) continue;
      auto part = zip->read(i, 1ull << 30);
      ASSERT_TRUE(part.ok()) << path << " " << name;
      const std::string& text = *part;
      ovra::xml::Reader r(text);
      ovra::xml::Event e;
      std::string again;
      // The loop ends on an error as well as at the end, so failed() is asked afterwards to tell
      // the two apart.
      while (r.next(e) && e.kind != ovra::xml::Kind::end) {
        again += r.bytes_of(e);
        deepest = std::max(deepest, r.depth());
        if (e.is_tag()) {
          ovra::xml::Attributes walk(text, e);
          ovra::xml::Attribute a;
          // The attributes themselves don't matter here, only that the walk runs out without a
          // fault.
          while (walk.next(a)) {
          }
          ASSERT_FALSE(walk.failed()) << path << " " << name << ": " << walk.error()->text();
        }
      }
      ASSERT_FALSE(r.failed()) << path << " " << name << ": " << r.error().text();
      // Equal text means that no byte was skipped or given twice between events.
      ASSERT_EQ(again, text) << path << " " << name;
      ++parts;
    }
  }
  // Keeps the test from passing on almost nothing, for instance if the name filter matched too
  // little.
  EXPECT_GT(parts, 1000u);
  EXPECT_LT(deepest, ovra::xml::kMaxDepth);
}

}  // namespace
