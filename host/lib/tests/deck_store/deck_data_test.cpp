// The deck's data files and asset lists as the page calls them, and the
// names imported pictures get.
#include "ovra/deck_data.h"

#include <gtest/gtest.h>

#include "deck_command_host.h"
#include "deck_fixtures.h"
#include "ovra/deck_package.h"

using namespace ovra;
using namespace ovra::testing;

namespace {

// The data list has a gap on purpose: chart-1 and chart-3 are taken, so the first free chart name
// is chart-2 and the next is chart-4. There is no "models" list, which must read as empty.
const char* const kManifest = R"({"title":"T","slides":[],"images":["images/a.png","images/b.png"],)"
                              R"("data":["data/chart-1.csv","data/chart-3.csv"],"audio":["audio/n.webm"]})";

// The name goes in as raw JSON, so callers pass it with its quotes, or pass null. The letter x
// needs no escaping, so the size is exactly the length of the text after decoding.
std::string text_args(const std::string& name_json, size_t size) {
  return R"({"name":)" + name_json + R"(,"text":")" + std::string(size, 'x') + R"("})";
}

// Lists are simply empty without a deck, while reading and writing are refused.
TEST(DeckData, WithoutADeck) {
  DeckCommandHost h;
  struct Case {
    const char* name;
    std::string args;
    std::string expected;
  };
  // The rows also fix the order of the checks. "./data/a.csv" is refused for its name and the
  // oversized text for its size, so both come before the question whether a deck is open.
  const Case cases[] = {
      {"list_assets", R"({"kind":"images"})", "[]"},
      {"list_data_files", "{}", "[]"},
      {"read_data_file", R"({"name":"data/a.csv"})", "reject: No presentation loaded"},
      {"read_data_file", R"({"name":"./data/a.csv"})",
       "reject: Invalid path component in filename: ./data/a.csv"},
      {"write_data_file", R"({"text":"a,b\n"})", "reject: No presentation loaded"},
      {"write_data_file", text_args("null", kChartDataLimit + 1), "reject: Too much data for one chart"},
  };
  // The arguments are cut to 60 characters in messages, since one row carries more than a whole
  // chart's worth of text.
  for (const Case& c : cases) EXPECT_EQ(h.call(c.name, c.args), c.expected) << c.name << " " << c.args.substr(0, 60);
}

// The kind has to match exactly. "Images" and "image" give an empty list and no error, just like a
// kind the manifest doesn't mention.
TEST(DeckData, ListsByKindExactly) {
  TempDir dir;
  put_file(dir / "deck/manifest.json", kManifest);
  DeckCommandHost h;
  h.open(dir / "deck");
  struct Case {
    const char* kind;
    const char* expected;
  };
  const Case cases[] = {
      {"images", R"(["images/a.png","images/b.png"])"},
      {"data", R"(["data/chart-1.csv","data/chart-3.csv"])"},
      {"models", "[]"},
      {"audio", R"(["audio/n.webm"])"},
      {"Images", "[]"},
      {"image", "[]"},
      {"", "[]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h.call("list_assets", std::string(R"({"kind":")") + c.kind + R"("})"), c.expected) << c.kind;
  }
  // The same answer as list_assets gives for the kind "data".
  EXPECT_EQ(h.call("list_data_files", "{}"), R"(["data/chart-1.csv","data/chart-3.csv"])");
}

// The rows run in order against one open deck, so later answers depend on the files written by
// earlier ones.
TEST(WriteDataFile, NamesSizesAndTheList) {
  TempDir dir;
  put_file(dir / "deck/manifest.json", kManifest);
  put_file(dir / "deck/data/chart-2.csv", "not listed, so it may be replaced");
  DeckCommandHost h;
  h.open(dir / "deck");
  const std::string chart = "reject: Chart data has to be a CSV in the deck's data folder";
  struct Case {
    std::string args;
    std::string expected;
  };
  // Without a name, or with null, the first chart number missing from the manifest's list is used:
  // 2 first, then 4, because 1, 2 and 3 are listed by then. A given name must lie under data/ and
  // end in lower-case .csv. A bad path component is reported before that rule, and so is too much
  // text: charts/over.txt breaks both rules but is refused for its size.
  const Case cases[] = {
      {R"({"text":"a,b\n"})", R"("data/chart-2.csv")"},
      {R"({"name":null,"text":"c"})", R"("data/chart-4.csv")"},
      {R"({"name":"data/table.csv","text":"1"})", R"("data/table.csv")"},
      {R"({"name":"data/table.csv","text":"2"})", R"("data/table.csv")"},
      {R"({"name":"data/2024/table.csv","text":"t"})", R"("data/2024/table.csv")"},
      {R"({"name":"data/table.CSV","text":"t"})", chart},
      {R"({"name":"charts/table.csv","text":"t"})", chart},
      {R"({"name":"data.csv","text":"t"})", chart},
      {R"({"name":"data/","text":"t"})", chart},
      {R"({"name":"./data/table.csv","text":"t"})", "reject: Invalid path component in filename: ./data/table.csv"},
      {R"({"name":"data/../x.csv","text":"t"})", "reject: Invalid path component in filename: data/../x.csv"},
      {R"({"name":"","text":"t"})", "reject: Empty filename"},
      {R"({"name":"data/big.csv","text":1})",
       "reject: invalid args `text` for command `write_data_file`: invalid type: integer `1`, expected a string"},
      {text_args(R"("data/full.csv")", kChartDataLimit), R"("data/full.csv")"},
      {text_args(R"("data/over.csv")", kChartDataLimit + 1), "reject: Too much data for one chart"},
      {text_args(R"("charts/over.txt")", kChartDataLimit + 1), "reject: Too much data for one chart"},
  };
  for (const Case& c : cases) EXPECT_EQ(h.call("write_data_file", c.args), c.expected) << c.args.substr(0, 60);

  EXPECT_EQ(file_bytes(dir / "deck/data/chart-2.csv"), "a,b\n");
  // Two rows wrote this name, and the second replaced the first.
  EXPECT_EQ(file_bytes(dir / "deck/data/table.csv"), "2");
  EXPECT_EQ(file_bytes(dir / "deck/data/full.csv").size(), kChartDataLimit);
  // A refused write must leave nothing behind, not even an empty file.
  EXPECT_FALSE(exists_no_follow(dir / "deck/data/over.csv"));
  // Read from disk, because a write has to save the manifest as well as the data file.
  auto m = json::parse(file_bytes(dir / "deck/manifest.json"));
  ASSERT_TRUE(m.ok());
  // New names are appended in the order of their first write, after those already listed.
  // data/table.csv was written twice and appears once.
  EXPECT_EQ(json::to_compact((*m)["data"]),
            R"(["data/chart-1.csv","data/chart-3.csv","data/chart-2.csv","data/chart-4.csv","data/table.csv",)"
            R"("data/2024/table.csv","data/full.csv"])");
  EXPECT_TRUE(m->contains("modified"));
}

// The same write against a package: the new file and the changed manifest must both end up in the
// archive on disk.
TEST(WriteDataFile, RewritesAPackage) {
  TempDir dir;
  const std::string path = dir / "talk.ovdk";
  put_file(path, make_zip({{"manifest.json", kManifest}}));
  DeckCommandHost h;
  h.open(path);
  EXPECT_EQ(h.call("write_data_file", R"({"text":"x,y"})"), R"("data/chart-2.csv")");
  // Opened again from its path, so these checks don't rely on what the host keeps in memory.
  auto back = read_deck_archive(path);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->entries.at("data/chart-2.csv").str(), "x,y");
  auto m = read_manifest(back->entries.at("manifest.json").str());
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->data.back(), "data/chart-2.csv");
  // The host can go on reading from the deck after the rewrite.
  EXPECT_EQ(h.call("read_data_file", R"({"name":"data/chart-2.csv"})"), R"("x,y")");
}

// Folder and package decks must answer alike. The one difference is the message for a missing
// file, since a folder reports the system's error and its full path.
TEST(ReadDataFile, AnyDeckFileByItsExactName) {
  for (bool package : {false, true}) {
    SCOPED_TRACE(package ? "package" : "folder");
    TempDir dir;
    // The same list fills the archive or the folder. The single byte FF in bad.csv can never occur
    // in UTF-8.
    const std::vector<ZipEntry> entries = {
        {"manifest.json", kManifest}, {"data/t.csv", "a;b"}, {"slides/s.html", "<p>"}, {"bad.csv", "\xff"}};
    std::string path = dir / "deck";
    if (package) {
      path = dir / "talk.ovdk";
      put_file(path, make_zip(entries));
    } else {
      for (const ZipEntry& e : entries) put_file(path + "/" + e.name, e.bytes);
    }
    DeckCommandHost h;
    h.open(path);
    struct Case {
      const char* name;
      std::string expected;
    };
    // Reading is not limited to the data folder or to .csv, unlike writing: a slide and the
    // manifest itself can be read. The answer is a JSON string, so the manifest comes back quoted
    // and escaped, not as an object.
    const Case cases[] = {
        {"data/t.csv", R"("a;b")"},
        {"slides/s.html", R"("<p>")"},
        {"manifest.json", json::to_compact(json::Value(kManifest))},
        {"./data/t.csv", "reject: Invalid path component in filename: ./data/t.csv"},
        {"/etc/passwd", "reject: Invalid path component in filename: /etc/passwd"},
        {"data/none.csv",
         package ? "reject: File not found in archive: data/none.csv"
                 : "reject: Failed to read " + path + "/data/none.csv: No such file or directory (os error 2)"},
        {"bad.csv", "reject: Invalid UTF-8 in bad.csv: invalid utf-8 sequence of 1 bytes from index 0"},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(h.call("read_data_file", std::string(R"({"name":")") + c.name + R"("})"), c.expected) << c.name;
    }
  }
}

// The source may be a whole path or nothing at all; just its last component counts, and the result
// is always a usable name.
TEST(ImageFileName, StemCleanedExtensionAsGiven) {
  struct Case {
    const char* source;
    const char* extension;
    const char* expected;
  };
  // "My Photo (1)" first becomes "My_Photo__1_", one underscore per replaced character, and then
  // loses the outer underscore. The extension is the one passed in, case included: .PNG turns into
  // png, and a passed PNG stays. ".png" has no extension of its own, so its stem is "png" once the
  // dot is dropped. Where nothing is left, or the name is not UTF-8, the stem is "image".
  const Case cases[] = {
      {"My Photo (1).PNG", "png", "My_Photo__1.png"},
      {"/home/u/Pictures/My Photo (1).PNG", "png", "My_Photo__1.png"},
      {".png", "png", "png.png"},
      {"___", "gif", "image.gif"},
      {"", "png", "image.png"},
      {"/", "png", "image.png"},
      {"a/..", "png", "image.png"},
      {"pics/shot.png/", "PNG", "shot.PNG"},
      {"pics/shot.png/.", "png", "shot.png"},
      {"archive.tar.gz", "gz", "archive.tar.gz"},
      {"..hidden.jpg", "jpg", "hidden.jpg"},
      {"_.a.jpg", "jpg", ".a.jpg"},
      {"caf\xc3\xa9 \xe2\x82\xac.jpg", "jpg", "caf.jpg"},
      {"caf\xc3\xa9x.jpg", "jpg", "caf_x.jpg"},
      {"bad\xff.jpg", "jpg", "image.jpg"},
      {"a-b_c.d.webp", "webp", "a-b_c.d.webp"},
  };
  for (const Case& c : cases) EXPECT_EQ(image_file_name(c.source, c.extension), c.expected) << c.source;
}

}  // namespace
