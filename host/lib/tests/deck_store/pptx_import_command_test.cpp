/*
 * Checks importing a pptx file as a new deck, from choosing the file to what ends up on disk and
 * in the shared state. import_pptx opens a dialog or takes a path, requires that the path was
 * granted, and import_pptx_file reads the package, has the deck written to a new folder and then
 * swaps it into the state. The tests rely on that order: after a failure the old deck must still
 * be open and the temporary folder empty. The WriteImportedDeck tests call the writing step
 * directly with decks built in memory. The later tests follow the kept source parts and their
 * index, which also decide what is reported about slide transitions.
 */
#include "ovra/pptx_import_command.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "command_fakes.h"
#include "deck_fixtures.h"
#include "ovra/deck_files.h"
#include "ovra/deck_metadata.h"
#include "ovra/dispatch.h"
#include "ovra/json/value.h"
#include "ovra/pptx_keep/index.h"
#include "ovra/pptx_keep/package.h"
#include "ovra/pptx_keep/slide_html.h"
#include "ovra/show_setup.h"
#include "ovra/slide_commands.h"
#include "ovra/task_runtime.h"
#include "ovra/test/corpus.h"
#include "../../../pptx_import/tests/pptx_package_fixture.h"

namespace {

using namespace ovra;
using namespace ovra::testing;
using Picked = Result<std::optional<std::string>>;
namespace fixture = ovra::pptx::testing;

// Stands in for the window side: it records each dialog request and replies with whatever answer
// returns. Events are dropped, and a task for the window thread runs inline, so it has finished
// when the call returns.
class DialogApp final : public AppHandle {
 public:
  // Must be set before a dialog is expected, since calling an empty std::function throws. Tests
  // that expect no dialog leave it empty.
  std::function<Picked()> answer;
  std::vector<OpenDialogRequest> asked;

  void emit(const std::string&, const json::Value&) override {}
  void emit_to(const std::string&, const std::string&, const json::Value&) override {}
  void run_on_window_thread(std::function<void()> task) override { task(); }
  void exit(int) override {}
  Picked pick_path(const OpenDialogRequest& request) override {
    asked.push_back(request);
    return answer();
  }
};

// A deck already open, a private temporary folder for the import, and
// PowerPoint files to pick.
struct Fixture {
  // Declared first because open_deck and temp are built from it, and members are initialised in
  // declaration order.
  TempDir dir;
  std::string open_deck = dir / "open";
  std::string temp = dir / "tmp";
  AppStateLock state;
  std::string old_tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  // The folders exist before TMPDIR points at one of them, so an import in the test body puts its
  // new folder under temp, where folders_left can count it. The open deck is only a folder path
  // and a title, enough to show later whether a failed import replaced it.
  Fixture() {
    std::filesystem::create_directories(open_deck);
    std::filesystem::create_directories(temp);
    ::setenv("TMPDIR", temp.c_str(), 1);
    auto g = state.lock();
    (*g)->store.where = DeckFolder{open_deck};
    (*g)->manifest.emplace();
    (*g)->manifest->title = "Open deck";
  }
  // TMPDIR belongs to the whole process, so it is put back for the tests that run afterwards in
  // the same binary. An empty saved value leads to removing the variable.
  ~Fixture() {
    if (old_tmpdir.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", old_tmpdir.c_str(), 1);
  }
  // Writes the file and, unless granted is false, records its path as one the user chose. The
  // import commands refuse paths without that record, so passing false is how a test reaches the
  // refusal or leaves the granting to the dialog.
  std::string file(const std::string& name, const std::string& bytes, bool granted = true) {
    put_file(dir / name, bytes);
    if (granted) {
      auto g = state.lock();
      grant_path(**g, dir / name);
    }
    return dir / name;
  }
  // Returns a snapshot, so the lock is released before the caller goes on to commands that take it
  // themselves.
  AppState copy() {
    auto g = state.lock();
    return **g;
  }
  // Counts only folders directly inside temp, since an import creates its deck as one folder
  // there. Loose files do not add to the number.
  size_t folders_left() {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(temp)) n += e.is_directory();
    return n;
  }
};

std::string three_slides() {
  return fixture::deck_of({fixture::text_shape(2, "title", 0, {{"One"}}), fixture::text_shape(2, "title", 0, {{"Two"}}),
                           fixture::text_shape(2, "title", 0, {{"Three"}})});
}

// With no path the command asks through the dialog; with a path it does not ask and relies on an
// earlier grant. The four parts cover cancelling, choosing, choosing a file that has vanished, and
// passing a path nobody chose.
TEST(ImportPptx, TheDialogRoad) {
  Fixture f;
  // Not granted here, so the successful import further down can only come from the dialog's own
  // grant.
  const std::string talk = f.file("Talk.pptx", three_slides(), false);
  DialogApp cancel;
  cancel.answer = [] { return Picked(std::optional<std::string>()); };
  auto none = import_pptx(cancel, f.state, std::nullopt);
  // Cancelling is a success without a value, not an error, so the caller has nothing to report to
  // the user.
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  ASSERT_EQ(cancel.asked.size(), 1u);
  EXPECT_EQ(cancel.asked[0].title, "Import PowerPoint");
  EXPECT_EQ(cancel.asked[0].pick, OpenDialogRequest::Pick::file);
  ASSERT_EQ(cancel.asked[0].filters.size(), 1u);
  EXPECT_EQ(cancel.asked[0].filters[0].name, "PowerPoint");
  EXPECT_EQ(cancel.asked[0].filters[0].extensions, std::vector<std::string>{"pptx"});
  EXPECT_EQ(f.copy().manifest->title, "Open deck");

  // A file chosen in the dialog is granted, then imported.
  DialogApp choose;
  choose.answer = [&] { return Picked(std::optional<std::string>(talk)); };
  auto report = import_pptx(choose, f.state, std::nullopt);
  ASSERT_TRUE(report.ok()) << report.error();
  ASSERT_TRUE(report->has_value());
  // Compared as text, which fixes the order of the keys as well as their values. The title comes
  // from the file name Talk.pptx and not from the first slide, whose title is One.
  EXPECT_EQ((*report)->text,
            R"({"info":{"title":"Talk","author":"Unknown","description":"Imported from Talk","total_slides":3,)"
            R"("theme":{"background":"#ffffff","foreground":"#16181d","accent":"#c23049","secondary":"#5b3fa8"}},)"
            R"("slides":3,"images":0,"skipped":[]})");

  // A chosen file that is gone before it is granted is not granted.
  const std::string gone = f.dir / "gone.pptx";
  DialogApp vanished;
  vanished.answer = [&] { return Picked(std::optional<std::string>(gone)); };
  // The message comes from the granting step, which has to find the file on disk, and not from the
  // pptx reader.
  auto missing = import_pptx(vanished, f.state, std::nullopt);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Invalid directory " + gone + ": No such file or directory (os error 2)");

  // A path the user never chose is refused.
  const std::string other = f.file("Other.pptx", three_slides(), false);
  DialogApp unused;
  // The file exists and would import, so only the absent grant can cause the refusal. The dialog
  // must not open as a second chance, which the empty list of requests confirms.
  auto refused = import_pptx(unused, f.state, other);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "That presentation was not opened by you: " + other);
  EXPECT_TRUE(unused.asked.empty());
}

// The wrong type is caught while the arguments are decoded, so this test needs neither a deck nor
// a file.
TEST(ImportPptx, APathThatIsNoTextIsRefusedByTheCommandLayer) {
  SharedState<AppState> app;
  TaskRuntime runtime{2};
  CommandHost host;
  host.states.app_state = &app;
  host.runtime = &runtime;
  auto made = make_call("import_pptx", R"({"path":42})");
  // The return value says only that the command was taken. The refusal arrives through
  // made.answers, which stays usable after made.call has been moved away.
  ASSERT_TRUE(dispatch_command(std::move(made.call), host));
  Answer a;
  ASSERT_TRUE(made.answers->wait(a));
  EXPECT_EQ(a.kind, Answer::reject);
  EXPECT_EQ(a.text, "invalid args `path` for command `import_pptx`: invalid type: integer `42`, expected a string");
}

// Each case is refused at a different point: opening the zip, finding the main part, counting the
// parts, and reading the slides. Whatever the point, the open deck, the import source and the
// temporary folder must be as they were before.
TEST(ImportPptx, RefusedFilesKeepTheOpenDeckAndLeaveNothing) {
  Fixture f;
  fixture::Parts many{{"ppt/presentation.xml", fixture::presentation_xml(0)}};
  // With the content types part the package has 20,001 entries.
  for (int i = 0; i < 19999; ++i) many.push_back({"p" + std::to_string(i), ""});
  struct Case {
    const char* what;
    std::string bytes;
    std::string sentence;
  };
  // The first case has no zip structure at all. The second is a sound zip without the main part,
  // the third is one part over the limit of 20,000, and the last is a readable presentation that
  // lists zero slides.
  const std::vector<Case> cases = {
      {"a text file named .pptx", "These are my notes, not a presentation.\n",
       "Not a readable PowerPoint file: i/o error: not a readable zip package: there is no end-of-directory record "
       "at its end"},
      {"no presentation part", fixture::pack({{"a.xml", "<a/>"}}),
       "This file has no ppt/presentation.xml, so it is not a PowerPoint deck"},
      {"20,001 entries", fixture::pack(many),
       "The file has 20001 parts; the most it may have is 20000. The file is not opened."},
      {"no slides", fixture::pack({{"ppt/presentation.xml", fixture::presentation_xml(0)}}),
       "No slides could be read from that file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same name is written again for each case, and the fixture is shared, so anything a
    // refused import left behind would also show up in the cases after it.
    const std::string path = f.file("x.pptx", c.bytes);
    auto report = import_pptx_file(f.state, path);
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error(), c.sentence);
    // Taken after the refusal: title, folder and import source together show that no part of the
    // swap to a new deck took place.
    AppState s = f.copy();
    EXPECT_EQ(s.manifest->title, "Open deck");
    EXPECT_EQ(s.store.folder()->path, f.open_deck);
    EXPECT_FALSE(s.import_source.has_value());
    EXPECT_EQ(f.folders_left(), 0u);
  }
}

// Follows one successful import through the state, the deck folder and the bytes kept for the page
// to read back.
TEST(ImportPptx, TheNewDeckIsOpenAndPrivate) {
  Fixture f;
  const std::string bytes = three_slides();
  const std::string path = f.file("Quarterly review.pptx", bytes);
  // Through a link: the deck's origin is where the file really is.
  const std::string link = f.dir / "link.pptx";
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  {
    auto g = f.state.lock();
    // The grant is given for the link's own path, the same path that is passed to the import.
    grant_path(**g, link);
  }
  auto report = import_pptx_file(f.state, link);
  ASSERT_TRUE(report.ok()) << report.error();
  EXPECT_EQ(report->slides, 3u);
  // The title follows the name that was picked, link.pptx, while pptx_origin below is the resolved
  // path of Quarterly review.pptx.
  EXPECT_EQ(report->info.title, "link");

  AppState s = f.copy();
  EXPECT_TRUE(s.scratch);
  EXPECT_EQ(s.pptx_origin, std::filesystem::canonical(path).string());
  ASSERT_TRUE(s.import_source.has_value());
  // The whole file is held in memory, byte for byte, until clear_import_source is called.
  EXPECT_EQ(std::string(s.import_source->begin(), s.import_source->end()), bytes);
  const std::string folder = s.store.folder()->path;
  EXPECT_TRUE(std::filesystem::path(folder).filename().string().starts_with("ovradeck-import-"));
  // Only the owner may enter the folder, since it holds the user's slides inside a temporary
  // directory that other accounts may share.
  EXPECT_EQ(mode_of(folder) & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/images"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/pptx/index.json"));
  ASSERT_EQ(s.manifest->slides.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const SlideEntry& e = s.manifest->slides[i];
    EXPECT_EQ(e.index, i);
    EXPECT_EQ(e.title, std::vector<std::string>({"One", "Two", "Three"})[i]);
    // The title must appear in the page itself as well as in the manifest, and the theme block
    // must have been written into each of the three pages.
    const std::string page = file_bytes(folder + "/" + e.file);
    EXPECT_NE(page.find(">" + e.title + "</h1>"), std::string::npos);
    EXPECT_NE(page.find("=== OVRADECK THEME ==="), std::string::npos) << page;
  }
  EXPECT_TRUE(std::filesystem::exists(folder + "/manifest.json"));

  // The page reads the file back once, then lets it go.
  auto source = import_source_bytes(f.state);
  ASSERT_TRUE(source.ok());
  EXPECT_EQ(source->bytes.size(), bytes.size());
  // This looks for the index in the deck folder and not at the bytes in memory, so a deck can keep
  // its source parts after the in-memory file has been cleared.
  EXPECT_EQ(keeps_pptx_source(f.state).value(), true);
  ASSERT_TRUE(clear_import_source(f.state).ok());
  EXPECT_EQ(import_source_bytes(f.state).error(), "There is no imported file to read");
}

// Builds a deck without going through the pptx reader. The page size and the number and date
// settings stay at their defaults, so a test sets just the fields it is about.
pptx::ImportedDeck synthetic(size_t slides) {
  pptx::ImportedDeck deck;
  deck.import_id = "abcdefghij";
  for (size_t i = 0; i < slides; ++i) {
    pptx::ImportedSlide s;
    s.title = "Slide " + std::to_string(i + 1);
    s.html = pptx::slide_page("<div data-od-role=\"body\"><p>" + s.title + "</p></div>\n");
    deck.slides.push_back(s);
  }
  return deck;
}

// Covers three things in turn: the defaults, the mapping from page size to slide size, and the
// number and date fields. The same store is written to repeatedly, so each call must work in a
// folder that already holds a deck.
TEST(WriteImportedDeck, ManifestDefaultsAndFields) {
  TempDir dir;
  DeckStore store;
  store.where = DeckFolder{dir.path};
  auto m = write_imported_deck(store, synthetic(2), "Talk");
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(m->version, "1.0.0");
  EXPECT_EQ(m->author.name, "Unknown");
  EXPECT_EQ(m->description, "Imported from Talk");
  EXPECT_EQ(m->aspect_ratio, "auto");
  // A newly written deck has not been edited yet, so both times must be the same value and not two
  // readings of the clock that could differ.
  EXPECT_EQ(m->created, m->modified);
  EXPECT_FALSE(m->fields.has_value());
  EXPECT_EQ(m->theme->background, "#ffffff");
  EXPECT_FALSE(m->slides[0].id.has_value());  // only linked slides get ids
  ASSERT_TRUE(m->slide_size.has_value());  // the file's own page shape
  EXPECT_EQ(write_slide_size_json(*m->slide_size),
            R"({"mode":"fixed","width":1920.0,"height":1080.0,"preset":"16-9","pptx_page":{"cx":12192000,"cy":6858000}})");

  // The preset names the shape; the file's own page goes with it, 16:9 at
  // 10 by 5.625 inches as well as at 13.333 by 7.5.
  struct Page {
    double w, h;
    std::string size;
  };
  // Sizes are in EMU, 914,400 to the inch. 9144000 by 5143500 is 10 by 5.625 inches, a ratio of
  // 1.778, so it becomes 16-9 at 1920 by 1080. A named shape takes its preset's pixels, while the
  // portrait page matches none and is converted at 9,525 EMU to the pixel: 6858000 / 9525 = 720
  // and 9144000 / 9525 = 960.
  for (const Page& p : std::vector<Page>{
           {9144000, 6858000,
            R"({"mode":"fixed","width":1024.0,"height":768.0,"preset":"4-3","pptx_page":{"cx":9144000,"cy":6858000}})"},
           {9144000, 5143500,
            R"({"mode":"fixed","width":1920.0,"height":1080.0,"preset":"16-9","pptx_page":{"cx":9144000,"cy":5143500}})"},
           {9144000, 5715000,
            R"({"mode":"fixed","width":1920.0,"height":1200.0,"preset":"16-10","pptx_page":{"cx":9144000,"cy":5715000}})"},
           {10972800, 6858000,
            R"({"mode":"fixed","width":1920.0,"height":1200.0,"preset":"16-10","pptx_page":{"cx":10972800,"cy":6858000}})"},
           {6858000, 9144000,
            R"({"mode":"fixed","width":720.0,"height":960.0,"preset":"custom","pptx_page":{"cx":6858000,"cy":9144000}})"},
       }) {
    pptx::ImportedDeck sized = synthetic(1);
    sized.slide_width = p.w;
    sized.slide_height = p.h;
    auto written = write_imported_deck(store, sized, "Talk");
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(write_slide_size_json(*written->slide_size), p.size);
  }

  pptx::ImportedDeck numbered = synthetic(2);
  numbered.show_slide_number = true;
  // The date text is kept as fixed_date, but it does not switch the date on: show_date stays false
  // and no date mode is chosen.
  numbered.date_text = "1 May";
  auto n = write_imported_deck(store, numbered, "Talk");
  ASSERT_TRUE(n.ok());
  ASSERT_TRUE(n->fields.has_value());
  EXPECT_TRUE(n->fields->show_slide_number);
  EXPECT_TRUE(n->fields->number_only);
  EXPECT_FALSE(n->fields->show_date);
  EXPECT_FALSE(n->fields->date_mode.has_value());
  EXPECT_EQ(n->fields->fixed_date, "1 May");
}

// In the reader's output a link names its target by position, counted from 1. Writing the deck
// replaces that with an id, which is created only for slides that are linked to, so the link no
// longer depends on slide order.
TEST(WriteImportedDeck, LinksBetweenSlidesShareOneIdPerTarget) {
  TempDir dir;
  DeckStore store;
  store.where = DeckFolder{dir.path};
  pptx::ImportedDeck deck = synthetic(3);
  // Two links go to #3, which is slides[2], and must share one id. Position 0 is below the first
  // slide, so that link is removed together with its tip attribute, while the element and its text
  // stay.
  deck.slides[0].html = pptx::slide_page(
      "<div data-od-action=\"slide:#3\">a</div><div data-od-action=\"slide:#3\">b</div>"
      "<div data-od-action=\"slide:#0\" data-od-action-tip=\"nowhere\">c</div>\n");
  ::testing::internal::CaptureStderr();
  // Stderr is captured around the call because a dropped link is only a warning: the write still
  // succeeds.
  auto m = write_imported_deck(store, deck, "Talk");
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(err, "[ovradeck:warn] import: 1 link(s) to a slide that is not in the file were left out\n");
  ASSERT_TRUE(m->slides[2].id.has_value());
  EXPECT_FALSE(m->slides[0].id.has_value());
  EXPECT_FALSE(m->slides[1].id.has_value());
  const std::string page = file_bytes(dir / m->slides[0].file);
  const std::string action = "data-od-action=\"slide:" + *m->slides[2].id + "\"";
  EXPECT_NE(page.find(action + ">a<"), std::string::npos) << page;
  EXPECT_NE(page.find(action + ">b<"), std::string::npos);
  EXPECT_NE(page.find("<div>c</div>"), std::string::npos);
}

// Runs the real reader on a built package and then writes the result, since the reader finds the
// numbers and the writer turns them into deck fields.
TEST(WriteImportedDeck, SlideNumbersOnMostSlidesAreTheDecksOwnField) {
  // Six of ten slides carry a number, the first does not.
  std::vector<std::string> slides;
  for (int i = 1; i <= 10; ++i) {
    std::string shapes = fixture::text_shape(2, "title", 0, {{"Slide " + std::to_string(i)}});
    // The number shape goes on slides 2 to 7, which leaves 1, 8, 9 and 10 without one.
    if (i >= 2 && i <= 7) shapes += fixture::text_shape(9, "sldNum", 100, {{std::to_string(i)}});
    slides.push_back(shapes);
  }
  auto deck = pptx::read_presentation(fixture::deck_of(slides));
  ASSERT_TRUE(deck.ok()) << deck.error();
  TempDir dir;
  DeckStore store;
  store.where = DeckFolder{dir.path};
  auto m = write_imported_deck(store, *deck, "Numbered");
  ASSERT_TRUE(m.ok()) << m.error();
  ASSERT_TRUE(m->fields.has_value());
  EXPECT_TRUE(m->fields->show_slide_number);
  EXPECT_TRUE(m->fields->number_only);
  EXPECT_TRUE(m->fields->skip_first_slide);
  // Slides 8, 9 and 10 are indexes 7 to 9 and hide the field one by one. Index 0 has no number
  // either but is not marked, because skip_first_slide already covers it.
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(m->slides[i].hide_fields, i >= 7) << i;
}

// What the new deck keeps of the source: its index, read back.
pptx::Index kept_index(const std::string& folder) {
  auto index = pptx::read_index(file_bytes(folder + "/pptx/index.json"));
  EXPECT_TRUE(index.ok()) << index.error();
  return index ? *index : pptx::Index{};
}

// Imports each corpus file into its own fixture and compares what was stored with the source
// package. Files may be refused, or imported without keeping their parts, but a kept part must
// match the source.
TEST(ImportPptx, EveryCorpusFileKeepsItsPartsAsTheyWere) {
  const std::string corpus = std::string(OVRA_SOURCE_DIR) + "/../shared/corpus/pptx";
  OVRA_NEED_CORPUS(std::filesystem::is_directory(corpus), corpus);
  std::vector<std::string> files;
  for (auto& e : std::filesystem::directory_iterator(corpus)) {
    if (e.path().extension() == ".pptx") files.push_back(e.path().filename().string());
  }
  // Directory order is unspecified, so sorting gives the same sequence, and the same failure
  // output, on each run.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  size_t keeping = 0, with_media = 0;
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    Fixture f;
    const std::string source = file_bytes(corpus + "/" + name);
    auto report = import_pptx_file(f.state, f.file(name, source));
    if (!report) continue;  // refused whole: nothing to keep
    const std::string folder = f.copy().store.folder()->path;
    // Without an index the stored parts could not be interpreted, so the whole pptx folder must be
    // absent too.
    if (!std::filesystem::exists(folder + "/pptx/index.json")) {
      EXPECT_FALSE(std::filesystem::exists(folder + "/pptx")) << "parts without an index";
      continue;
    }
    ++keeping;
    auto package = pptx::open_pptx_package(source);
    ASSERT_TRUE(package.ok()) << package.error();
    const pptx::Index index = kept_index(folder);
    // Searching for a neighbour that is greater or equal catches duplicates as well as wrong
    // order: a, a fails just as b, a does.
    EXPECT_TRUE(std::adjacent_find(index.parts.begin(), index.parts.end(), std::greater_equal<>()) == index.parts.end())
        << "parts not strictly ascending";
    for (const std::string& part : index.parts) {
      SCOPED_TRACE(part);
      ASSERT_TRUE(package->parts.count(part));
      EXPECT_FALSE(index.media.count(part)) << "a picture stored twice";
      const std::string stored = file_bytes(folder + "/pptx/" + part);
      // Relationship parts are the exception to byte equality, because they are written anew. The
      // stored text must be exactly what write_rels produces, and each relationship in it must
      // occur unchanged in the source. Some may have been left out, but none may be altered or
      // added.
      if (part.ends_with(".rels")) {
        auto rels = pptx::scan_rels(stored);
        ASSERT_TRUE(rels.has_value());
        EXPECT_EQ(stored, pptx::write_rels(*rels));
        auto source_rels = pptx::scan_rels(package->parts.at(part));
        ASSERT_TRUE(source_rels.has_value());
        for (const pptx::PartRel& r : *rels) {
          EXPECT_NE(std::find(source_rels->begin(), source_rels->end(), r), source_rels->end()) << r.id;
        }
      } else {
        EXPECT_TRUE(stored == package->parts.at(part)) << "bytes differ";
      }
    }
    with_media += !index.media.empty();
    // Pictures are stored once, as files of the deck itself, and the index maps the part name to
    // that file. The bytes must equal the source, and no second copy may lie under pptx/.
    for (const auto& [part, file] : index.media) {
      SCOPED_TRACE(part);
      ASSERT_TRUE(package->parts.count(part));
      EXPECT_FALSE(std::filesystem::exists(folder + "/pptx/" + part));
      EXPECT_TRUE(file_bytes(folder + "/" + file) == package->parts.at(part)) << file;
    }
    for (size_t i = 0; i < index.slides.size(); ++i) {
      const std::string file = index.slides[i].file;
      // Ties the three records together: an id found on the page must be in the index, and must
      // begin with the deck id and the slide's position counted from 1, such as deck/2/ for
      // index.slides[1].
      for (const auto& [id, print] : pptx::shapes_by_pptx_id(file_bytes(folder + "/" + file))) {
        EXPECT_TRUE(index.shapes.count(id)) << file << " " << id;
        EXPECT_TRUE(id.starts_with(index.deck + "/" + std::to_string(i + 1) + "/")) << file << " " << id;
      }
    }
  }
  // Keeps the loop from passing without having checked much, since refused files and files without
  // an index are skipped. With 9 files, 9 / 2 is 4, so at least 5 must have kept their parts.
  EXPECT_GT(keeping, files.size() / 2);
  EXPECT_GT(with_media, 0u);
}

// Builds a package with one slide and, when name is not empty, one extra part. An empty name gives
// the same deck without the extra part, for comparison.
std::string with_part(const std::string& name, const std::string& bytes, const std::string& slide_shapes) {
  fixture::Parts parts = {{"ppt/presentation.xml", fixture::presentation_xml(1)},
                          {"ppt/_rels/presentation.xml.rels", fixture::rels_xml({"slides/slide1.xml"})},
                          {"ppt/slides/slide1.xml", fixture::slide_xml(slide_shapes)}};
  if (!name.empty()) parts.push_back({name, bytes});
  return fixture::pack(parts);
}

bool has_line(const ImportReport& r, const std::string& line) {
  return std::find(r.skipped.begin(), r.skipped.end(), line) != r.skipped.end();
}

// The three cases show three outcomes: one part is left out and the rest kept, the whole original
// is dropped, and everything is kept. The slides are imported in each of them.
TEST(ImportPptx, WhatTheSafetyScanTakesOut) {
  const std::string title = fixture::text_shape(2, "title", 0, {{"One"}});
  // An embedded object frame. The import does not draw it, so it always gives a skipped line,
  // whose wording depends on whether the original is kept.
  const std::string embedded =
      "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"O\"/><p:cNvGraphicFramePr/><p:nvPr/>"
      "</p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/></p:xfrm><a:graphic>"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/presentationml/2006/ole\">"
      "<p:oleObj progId=\"Foo.Bar.1\"/></a:graphicData></a:graphic></p:graphicFrame>";
  const std::string running_layout = std::string("<p:sldLayout") + fixture::kNs +
                                     "><p:x><a:hlinkClick r:id=\"\" action=\"ppaction://program\"/></p:x></p:sldLayout>";
  {
    SCOPED_TRACE("macros");
    Fixture f;
    auto report = import_pptx_file(f.state, f.file("m.pptx", with_part("ppt/vbaProject.bin", "PK macros", title)));
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_TRUE(has_line(*report, "macros (not kept, for safety)")) << ::testing::PrintToString(report->skipped);
    const std::string folder = f.copy().store.folder()->path;
    EXPECT_FALSE(std::filesystem::exists(folder + "/pptx/ppt/vbaProject.bin"));
    const pptx::Index index = kept_index(folder);
    // The part must be missing from the index as well as from the disk, because the index lists
    // what is expected to be stored.
    EXPECT_EQ(std::count(index.parts.begin(), index.parts.end(), "ppt/vbaProject.bin"), 0);
    EXPECT_EQ(index.refused, std::vector<std::string>{"macros"});
  }
  {
    SCOPED_TRACE("a layout that runs a program");
    Fixture f;
    auto report = import_pptx_file(
        f.state, f.file("p.pptx", with_part("ppt/slideLayouts/slideLayout1.xml", running_layout, title + embedded)));
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_TRUE(has_line(*report,
                         "the PowerPoint original (an action that runs a program or opens a file in "
                         "ppt/slideLayouts/slideLayout1.xml) (not kept, for safety)"))
        << ::testing::PrintToString(report->skipped);
    // The plain wording is right here: with the original dropped, the object is not kept anywhere,
    // so the line must not say that it is.
    EXPECT_TRUE(has_line(*report, "an embedded object")) << ::testing::PrintToString(report->skipped);
    const std::string folder = f.copy().store.folder()->path;
    EXPECT_FALSE(std::filesystem::exists(folder + "/pptx"));
    EXPECT_FALSE(keeps_pptx_source(f.state).value());
  }
  {
    SCOPED_TRACE("the same object, kept");
    Fixture f;
    // The same slide without the layout. Now the original is kept, and the line tells the user
    // that the object survives there.
    auto report = import_pptx_file(f.state, f.file("k.pptx", with_part("", "", title + embedded)));
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_TRUE(has_line(*report, "an embedded object (not shown here; kept in the PowerPoint original)"))
        << ::testing::PrintToString(report->skipped);
  }
}

// In a zip, ppt/a.xml and ppt/a.xml/b.xml can both exist, but on disk one name cannot be a file
// and a folder at once. The slide itself is readable, so the failure comes only while the parts
// are being stored, after the new folder exists, and that folder has to be removed again.
TEST(ImportPptx, AFailedStoreLeavesNoFolder) {
  Fixture f;
  const std::string bytes = fixture::pack({{"ppt/presentation.xml", fixture::presentation_xml(1)},
                                           {"ppt/_rels/presentation.xml.rels", fixture::rels_xml({"slides/slide1.xml"})},
                                           {"ppt/slides/slide1.xml", fixture::slide_xml(fixture::text_shape(2, "title", 0, {{"One"}}))},
                                           {"ppt/a.xml", "<a/>"},
                                           {"ppt/a.xml/b.xml", "<b/>"}});
  auto report = import_pptx_file(f.state, f.file("x.pptx", bytes));
  ASSERT_FALSE(report.ok());
  EXPECT_NE(report.error().find("ppt/a.xml"), std::string::npos) << report.error();
  AppState s = f.copy();
  EXPECT_EQ(s.manifest->title, "Open deck");
  EXPECT_EQ(s.store.folder()->path, f.open_deck);
  EXPECT_EQ(f.folders_left(), 0u);
}

// Asks both slide commands, which should tell the same story about the transition. Equal replies
// give one text; differing ones are joined with a bar so that both show in the failure message.
std::string transition_of(AppStateLock& state, uint64_t index) {
  auto raw = get_slide_raw(index, state);
  auto info = get_slide_info(index, state);
  if (!raw || !info) return "no slide";
  const std::string a = raw->transition_source ? json::to_compact(*raw->transition_source) : "none";
  const std::string b = info->transition_source ? json::to_compact(*info->transition_source) : "none";
  return a == b ? a : a + " | " + b;
}

// A transition from the source counts as retained while the index still links the slide to it.
// Changing the slide's show settings keeps it retained but sets settingsChanged.
TEST(ImportPptx, AnImportedTransitionIsRetainedUntilItsShowSettingsChange) {
  std::vector<std::string> shapes;
  for (int i = 1; i <= 3; ++i) shapes.push_back(fixture::text_shape(2, "title", 0, {{"S" + std::to_string(i)}}));
  fixture::Parts parts = {{"ppt/presentation.xml", fixture::presentation_xml(3)},
                          {"ppt/_rels/presentation.xml.rels",
                           fixture::rels_xml({"slides/slide1.xml", "slides/slide2.xml", "slides/slide3.xml"})}};
  for (int i = 0; i < 3; ++i) {
    std::string page = fixture::slide_xml(shapes[i]);
    // The transition goes inside the slide element, just before its closing tag. Its effect sits
    // in an extension namespace.
    page.insert(page.find("</p:sld>"), "<p:transition spd=\"slow\"><p14:vortex xmlns:p14=\"x\" dir=\"r\"/></p:transition>");
    parts.push_back({"ppt/slides/slide" + std::to_string(i + 1) + ".xml", page});
  }
  const std::string bytes = fixture::pack(parts);
  const std::string kept = R"("retained":true,"settingsChanged":false)";
  const std::string moved = R"("retained":true,"settingsChanged":true)";
  const std::string lost = R"("retained":false)";
  auto member = [](const std::string& reply, const std::string& part) {
    return reply.find(part) != std::string::npos;
  };

  Fixture f;
  ASSERT_TRUE(import_pptx_file(f.state, f.file("t.pptx", bytes)).ok());
  for (uint64_t i = 0; i < 3; ++i) EXPECT_TRUE(member(transition_of(f.state, i), kept)) << i << transition_of(f.state, i);

  // A duration touches only the slide it is set on, so slide 1 must still report unchanged
  // settings.
  ASSERT_TRUE(set_slide_duration(0, 7, f.state).ok());
  EXPECT_TRUE(member(transition_of(f.state, 0), moved)) << transition_of(f.state, 0);
  EXPECT_TRUE(member(transition_of(f.state, 1), kept)) << transition_of(f.state, 1);

  // A cue on the last slide changes the show settings of the whole deck: slide 1, which was not
  // edited itself, now reports a change as well.
  ASSERT_TRUE(set_slide_cue(2, 4.0, f.state).ok());
  for (uint64_t i = 0; i < 3; ++i) EXPECT_TRUE(member(transition_of(f.state, i), moved)) << i << transition_of(f.state, i);

  // Without the index, or with the slide's file known by another name, the
  // source no longer carries it.
  const std::string folder = f.copy().store.folder()->path;
  {
    // The lock is held only for this edit, so it is free again when transition_of runs its
    // commands.
    auto g = f.state.lock();
    (*g)->manifest->slides[1].file = "renamed.html";
  }
  // The page is copied to its new name so that the slide can still be read. The lost answer then
  // comes from the index not knowing the name, and not from a missing file.
  std::filesystem::copy_file(folder + "/" + kept_index(folder).slides[1].file, folder + "/renamed.html");
  EXPECT_TRUE(member(transition_of(f.state, 1), lost)) << transition_of(f.state, 1);
  EXPECT_TRUE(member(transition_of(f.state, 0), moved)) << transition_of(f.state, 0);
  // The answer for slide 0 changes as soon as the file is gone, so the commands depend on the
  // index on disk at the time of the call.
  std::filesystem::remove(folder + "/pptx/index.json");
  EXPECT_TRUE(member(transition_of(f.state, 0), lost)) << transition_of(f.state, 0);
}

// Steps through the possible answers: no deck, a deck without an index, a deck with one, and a
// state that cannot be locked.
TEST(ImportPptx, WhetherTheDeckKeepsASource) {
  {
    AppStateLock state;
    EXPECT_EQ(keeps_pptx_source(state).value(), false) << "no deck";
  }
  TempDir dir;
  AppStateLock state;
  {
    auto g = state.lock();
    (*g)->store.where = DeckFolder{dir.path};
    (*g)->manifest.emplace();
  }
  EXPECT_EQ(keeps_pptx_source(state).value(), false) << "no index";
  std::filesystem::create_directories(dir / "pptx");
  // This text is not a valid index, and the answer is still true: the command reports that an
  // index is present, not that it can be used.
  put_file(dir / "pptx/index.json", "x");
  EXPECT_EQ(keeps_pptx_source(state).value(), true) << "an index, read as bytes";
  state.poison();
  // A poisoned state gives an error and not false, so a failure elsewhere is not mistaken for a
  // deck without a source.
  EXPECT_EQ(keeps_pptx_source(state).error(), "poisoned lock: another task failed inside");
}

// The folder and the last extension are removed, so talk.final.pptx keeps its inner dot. A name
// that is not valid UTF-8 cannot be stored as a title, and a fixed one takes its place.
TEST(WriteImportedDeck, TitlesFromFileNames) {
  EXPECT_EQ(imported_title("/home/a/Quarterly review.pptx"), "Quarterly review");
  EXPECT_EQ(imported_title("talk.final.pptx"), "talk.final");
  EXPECT_EQ(imported_title("/x/\xFF\xFE.pptx"), "Imported presentation");
}

}  // namespace
