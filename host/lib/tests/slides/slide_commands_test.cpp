// Reading, saving and previewing slides, and the deck-wide settings every
// slide file carries (fields, size, global style sheet), as the page calls
// them, on folder and package decks.
#include "ovra/slide_commands.h"

#include <gtest/gtest.h>
#include <regex>
#include <unistd.h>

#include "ovra/deck_change.h"
#include "ovra/deck_watch.h"
#include "ovra/model_sidecar.h"
#include "ovra/slide_blocks.h"
#include "slide_decks.h"

using namespace ovra;
using namespace ovra::testing;

namespace {

// A folder deck keeps loose files and a package deck is a single file; tests that loop over both
// expect the same stored slides from either.
const Store kStores[] = {Store::folder, Store::package};

// The extra keys are pasted in before the slides key, so a non-empty argument has to end with a
// comma.
std::string three_slides(const std::string& deck_keys = "") {
  return R"({"title":"T",)" + deck_keys +
         R"("slides":[{"file":"a.html","title":"A"},{"file":"b.html","title":"B"},{"file":"c.html","title":"C"}]})";
}

// Has a style element, a head and a body, so every kind of block finds its regular place; tests
// also compare stored slides with it to show that all blocks are gone.
const std::string kPlainSlide = "<html><head><style>p{}</style></head><body><p>x</p></body></html>";

std::vector<ZipEntry> three_files(const std::string& text = kPlainSlide) {
  return {{"a.html", text}, {"b.html", text}, {"c.html", text}};
}

// The deck settings that reach every slide: a theme, a global style sheet,
// fields and a fixed size with its rules.
const std::string kAllSettings =
    R"("theme":{"background":"#101010","foreground":"#fafafa","accent":"#ff0066","secondary":"#0066ff"},)"
    R"("global_css":"global.css","fields":{"footer":"Acme","show_slide_number":true},)"
    R"("slide_size":{"mode":"fixed","width":1024,"height":768,"preset":"4-3","css":"html { width: 1024px; }"},)";

// The last argument is raw JSON pasted before the closing brace, so it has to begin with a comma.
std::string save_args(uint64_t index, const std::string& html, const std::string& title, const std::string& more = "") {
  return "{\"index\":" + std::to_string(index) + ",\"html\":" + json_quoted(html) + ",\"title\":" + json_quoted(title) +
         more + "}";
}

// The text between a block's markers in a stored slide, or none.
std::optional<std::string> block_content(const std::string& text, std::string_view start, std::string_view end) {
  size_t a = text.find(start);
  if (a == std::string::npos) return std::nullopt;
  size_t b = text.find(end, a);
  if (b == std::string::npos) return std::nullopt;
  // Skips the line break after the start marker and leaves out the one before the end marker. For
  // S, break, xy, break, E the markers are at 0 and 5, so 5 - 0 - 1 - 2 = 2 characters are taken
  // from position 2: xy. Both breaks must be there, or the length comes out wrong.
  return text.substr(a + start.size() + 1, b - a - start.size() - 2);
}

size_t count(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// ---- Reading and saving ---------------------------------------------------------

TEST(SaveSlide, ARawCopySavedBackWritesTheSameBytes) {
  struct Fixture {
    const char* what;
    std::string html;
    std::string effects;  // "" for none
  };
  // Each fixture lacks or adds something the blocks depend on for their place: attributes on the
  // style tag, no style element, no head, a model that calls for the viewer, and a bullet block
  // that must survive because its list is still there.
  const Fixture fixtures[] = {
      {"attributes on the style tag",
       "<!DOCTYPE html><html><head><style media=\"screen\">p{color:red}</style></head><body><p>x</p></body></html>",
       ".od-t-fade { opacity: 0; }"},
      {"no style element", "<html><head><title>t</title></head><body><p>x</p></body></html>", ""},
      {"no head", "<body><p>x</p></body>", ""},
      {"a model",
       "<html><head><style>p{}</style></head><body><div data-od-model=\"models/m.glb\"></div></body></html>", ""},
      {"a bullet block whose lists remain",
       "<html><head><style>p{}</style></head><body><ul data-pptx=\"d/1/2\"><li class=\"pptx-bu-1\">x</li></ul>"
       "<style data-pptx-style>[data-pptx=\"d/1/2\"] li.pptx-bu-1::marker { color: #C00000; }</style></body></html>",
       "a{}"},
  };
  const std::string plain_deck = R"({"title":"T","slides":[)";
  // Run without and with deck settings, since a theme, fields and a size add blocks that the raw
  // copy has to lose and the second save has to put back in the same places.
  for (bool settings : {false, true}) {
    for (Store kind : kStores) {
      std::string manifest = std::string(R"({"title":"T",)") + (settings ? kAllSettings : "") + R"("slides":[)";
      std::vector<ZipEntry> files = {{"models/m.glb", "GLB model bytes"}, {"global.css", "h1 { margin: 0; }"}};
      for (size_t i = 0; i < std::size(fixtures); ++i) {
        manifest += (i ? "," : "") + std::string(R"({"file":"s)") + std::to_string(i) + R"(.html","title":"S"})";
        // The stored text differs from every fixture, so the first save really has to replace it.
        files.push_back({"s" + std::to_string(i) + ".html", "<p>old</p>"});
      }
      manifest += "]}";
      SlideDeck deck(kind, manifest, files);
      DeckCommandHost h;
      h.open(deck.path);
      for (size_t i = 0; i < std::size(fixtures); ++i) {
        const Fixture& f = fixtures[i];
        SCOPED_TRACE(std::string(f.what) + ", " + store_name(kind) + (settings ? ", all settings" : ""));
        std::string effects = f.effects.empty() ? "" : ",\"effectsCss\":" + json_quoted(f.effects);
        // A command without a result answers the JSON null; a refusal would begin with the word
        // reject.
        ASSERT_EQ(h.call("save_slide", save_args(i, f.html, "Title", ",\"notes\":\"N\",\"transition\":\"fade\"" + effects)),
                  "null");
        const std::string file = "s" + std::to_string(i) + ".html";
        const std::string first = deck.stored(file);

        json::Value raw = reply_json(h.call("get_slide_raw", "{\"index\":" + std::to_string(i) + "}"));
        ASSERT_TRUE(raw.is_object()) << raw;
        // The word stands in every block's start marker, so one search shows that none of them is
        // left in the raw copy.
        EXPECT_EQ(raw["html"].get<std::string>().find("OVRADECK"), std::string::npos);
        // The raw copy has no effects block, so the rules are read from the stored file and sent
        // again with the second save.
        auto old_effects = block_content(first, blocks::kEffectsStart, blocks::kEffectsEnd);
        std::string again = old_effects ? ",\"effectsCss\":" + json_quoted(*old_effects) : "";
        // Notes and transition are passed on as the JSON they came as, so a null stays null and
        // text keeps its escapes.
        std::string more = ",\"notes\":" + raw["notes"].dump() + ",\"transition\":" + raw["transition"].dump() + again;
        ASSERT_EQ(h.call("save_slide", save_args(i, raw["html"].get<std::string>(), raw["title"].get<std::string>(), more)),
                  "null");
        // Compares bytes: a line break gained or lost in one round would add up with every save.
        EXPECT_EQ(deck.stored(file), first);
      }
    }
  }
}

TEST(GetSlideRaw, KeysInOrderAndNullsForWhatIsAbsent) {
  const std::string manifest =
      R"({"title":"T","slides":[{"file":"a.html","title":"A"},)"
      R"({"file":"b.html","title":"B","notes":"N","transition":"pptx:vortex","facilitator":"f.html",)"
      R"("pptxTransition":{"effect":"p:vortex"}}]})";
  const std::string stored =
      "<html><head><style>\n/* === OVRADECK THEME === */\n:root{}\n/* === END THEME === */\np{}</style></head>"
      "<body><p>x</p>\n<!-- === OVRADECK FIELDS === -->\nf\n<!-- === END FIELDS === -->\n</body></html>";
  for (Store kind : kStores) {
    SCOPED_TRACE(store_name(kind));
    SlideDeck deck(kind, manifest, {{"a.html", stored}, {"b.html", "<p>b</p>"}, {"f.html", "F"}});
    DeckCommandHost h;
    h.open(deck.path);
    // The reply is compared as text, which fixes the order of the keys too. Notes and transition
    // are null when absent, whereas transition_source is left out altogether when the entry has no
    // pptxTransition.
    EXPECT_EQ(h.call("get_slide_raw", R"({"index":0})"),
              R"({"html":"<html><head><style>p{}</style></head><body><p>x</p></body></html>","global_css":"",)"
              R"("title":"A","notes":null,"transition":null,"has_facilitator":false})");
    EXPECT_EQ(h.call("get_slide_raw", R"({"index":1})"),
              R"({"html":"<p>b</p>","global_css":"","title":"B","notes":"N","transition":"pptx:vortex",)"
              R"("transition_source":{"effect":"p:vortex","retained":false},"has_facilitator":true})");
  }
}

TEST(SaveSlide, WritesEveryBlockInItsPlace) {
  for (Store kind : kStores) {
    SCOPED_TRACE(store_name(kind));
    SlideDeck deck(kind, three_slides(kAllSettings), {{"a.html", kPlainSlide}, {"b.html", kPlainSlide},
                                                      {"c.html", kPlainSlide}, {"global.css", "g{}"},
                                                      {"models/m.glb", "GLB"}});
    DeckCommandHost h;
    h.open(deck.path);
    // The model is named with a leading dot and slash here, yet the script tag expected below is
    // models/m.glb.js without them.
    const std::string html =
        "<html><head><style>p{}</style></head><body><p>x</p><div data-od-model=\"./models/m.glb\"></div></body></html>";
    ASSERT_EQ(h.call("save_slide", save_args(1, html, "New", ",\"notes\":null,\"effectsCss\":\"e{}\"")), "null");
    const std::string text = deck.stored("b.html");
    // The effects come from the command; theme, global sheet, size and fields come from the deck's
    // manifest, though the command names none of them. The slide is index 1 of three, hence 2 / 3.
    const std::vector<std::string_view> in_order = {
        blocks::kThemeStart, blocks::kGlobalCssStart, "g{}", blocks::kEffectsStart, "e{}", "p{}", blocks::kSizeStart,
        "html { width: 1024px; }", "</style>", "data-od-model", blocks::kModelViewerStart,
        "<script src=\"models/m.glb.js\"></script>", blocks::kFieldsStart, ">Acme<", ">2 / 3<", blocks::kFieldsEnd,
        "</body>"};
    size_t at = 0;
    for (std::string_view piece : in_order) {
      // Each piece is sought from the end of the one before, so finding them all proves their
      // order, not just their presence.
      size_t found = text.find(piece, at);
      ASSERT_NE(found, std::string::npos) << piece << " after " << at << " in\n" << text;
      at = found + piece.size();
    }
    for (std::string_view marker : {blocks::kThemeStart, blocks::kGlobalCssStart, blocks::kEffectsStart,
                                    blocks::kSizeStart, blocks::kModelViewerStart, blocks::kFieldsStart}) {
      // The order check would not notice a second copy of a block further on, so each start marker
      // is counted as well.
      EXPECT_EQ(count(text, marker), 1u) << marker;
    }
    json::Value entry = deck.manifest()["slides"][1];
    EXPECT_EQ(entry["title"], "New");
    // Null notes and a transition that was not sent both take the key out of the entry; neither is
    // stored as null.
    EXPECT_FALSE(entry.contains("notes"));
    EXPECT_FALSE(entry.contains("transition"));
    EXPECT_NE(deck.manifest()["modified"], "2020-01-01T00:00:00+00:00");
  }
}

TEST(SaveSlide, TransitionBookkeeping) {
  struct Case {
    const char* what;
    std::string entry_keys;  // the slide entry's own keys after the file
    std::string args;        // transition and transitionEdited
    const char* kept;        // the stored pptxTransition, or "absent"
    const char* edited;      // the stored pptxTransitionEdited, or "absent"
    const char* transition;  // the stored transition, or "absent"
  };
  // A kept pptxTransition goes once the name changes or the call says it was edited, and the
  // edited flag is then stored. The flag is also set when a name starting with pptx: is replaced,
  // even with no kept value. A change between two plain names leaves no trace, and a false in the
  // call does not clear a flag already stored.
  const Case cases[] = {
      {"edited with the same name", R"(,"transition":"fade","pptxTransition":{"e":1})",
       R"(,"transition":"fade","transitionEdited":true)", "absent", "true", "\"fade\""},
      {"an imported name changed, with no kept value", R"(,"transition":"pptx:vortex")", R"(,"transition":"fade")",
       "absent", "true", "\"fade\""},
      {"a plain change adds no key", R"(,"transition":"fade")", R"(,"transition":"push")", "absent", "absent",
       "\"push\""},
      {"the same name without the flag keeps the kept value", R"(,"transition":"fade","pptxTransition":"p:push")",
       R"(,"transition":"fade")", "\"p:push\"", "absent", "\"fade\""},
      {"removing the transition is a change", R"(,"transition":"fade","pptxTransition":"p:push")", "", "absent",
       "true", "absent"},
      {"the flag once set stays", R"(,"transition":"push","pptxTransitionEdited":true)",
       R"(,"transition":"wipe","transitionEdited":false)", "absent", "true", "\"wipe\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlideDeck deck(Store::folder, R"({"title":"T","slides":[{"file":"a.html","title":"A")" + c.entry_keys + "}]}",
                   {{"a.html", kPlainSlide}});
    DeckCommandHost h;
    h.open(deck.path);
    ASSERT_EQ(h.call("save_slide", save_args(0, kPlainSlide, "A", c.args)), "null");
    json::Value e = deck.manifest()["slides"][0];
    // Shows the value as JSON, so text keeps its quotes and the bare word absent cannot be
    // mistaken for a stored string.
    auto shown = [&](const char* key) { return e.contains(key) ? e[key].dump() : std::string("absent"); };
    EXPECT_EQ(shown("pptxTransition"), c.kept);
    EXPECT_EQ(shown("pptxTransitionEdited"), c.edited);
    EXPECT_EQ(shown("transition"), c.transition);
  }
}

TEST(SaveSlide, EffectsNotesTitleAndBullets) {
  SlideDeck deck(Store::folder, three_slides(), three_files());
  DeckCommandHost h;
  h.open(deck.path);
  ASSERT_EQ(h.call("save_slide", save_args(0, kPlainSlide, "A", ",\"notes\":\"N\",\"effectsCss\":\"e{}\"")), "null");
  EXPECT_EQ(count(deck.stored("a.html"), "e{}"), 1u);
  // Absent keeps the block; given blank removes it.
  ASSERT_EQ(h.call("save_slide", save_args(0, deck.stored("a.html"), "")), "null");
  // The text sent already contains the block, so a count of one shows that it was kept and not
  // doubled.
  EXPECT_EQ(count(deck.stored("a.html"), "e{}"), 1u);
  // An empty title is stored as such, while the notes left out of the same call lose their key.
  EXPECT_EQ(deck.manifest()["slides"][0]["title"], "");
  EXPECT_FALSE(deck.manifest()["slides"][0].contains("notes"));
  ASSERT_EQ(h.call("save_slide", save_args(0, kPlainSlide, "A", ",\"effectsCss\":\" \"")), "null");
  EXPECT_EQ(deck.stored("a.html").find(blocks::kEffectsStart), std::string::npos);

  // A bullet block whose lists are gone goes with them.
  const std::string gone =
      "<html><head><style>p{}</style></head><body><p>no list</p>"
      "<style data-pptx-style>[data-pptx=\"d/1/2\"] li.pptx-bu-1::marker { color: #C00000; }</style></body></html>";
  // The bullet rules are tied to a list by its data-pptx value, d/1/2. No element here carries
  // that value, so the rules have nothing to style and the whole style element is dropped.
  ASSERT_EQ(h.call("save_slide", save_args(0, gone, "A")), "null");
  EXPECT_EQ(deck.stored("a.html").find("data-pptx-style"), std::string::npos);
}

TEST(SaveSlide, ModelFiles) {
  SlideDeck deck(Store::folder, three_slides(), {{"a.html", kPlainSlide}, {"b.html", kPlainSlide},
                                                 {"c.html", kPlainSlide}, {"models/m.glb", "GLB"}});
  DeckCommandHost h;
  h.open(deck.path);
  const std::string model = "<body><div data-od-model=\"models/m.glb\"></div></body>";
  // Saving a slide that names a model also writes two helper files: the shared viewer script and,
  // beside the model, a script that holds the model as base64. The bytes GLB encode to R0xC.
  ASSERT_EQ(h.call("save_slide", save_args(0, model, "A")), "null");
  EXPECT_EQ(deck.stored("viewer/od-model.js"), std::string(model_viewer_script()));
  EXPECT_NE(deck.stored("models/m.glb.js").find("data:model/gltf-binary;base64,R0xC"), std::string::npos);

  // The viewer is written every time; a sidecar only when it is missing.
  put_file(deck.path + "/models/m.glb.js", "kept");
  ::unlink((deck.path + "/viewer/od-model.js").c_str());
  ASSERT_EQ(h.call("save_slide", save_args(0, model, "A")), "null");
  // The replaced text is still there after the save, which shows that an existing sidecar is not
  // built again.
  EXPECT_EQ(deck.stored("models/m.glb.js"), "kept");
  EXPECT_EQ(deck.stored("viewer/od-model.js"), std::string(model_viewer_script()));

  ::testing::internal::CaptureStderr();
  // A model that cannot be found does not stop the save: the slide is stored, a warning goes to
  // stderr and no sidecar appears. Capturing starts before the call because the warning is written
  // while it runs.
  std::string missing = h.call("save_slide", save_args(0, "<body><i data-od-model=\"models/x.glb\"></i></body>", "A"));
  std::string warned = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(missing, "null");
  EXPECT_NE(warned.find("[ovradeck:warn] no sidecar for models/x.glb"), std::string::npos) << warned;
  EXPECT_EQ(deck.stored("models/x.glb.js"), "absent");
}

TEST(SlideCommands, RefusalsBeforeAnythingIsRead) {
  // The third slide is listed in the manifest but has no file, so its index passes the range check
  // and the refusal comes from reading.
  SlideDeck deck(Store::package, R"({"title":"T","slides":[{"file":"a.html","title":"A"},)"
                                 R"({"file":"b.html","title":"B"},{"file":"gone.html","title":"G"}]})",
                 {{"a.html", kPlainSlide}, {"b.html", kPlainSlide}});
  DeckCommandHost none;
  DeckCommandHost h;
  h.open(deck.path);
  struct Case {
    const char* command;
    std::string args;
    // Null marks a command that would change the open deck; it is run only against the host
    // without a deck.
    const char* open;    // the answer with the deck open
    const char* closed;  // with no deck
  };
  // Not every command refuses alike: reading the hide flag of an index out of range answers false,
  // the size and the fields have an answer even with no deck, and a missing argument is refused
  // before the deck is looked at.
  const Case cases[] = {
      {"get_slide", R"({"index":3})", "reject: Slide index 3 out of range", "reject: No presentation loaded"},
      {"get_slide_raw", R"({"index":3})", "reject: Slide index 3 out of range", "reject: No presentation loaded"},
      {"save_slide", save_args(3, "<p/>", "x"), "reject: Slide index 3 out of range", "reject: No presentation loaded"},
      {"get_slide_raw", R"({"index":2})", "reject: File not found in archive: gone.html",
       "reject: No presentation loaded"},
      {"get_slide", R"({"index":2})", "reject: File not found in archive: gone.html", "reject: No presentation loaded"},
      {"set_slide_hide_fields", R"({"index":9,"hide":true})", "reject: Slide index 9 out of range",
       "reject: No presentation loaded"},
      {"get_slide_hide_fields", R"({"index":9})", "false", "reject: No presentation loaded"},
      {"set_slide_size", "{}",
       "reject: invalid args `size` for command `set_slide_size`: command set_slide_size missing required key size",
       "reject: invalid args `size` for command `set_slide_size`: command set_slide_size missing required key size"},
      {"get_slide_size", "{}", "null", "null"},
      {"get_global_css", "{}", "\"\"", "reject: No presentation loaded"},
      {"save_global_css", R"({"css":"x"})", nullptr, "reject: No presentation loaded"},
      {"set_slide_size", R"({"size":{"mode":"fixed","width":1,"height":1}})", nullptr,
       "reject: No presentation loaded"},
      {"get_deck_fields", "{}", R"({"show_slide_number":false,"show_date":false,"skip_first_slide":false})",
       R"({"show_slide_number":false,"show_date":false,"skip_first_slide":false})"},
      {"set_deck_fields", R"({"fields":{}})", nullptr, "reject: No presentation loaded"},
      {"inline_slide_images", R"({"html":"<p/>"})", "\"<p/>\"", "reject: No presentation loaded"},
  };
  const std::string before = file_bytes(deck.path);
  for (const Case& c : cases) {
    if (c.open) {
      EXPECT_EQ(h.call(c.command, c.args), c.open) << c.command << " " << c.args;
    }
    EXPECT_EQ(none.call(c.command, c.args), c.closed) << c.command << " " << c.args;
  }
  // None of the calls made on the open deck, refused or answered, may have touched the package.
  EXPECT_EQ(file_bytes(deck.path), before);
}

// ---- The preview copy -----------------------------------------------------------

TEST(PreviewCopy, PicturesAndModelsInlinedAndNothingWritten) {
  TempDir outside;
  put_file(outside / "secret.png", "SECRET");
  // The large files sit on both sides of a limit. 750000 bytes give exactly 1000000 base64
  // characters, and one byte more starts a new group of four, 1000004. 25165824 bytes are 24 times
  // 1024 times 1024, the largest model that is inlined.
  SlideDeck deck(Store::folder, three_slides(), {{"a.html", kPlainSlide}, {"b.html", kPlainSlide},
                                                 {"c.html", kPlainSlide}, {"images/p.png", "PNG"},
                                                 {"images/x.JPG", "JPG"}, {"images/a.avif", "AVIF"},
                                                 {"images/even.png", std::string(750000, 'a')},
                                                 {"images/odd.png", std::string(750001, 'a')},
                                                 {"images/v.svg", "<svg/>"}, {"models/m.glb", "GLB"},
                                                 {"models/exact.glb", std::string(25165824, 'm')},
                                                 {"models/big.glb", std::string(25165825, 'm')}});
  // One link points out of the deck and one stays within it. The first must be treated as a
  // missing picture, the second must be read like a plain file.
  ASSERT_EQ(::symlink((outside / "secret.png").c_str(), (deck.path + "/images/leak.png").c_str()), 0);
  ASSERT_EQ(::symlink((deck.path + "/images/p.png").c_str(), (deck.path + "/images/inside.png").c_str()), 0);
  struct Case {
    const char* what;
    std::string html;
    std::vector<std::string> holds;
    std::vector<std::string> lacks;
    std::string warning;  // "" for none
  };
  // The base64 form of the three bytes PNG, the content of p.png.
  const std::string png = "data:image/png;base64,UE5H";
  // The first 40 characters are enough to tell whether the viewer script was put into the copy.
  const std::string viewer = std::string(model_viewer_script()).substr(0, 40);
  // Paths with and without the leading dot and slash are both read, and warnings about pictures
  // use the longer form. The forbidden text U0VDUkVU is the base64 form of SECRET, so it would
  // betray a read outside the deck even when the address looks right.
  const Case cases[] = {
      {"with and without the leading ./", R"(<img src="images/p.png"><img src="./images/p.png">)",
       {"<img src=\"" + png + "\"><img src=\"" + png + "\">"}, {"images/"}, ""},
      {"a missing picture", R"(<img src="./images/q.png">)", {R"(<img data-missing-img="./images/q.png">)"}, {},
       "[ovradeck:warn] failed to read image: ./images/q.png\n"},
      {"capital JPG and avif are not known", R"(<img src="images/x.JPG"><img src="images/a.avif">)",
       {"data:application/octet-stream;base64,SlBH", "data:application/octet-stream;base64,QVZJRg=="}, {}, ""},
      {"svg", R"(<img src="images/v.svg">)", {"data:image/svg+xml;base64,"}, {}, ""},
      {"exactly a million base64 characters", R"(<img src="images/even.png">)", {"data:image/png;base64,YWFh"}, {},
       ""},
      {"one group more", R"(<img src="images/odd.png">)", {"data:image/png;base64,YWFh"}, {},
       "[ovradeck:warn] large inlined image ./images/odd.png: 750001 source bytes, 1000004 base64 bytes (consider "
       "resizing)\n"},
      {"data-src is inlined, srcset is not", R"(<img data-src="images/p.png" srcset="images/p.png">)",
       {"data-src=\"" + png + "\"", "srcset=\"images/p.png\""}, {}, ""},
      {"single quotes and style sheets stay", R"(<img src='images/p.png'><style>a{background:url(images/p.png)}</style>)",
       {"src='images/p.png'", "url(images/p.png)"}, {"base64"}, ""},
      {"a reference without its closing quote stops the step", R"(<img src="./images/p.png"><img src="./images/p.png)",
       {"<img src=\"" + png + "\"><img src=\"./images/p.png"}, {}, ""},
      {"a link leaving the deck reads nothing", R"(<img src="images/leak.png">)",
       {R"(data-missing-img="./images/leak.png")"}, {"U0VDUkVU"}, "[ovradeck:warn] failed to read image: ./images/leak.png\n"},
      {"a link inside the deck is read", R"(<img src="images/inside.png">)", {png}, {}, ""},
      {"a path through .. reads nothing", R"(<img src="./images/../../secret.png">)",
       {R"(data-missing-img="./images/../../secret.png")"}, {"U0VDUkVU"},
       "[ovradeck:warn] failed to read image: ./images/../../secret.png\n"},
      {"a model of exactly 24 MiB is inlined", R"(<body><i data-od-model="models/exact.glb"></i></body>)",
       {"data-od-model=\"data:model/gltf-binary;base64,bW1t", viewer}, {}, ""},
      {"one byte more is too large", R"(<body><i data-od-model="./models/big.glb"></i></body>)",
       {R"(<i data-od-model-error="Model is 24 MB, too large to show in the editor"></i>)", viewer}, {},
       "[ovradeck:warn] model too large to preview: models/big.glb (25165825 bytes)\n"},
      {"a missing model leaves a blank before its error", R"(<body><i data-od-model="models/x.glb"></i></body>)",
       {R"(<i  data-od-model-error="Model file models/x.glb is missing"></i>)", "\t<script>\n" + viewer}, {},
       "[ovradeck:warn] failed to read model models/x.glb: "},
      {"a model without a body gets the viewer at the end", R"(<i data-od-model="models/m.glb"></i>)",
       {"</i>\n\t<script>\n" + viewer}, {}, ""},
      {"the viewer block goes; no model, no viewer",
       "<body><p>x</p>\n<!-- === OVRADECK MODEL VIEWER === -->\n<script src=\"viewer/od-model.js\"></script>\n"
       "<!-- === END MODEL VIEWER === -->\n</body>",
       {"<body><p>x</p></body>"}, {"<script"}, ""},
  };
  // Taken before the loop, so that any file a preview might write, such as a sidecar, shows up in
  // the comparison at the end.
  const auto before = deck.disk();
  DeckCommandHost h;
  h.open(deck.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One road gets the text in the call and the other reads it from the deck, so the same text is
    // stored first; both have to give the same copy and the same warnings.
    put_file(deck.path + "/a.html", c.html);
    for (const char* road : {"inline_slide_images", "get_slide"}) {
      ::testing::internal::CaptureStderr();
      std::string reply = std::string(road) == "get_slide" ? h.call("get_slide", R"({"index":0})")
                                                            : h.call(road, "{\"html\":" + json_quoted(c.html) + "}");
      std::string warned = ::testing::internal::GetCapturedStderr();
      json::Value copy = reply_json(reply);
      // The reply is cut short in the message because a copy with a 24 MiB model holds more than
      // 33 million characters of base64.
      ASSERT_TRUE(copy.is_string()) << road << ": " << reply.substr(0, 200);
      const std::string text = copy.get<std::string>();
      for (const std::string& piece : c.holds) EXPECT_NE(text.find(piece), std::string::npos) << road << ": " << piece;
      for (const std::string& piece : c.lacks) EXPECT_EQ(text.find(piece), std::string::npos) << road << ": " << piece;
      if (c.warning.empty()) {
        EXPECT_EQ(warned, "") << road;
      } else {
        // Only the beginning is compared, since the warning about a model that cannot be read goes
        // on after the colon with a reason this table leaves open.
        EXPECT_EQ(warned.substr(0, c.warning.size()), c.warning) << road;
      }
    }
  }
  // The loop itself overwrote this file; putting the old text back leaves only changes made by the
  // commands to be found.
  put_file(deck.path + "/a.html", kPlainSlide);
  EXPECT_EQ(deck.disk(), before);
  EXPECT_EQ(reply_json(h.call("get_slide", R"({"index":0})")), kPlainSlide);
}

// ---- The export's copy ----------------------------------------------------------

// The picture's bytes the address answers, or "reject: " and the sentence.
std::string picture_at(DeckCommandHost& h, const std::string& path) {
  // The answer is bytes and not JSON, so the call is built and dispatched by hand instead of going
  // through the host's call helper.
  MadeCall m = make_call("read_deck_picture", "{\"path\":" + json_quoted(path) + "}");
  EXPECT_TRUE(dispatch_command(std::move(m.call), h.host));
  Answer a;
  // Bytes or a rejection arrive through the answer queue; the words returned here keep a missing
  // answer apart from both.
  if (!m.answers->wait(a)) return "no answer";
  if (a.kind == Answer::reject) return "reject: " + a.text;
  EXPECT_EQ(a.kind, Answer::bytes);
  return std::string(a.payload.begin(), a.payload.end());
}

TEST(ExportCopy, PicturesNamedByAddressAndReadOnlyThroughIt) {
  for (Store store : kStores) {
    SCOPED_TRACE(store == Store::folder ? "folder" : "package");
    // Holds a plain picture, one whose name needs escaping, one that does not exist and a model,
    // so each kind of reference is seen in a single copy.
    const std::string slide = R"(<body><img src="images/p.png"><img src="./images/odd name?#%.JPG">)"
                              R"(<img src="images/gone.png"><i data-od-model="models/m.glb"></i></body>)";
    SlideDeck deck(store, three_slides(), {{"a.html", slide}, {"b.html", kPlainSlide}, {"c.html", kPlainSlide},
                                           {"images/p.png", "PNG"}, {"images/odd name?#%.JPG", "JPG"},
                                           {"models/m.glb", "GLB"}, {"secret.txt", "SECRET"}});
    DeckCommandHost h;
    h.open(deck.path);
    ::testing::internal::CaptureStderr();
    json::Value copy = reply_json(h.call("get_export_slide", R"({"index":0})"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[ovradeck:warn] failed to read image: ./images/gone.png\n");
    ASSERT_TRUE(copy.is_string());
    const std::string text = copy.get<std::string>();
    std::smatch m;
    // The first group is the path up to and including the slash after the key, the second the 32
    // characters of the key. The match refers into the text, so the text has to outlive it.
    const std::regex named(R"(src="ovra-app://localhost(/\.deck/([a-z0-9]{32})/)images/p\.png\?image/png")");
    ASSERT_TRUE(std::regex_search(text, m, named)) << text.substr(0, 300);
    const std::string head = m[1];
    const std::string key = m[2];
    // Blank, question mark, hash and percent become %20, %3F, %23 and %25. Left as they are, the
    // question mark would start the query and the hash the fragment, and the rest of the name
    // would be lost.
    EXPECT_NE(text.find("src=\"ovra-app://localhost" + head + "images/odd%20name%3F%23%25.JPG?application/octet-stream\""),
              std::string::npos) << "a name with a blank, ? # and % reads back whole";
    EXPECT_NE(text.find(R"(<img data-missing-img="./images/gone.png">)"), std::string::npos);
    // UE5H is the base64 form of the picture's bytes; the export copy names pictures by address
    // and leaves the reading to read_deck_picture.
    EXPECT_EQ(text.find("base64,UE5H"), std::string::npos) << "no picture carried";
    EXPECT_NE(text.find("data-od-model=\"data:model/gltf-binary;base64,R0xC\""), std::string::npos) << "models as in the shown copy";
    // Equal copies mean an equal key, so an address from an earlier copy still works after a later
    // one is made.
    EXPECT_EQ(reply_json(h.call("get_export_slide", R"({"index":0})")), copy) << "the same key for the whole run";

    EXPECT_EQ(picture_at(h, head + "images/p.png"), "PNG");
    EXPECT_EQ(picture_at(h, head + "images/odd%20name%3F%23%25.JPG"), "JPG");
    std::string other_key = key;
    // Swaps the last character for another allowed one, so length and alphabet stay right and only
    // the comparison with the real key can refuse it.
    other_key[31] = other_key[31] == 'a' ? 'b' : 'a';
    // A wrong key, a key with nothing after it, an empty key, a file outside images, a step up out
    // of images under the right key, and a path without the prefix. The right key alone does not
    // open the rest of the deck.
    for (const std::string& path : std::vector<std::string>{"/.deck/" + other_key + "/images/p.png", "/.deck/" + key, "/.deck//images/p.png",
                                    head + "secret.txt", head + "images/../secret.txt", "/images/p.png"}) {
      EXPECT_EQ(picture_at(h, path).substr(0, 8), "reject: ") << path;
      EXPECT_EQ(picture_at(h, path).find("SECRET"), std::string::npos) << path;
    }
    // The refused file does exist, yet the sentence is that of a missing picture and repeats only
    // the path that was asked for.
    EXPECT_EQ(picture_at(h, head + "secret.txt"), "reject: No such picture: " + head + "secret.txt");
    EXPECT_EQ(picture_at(h, head + "images/none.png").substr(0, 8), "reject: ");
  }
}

TEST(PreviewCopy, FieldsAndSizeOnlyForThePreview) {
  SlideDeck deck(Store::folder,
                 R"({"title":"T","fields":{"show_slide_number":true},)"
                 R"("slide_size":{"mode":"fixed","width":4,"height":3,"css":" s{} "},)"
                 R"("slides":[{"file":"a.html","title":"A"},{"file":"b.html","title":"B","hide_fields":true}]})",
                 {{"a.html", kPlainSlide}, {"b.html", kPlainSlide}});
  DeckCommandHost h;
  h.open(deck.path);
  // The argument is pasted in raw: a comma and an index key, or nothing to leave the index out.
  // The slide text sent always carries an old fields block, so the result shows whether it was
  // replaced, removed or kept.
  auto preview = [&](const std::string& index_key) {
    json::Value v = reply_json(h.call("inline_slide_images", "{\"html\":" + json_quoted(
        "<html><head><style>p{}</style></head><body><p>x</p>\n<!-- === OVRADECK FIELDS === -->\nold\n"
        "<!-- === END FIELDS === -->\n</body></html>") + index_key + "}"));
    return v.is_string() ? v.get<std::string>() : v.dump();
  };
  std::string first = preview(",\"index\":0");
  EXPECT_NE(first.find(">1 / 2<"), std::string::npos);
  EXPECT_EQ(first.find("old"), std::string::npos);
  // A size taken from the deck's settings keeps its surrounding blanks, so the expected text has
  // them on both sides of the rule.
  EXPECT_NE(first.find("p{}\n/* === OVRADECK SIZE === */\n s{} \n/* === END SIZE === */\n</style>"), std::string::npos)
      << first;
  // The index is not held to the deck's range here: 7 counts as the eighth slide of a deck of two.
  EXPECT_NE(preview(",\"index\":7").find(">8 / 2<"), std::string::npos);
  std::string hidden = preview(",\"index\":1");
  // The second slide hides its fields, so the old block is taken out and no new one is put in.
  EXPECT_EQ(hidden.find(blocks::kFieldsStart), std::string::npos);
  std::string without = preview("");
  // Without an index there is no slide to number, and the text keeps the block it came with.
  EXPECT_NE(without.find("\nold\n"), std::string::npos);
  EXPECT_EQ(deck.stored("a.html"), kPlainSlide);
}

// ---- Fields -------------------------------------------------------------------

TEST(DeckFieldsCommands, NumbersEverySlideAndOffRemovesAll) {
  for (Store kind : kStores) {
    SCOPED_TRACE(store_name(kind));
    SlideDeck deck(kind, three_slides(R"("modified":"2020-01-01T00:00:00+00:00",)"), three_files());
    DeckCommandHost h;
    h.open(deck.path);
    ASSERT_EQ(h.call("set_deck_fields", R"({"fields":{"show_slide_number":true}})"), "null");
    EXPECT_NE(deck.stored("a.html").find("<span data-od-field=\"slide-number\">1 / 3</span>"), std::string::npos);
    EXPECT_NE(deck.stored("b.html").find(">2 / 3<"), std::string::npos);
    EXPECT_NE(deck.stored("c.html").find(">3 / 3<"), std::string::npos);
    EXPECT_EQ(h.call("get_deck_fields"), R"({"show_slide_number":true,"show_date":false,"skip_first_slide":false})");

    // The same record again writes no slide, only a new stamp.
    const json::Value stamped = deck.manifest()["modified"];
    int slide_writes = 0;
    // The hook is told the name of what is about to be written; answering nullopt lets the write
    // go ahead, so here it only counts.
    set_deck_write_fault([&](std::string_view what) {
      if (what.ends_with(".html")) ++slide_writes;
      return std::nullopt;
    });
    ASSERT_EQ(h.call("set_deck_fields", R"({"fields":{"show_slide_number":true}})"), "null");
    // The hook holds a reference to a local counter, so it must be taken off before that counter
    // goes out of scope.
    set_deck_write_fault({});
    EXPECT_EQ(slide_writes, 0);
    EXPECT_NE(deck.manifest()["modified"], stamped);

    ASSERT_EQ(h.call("set_slide_hide_fields", R"({"index":0,"hide":true})"), "true");
    // Hiding takes the block off the stored slide at once, not just off its preview.
    EXPECT_EQ(deck.stored("a.html").find(blocks::kFieldsStart), std::string::npos);
    EXPECT_EQ(h.call("get_slide_hide_fields", R"({"index":0})"), "true");

    // A blank header, skipping the first slide and number_only put nothing on a slide by
    // themselves, so the record counts as off: the blocks go and the manifest loses its fields
    // key.
    ASSERT_EQ(h.call("set_deck_fields", R"({"fields":{"header":"  ","skip_first_slide":true,"number_only":true}})"),
              "null");
    for (const char* f : {"a.html", "b.html", "c.html"}) EXPECT_EQ(deck.stored(f), kPlainSlide) << f;
    EXPECT_FALSE(deck.manifest().contains("fields"));
    EXPECT_EQ(h.call("get_deck_fields"), R"({"show_slide_number":false,"show_date":false,"skip_first_slide":false})");
  }
}

TEST(DeckFieldsCommands, OnePackageWritePerCommand) {
  SlideDeck deck(Store::package, three_slides(), three_files());
  DeckCommandHost h;
  h.open(deck.path);
  int package_writes = 0;
  set_deck_write_fault([&](std::string_view what) {
    // Only a write named by the package's own path counts; other names passed to the hook are left
    // out.
    if (what == deck.path) ++package_writes;
    return std::nullopt;
  });
  ASSERT_EQ(h.call("set_deck_fields", R"({"fields":{"footer":"F"}})"), "null");
  ASSERT_EQ(h.call("set_slide_hide_fields", R"({"index":2,"hide":true})"), "true");
  set_deck_write_fault({});
  // One write for each command, although the first one changes all three slides: the package is
  // written after the whole change and not slide by slide.
  EXPECT_EQ(package_writes, 2);
  EXPECT_NE(deck.stored("b.html").find(">F<"), std::string::npos);
  // Hiding gives the third slide its plain bytes back, while the second still shows the footer.
  EXPECT_EQ(deck.stored("c.html"), kPlainSlide);
}

// ---- Size and global style sheet ----------------------------------------------

TEST(SlideSizeCommands, StoredAsSentAndSpreadOnlyWhenItChanges) {
  const std::string sized =
      "<html><head><style>p{}\n/* === OVRADECK SIZE === */\nold{}\n/* === END SIZE === */\n</style></head><body></body></html>";
  for (Store kind : kStores) {
    SCOPED_TRACE(store_name(kind));
    // The slides start with a size block although the manifest has no size, so the first command
    // has something to remove even when nothing is stored.
    SlideDeck deck(kind, three_slides(), three_files(sized));
    DeckCommandHost h;
    h.open(deck.path);
    ASSERT_EQ(h.call("set_slide_size", R"({"size":{"mode":"responsive","width":1920,"height":1080}})"), "null");
    // A responsive size with just 1920 by 1080 is not stored, so reading it back gives null, as if
    // no size had been set.
    EXPECT_EQ(h.call("get_slide_size"), "null");
    EXPECT_FALSE(deck.manifest().contains("slide_size"));
    EXPECT_EQ(deck.stored("a.html").find(blocks::kSizeStart), std::string::npos);

    ASSERT_EQ(h.call("set_slide_size", R"({"size":{"mode":"responsive","width":1920,"height":1080,"preset":"16-9","x":1}})"),
              "null");
    // With a preset the same size is stored. The unknown key x survives, and width and height come
    // back as 1920.0 and 1080.0 because they are read as floating-point numbers.
    EXPECT_EQ(h.call("get_slide_size"), R"({"mode":"responsive","width":1920.0,"height":1080.0,"preset":"16-9","x":1})");

    ASSERT_EQ(h.call("set_slide_size", R"({"size":{"mode":"fixed","width":4,"height":3,"css":"f{}"}})"), "null");
    // The rules go behind the slide's own p rule, at the end of the style element.
    EXPECT_NE(deck.stored("c.html").find("p{}\n/* === OVRADECK SIZE === */\nf{}\n"), std::string::npos);
    int writes = 0;
    set_deck_write_fault([&](std::string_view) {
      ++writes;
      return std::nullopt;
    });
    ASSERT_EQ(h.call("set_slide_size", R"({"size":{"mode":"fixed","width":4,"height":3,"css":"f{}"}})"), "null");
    set_deck_write_fault({});
    // Sending the same size again rewrites no slide: a folder deck has a single write, a package
    // deck one more for the package file itself.
    EXPECT_EQ(writes, kind == Store::folder ? 1 : 2);  // manifest.json, and the package

    // The size is still fixed, but blank rules leave nothing to put into a slide, so the block
    // goes.
    ASSERT_EQ(h.call("set_slide_size", R"({"size":{"mode":"fixed","width":4,"height":3,"css":" \n"}})"), "null");
    EXPECT_EQ(deck.stored("b.html").find(blocks::kSizeStart), std::string::npos);
  }
}

TEST(GlobalCssCommands, EmptyKeepsEffectsAndRemovesTheBlock) {
  // The effects block stands where the global block is put in, right after the opening tag, so it
  // shows whether adding and removing the sheet disturbs its neighbour.
  const std::string with_effects =
      "<html><head><style>\n/* === OVRADECK EFFECTS === */\nfx{}\n/* === END EFFECTS === */\np{}</style></head></html>";
  for (Store kind : kStores) {
    SCOPED_TRACE(store_name(kind));
    SlideDeck deck(kind, three_slides(), three_files(with_effects));
    DeckCommandHost h;
    h.open(deck.path);
    ASSERT_EQ(h.call("save_global_css", R"({"css":"g{}"})"), "null");
    EXPECT_EQ(h.call("get_global_css"), "\"g{}\"");
    EXPECT_EQ(deck.manifest()["global_css"], "global.css");
    EXPECT_NE(deck.stored("a.html").find("/* === OVRADECK GLOBAL CSS === */\ng{}\n"), std::string::npos);
    ASSERT_EQ(h.call("save_global_css", R"({"css":""})"), "null");
    // The style sheet file stays, emptied; what marks the deck as having no global sheet is the
    // missing manifest key.
    EXPECT_EQ(deck.stored("global.css"), "");
    EXPECT_FALSE(deck.manifest().contains("global_css"));
    // Compares whole files, so line breaks left over from the removed block would fail here as
    // well.
    for (const char* f : {"a.html", "b.html", "c.html"}) EXPECT_EQ(deck.stored(f), with_effects) << f;
  }
}

// ---- Whole or not at all --------------------------------------------------------

struct Change {
  const char* command;
  std::string args;
};

// Every changing command, made to fail at each of its writes in turn,
// answers that write's sentence and leaves the deck as it was, in memory
// and on disk.
TEST(DeckChange, AFailureAtAnyWriteLeavesTheDeckAsItWas) {
  // The rows cover adding and removing blocks, a save that also writes model files, and a change
  // of title and theme. A save touches a single slide, while a new size or style sheet reaches all
  // three.
  const Change changes[] = {
      {"save_slide", save_args(1, "<body><i data-od-model=\"models/m.glb\"></i></body>", "N", ",\"effectsCss\":\"e{}\"")},
      {"set_deck_fields", R"({"fields":{"footer":"X"}})"},
      {"set_deck_fields", R"({"fields":{}})"},
      {"set_slide_hide_fields", R"({"index":0,"hide":true})"},
      {"set_slide_size", R"({"size":{"mode":"fixed","width":4,"height":3,"css":"x{}"}})"},
      {"save_global_css", R"({"css":"g{}"})"},
      {"update_manifest_metadata", R"({"title":"New","theme":{"background":"#000000"}})"},
  };
  // The 14 characters cut off are the closing body and html tags, which are put back after an old
  // fields block. That gives commands which remove or renew the fields a stored block to rewrite.
  const std::string stamped = kPlainSlide.substr(0, kPlainSlide.size() - 14) +
                              "\n<!-- === OVRADECK FIELDS === -->\nold\n<!-- === END FIELDS === -->\n</body></html>";
  for (Store kind : kStores) {
    for (const Change& c : changes) {
      // A maker instead of a deck, because each forced failure has to start from an untouched one.
      auto fresh = [&] {
        return std::make_unique<SlideDeck>(kind, three_slides(R"("fields":{"show_slide_number":true},)"),
                                           std::vector<ZipEntry>{{"a.html", stamped}, {"b.html", kPlainSlide},
                                                                 {"c.html", kPlainSlide}, {"models/m.glb", "GLB"}});
      };
      // More than one is demanded so that the check cannot pass with a command that hardly writes
      // anything.
      EXPECT_GT(expect_every_failed_write_leaves_the_deck(fresh, c.command, c.args), 1) << c.command;
    }
  }
}

class HoldingWatch final : public DeckWatch {
 public:
  int announced = 0;
  // Holds back every write, whatever the path, which forces the save below to stay in memory.
  bool write_held(const std::string&) override { return true; }
  FileLock file_lock_for(const std::string&) override { return nullptr; }
  void refresh_fingerprint(const std::string&) override {}
  void announce_write_held() override { ++announced; }
};

TEST(DeckChange, AHeldPackageWriteKeepsTheChangeInMemory) {
  SlideDeck deck(Store::package, three_slides(), three_files());
  DeckCommandHost h;
  h.open(deck.path);
  const std::string before = file_bytes(deck.path);
  HoldingWatch watch;
  // Set only after the deck is open and taken off right after the save; the pointer is to a local
  // object, so it must not stay registered.
  set_running_watcher(&watch);
  std::string reply = h.call("save_slide", save_args(0, "<body><p>held</p></body>", "Held"));
  set_running_watcher(nullptr);
  EXPECT_EQ(reply, "null");
  // The held write is announced once, although the command itself answers success as usual.
  EXPECT_EQ(watch.announced, 1);
  EXPECT_EQ(file_bytes(deck.path), before);
  // Reads through the same host, so it sees the changed deck in memory while the file still has
  // the old slide.
  json::Value raw = reply_json(h.call("get_slide_raw", R"({"index":0})"));
  EXPECT_EQ(raw["title"], "Held");
  EXPECT_NE(raw["html"].get<std::string>().find("held"), std::string::npos);
  // The next write that is not held carries it to the file.
  ASSERT_EQ(h.call("save_global_css", R"({"css":""})"), "null");
  // The second command says nothing about the first slide, so finding the text in the file shows
  // that the held change was kept and written along.
  EXPECT_NE(deck.stored("a.html").find("held"), std::string::npos);
}

}  // namespace
