// A short fuzz run with a fixed seed: texts of the index, of relationships
// parts and of whole packages, mutated a few bytes at a time. Every reader
// answers (a value or its refusal) and what it accepts holds together.
#include <gtest/gtest.h>

#include "ovra/pptx_keep/index.h"
#include "ovra/pptx_keep/package.h"
#include "ovra/pptx_keep/safety_scan.h"
#include "ovra/pptx_keep/slide_html.h"
#include "ovra/xml/text.h"

namespace {

using namespace ovra::pptx;

// Starts from a fixed number, so a failing round comes back on the next run. The state must not be
// zero, since the shifts and exclusive-ors would then give zero forever.
struct Mutator {
  uint64_t seed = 0x9E3779B97F4A7C15ULL;
  uint64_t next() {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  }
  std::string operator()(std::string text) {
    static const char* const kInserts[] = {"\"", "{", "}", "[", "]", ",", ":", "\\u", "\\", "null", "-1", "1e400",
                                           "<", ">", "/>", "&", "&#x", "'", "=", "\xC3", "\x00", "<!DOCTYPE a>"};
    const int edits = 1 + static_cast<int>(next() % 4);
    for (int k = 0; k < edits; ++k) {
      // One draw supplies the whole edit: the remainder gives the position, the bits from 32 up
      // the kind of edit, and higher bits the length, the inserted text or the new byte.
      const uint64_t r = next();
      // The position may equal the size, which allows edits at the very end. That is why the
      // overwrite case below takes it modulo the size again.
      const size_t at = text.empty() ? 0 : r % (text.size() + 1);
      switch ((r >> 32) % 5) {
        case 0: text.resize(at); break;
        case 1: text.insert(at, kInserts[(r >> 40) % (sizeof kInserts / sizeof *kInserts)]); break;
        case 2: text.erase(at, (r >> 40) % 16); break;
        case 3:
          if (!text.empty()) text[at % text.size()] = static_cast<char>(r >> 48);
          break;
        // Repeats up to 63 bytes in place, which tends to produce duplicate keys, tags and
        // attributes.
        default: text.insert(at, text.substr(at, (r >> 40) % 64)); break;
      }
    }
    return text;
  }
};

TEST(KeepFuzz, MutatedIndexesReadOrRefuseWithAPosition) {
  // Nearly every field is filled, so that mutations can land in the different kinds of value the
  // reader handles.
  Index seed;
  seed.deck = "abc0123456";
  seed.slides.push_back(KeptSlide{"ppt/slides/slide1.xml", "a.html", {"2", "4"}, {{"4", {"x/1/5", "x/1/6"}}}, "b",
                                  {"3"}, "p", "s", "n"});
  seed.shapes = {{"x/1/2", "0123456789abcdef"}};
  seed.media = {{"ppt/media/image1.png", "images/pptx-1.png"}};
  seed.refused = {"macros"};
  seed.parts = {"[Content_Types].xml"};
  const std::string text = serialize_index(seed);
  Mutator mutate;
  for (int round = 0; round < 4000; ++round) {
    const std::string changed = mutate(text);
    auto read = read_index(changed);
    if (read) {
      // Whatever the reader accepts must survive being written and read again unchanged, even if
      // the mutated text was laid out differently.
      auto again = read_index(serialize_index(*read));
      ASSERT_TRUE(again.ok()) << changed;
      EXPECT_EQ(*again, *read);
    } else {
      EXPECT_NE(read.error().find(" at line "), std::string::npos) << read.error();
    }
  }
}

TEST(KeepFuzz, MutatedRelationshipsAndPackagesGiveAnAnswer) {
  // The ampersand in the second target makes the round trip depend on escaping.
  const std::string list = write_rels({{"rId1", "x/slide", "slides/slide1.xml", false},
                                       {"rId2", "x/hyperlink", "https://a/?b&c", true},
                                       {"rId3", "x/image", "../media/i.png", false}});
  const PartMap base = {
      {"[Content_Types].xml", R"(<Types><Default Extension="xml" ContentType="application/xml"/></Types>)"},
      {"ppt/presentation.xml", "<p:presentation><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId1\"/></p:sldIdLst></p:presentation>"},
      {"ppt/_rels/presentation.xml.rels", list},
      {"ppt/slides/slide1.xml", "<p:sld><a:hlinkClick action=\"ppaction://hlinkshowjump\"/></p:sld>"},
      {"ppt/notesSlides/notesSlide1.xml", "<p:notes><p:oleObj progId=\"Excel\"/></p:notes>"},
  };
  // These must match the keys of base, because the lookup with brackets below would add an empty
  // part for an unknown name.
  const std::vector<std::string> names = {"[Content_Types].xml", "ppt/presentation.xml", "ppt/_rels/presentation.xml.rels",
                                          "ppt/slides/slide1.xml", "ppt/notesSlides/notesSlide1.xml"};
  Mutator mutate;
  size_t kept = 0;
  for (int round = 0; round < 3000; ++round) {
    if (auto read = scan_rels(mutate(list))) {
      // Written again, less what XML does not allow (which the reader takes).
      std::vector<PartRel> allowed = *read;
      for (PartRel& r : allowed) {
        for (std::string* field : {&r.id, &r.type, &r.target}) *field = ovra::xml::decode(ovra::xml::escape(*field)).value();
      }
      EXPECT_EQ(scan_rels(write_rels(*read)), allowed);
    }
    PartMap parts = base;
    // The reference stays good after the scan: scan_pptx_package takes its map by value and edits
    // a copy.
    std::string& part = parts[names[mutate.next() % names.size()]];
    part = mutate(part);
    ScanAnswer answer = scan_pptx_package(parts);
    if (auto* ok = std::get_if<ScanKept>(&answer)) {
      ++kept;
      for (const auto& [name, bytes] : ok->parts) {
        // The scan rewrites the relationships parts it keeps, so this checks that its own output
        // can be read back.
        if (name.ends_with(".rels")) { EXPECT_TRUE(scan_rels(bytes).has_value()) << name; }
      }
    } else {
      EXPECT_FALSE(std::get<std::string>(answer).empty());
    }
    // No result is compared here; the calls just have to return on damaged input.
    slide_body_text(part);
    shapes_by_pptx_id(part);
  }
  // Guards against a run in which every package is refused, which would leave the checks on kept
  // parts untried.
  EXPECT_GT(kept, 0u);
}

}  // namespace
