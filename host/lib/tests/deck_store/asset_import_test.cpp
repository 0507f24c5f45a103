/*
 * Drives the import of picked files into a deck from the dialog to the stored bytes. A test
 * scripts what the open dialog answers, runs an import command against a deck in a temporary
 * folder or package, and compares the answer, the stored file and the manifest's lists. Successes,
 * cancellations and errors are flattened into one string, so a table row can expect any of them.
 * The deck state sits behind a lock that the commands take themselves, so test code lets go of it
 * before calling one. The last two tests skip the dialog and call the sidecar writer on an archive
 * held in memory.
 */
#include "ovra/asset_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deck_fixtures.h"
#include "ovra/base64.h"
#include "ovra/deck_files.h"
#include "ovra/deck_package.h"
#include "ovra/model_sidecar.h"

namespace {

using namespace ovra;
using namespace ovra::testing;
using Picked = Result<std::optional<std::string>>;

// A copy of the state, taken under its lock.
AppState deck_state(AppStateLock& state) {
  // The guard lives until the copy has been made, so no command can change the state halfway
  // through. The caller gets a snapshot: later imports don't show in it, and it has to be taken
  // again after each command.
  auto g = state.lock();
  return **g;
}

// Answers the open dialog with one scripted answer and keeps the requests.
class DialogApp final : public AppHandle {
 public:
  // Called anew for each request, so a test can swap it between commands. It may also throw, which
  // stands for a dialog task that dies.
  std::function<Picked()> answer;
  // The requests in the order they came. An empty list proves that a command gave up before
  // opening a dialog.
  std::vector<OpenDialogRequest> asked;

  void emit(const std::string&, const json::Value&) override {}
  void emit_to(const std::string&, const std::string&, const json::Value&) override {}
  // Runs the task at once on the calling thread, as there is no window loop here that would pick
  // it up later.
  void run_on_window_thread(std::function<void()> task) override { task(); }
  void exit(int) override {}
  Picked pick_path(const OpenDialogRequest& request) override {
    // Recorded before the answer is asked for, so the request is kept even when the answer throws.
    asked.push_back(request);
    return answer();
  }
};

// The path is captured by value because the app outlives this function's parameter. Nothing checks
// that the file exists, which lets a test pick one that is gone.
DialogApp choosing(std::string path) {
  DialogApp app;
  app.answer = [path] { return Picked(std::optional<std::string>(path)); };
  return app;
}

// A folder deck with no files yet, and a folder of files to pick from.
struct Fixture {
  // Declared first because the two paths below are built from it, and members are initialised in
  // the order they are declared. It is also destroyed last.
  TempDir dir;
  std::string deck = dir / "deck";
  std::string picks = dir / "picks";
  AppStateLock state;
  Fixture() {
    std::filesystem::create_directories(deck);
    std::filesystem::create_directories(picks);
    // Held to the end of the constructor, then released for the commands. The folder and the
    // manifest are set in memory only; no manifest.json is put on disk.
    auto g = state.lock();
    (*g)->store.where = DeckFolder{deck};
    (*g)->manifest.emplace();
    (*g)->manifest->title = "Talk";
  }
  // Returns the full path, as a dialog would. Picking the same name again replaces the picked
  // file, so a test can offer one name with different bytes.
  std::string pick(const std::string& name, const std::string& bytes) {
    put_file(picks + "/" + name, bytes);
    return picks + "/" + name;
  }
  // Takes a fresh copy on each call, so it shows what the last command did. It expects a manifest
  // to be present, which the constructor sees to.
  Manifest manifest() { return deck_state(state).manifest.value(); }
};

using Command = std::function<Picked(AppHandle&, AppStateLock&)>;
// The commands differ in their arguments, so these wrappers give them one signature and a table
// can mix them.
const Command kAssetImages = [](AppHandle& a, AppStateLock& s) { return import_asset(a, "images", s); };
const Command kImage = [](AppHandle& a, AppStateLock& s) { return import_image(a, s); };
const Command kCsv = [](AppHandle& a, AppStateLock& s) { return import_csv(a, s); };

// Three outcomes, three forms: an error becomes "reject: " and its message, a dialog closed
// without a choice becomes "null", and a stored file becomes its path in the deck.
std::string answer_of(const Picked& p) {
  if (!p) return "reject: " + p.error();
  return p->has_value() ? **p : "null";
}

// Runs each picked name through both import commands, because they clean names by different rules
// and accept different extensions.
TEST(AssetImport, StoredNames) {
  struct Case {
    std::string file;
    const char* as_asset;
    const char* as_image;
  };
  const Case cases[] = {
      {"Photo (1).PNG", "images/Photo__1_.png", "./images/Photo__1.png"},
      {"___.png", "images/___.png", "./images/image.png"},
      {"..hidden.png", "images/__hidden.png", "./images/hidden.png"},
      {"_.x.png", "images/__x.png", "./images/.x.png"},
      {"Caf\xC3\xA9 \xE2\x82\xAC.jpg", "images/Caf___.jpg", "./images/Caf.jpg"},
      {"a.b-c.JpEg", "images/a_b-c.jpeg", "./images/a.b-c.jpeg"},
      {"x.avif", "images/x.avif", "reject: Unsupported image format: .avif (allowed: png, jpg, jpeg, gif, webp, svg)"},
      {".png", "reject: File has no extension", "reject: Image has no extension"},
      {"noext", "reject: File has no extension", "reject: Image has no extension"},
      {"x.bmp", "reject: Unsupported Images format: .bmp (allowed: png, jpg, jpeg, gif, webp, svg, avif)",
       "reject: Unsupported image format: .bmp (allowed: png, jpg, jpeg, gif, webp, svg)"},
      {"x.", "reject: Unsupported Images format: . (allowed: png, jpg, jpeg, gif, webp, svg, avif)",
       "reject: Unsupported image format: . (allowed: png, jpg, jpeg, gif, webp, svg)"},
      {"\xFF.png", "reject: Invalid filename", "reject: Invalid filename"},
  };
  for (const Case& c : cases) {
    for (auto [command, expected] : {std::pair{kAssetImages, c.as_asset}, std::pair{kImage, c.as_image}}) {
      // A new deck for each command. In a shared one the second import could meet the first one's
      // file and get another name.
      Fixture f;
      DialogApp app = choosing(f.pick(c.file, "picture"));
      Picked got = command(app, f.state);
      EXPECT_EQ(answer_of(got), expected) << c.file;
      if (got && got->has_value()) {
        // The image import answers with a leading "./", but the file and the manifest entry go by
        // the bare name, so the prefix comes off before both checks.
        std::string stored = (*got)->starts_with("./") ? (*got)->substr(2) : **got;
        EXPECT_EQ(file_bytes(f.deck + "/" + stored), "picture") << c.file;
        EXPECT_EQ(f.manifest().images, std::vector<std::string>{stored}) << c.file;
      }
    }
  }
}

// Whatever the picked extension, the stored name ends in .csv, and the text itself is checked but
// not converted.
TEST(AssetImport, CsvNamesAndText) {
  struct Case {
    std::string file;
    std::string bytes;
    const char* answer;
  };
  // The tab in report.tsv stays a tab, and the byte order mark of bom.csv is kept. The lone byte
  // E9 is not valid UTF-8, so latin.csv is refused. The limit is inclusive: 2 * 1024 * 1024 =
  // 2097152 bytes pass and one more is refused.
  const Case cases[] = {
      {"report.tsv", "a\tb\n", "data/report.csv"},
      {".csv", "a\n", "data/data.csv"},
      {"notes", "a\n", "data/notes.csv"},
      {"Q3 (draft).txt", "a\n", "data/Q3__draft_.csv"},
      {"bom.csv", "\xEF\xBB\xBF" "a,b\n", "data/bom.csv"},
      {"latin.csv", "caf\xE9\n", "reject: File is not valid UTF-8 text. Save the CSV as UTF-8 and try again."},
      {"limit.csv", std::string(2097152, 'x'), "data/limit.csv"},
      {"over.csv", std::string(2097153, 'x'), "reject: Data file too large: 2097153 bytes (max 2 MB)"},
  };
  for (const Case& c : cases) {
    Fixture f;
    DialogApp app = choosing(f.pick(c.file, c.bytes));
    Picked got = import_csv(app, f.state);
    EXPECT_EQ(answer_of(got), c.answer) << c.file;
    if (got && got->has_value()) {
      EXPECT_EQ(file_bytes(f.deck + "/" + **got), c.bytes) << c.file;
      EXPECT_EQ(f.manifest().data, std::vector<std::string>{**got}) << c.file;
      // A data import stamps the manifest as modified. A picture import does not, as the package
      // test below shows.
      EXPECT_TRUE(f.manifest().modified.has_value()) << c.file;
    }
  }
}

// Each refused size is its limit plus one byte, for example 5 * 1024 * 1024 + 1 = 5242881 for a
// picture, and fits.png sits exactly on the limit. The two picture commands share that limit but
// word the refusal differently.
TEST(AssetImport, SizesAreCheckedBeforeReading) {
  struct Case {
    Command command;
    const char* file;
    uint64_t size;
    const char* answer;
  };
  const Case cases[] = {
      {kImage, "big.png", 5242881, "reject: Image too large: 5242881 bytes (max 5242880 bytes / 5 MB)"},
      {kImage, "fits.png", 5242880, "./images/fits.png"},
      {kAssetImages, "big.png", 5242881, "reject: File too large: 5242881 bytes (max 5 MB for Images)"},
      {[](AppHandle& a, AppStateLock& s) { return import_asset(a, "audio", s); }, "talk.wav", 134217729,
       "reject: File too large: 134217729 bytes (max 128 MB for Audio)"},
      {[](AppHandle& a, AppStateLock& s) { return import_asset(a, "models", s); }, "huge.glb", 67108865,
       "reject: File too large: 67108865 bytes (max 64 MB for 3D models)"},
      {[](AppHandle& a, AppStateLock& s) { return import_asset(a, "data", s); }, "t.csv", 2097153,
       "reject: File too large: 2097153 bytes (max 2 MB for Data)"},
  };
  for (const Case& c : cases) {
    Fixture f;
    // Holes, not bytes: a refused file is never read, so its size costs
    // the test nothing either.
    const std::string path = f.pick(c.file, "");
    // Grows the empty file to the wanted size. A failure ends the test, because the import would
    // then see a small file and the row would prove nothing.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.size)), 0);
    DialogApp app = choosing(path);
    EXPECT_EQ(answer_of(c.command(app, f.state)), c.answer) << c.file;
  }
}

// Checks what a command asks of the dialog, then the three ways a dialog can end without a file:
// closed, failed, or thrown out of.
TEST(AssetImport, TheDialogsAndTheirAnswers) {
  struct Case {
    Command command;
    const char* title;
    const char* filter;
    std::vector<std::string> extensions;
  };
  // Keeps just the pointer to the kind's name. That is enough because the names passed in are
  // string literals, which live as long as the program.
  auto kind = [](const char* k) {
    return [k](AppHandle& a, AppStateLock& s) { return import_asset(a, k, s); };
  };
  const Case cases[] = {
      {kind("images"), "Import Images", "Images", {"png", "jpg", "jpeg", "gif", "webp", "svg", "avif"}},
      {kind("data"), "Import Data", "Data", {"csv", "tsv", "txt"}},
      {kind("models"), "Import 3D models", "3D models", {"glb", "gltf"}},
      {kind("audio"), "Import Audio", "Audio", {"mp3", "m4a", "aac", "ogg", "opus", "wav", "webm"}},
      {kImage, "Import Image", "Images", {"png", "jpg", "jpeg", "gif", "webp", "svg"}},
      {kCsv, "Import CSV", "Data", {"csv", "tsv", "txt"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    DialogApp app;
    // An empty optional means the user closed the dialog. That is a success without a file, so the
    // answer is "null" and not a rejection.
    app.answer = [] { return Picked(std::optional<std::string>()); };
    EXPECT_EQ(answer_of(c.command(app, f.state)), "null") << c.title;
    // The next line reads the first request, so the test has to stop here when there is none.
    ASSERT_EQ(app.asked.size(), 1u) << c.title;
    // Refers into the app's list of requests. All checks on it come before the next command, whose
    // new entry may move the list's storage.
    const OpenDialogRequest& r = app.asked[0];
    EXPECT_EQ(r.pick, OpenDialogRequest::Pick::file) << c.title;
    EXPECT_EQ(r.title, c.title);
    ASSERT_EQ(r.filters.size(), 1u) << c.title;
    EXPECT_EQ(r.filters[0].name, c.filter) << c.title;
    EXPECT_EQ(r.filters[0].extensions, c.extensions) << c.title;

    // An error from the dialog itself reaches the caller with its text unchanged.
    app.answer = [] { return Picked(fail("Dialog channel error: the application has ended")); };
    EXPECT_EQ(answer_of(c.command(app, f.state)), "reject: Dialog channel error: the application has ended");
    // An exception must not escape the command: it is caught and its text is put behind "Dialog
    // task error: ".
    app.answer = []() -> Picked { throw std::runtime_error("task 7 panicked"); };
    EXPECT_EQ(answer_of(c.command(app, f.state)), "reject: Dialog task error: task 7 panicked");
  }

  Fixture f;
  // The kind is checked before the dialog opens, so the scripted path is not used and no request
  // is recorded.
  DialogApp app = choosing("/unused");
  EXPECT_EQ(answer_of(import_asset(app, "fonts", f.state)), "reject: Unknown asset kind: fonts");
  EXPECT_TRUE(app.asked.empty());
}

TEST(AssetImport, FailuresBeforeAndAfterTheLock) {
  Fixture f;
  // A picked file that is gone by the time of the import. The size check comes first, so the error
  // is about stat and not about reading.
  DialogApp missing = choosing(f.picks + "/gone.png");
  EXPECT_EQ(answer_of(import_image(missing, f.state)),
            "reject: Failed to stat image: No such file or directory (os error 2)");
  EXPECT_EQ(answer_of(kAssetImages(missing, f.state)),
            "reject: Failed to stat file: No such file or directory (os error 2)");
  const std::string unreadable = f.pick("locked.csv", "a");
  ::chmod(unreadable.c_str(), 0);
  // A user such as root can read the file in spite of its mode, and then there is no refusal to
  // test, so the check is left out.
  if (::access(unreadable.c_str(), R_OK) != 0) {
    DialogApp locked = choosing(unreadable);
    EXPECT_EQ(answer_of(import_csv(locked, f.state)), "reject: Failed to read file: Permission denied (os error 13)");
  }

  // The file is read, then there is no deck to put it in.
  AppStateLock empty;
  DialogApp app = choosing(f.pick("a.png", "p"));
  for (const Command& command : {kAssetImages, kImage, kCsv})
    EXPECT_EQ(answer_of(command(app, empty)), "reject: No presentation loaded");
  AppStateLock poisoned;
  // A lock that another task left poisoned has to come back as an ordinary rejection, not as an
  // exception.
  poisoned.poison();
  EXPECT_EQ(answer_of(kImage(app, poisoned)), "reject: poisoned lock: another task failed inside");
}

// The steps share one deck and build on each other, so their order matters.
TEST(AssetImport, ANameTakenByOtherBytesIsNotReplaced) {
  Fixture f;
  struct Step {
    Command command;
    std::string file;
    std::string bytes;
    const char* answer;
  };
  // The same bytes under a taken name reuse the stored file; other bytes get the next free number.
  // "second" finds photo.png holding "first" and becomes photo-2.png, which the asset import then
  // reuses for the same bytes. "third" finds both names taken and becomes photo-3.png. report.tsv
  // and report.csv meet because both are stored as data/report.csv.
  const Step steps[] = {
      {kImage, "photo.png", "first", "./images/photo.png"},
      {kImage, "photo.png", "first", "./images/photo.png"},
      {kImage, "photo.png", "second", "./images/photo-2.png"},
      {kAssetImages, "photo.png", "second", "images/photo-2.png"},
      {kAssetImages, "photo.png", "third", "images/photo-3.png"},
      {kCsv, "report.tsv", "a\n", "data/report.csv"},
      {kCsv, "report.tsv", "a\n", "data/report.csv"},
      {kCsv, "report.csv", "b\n", "data/report-2.csv"},
  };
  for (const Step& s : steps) {
    DialogApp app = choosing(f.pick(s.file, s.bytes));
    EXPECT_EQ(answer_of(s.command(app, f.state)), s.answer) << s.file << " " << s.bytes;
  }
  EXPECT_EQ(file_bytes(f.deck + "/images/photo.png"), "first");
  EXPECT_EQ(file_bytes(f.deck + "/images/photo-2.png"), "second");
  EXPECT_EQ(file_bytes(f.deck + "/data/report.csv"), "a\n");
  // Importing the same bytes twice adds no second entry, so eight steps leave three pictures and
  // two data files.
  EXPECT_EQ(f.manifest().images,
            (std::vector<std::string>{"images/photo.png", "images/photo-2.png", "images/photo-3.png"}));
  EXPECT_EQ(f.manifest().data, (std::vector<std::string>{"data/report.csv", "data/report-2.csv"}));

  // A file the deck holds but does not list counts too.
  put_file(f.deck + "/images/logo.png", "unlisted");
  DialogApp app = choosing(f.pick("logo.png", "new"));
  EXPECT_EQ(answer_of(import_image(app, f.state)), "./images/logo-2.png");
}

// Importing a model writes three files: the model, the viewer script and a sidecar script that
// carries the model's bytes.
TEST(AssetImport, AModelBringsTheViewerAndItsSidecar) {
  Fixture f;
  DialogApp app = choosing(f.pick("Turbine v2.glb", "glTF\x02"));
  EXPECT_EQ(answer_of(import_asset(app, "models", f.state)), "models/Turbine_v2.glb");
  EXPECT_EQ(file_bytes(f.deck + "/models/Turbine_v2.glb"), "glTF\x02");
  EXPECT_EQ(file_bytes(f.deck + "/viewer/od-model.js"), std::string(model_viewer_script()));
  // Compared in full, since the page runs this text as a script. It creates the shared table if it
  // is not there yet and adds one entry, so the sidecars of several models can load in any order.
  // The key is the model's name in the deck.
  EXPECT_EQ(file_bytes(f.deck + "/models/Turbine_v2.glb.js"),
            "// Generated by OvraDeck. models/Turbine_v2.glb as a data URI, so the model loads when this\n"
            "// deck is opened straight from disk. Delete it and the model is fetched instead.\n"
            "(window.__odModels=window.__odModels||{})[\"models/Turbine_v2.glb\"]="
            "\"data:model/gltf-binary;base64," + base64_encode("glTF\x02") + "\";\n");
  // Only the model's own path is listed; the sidecar gets no entry beside it.
  EXPECT_EQ(f.manifest().models, std::vector<std::string>{"models/Turbine_v2.glb"});
  EXPECT_TRUE(f.manifest().images.empty());
}

// A package has to be rewritten as a whole, so a picture import leaves the file on disk alone and
// changes just the entries in memory. Data and model imports do rewrite it.
TEST(AssetImport, APackageDeckIsRewrittenExceptForAPicture) {
  TempDir dir;
  const std::string package = dir / "talk.ovdk";
  AppStateLock state;
  {
    auto g = state.lock();
    // Written to disk before it is moved into the state, because the local archive can't be relied
    // on after the move. The braces around this block release the lock before the first import.
    DeckArchive archive{package, {{"manifest.json", EntryBytes("{}")}}, nullptr};
    ASSERT_TRUE(write_deck_archive(package, archive).ok());
    (*g)->store.where = std::move(archive);
    (*g)->manifest.emplace();
  }
  // Reads the package from disk again on each call, so it shows what was really written and not
  // what the state holds in memory.
  auto on_disk = [&] { return read_deck_archive(package).value().entries; };

  DialogApp picture = choosing(dir.path + "/p.png");
  put_file(dir.path + "/p.png", "pic");
  EXPECT_EQ(answer_of(import_image(picture, state)), "./images/p.png");
  EXPECT_EQ(on_disk().count("images/p.png"), 0u);
  EXPECT_FALSE(deck_state(state).manifest->modified.has_value());
  // The picture is in the deck all the same, as an entry in memory that waits for the next
  // rewrite.
  EXPECT_EQ(deck_state(state).store.archive()->entries.count("images/p.png"), 1u);

  DialogApp table = choosing(dir.path + "/t.csv");
  put_file(dir.path + "/t.csv", "a,b\n");
  EXPECT_EQ(answer_of(import_csv(table, state)), "data/t.csv");
  auto entries = on_disk();
  EXPECT_EQ(entries.at("data/t.csv").str(), "a,b\n");
  // The picture goes along with the next rewrite.
  EXPECT_EQ(entries.at("images/p.png").str(), "pic");
  EXPECT_TRUE(deck_state(state).manifest->modified.has_value());

  DialogApp model = choosing(dir.path + "/m.gltf");
  put_file(dir.path + "/m.gltf", "{}");
  EXPECT_EQ(answer_of(import_asset(model, "models", state)), "models/m.gltf");
  // One import brought the model, its sidecar and the viewer script into the package on disk.
  entries = on_disk();
  EXPECT_EQ(entries.count("models/m.gltf"), 1u);
  EXPECT_EQ(entries.count("models/m.gltf.js"), 1u);
  EXPECT_EQ(entries.count("viewer/od-model.js"), 1u);
}

// Calls the sidecar writer directly on an archive in memory. The archive's path leads nowhere, so
// the outcome is read from the entry map.
TEST(ModelSidecar, WrittenOnceWhenTheModelCanBeCarried) {
  struct Case {
    const char* what;
    std::string model;
    std::optional<std::string> bytes;  // none: the deck lacks the model
    std::optional<std::string> sidecar_before;
    const char* answer;  // "" for success
    bool written;
  };
  // The largest model that still gets a sidecar; the row with one more byte shows that the limit
  // itself is included.
  const std::string at_limit(kSidecarModelLimit, 'g');
  // A missing model and one that is too large both count as success without a sidecar. The last
  // row does fail, and its message names the sidecar, "../a.glb.js", so it is the name to be
  // written that was refused.
  const Case cases[] = {
      {"a model", "models/a.glb", "glTF", std::nullopt, "", true},
      {"a sidecar already there stays", "models/a.glb", "glTF", "old", "", false},
      {"no model: a warning", "models/none.glb", std::nullopt, std::nullopt, "", false},
      {"exactly 24 MiB", "models/big.glb", at_limit, std::nullopt, "", true},
      {"one byte more: a warning", "models/big.glb", at_limit + "g", std::nullopt, "", false},
      {"a name that leaves the deck", "../a.glb", "glTF", std::nullopt,
       "Invalid path component in filename: ../a.glb.js", false},
  };
  for (const Case& c : cases) {
    DeckStore store;
    store.where = DeckArchive{"/nowhere.ovdk", {}, nullptr};
    EntryMap& entries = store.archive()->entries;
    // Put straight into the map, past the name check, so that even "../a.glb" can be there.
    if (c.bytes) entries[c.model] = EntryBytes(*c.bytes);
    if (c.sidecar_before) entries[c.model + ".js"] = EntryBytes(*c.sidecar_before);
    Status s = write_model_sidecar(store, c.model);
    EXPECT_EQ(s.ok() ? "" : s.error(), c.answer) << c.what;
    auto sidecar = entries.find(c.model + ".js");
    if (c.written) {
      ASSERT_NE(sidecar, entries.end()) << c.what;
      // The encoded bytes must run right up to the closing quote, which shows that the end of the
      // model was not cut off.
      EXPECT_NE(sidecar->second.str().find(base64_encode(*c.bytes) + "\";\n"), std::string::npos) << c.what;
    } else if (c.sidecar_before) {
      // An existing sidecar wins: "old" must still be there, even though the model could have been
      // carried.
      EXPECT_EQ(sidecar->second.str(), *c.sidecar_before) << c.what;
    } else {
      EXPECT_EQ(sidecar, entries.end()) << c.what;
    }
  }
}

// The model's name goes into the sidecar as a quoted script string, so quotes and control
// characters in it must not break the script.
TEST(ModelSidecar, TheNameIsAScriptString) {
  struct Case {
    std::string model;
    const char* literal;
  };
  const Case cases[] = {
      {"models/a.glb", R"("models/a.glb")"},
      {"models/it's \"q\".glb", R"("models/it's \"q\".glb")"},
      {"models/a\t\r\n.glb", R"("models/a\t\r\n.glb")"},
      {std::string("models/\x01\x7F\xC2\x85\xE2\x80\xA8\xC3\xA9.glb"), R"("models/\u{1}\u{7f}\u{85}\u{2028}é.glb")"},
  };
  for (const Case& c : cases) {
    DeckStore store;
    store.where = DeckArchive{"/nowhere.ovdk", {}, nullptr};
    store.archive()->entries[c.model] = EntryBytes("m");
    ASSERT_TRUE(write_model_sidecar(store, c.model).ok()) << c.model;
    // Looked up by the raw model name plus ".js": the escaping applies to the text of the script,
    // not to the name of its entry.
    const std::string& script = store.archive()->entries.at(c.model + ".js").str();
    // The text on both sides of the literal is part of the search, so an extra or missing
    // character at either end of the name would show.
    EXPECT_NE(script.find(std::string("||{})[") + c.literal + "]=\"data:"), std::string::npos) << script;
  }
}

}  // namespace
