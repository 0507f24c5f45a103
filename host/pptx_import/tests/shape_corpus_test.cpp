// Real files whose shapes are known, and the shape walk and the custom
// path reader over cut and damaged slides.
#include <dirent.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "ovra/files.h"
#include "ovra/pptx_reader.h"
#include "ovra/zip_read.h"
#include "ovra/test/corpus.h"

namespace {

using namespace ovra::pptx;

const std::string kCorpus = std::string(OVRA_SOURCE_DIR) + "/../shared/corpus/pptx/";

// A file that cannot be read and one that does not parse both give nullopt, so the macro below has
// one kind of failure to handle. The name is appended straight to kCorpus, which therefore has to
// end in a slash.
std::optional<ImportedDeck> corpus_deck(const std::string& name) {
  auto bytes = ovra::read_whole_file(kCorpus + name);
  if (!bytes) return std::nullopt;
  auto deck = read_presentation(*bytes);
  if (!deck) return std::nullopt;
  return std::move(*deck);
}

// Declares var in the test's own scope as an optional, which is why the tests reach the deck
// through an arrow.
#define CORPUS_DECK(var, name) \
  auto var = corpus_deck(name); \
  OVRA_NEED_CORPUS(var, kCorpus + name);

// The drawn elements of a page, one per line.
std::vector<std::string> elements(const std::string& html) {
  std::vector<std::string> out;
  // The marker is 20 characters long with its line break, which is the amount added below to reach
  // the first line inside the slide. A page without the marker gives an empty list.
  size_t at = html.find("<div class=\"slide\">\n");
  if (at == std::string::npos) return out;
  at += 20;
  while (at < html.size()) {
    size_t nl = html.find('\n', at);
    std::string line = html.substr(at, nl - at);
    // Two spaces and then a tag mean a direct child of the slide. Markup nested deeper starts with
    // more spaces and is left out, so one element gives one line however much it holds.
    if (line.starts_with("  <")) out.push_back(line);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return out;
}

// Counts lines, not hits: a line that holds the part twice still adds one.
size_t count_with(const std::vector<std::string>& lines, const std::string& part) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

TEST(PptxShapeCorpus, GroupedShapesWithTheirStyleFill) {
  CORPUS_DECK(deck, "shp-groupshape.pptx");
  const auto lines = elements(deck->slides.at(0).html);
  // A plain box carries its colour as a CSS background and a drawn outline carries it as an SVG
  // fill, so the two counts are added to reach all four shapes.
  EXPECT_EQ(count_with(lines, "background: #4F81BD;") + count_with(lines, "fill=\"#4F81BD\""), 4u)
      << ::testing::PrintToString(lines);
  EXPECT_EQ(count_with(lines, "data-pptx-group="), 3u);  // the fourth stands beside the group
  EXPECT_EQ(count_with(lines, "data-od-shape=\"triangle\""), 1u);
  EXPECT_EQ(count_with(lines, "<svg data-od-geom"), 1u);
  EXPECT_EQ(count_with(lines, "border-radius: 50%;"), 1u);
}

// The file's horizontal bar chart, categories 1 to 4 on an axis as it
// comes: drawn from the bottom up, as PowerPoint draws it.
TEST(PptxShapeCorpus, HorizontalBarsFromTheBottom) {
  CORPUS_DECK(deck, "cht-charts.pptx");
  const auto lines = elements(deck->slides.at(0).html);
  ASSERT_EQ(count_with(lines, "data-od-role=\"chart\""), 1u);
  const std::string& chart = *std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("data-od-role=\"chart\"") != std::string::npos;
  });
  std::vector<double> y;
  for (int k = 1; k <= 4; ++k) {
    const std::string label = "text-anchor=\"end\" fill-opacity=\"0.75\">Category " + std::to_string(k) + "</text>";
    const size_t at = chart.find(label);
    ASSERT_NE(at, std::string::npos) << label;
    // Searches backwards from the label to the nearest y attribute, the one of the label's own
    // text element. The leading space keeps cy and similar names from matching, and 4 is the
    // length of the searched text.
    const size_t y_at = chart.rfind(" y=\"", at) + 4;
    y.push_back(std::stod(chart.substr(y_at, chart.find('"', y_at) - y_at)));
  }
  // SVG y grows downwards, so the first category at the bottom has the largest value. Sorted in
  // reverse still allows equal values; the second condition rules out four labels at one height.
  EXPECT_TRUE(std::is_sorted(y.rbegin(), y.rend()) && y.front() > y.back()) << ::testing::PrintToString(y);
}

TEST(PptxShapeCorpus, ConnectorsWithArrowheads) {
  CORPUS_DECK(deck, "shp-connector-props.pptx");
  // Counted so that a deck in which no arrow tail was drawn fails at the end, instead of passing
  // because the loop had nothing to check.
  size_t tails = 0;
  for (const auto& s : deck->slides) {
    for (const std::string& l : elements(s.html)) {
      if (l.find("data-od-tail=\"arrow\"") == std::string::npos) continue;
      ++tails;
      EXPECT_NE(l.find(" marker-end=\"url(#od-tail-"), std::string::npos) << l;
    }
  }
  EXPECT_GT(tails, 0u);
}

TEST(PptxShapeCorpus, FillsAndLines) {
  CORPUS_DECK(fills, "dml-fill.pptx");
  const auto lines = elements(fills->slides.at(0).html);
  EXPECT_EQ(count_with(lines, "background: #2CB731;"), 1u) << ::testing::PrintToString(lines);
  EXPECT_EQ(count_with(lines, "linear-gradient(0.0deg, "), 1u) << ::testing::PrintToString(lines);
  size_t unfilled = 0;
  // The slide's own background element is left out. What remains counts the elements whose line
  // has no CSS background at all.
  for (const std::string& l : lines) unfilled += l.find("data-od-role=\"bg\"") == std::string::npos && l.find("background") == std::string::npos;
  EXPECT_GE(unfilled, 1u) << ::testing::PrintToString(lines);

  CORPUS_DECK(outlines, "dml-line.pptx");
  // Index 3 is the fourth slide. One point is 96/72 of a CSS pixel, hence the 1.33px below.
  const auto borders = elements(outlines->slides.at(3).html);
  // The three one-point lines; the first shape has only its style's line.
  EXPECT_EQ(count_with(borders, "1.33px solid #008000;"), 1u) << ::testing::PrintToString(borders);
  EXPECT_EQ(count_with(borders, "1.33px dashed #008000;"), 2u) << ::testing::PrintToString(borders);
}

// Slides of every real file, cut and with bytes changed at places a fixed
// seed picks: the walk and the custom path reader finish on each.
TEST(PptxShapeCorpus, DamagedSlidesNeverStopTheWalk) {
  DIR* dir = ::opendir(kCorpus.c_str());
  OVRA_NEED_CORPUS(dir, kCorpus);
  std::vector<std::string> files;
  while (dirent* e = ::readdir(dir)) {
    std::string n = e->d_name;
    if (n.ends_with(".pptx")) files.push_back(n);
  }
  ::closedir(dir);
  // readdir promises no order. Sorting gives the same files the same random numbers on each run,
  // so a failure can be repeated while the corpus is unchanged.
  std::sort(files.begin(), files.end());
  // A xorshift state has to start away from zero, because zero would only yield zeros. Both loops
  // below draw from this one state, so another draw in the first changes all the damage done in
  // the second.
  uint64_t seed = 0x2545F4914F6CDD1DULL;
  auto next = [&] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  const ColourTable table{{"accent1", "#4472C4"}, {"tx1", "#000000"}};
  // Angles are in 60000ths of a degree: the arc starts at 180 and turns 90. From (0,50) with radii
  // of 50 its centre is (50,50), so it ends at (50,0). The next point uses an exponent and a
  // leading dot, two more forms of number for the reader.
  const std::string freeform =
      "<a:custGeom><a:pathLst><a:path w=\"100\" h=\"100\" fill=\"none\"><a:moveTo><a:pt x=\"0\" y=\"50\"/></a:moveTo>"
      "<a:arcTo wR=\"50\" hR=\"50\" stAng=\"10800000\" swAng=\"5400000\"/><a:lnTo><a:pt x=\"1e2\" y=\".5\"/></a:lnTo>"
      "<a:cubicBezTo><a:pt x=\"1\" y=\"2\"/><a:pt x=\"3\" y=\"4\"/><a:pt x=\"5\" y=\"6\"/></a:cubicBezTo><a:close/></a:path>"
      "</a:pathLst></a:custGeom>";
  size_t walked = 0;
  for (const std::string& n : files) {
    auto bytes = ovra::read_whole_file(kCorpus + n);
    ASSERT_TRUE(bytes.ok());
    auto zip = ovra::ZipArchive::open_memory(*bytes);
    ASSERT_TRUE(zip.ok());
    for (uint64_t i = 0; i < zip->count(); ++i) {
      const std::string name = zip->name(i);
      if (!name.starts_with("ppt/slides/slide") || !name.ends_with(".xml")) continue;
      auto slide = zip->read(i, 64u << 20);
      if (!slide) continue;
      for (int round = 0; round < 4; ++round) {
        std::string mutated = *slide;
        // Round 0 cuts the slide at a length from 0 up to the whole, which is what the + 1 allows.
        // The other three rounds keep the length and overwrite six bytes with characters that
        // matter to markup.
        if (round == 0) mutated.resize(next() % (mutated.size() + 1));
        else for (int k = 0; k < 6; ++k) mutated[next() % mutated.size()] = "<>/\"=&:a0"[next() % 9];
        ShapeTree t = read_shape_tree(mutated, table);
        for (const Shape& s : t.shapes) EXPECT_LE(s.custom_path ? s.custom_path->commands.size() : 0u, kMostPathCommands);
        ++walked;
      }
    }
  }
  // Four rounds are walked per slide, so passing takes at least 26 slides that could be read.
  EXPECT_GT(walked, 100u);
  for (int round = 0; round < 400; ++round) {
    std::string mutated = freeform;
    if (round % 4 == 0) mutated.resize(next() % (mutated.size() + 1));
    else for (int k = 0; k < 3; ++k) mutated[next() % mutated.size()] = "<>/\"=-.e9 "[next() % 10];
    auto r = cust_geom_path(mutated, 1270000, 1270000);
    // A damaged path may be refused, which is a fair result here; coordinates are checked only
    // when a path comes back.
    if (auto* path = std::get_if<CustomPath>(&r)) {
      for (const PathCommand& c : path->commands) {
        // Written as two comparisons that must both hold, so a NaN fails as well as a number out
        // of range.
        for (double v : c.coords) EXPECT_TRUE(v >= -10 && v <= 11) << mutated;
      }
    }
  }
}

}  // namespace
