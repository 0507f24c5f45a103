// Deck metadata and slide information as the page calls them, on folder and
// package decks.
#include "ovra/deck_metadata.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "deck_command_host.h"
#include "deck_fixtures.h"
#include "ovra/deck_package.h"
#include "ovra/slide_blocks.h"

using namespace ovra;
using namespace ovra::testing;

namespace {

// The three slides differ in how they state a transition: a plain name, an object that says it is
// retained, and a bare string. get_slide_info answers each shape differently. The author has an
// email besides the name, so a change of name alone can be seen to keep the rest.
const char* const kManifest = R"({
  "title": "T",
  "author": {"name": "A", "email": "a@x"},
  "modified": "2020-01-01T00:00:00+00:00",
  "tags": ["x"],
  "theme": {"background": "#ffffff"},
  "slides": [
    {"file": "a.html", "title": "One", "id": "s1", "notes": "N", "transition": "fade", "section": "Intro",
     "facilitator": "fa.html"},
    {"file": "b.html", "title": "Two", "pptxTransition": {"effect": "p:vortex", "retained": true}},
    {"file": "c.html", "title": "Three", "pptxTransition": "p:push"}
  ]
})";

// A slide with its own rules between an effects block and a size block.
const char* const kSlide =
    "<html><head><style>\n"
    "/* === OVRADECK EFFECTS === */\n.fx { opacity: 1; }\n/* === END EFFECTS === */\n"
    "p { color: red; }\n"
    "/* === OVRADECK SIZE === */\nhtml { width: 10px; }\n/* === END SIZE === */\n"
    "</style></head><body><p>A</p></body></html>";

// Unlike the manifest's own theme this one has a radius, so finding that member, or the 1.8 radius
// scale in a slide, proves that this theme arrived.
const char* const kNewTheme =
    R"({"background":"#000000","foreground":"#ffffff","accent":"#ff0000","secondary":"#00ff00","radius":"round"})";

enum class Store { folder, package };

// Builds the same deck as a folder or as a package and reads it back from disk, past whatever the
// host holds in memory. One test body can so check both stores.
struct Deck {
  TempDir dir;
  Store kind;
  std::string path;

  explicit Deck(Store k, const std::string& global_css = "") : kind(k) {
    std::vector<ZipEntry> entries = {{"manifest.json", kManifest}, {"a.html", kSlide}, {"b.html", kSlide},
                                     {"c.html", kSlide},           {"fa.html", "F"}};
    // An empty text means the deck has no global.css at all. A text of blanks still makes the
    // file, which is a case of its own in the theme test.
    if (!global_css.empty()) entries.push_back({"global.css", global_css});
    if (k == Store::package) {
      path = dir / "talk.ovdk";
      put_file(path, make_zip(entries));
    } else {
      path = dir / "deck";
      for (const ZipEntry& e : entries) put_file(path + "/" + e.name, e.bytes);
    }
  }

  // A file as it lies on disk now: in the folder, or in the package file.
  std::string stored(const std::string& name) const {
    // Failures come back as text and not as an exception, so a failed comparison prints the reason
    // in place of the expected content.
    if (kind == Store::folder) return file_bytes(path + "/" + name);
    auto archive = read_deck_archive(path);
    if (!archive) return "unreadable package: " + archive.error();
    auto it = archive->entries.find(name);
    return it == archive->entries.end() ? "absent" : it->second.str();
  }

  json::Value manifest() const {
    auto v = json::parse(stored("manifest.json"));
    return v ? *v : json::Value("unreadable");
  }
};

// Values come back as compact JSON, so a string keeps its quotes: a title T reads as "T" with
// them, while a missing member is the bare word absent. The two cannot be confused.
std::string member(const json::Value& o, const std::string& key) {
  return o.contains(key) ? json::to_compact(o[key]) : "absent";
}

TEST(UpdateManifestMetadata, ChangesOnlyWhatIsGivenInEitherStore) {
  for (Store kind : {Store::folder, Store::package}) {
    SCOPED_TRACE(kind == Store::folder ? "folder" : "package");
    Deck deck(kind);
    DeckCommandHost h;
    h.open(deck.path);
    struct Case {
      const char* args;
      const char* key;
      std::string expected;  // the stored manifest's member afterwards
    };
    // The rows run in order on one open deck, so each starts from what the last one stored. The
    // name B set in the second row is still expected in the last. An empty list removes the tags
    // and the next row brings them back. A null counts as not given, while an empty title is a
    // value and is stored, and the description keeps its outer spaces.
    const Case cases[] = {
        {"{}", "title", R"("T")"},
        {R"({"authorName":"B"})", "author", R"({"email":"a@x","name":"B"})"},
        {R"({"tags":[]})", "tags", "absent"},
        {R"({"tags":["q","r"]})", "tags", R"(["q","r"])"},
        {R"({"title":"","description":null})", "title", R"("")"},
        {R"({"description":" D "})", "description", R"(" D ")"},
        {R"({"theme":null})", "theme", R"({"background":"#ffffff"})"},
        {R"({"title":null,"authorName":null,"tags":null})", "author", R"({"email":"a@x","name":"B"})"},
    };
    for (const Case& c : cases) {
      // Read again for each row: none of these calls gives a theme, so the slide's bytes must come
      // through every one of them unchanged.
      const std::string slide_before = deck.stored("a.html");
      EXPECT_EQ(h.call("update_manifest_metadata", c.args), "null") << c.args;
      json::Value m = deck.manifest();
      EXPECT_EQ(member(m, c.key), c.expected) << c.args;
      // Every pass stamps the time and writes the file out, the package too.
      EXPECT_NE(member(m, "modified"), R"("2020-01-01T00:00:00+00:00")") << c.args;
      EXPECT_EQ(deck.stored("a.html"), slide_before) << c.args;
    }

    // A given theme replaces the whole stored object; it is not merged member by member.
    EXPECT_EQ(h.call("update_manifest_metadata", std::string(R"({"theme":)") + kNewTheme + "}"), "null");
    EXPECT_EQ(member(deck.manifest(), "theme"), json::to_compact(*json::parse(kNewTheme)));
    // The slides start without any theme variables, so finding them shows that a block was put
    // into each listed slide, in the package as well as in the folder.
    for (const char* file : {"a.html", "b.html", "c.html"}) {
      const std::string slide = deck.stored(file);
      EXPECT_NE(slide.find("--od-background: #000000;"), std::string::npos) << file;
      EXPECT_NE(slide.find("--od-radius-scale: 1.8;"), std::string::npos) << file;
    }
    EXPECT_EQ(deck.stored("fa.html"), "F");  // facilitator pages carry no theme
  }
}

TEST(UpdateManifestMetadata, AThemeRebuildsEveryBlockButTheEffects) {
  const std::string theme_args = std::string(R"({"theme":)") + kNewTheme + "}";
  const std::string effects = "/* === OVRADECK EFFECTS === */\n.fx { opacity: 1; }\n/* === END EFFECTS === */\n";
  const std::string old_size = "/* === OVRADECK SIZE === */\nhtml { width: 10px; }\n/* === END SIZE === */\n";
  struct Case {
    const char* global_css;
    // No value leaves the manifest without a slide size. A blank text sets one whose CSS has
    // nothing in it, which must act the same way.
    std::optional<std::string> size_css;  // the deck's slide size, when it has one
    bool global_block;
    std::string size_block;
  };
  // Blank CSS, global or size, adds nothing and leaves the slide's old size block standing. Real
  // size CSS is trimmed and takes the old block's place: " body { width: 1920px; } " becomes one
  // line between the two markers, and the html rule of 10px is gone.
  const Case cases[] = {
      {"", std::nullopt, false, old_size},
      {" \n\t", std::nullopt, false, old_size},
      {"h1 { margin: 0; }", std::nullopt, true, old_size},
      {"", " \n ", false, old_size},
      {"", " body { width: 1920px; } ", false,
       "/* === OVRADECK SIZE === */\nbody { width: 1920px; }\n/* === END SIZE === */\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("global ") + c.global_css + " size " + c.size_css.value_or("none"));
    Deck deck(Store::folder, c.global_css);
    DeckCommandHost h;
    h.open(deck.path);
    if (c.size_css) {
      // The size goes straight into the open manifest, since kManifest has none. The guard must
      // end with this block, because the command called next locks the same state.
      auto g = h.state.lock();
      (*g)->manifest->slide_size = SlideSize{"fixed", 1920, 1080, std::nullopt, c.size_css, {}};
    }
    EXPECT_EQ(h.call("update_manifest_metadata", theme_args), "null");
    const std::string slide = deck.stored("a.html");
    EXPECT_NE(slide.find(effects), std::string::npos) << slide;
    EXPECT_NE(slide.find(c.size_block), std::string::npos) << slide;
    EXPECT_NE(slide.find("p { color: red; }"), std::string::npos) << slide;
    // Compares presence with the expected flag, so a row without global CSS also fails if an empty
    // block is written.
    EXPECT_EQ(slide.find(blocks::kGlobalCssStart) != std::string::npos, c.global_block) << slide;
    if (c.global_block) { EXPECT_NE(slide.find(c.global_css), std::string::npos) << slide; }
    // The same theme again leaves the slide as it is.
    EXPECT_EQ(h.call("update_manifest_metadata", theme_args), "null");
    // Equal bytes after a second pass mean the marked blocks are replaced in place; if they were
    // added anew, the slide would grow with every change of theme.
    EXPECT_EQ(deck.stored("a.html"), slide);
  }
}

TEST(UpdateManifestMetadata, AFailedSlideLeavesTheDeckAsItWas) {
  Deck deck(Store::folder);
  // The manifest still lists b.html, the second of three slides, so the rebuild fails with one
  // slide before it and one after it.
  std::filesystem::remove(deck.path + "/b.html");
  DeckCommandHost h;
  h.open(deck.path);
  const std::string manifest_before = deck.stored("manifest.json");
  EXPECT_EQ(h.call("update_manifest_metadata", std::string(R"({"title":"New","theme":)") + kNewTheme + "}"),
            "reject: Failed to read " + deck.path + "/b.html: No such file or directory (os error 2)");
  // The slide rebuilt before the failing one is put back; the manifest,
  // on disk and in memory, and the time stay as they were.
  EXPECT_EQ(deck.stored("a.html"), kSlide);
  EXPECT_EQ(deck.stored("c.html"), kSlide);
  EXPECT_EQ(deck.stored("manifest.json"), manifest_before);
  auto g = h.state.lock();
  EXPECT_EQ((*g)->manifest->title, "T");
  // The theme type has no field of its own for radius, so it would land among the extra members.
  // None there means the old theme is still the one in memory.
  EXPECT_EQ((*g)->manifest->theme->extra.count("radius"), 0u);
  EXPECT_EQ((*g)->manifest->modified, "2020-01-01T00:00:00+00:00");
}

TEST(UpdateManifestMetadata, AFailedPackageWriteLeavesTheDeckAsItWas) {
  Deck deck(Store::package);
  DeckCommandHost h;
  h.open(deck.path);
  // A folder where the package was: the rename over it fails.
  std::filesystem::remove(deck.path);
  std::filesystem::create_directory(deck.path);
  const std::string answer = h.call("update_manifest_metadata", R"({"title":"New"})");
  // A search from the end limited to position 0 is a test for a prefix. The system's own reason
  // follows the path and is left open.
  EXPECT_EQ(answer.rfind("reject: cannot write " + deck.path + ": ", 0), 0u) << answer;
  EXPECT_TRUE(std::filesystem::is_directory(deck.path));
  auto g = h.state.lock();
  // The open package keeps the manifest twice, as the archive's entry and as the parsed form. Both
  // must still have the old title, or a later save could bring back the refused one.
  auto m = read_manifest((*g)->store.archive()->entries.at("manifest.json").str());
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->title, "T");
  EXPECT_EQ((*g)->manifest->title, "T");
}

TEST(SlideInformation, AnswersAndRefusals) {
  Deck deck(Store::folder);
  DeckCommandHost h;
  struct Case {
    const char* name;
    const char* args;
    std::string expected;
  };
  // With no deck open the list of ids is simply empty, while the other two commands refuse.
  const Case closed[] = {
      {"get_slide_info", R"({"index":0})", "reject: No presentation loaded"},
      {"get_slide_ids", "{}", "[]"},
      {"get_total_slides", "{}", "reject: No presentation loaded"},
  };
  for (const Case& c : closed) EXPECT_EQ(h.call(c.name, c.args), c.expected) << c.name;

  h.open(deck.path);
  // Missing notes, transition and section are answered as null, but transition_source is left out
  // when the slide has none, as for slide 0. Slide 1 stores retained as true and is answered
  // false, so the stored flag is not just passed on. The huge index is the largest unsigned 64-bit
  // number: a range check that added one to it would wrap to 0 and let it through.
  const Case open[] = {
      {"get_slide_info", R"({"index":0})",
       R"({"title":"One","notes":"N","transition":"fade","has_facilitator":true,"section":"Intro"})"},
      {"get_slide_info", R"({"index":1})",
       R"({"title":"Two","notes":null,"transition":null,)"
       R"("transition_source":{"effect":"p:vortex","retained":false},"has_facilitator":false,"section":null})"},
      {"get_slide_info", R"({"index":2})",
       R"({"title":"Three","notes":null,"transition":null,"transition_source":"p:push",)"
       R"("has_facilitator":false,"section":null})"},
      {"get_slide_info", R"({"index":3})", "reject: Slide index 3 out of range"},
      {"get_slide_info", R"({"index":18446744073709551615})",
       "reject: Slide index 18446744073709551615 out of range"},
      {"get_slide_ids", "{}", R"(["s1",null,null])"},
      {"get_total_slides", "{}", "3"},
  };
  for (const Case& c : open) EXPECT_EQ(h.call(c.name, c.args), c.expected) << c.name << " " << c.args;

  // A manifest with nowhere for its files has no kept transitions to tell.
  {
    // The guard ends with the block, before the next call takes the lock.
    auto g = h.state.lock();
    (*g)->store = DeckStore{};
  }
  EXPECT_EQ(h.call("get_slide_info", R"({"index":1})"),
            R"({"title":"Two","notes":null,"transition":null,"has_facilitator":false,"section":null})");
}

TEST(DeckMetadataCommands, APoisonedLockAnswersEach) {
  DeckCommandHost h;
  // The exception leaves while the guard is alive, and that is what poisons the lock. Catching it
  // here lets the test go on with the state in that condition.
  try {
    auto g = h.state.lock();
    throw std::runtime_error("failed inside");
  } catch (const std::runtime_error&) {
  }
  const char* const names[] = {"update_manifest_metadata", "get_slide_info", "get_slide_ids", "get_total_slides",
                               "list_assets", "list_data_files", "read_data_file", "write_data_file"};
  for (const char* name : names) {
    // One set of arguments serves all the commands. It carries the index, kind, name and text that
    // some of them need, so that the answer comes from the lock and not from a missing argument.
    EXPECT_EQ(h.call(name, R"({"index":0,"kind":"data","name":"data/a.csv","text":""})"),
              "reject: poisoned lock: another task failed inside")
        << name;
  }
}

}  // namespace
