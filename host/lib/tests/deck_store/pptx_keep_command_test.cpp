/*
 * Checks merging an exported pptx with the source parts that an import stored in the deck. The
 * fixture runs a real import, and the tests then pass export bytes and a list of deck positions,
 * one for each exported slide, to keep_pptx_source. The reply holds the resulting file and a
 * report. When the stored original cannot be used, the export comes back without its marks and
 * notKept gives the reason; a bad position or an unreadable index is an error instead.
 */
#include "ovra/pptx_keep_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "deck_fixtures.h"
#include "ovra/deck_files.h"
#include "ovra/json/value.h"
#include "ovra/pptx_import_command.h"
#include "ovra/pptx_keep/index.h"
#include "ovra/pptx_keep/package.h"
#include "ovra/pptx_keep_write/shape_marks.h"
#include "ovra/zip_write.h"
#include "../../../pptx_import/tests/pptx_package_fixture.h"

namespace {

using namespace ovra;
using namespace ovra::testing;
namespace fixture = ovra::pptx::testing;

// The literal is split after the escape because a hex escape takes in as many hex digits as follow
// it, and the id begins with letters that are hex digits.
const std::string kMark = "\xEE\x80\x86" "abcdefghij/1/2#0" "\xEE\x80\x87";

// An imported deck open in the state, and the PowerPoint file it came from.
struct Fixture {
  TempDir dir;
  std::string temp = dir / "tmp";
  AppStateLock state;
  std::string source;
  std::string old_tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";

  // Runs the whole import, so a test starts with an open deck and a stored source. TMPDIR must be
  // set first, because the deck folder is created there. Failures use EXPECT, since fatal
  // assertions cannot be used in a constructor.
  explicit Fixture(size_t slides = 3) {
    std::filesystem::create_directories(temp);
    ::setenv("TMPDIR", temp.c_str(), 1);
    std::vector<std::string> shapes;
    for (size_t i = 1; i <= slides; ++i) {
      shapes.push_back(fixture::text_shape(2, "title", 0, {{"Slide " + std::to_string(i)}}));
    }
    source = fixture::deck_of(shapes);
    put_file(dir / "talk.pptx", source);
    {
      auto g = state.lock();
      grant_path(**g, dir / "talk.pptx");
    }
    auto report = import_pptx_file(state, dir / "talk.pptx");
    EXPECT_TRUE(report.ok()) << report.error();
  }
  ~Fixture() {
    if (old_tmpdir.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", old_tmpdir.c_str(), 1);
  }
  std::string folder() {
    auto g = state.lock();
    return (*g)->store.folder()->path;
  }
  // Reads from disk on each call and does not check the result, so it may be used only while the
  // stored index is valid.
  pptx::Index index() { return *pptx::read_index(file_bytes(folder() + "/pptx/index.json")); }
  void write_index(const pptx::Index& index) { put_file(folder() + "/pptx/index.json", pptx::serialize_index(index)); }
};

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The imported file with a mark at the end of the first slide's shape name,
// as the page marks what it draws from imported elements.
std::string marked(const std::string& pptx_bytes) {
  // The package is opened, changed in memory and zipped again, so the other parts keep their
  // contents.
  auto package = pptx::open_pptx_package(pptx_bytes);
  EXPECT_TRUE(package.ok());
  std::string& slide = package->parts.at("ppt/slides/slide1.xml");
  size_t name = slide.find("name=\"");
  EXPECT_NE(name, std::string::npos);
  // The opening text name=" is 6 characters long, so the search for the closing quote starts at
  // the first character of the value and the mark lands at its end.
  slide.insert(slide.find('"', name + 6), kMark);
  ZipWriter zip;
  for (const auto& [n, b] : package->parts) EXPECT_TRUE(zip.add(n, b).ok());
  return *zip.finish();
}

struct Answer {
  std::string data;
  json::OrderedValue report;
};

// The file travels as a JSON array of numbers, which are turned back into bytes here. A failed
// reply is recorded and gives an empty Answer.
Answer parse(const Result<JsonText>& reply) {
  EXPECT_TRUE(reply.ok()) << (reply.ok() ? "" : reply.error());
  if (!reply.ok()) return {};
  json::OrderedValue v = json::OrderedValue::parse(reply->text);
  std::string data;
  for (const auto& b : v.at("data")) data.push_back(static_cast<char>(b.get<int>()));
  return {data, v.at("report")};
}

// Also false for bytes that do not open as a package, so a test that needs a readable result has
// to open it separately.
bool has_mark(const std::string& pptx_bytes) {
  auto package = pptx::open_pptx_package(pptx_bytes);
  return package.ok() && pptx::slide_parts_marked(*package);
}

TEST(KeepPptxSource, MergesTheExportWithTheStoredSource) {
  Fixture f;
  const std::string exported = marked(f.source);
  Answer a = parse(keep_pptx_source(f.state, bytes_of(exported), {0, 1, 2}));
  EXPECT_EQ(json::to_compact(a.report),
            R"({"whole":3,"spliced":0,"new":0,"shapes":0,"animationsDropped":0,"animationsChanged":0,)"
            R"("animationsLost":{"exits":0,"emphasis":0,"paths":0,"other":0,"restarted":0},"notKept":null,"refused":[],"slides":[]})");
  EXPECT_FALSE(has_mark(a.data));
  auto out = pptx::open_pptx_package(a.data);
  ASSERT_TRUE(out.ok());
  // The export's first slide carried a mark, yet the result equals the stored part byte for byte:
  // an unedited slide is taken whole from the source.
  EXPECT_EQ(out->parts.at("ppt/slides/slide1.xml"), file_bytes(f.folder() + "/pptx/ppt/slides/slide1.xml"));
  // The deck is left as it was.
  EXPECT_TRUE(std::filesystem::exists(f.folder() + "/pptx/index.json"));
}

// Positions count from 0 and messages from 1, so 4 in a deck of four slides gives no slide 5. In
// the second call the valid 0 does not hide the bad 7.
TEST(KeepPptxSource, Errors) {
  AppStateLock closed;
  EXPECT_EQ(keep_pptx_source(closed, {}, {0}).error(), "no deck is open");
  EXPECT_FALSE(*keeps_pptx_source(closed));

  Fixture four(4);
  EXPECT_EQ(keep_pptx_source(four.state, bytes_of(four.source), {4}).error(), "no slide 5");
  EXPECT_EQ(keep_pptx_source(four.state, bytes_of(four.source), {0, 7}).error(), "no slide 8");

  Fixture broken;
  put_file(broken.folder() + "/pptx/index.json", "x");
  auto reply = keep_pptx_source(broken.state, bytes_of(broken.source), {0});
  ASSERT_FALSE(reply.ok());
  EXPECT_TRUE(reply.error().starts_with("pptx/index.json: ")) << reply.error();
  // The two commands differ on purpose here: this one sees that an index is present, while the
  // merge has to parse it and fails.
  EXPECT_TRUE(*keeps_pptx_source(broken.state));

  AppStateLock poisoned;
  poisoned.poison();
  EXPECT_EQ(keep_pptx_source(poisoned, {}, {}).error(), "poisoned lock: another task failed inside");
}

TEST(KeepPptxSource, ADeckWithoutAnOriginal) {
  Fixture f;
  std::filesystem::remove(f.folder() + "/pptx/index.json");
  EXPECT_FALSE(*keeps_pptx_source(f.state));
  // The count under new is the number of positions passed, three in both calls that use this text.
  const std::string not_kept =
      R"({"whole":0,"spliced":0,"new":3,"shapes":0,"animationsDropped":0,"animationsChanged":0,)"
      R"("animationsLost":{"exits":0,"emphasis":0,"paths":0,"other":0,"restarted":0},)"
      R"("notKept":"the deck keeps no original","refused":[],"slides":[]})";
  // Unmarked bytes go back as they came, whatever the positions.
  Answer plain = parse(keep_pptx_source(f.state, bytes_of(f.source), {0, 5, 9}));
  EXPECT_EQ(plain.data, f.source);
  EXPECT_EQ(json::to_compact(plain.report), not_kept);
  // Marked ones without their marks.
  Answer without = parse(keep_pptx_source(f.state, bytes_of(marked(f.source)), {0, 1, 2}));
  EXPECT_FALSE(has_mark(without.data));
  EXPECT_EQ(json::to_compact(without.report), not_kept);
  // Bytes that are no package at all go back too.
  Answer junk = parse(keep_pptx_source(f.state, bytes_of("junk"), {}));
  EXPECT_EQ(junk.data, "junk");
}

// The limit covers parts and media together: 15,000 + 5,000 = 20,000 is accepted, and one more is
// refused. The listed files do not exist, so the accepted case still ends without a merge, but for
// another reason.
TEST(KeepPptxSource, AnOriginalTooLarge) {
  struct Case {
    size_t parts, media;
    bool proceeds;
  } cases[] = {{15000, 5000, true}, {15000, 5001, false}};
  for (const Case& c : cases) {
    Fixture f;
    pptx::Index index = f.index();
    index.parts.clear();
    index.media.clear();
    for (size_t i = 0; i < c.parts; ++i) index.parts.push_back("ppt/x/p" + std::to_string(i) + ".xml");
    for (size_t i = 0; i < c.media; ++i) index.media["ppt/media/m" + std::to_string(i) + ".png"] = "m.png";
    f.write_index(index);
    size_t reads = 0;
    // Wraps the normal path lookup to count how often a stored file is asked for.
    auto counting = [&](const DeckStore& store, std::string_view name) {
      ++reads;
      return resolve_in_deck(store, name);
    };
    ::testing::internal::CaptureStderr();
    Answer a = parse(keep_pptx_source_reading(f.state, bytes_of(marked(f.source)), {0, 1, 2}, counting));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(has_mark(a.data));
    if (c.proceeds) {
      EXPECT_EQ(reads, c.parts + c.media);
      EXPECT_NE(a.report.at("notKept"), "the original is too large");
      continue;
    }
    // The count comes from the index alone, so an oversized original is turned down before a
    // single file is looked up.
    EXPECT_EQ(reads, 0u);
    EXPECT_EQ(a.report.at("notKept"), "the original is too large");
    EXPECT_EQ(a.report.at("new"), 3);
    EXPECT_EQ(err, "[ovradeck:warn] pptx original not used: the original is too large\n");
  }
}

// The second limit is on the summed file sizes. Exactly 2^30 bytes still merges, and one byte more
// falls back to the export.
TEST(KeepPptxSource, AGibibyteOfStoredFilesAndOneByteMore) {
  for (uint64_t extra : {uint64_t{0}, uint64_t{1}}) {
    Fixture f;
    pptx::Index index = f.index();
    uint64_t total = 0;
    for (const std::string& part : index.parts) {
      std::error_code ec;
      auto size = std::filesystem::file_size(f.folder() + "/pptx/" + part, ec);
      if (!ec) total += size;
    }
    for (const auto& [part, file] : index.media) total += std::filesystem::file_size(f.folder() + "/" + file);
    // A sparse file fills the rest of the gibibyte.
    const std::string big = f.folder() + "/media/big.bin";
    std::filesystem::create_directories(f.folder() + "/media");
    { std::ofstream(big, std::ios::binary); }
    // Subtracting what is already stored makes the sum exact. With 40,000 bytes stored the file
    // gets 1,073,701,824, for a total of 1,073,741,824 plus extra. Growing it by resizing avoids
    // writing that much data.
    std::filesystem::resize_file(big, (uint64_t{1} << 30) - total + extra);
    index.media["ppt/media/big.bin"] = "media/big.bin";
    f.write_index(index);
    ::testing::internal::CaptureStderr();
    Answer a = parse(keep_pptx_source(f.state, bytes_of(f.source), {0, 1, 2}));
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (extra == 0) {
      EXPECT_TRUE(a.report.at("notKept").is_null()) << json::to_compact(a.report);
      EXPECT_EQ(a.report.at("whole"), 3);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(a.report.at("notKept"), "the original is too large");
      EXPECT_EQ(err, "[ovradeck:warn] pptx original not used: the original is too large\n");
    }
  }
}

// Both positions exist in the deck, so the position check passes and the mismatch with the three
// exported slides is found only when merging. The user still gets the export, without marks and
// with a warning.
TEST(KeepPptxSource, AWriterFailureFallsBack) {
  Fixture f;
  ::testing::internal::CaptureStderr();
  Answer a = parse(keep_pptx_source(f.state, bytes_of(marked(f.source)), {0, 1}));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(a.report.at("notKept"), "the export has 3 slides and the deck 2");
  EXPECT_EQ(a.report.at("new"), 2);
  EXPECT_EQ(a.report.at("whole"), 0);
  EXPECT_EQ(err, "[ovradeck:warn] pptx original not used: the export has 3 slides and the deck 2\n");
  EXPECT_FALSE(has_mark(a.data));
  // A re-pack that fails is the command's error.
  auto junk = keep_pptx_source(f.state, bytes_of("junk"), {0});
  // The fallback has to open the export to remove its marks. Bytes that are no zip leave nothing
  // to return, so this is an error and not a report.
  ASSERT_FALSE(junk.ok());
  EXPECT_TRUE(junk.error().starts_with("i/o error: not a readable zip package: ")) << junk.error();
}

}  // namespace
