// Saving the open deck to a folder, called as the page calls it, the folder
// dialog answered in code: which folders may be written, what lands there
// from a folder deck and from a package deck, a move that fails and is put
// back, and builds that fail before the destination is touched.
#include "ovra/export_folder.h"

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_host.h"
#include "ovra/generator.h"
#include "ovra/manifest.h"
#include "ovra/stamps.h"
#include "slide_decks.h"

using namespace ovra;
using namespace ovra::testing;

namespace {

// The tests that loop over both hold a folder deck and a package deck to the same expected result.
const Store kStores[] = {Store::folder, Store::package};

// Has to be the text that generator_name("Deck", "2.4.1") gives, since Identity stamps with that
// call and the expected pages are built from this constant.
const std::string kGenerator = "OvraOffice Deck 2.4.1";

// The identity a write is stamped with, as start-up installs it once it
// holds the application handle, for the length of one test.
struct Identity {
  Identity() {
    set_document_identity_source([] { return DocumentIdentity{generator_name("Deck", "2.4.1"), std::nullopt}; });
  }
  // An empty source replaces the lambda, so the identity does not carry over into the next test.
  ~Identity() { set_document_identity_source({}); }
};

// Puts a backslash before each regex metacharacter so that a path can stand inside a pattern:
// /tmp/a.b becomes /tmp/a\.b. In the replacement, $& is the matched character and the backslash is
// plain text.
std::string escaped(const std::string& text) { return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); }

// Everything below a folder as it lies, links not followed: a file's
// bytes, "(folder)" or "(link to …)".
std::map<std::string, std::string> tree(const std::string& root) {
  std::map<std::string, std::string> out;
  // A missing root gives an empty map; the directory iterator would throw on it.
  if (!exists_no_follow(root)) return out;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator();
       ++it) {
    const std::string rel = std::filesystem::relative(it->path(), root).string();
    // Links are tested first because is_directory() follows them: a link to a folder would
    // otherwise be recorded as "(folder)".
    if (it->is_symlink()) {
      out[rel] = "(link to " + std::filesystem::read_symlink(it->path()).string() + ")";
    } else if (it->is_directory()) {
      out[rel] = "(folder)";
    } else {
      out[rel] = file_bytes(it->path().string());
    }
  }
  return out;
}

// The four pages differ in what the generator mark meets: a head without a mark, no head at all, a
// head with an older mark, and bytes that are not valid UTF-8. The last is expected to come out
// unchanged.
const std::string kOne = "<!DOCTYPE html><html><head><title>One</title></head><body><h1>One</h1></body></html>";
const std::string kGuide = "<html><body><p>Say hello first.</p></body></html>";
const std::string kTwo = "<html><head><meta name=\"generator\" content=\"Old\"></head><body>Two</body></html>";
const std::string kRaw = std::string("<html><body>\xff\xfe caf\xe9</body></html>");
// The length is given because the text holds NUL bytes, where a plain C string would end: 8 bytes
// of signature, 4 of length and 4 of name make 16.
const std::string kPicture = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// Chosen for the awkward cases: an upper-case .HTM extension, two pictures whose names differ only
// in case, a folder inside images, binary data with NUL bytes, and a top-level file that is no
// part of the export.
const std::vector<ZipEntry> kFiles = {
    {"one.html", kOne},
    {"one-guide.html", kGuide},
    {"two.HTM", kTwo},
    {"raw.html", kRaw},
    {"global.css", "body { margin: 0; }\n"},
    {"images/Apple.png", kPicture, false},
    {"images/apple.png", kPicture + "b", false},
    {"images/sub/deep.png", kPicture + "c", false},
    {"data/chart-1.csv", "a,b\n1,2\n"},
    {"models/cube.glb", std::string("glTF\2\0\0\0", 8)},
    {"audio/talk.webm", std::string("\x1a\x45\xdf\xa3", 4), false},
    {"viewer/od-model.js", "customElements.define('od-model', class {});"},
    {"pptx/index.json", "{\"slides\":[]}"},
    {"notes.txt", "not a deck file: stays behind"},
};

// one-guide.html is named only as the facilitator page of a slide, and raw.html carries a leading
// "./" that must not show in the exported name.
const std::string kManifest =
    R"({"title":"Folder talk","slides":[)"
    R"({"file":"one.html","title":"One","facilitator":"one-guide.html"},)"
    R"({"file":"two.HTM","title":"Two"},)"
    R"({"file":"./raw.html","title":"Raw"}]})";

// The deck's manifest as the export writes it.
std::string manifest_written(AppStateLock& state) {
  // A deck must be open, as the manifest is dereferenced unchecked. If it cannot be turned into
  // JSON, the reason is returned in its place, so the comparison fails with that reason in view.
  auto g = state.lock();
  auto bytes = manifest_to_json(*(*g)->manifest);
  return bytes ? *bytes : "unwritable: " + bytes.error();
}

// Member order matters: destination is built from out, so out comes first, and identity is
// destroyed last, after the host that may still use it.
struct Exporting {
  Identity identity;
  TempDir out;
  std::string destination = out / "out";
  DialogHost h;

  // The destination has to exist before it is chosen or written to; a missing folder is answered
  // with "Invalid directory".
  Exporting() { std::filesystem::create_directories(destination); }

  // The dialog's answer is set before the command runs, because the command opens the dialog.
  // Returns the command's own reply, which is the quoted path or "null".
  std::string choose(const std::string& folder) {
    h.app->choose(folder);
    return h.call("choose_export_folder");
  }
  // Sends the path without any dialog, so a test can also name a folder that was never chosen.
  std::string export_to(const std::string& folder) {
    return h.call("export_to_folder", "{\"destination\":" + json_quoted(folder) + "}");
  }
};

TEST(ChooseExportFolder, AsksForAFolderAndRecordsOnlyAChosenOne) {
  Exporting e;
  e.h.app->cancel();
  EXPECT_EQ(e.h.call("choose_export_folder"), "null");
  ASSERT_EQ(e.h.app->opened.size(), 1u);
  const OpenDialogRequest& shown = e.h.app->opened[0];
  EXPECT_EQ(shown.title, "Choose Export Folder");
  EXPECT_EQ(shown.pick, OpenDialogRequest::Pick::folder);
  EXPECT_TRUE(shown.filters.empty());
  {
    // The block releases the state lock before the next command, which has to look at the same
    // state.
    auto g = e.h.state.lock();
    EXPECT_TRUE((*g)->export_folders.empty());
  }
  EXPECT_EQ(e.export_to(e.destination), "reject: Destination was not chosen as an export folder: " + e.destination);

  // Answered as the dialog gave it, recorded in its canonical form.
  const std::string written = e.out.path + "//out/./";
  EXPECT_EQ(e.choose(written), json_quoted(written));
  auto g = e.h.state.lock();
  EXPECT_EQ((*g)->export_folders, std::set<std::string>{e.destination});
}

// Permission belongs to the resolved folder and not to the spelling of its path. It does not
// spread to folders below it, and it lasts when another folder is chosen.
TEST(ExportToFolder, WritesOnlyIntoAFolderChosenInTheDialog) {
  Exporting e;
  SlideDeck deck(Store::folder, kManifest, kFiles);
  std::filesystem::create_directories(e.destination + "/sub");
  std::filesystem::create_directories(e.out / "other");
  std::filesystem::create_directories(e.out / "never");
  std::filesystem::create_symlink(e.destination, e.out / "via");

  // A second host with no deck open: the folder is properly chosen there, yet the export still has
  // nothing to write.
  DialogHost no_deck;
  no_deck.app->choose(e.destination);
  EXPECT_EQ(no_deck.call("choose_export_folder"), json_quoted(e.destination));
  EXPECT_EQ(no_deck.call("export_to_folder", "{\"destination\":" + json_quoted(e.destination) + "}"),
            "reject: No presentation loaded");

  e.h.open(deck.path);
  EXPECT_EQ(e.choose(e.destination), json_quoted(e.destination));
  const std::string refused = "reject: Destination was not chosen as an export folder: ";
  struct Case {
    std::string destination;
    std::string answer;
  };
  // The first two folders exist but were not chosen, and the second lies inside the chosen one.
  // The missing folder fails while its path is being resolved, so it gets the system's reason and
  // not the refusal. The last three are different spellings of the chosen folder, one of them
  // through a link.
  const Case cases[] = {
      {e.out / "never", refused + e.out / "never"},
      {e.destination + "/sub", refused + e.destination + "/sub"},
      {e.out / "missing", "reject: Invalid directory " + e.out / "missing" + ": No such file or directory (os error 2)"},
      {e.out.path + "/out/./", "null"},
      {e.out / "via", "null"},
      {e.destination, "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(e.export_to(c.destination), c.answer) << c.destination;

  // A folder chosen earlier stays good after another is chosen.
  EXPECT_EQ(e.choose(e.out / "other"), json_quoted(e.out / "other"));
  EXPECT_EQ(e.export_to(e.destination), "null");
  EXPECT_EQ(e.export_to(e.out / "other"), "null");
  EXPECT_EQ(file_bytes(e.out / "other/manifest.json"), file_bytes(e.destination + "/manifest.json"));
}

TEST(ExportToFolder, WritesTheManifestMarkedSlidesStyleSheetAndAssetFolders) {
  for (Store kind : kStores) {
    SCOPED_TRACE(store_name(kind));
    Exporting e;
    SlideDeck deck(kind, kManifest, kFiles);
    e.h.open(deck.path);
    ASSERT_EQ(e.choose(e.destination), json_quoted(e.destination));
    ASSERT_EQ(e.export_to(e.destination), "null");

    // The whole tree is compared, so a file too many fails the test as surely as one missing. That
    // is how notes.txt is checked: it is in the deck but not in this map.
    std::map<std::string, std::string> expected = {
        {"manifest.json", manifest_written(e.h.state)},
        {"one.html", set_html_generator(kOne, kGenerator)},
        {"one-guide.html", set_html_generator(kGuide, kGenerator)},
        {"two.HTM", set_html_generator(kTwo, kGenerator)},
        {"raw.html", kRaw},
        {"global.css", "body { margin: 0; }\n"},
    };
    for (const char* folder : {"images", "images/sub", "data", "models", "audio", "viewer", "pptx"}) {
      expected[folder] = "(folder)";
    }
    // Files inside folders are expected byte for byte, without a generator mark, whatever their
    // type.
    for (const ZipEntry& f : kFiles) {
      if (f.name.find('/') != std::string::npos) expected[f.name] = f.bytes;
    }
    EXPECT_EQ(tree(e.destination), expected);
    // The expected pages come from set_html_generator itself, so the tag is also checked once as
    // literal text.
    EXPECT_NE(expected["one.html"].find("<meta name=\"generator\" content=\"OvraOffice Deck 2.4.1\">"),
              std::string::npos);
    // The extra one is the destination folder itself: 6 top-level files, 7 folders and 8 files
    // inside them make 21 entries, and 22 seen from the folder above. A build folder left there
    // would raise the count.
    EXPECT_EQ(tree(e.out.path).size(), expected.size() + 1) << "nothing is left beside the destination";
  }
}

TEST(ExportToFolder, LeavesWhatTheDeckDoesNotHaveAndReplacesWhatItDoes) {
  for (Store kind : kStores) {
    SCOPED_TRACE(store_name(kind));
    Exporting e;
    SlideDeck deck(kind, R"({"title":"Plain","slides":[{"file":"a.html","title":"A"},{"file":"b.html","title":"B"}]})",
                   {{"a.html", "<p>A</p>"}, {"b.html", "<p>B</p>"}, {"images/x.png", kPicture}});
    // The deck has no style sheet, so this one must survive, while the older a.html shares its
    // name with a slide and must go.
    put_file(e.destination + "/global.css", "/* the user's own */");
    put_file(e.destination + "/a.html", "an older a");
    e.h.open(deck.path);
    ASSERT_EQ(e.choose(e.destination), json_quoted(e.destination));
    ASSERT_EQ(e.export_to(e.destination), "null");
    const auto first = tree(e.destination);
    EXPECT_EQ(first.at("global.css"), "/* the user's own */");
    // A folder the deck lacks is not created empty.
    EXPECT_EQ(first.count("models"), 0u);
    EXPECT_EQ(first.at("a.html"), set_html_generator("<p>A</p>", kGenerator));

    // The second export replaces the first one's files and keeps the file
    // of the slide deleted since.
    ASSERT_EQ(e.h.call("delete_slide", R"({"index":1})"), "null");
    ASSERT_EQ(e.export_to(e.destination), "null");
    const auto second = tree(e.destination);
    EXPECT_EQ(second.at("manifest.json"), manifest_written(e.h.state));
    // The deleted slide must change the manifest; without this check, a second export that wrote
    // nothing could go unnoticed.
    EXPECT_NE(second.at("manifest.json"), first.at("manifest.json"));
    EXPECT_EQ(second.at("b.html"), first.at("b.html"));
    // The same number of entries means that nothing was cleared away and no build folder stayed
    // behind.
    EXPECT_EQ(second.size(), first.size());
  }
}

// The destination as it was before the export: files the export replaces,
// a link to a file in the place of a picture, a link to a folder in the
// place of the audio folder, and a folder named like the manifest.
void furnish(const std::string& destination) {
  put_file(destination + "/global.css", "/* kept */");
  put_file(destination + "/images/Apple.png", "an older picture");
  put_file(destination + "/keep.txt", "mine");
  // The target is read from the link's own folder, so it is keep.txt at the top of the
  // destination. The picture written just before has already made images/.
  std::filesystem::create_symlink("../keep.txt", destination + "/images/apple.png");
  put_file(destination + "/voice/take-1.webm", "the user's own take");
  // The deck's audio/talk.webm therefore lands in voice/ during the export, and putting things
  // back has to take it out there.
  std::filesystem::create_symlink("voice", destination + "/audio");
  // Makes manifest.json a folder, which a file cannot be moved over; this is what stops the export
  // half way.
  put_file(destination + "/manifest.json/inside.txt", "a folder named like the manifest");
}

// Looks for both names a build folder can have: .deck-export- inside the destination, and
// .out.export- beside it, where "out" is the destination's own name.
std::vector<std::string> build_folders(const std::string& where) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(where)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".deck-export-") || name.starts_with(".out.export-")) out.push_back(entry.path().string());
  }
  return out;
}

TEST(ExportToFolder, AFailedMovePutsBackEveryFileItReplaced) {
  for (Store kind : kStores) {
    SCOPED_TRACE(store_name(kind));
    Exporting e;
    SlideDeck deck(kind, kManifest, kFiles);
    furnish(e.destination);
    const auto before = tree(e.destination);
    e.h.open(deck.path);
    ASSERT_EQ(e.choose(e.destination), json_quoted(e.destination));
    // Files are moved in byte order: audio/ (through the link), data/ (a
    // folder made for it), global.css and images/ (the link among them set
    // aside) come before manifest.json.
    EXPECT_EQ(e.export_to(e.destination),
              "reject: manifest.json is a folder in the destination, so the file of that name could not be written. "
              "The folder was left as it was.");
    // Equal trees mean that replaced files have their old bytes, links are links again, and the
    // data folder made on the way is gone.
    EXPECT_EQ(tree(e.destination), before);
    EXPECT_TRUE(build_folders(e.destination).empty());
    EXPECT_TRUE(build_folders(e.out.path).empty());
  }
}

TEST(ExportToFolder, AFileThatCannotBePutBackStaysInTheBuildFolderAndIsNamed) {
  Exporting e;
  SlideDeck deck(Store::package, kManifest, kFiles);
  furnish(e.destination);
  e.h.open(deck.path);
  ASSERT_EQ(e.choose(e.destination), json_quoted(e.destination));
  // Something else puts a folder where the style sheet was.
  set_put_back_hook([&](const std::string& relative) {
    // Writing a file below global.css turns that name into a folder, so the old style sheet can no
    // longer be moved back to it.
    if (relative == "global.css") put_file(e.destination + "/global.css/in-the-way", "x");
  });
  const std::string answer = e.export_to(e.destination);
  // The hook is removed before the first assertion that can leave the test, as it holds a
  // reference to e.
  set_put_back_hook({});
  const auto kept = build_folders(e.destination);
  // The build folder must stay this time, since it holds the only copy of the user's style sheet.
  ASSERT_EQ(kept.size(), 1u) << answer;
  EXPECT_EQ(answer,
            "reject: manifest.json is a folder in the destination, so the file of that name could not be written. "
            "These files could not be put back and are in " + kept[0] + "/old: global.css");
  EXPECT_EQ(file_bytes(kept[0] + "/old/global.css"), "/* kept */");
  EXPECT_EQ(file_bytes(e.destination + "/images/Apple.png"), "an older picture");
  EXPECT_EQ(file_bytes(e.destination + "/keep.txt"), "mine");
  EXPECT_TRUE(std::filesystem::is_symlink(e.destination + "/images/apple.png"));
  // One file that cannot be put back does not stop the others: the exported talk.webm is gone from
  // the folder behind the audio link.
  EXPECT_EQ(tree(e.destination + "/voice"), (std::map<std::string, std::string>{{"take-1.webm", "the user's own take"}}));
}

// Root passes every permission check; the export runs as nobody then, so
// read-only folders refuse it as they refuse a user.
Status export_as_a_user(const std::string& destination, AppStateLock& state) {
  // setfsuid changes only the identity used for file access, and only for the calling thread, so
  // root can take it back afterwards. That is why the export is called directly here and not
  // through the page's command.
  const bool root = ::geteuid() == 0;
  if (root) ::setfsuid(65534);
  Status s = export_to_folder(destination, state);
  if (root) ::setfsuid(0);
  return s;
}

TEST(ExportToFolder, ABuildThatFailsLeavesTheDestinationUntouched) {
  struct Case {
    const char* what;
    Store kind;
    // Runs after the deck is open and the folder chosen, so that the export itself meets the
    // fault.
    std::function<void(SlideDeck&, AppStateLock&, const std::string& destination)> spoil;
    std::string answer;  // a pattern; {out} and {pid} filled in
    bool as_user = false;
  };
  const Case cases[] = {
      {"a picture that is a link out of the deck", Store::folder,
       [](SlideDeck& deck, AppStateLock&, const std::string&) {
         // deck.dir is the folder around the deck, so the link's target exists but lies outside
         // the presentation.
         put_file(deck.dir / "elsewhere.png", "outside");
         std::filesystem::create_symlink(deck.dir / "elsewhere.png", deck.path + "/images/x.png");
       },
       "images/x\\.png is outside the presentation folder"},
      {"a package entry that climbs out", Store::package,
       [](SlideDeck&, AppStateLock& state, const std::string&) {
         // The entry goes straight into the open archive under a name that climbs out of pptx/.
         auto g = state.lock();
         (*g)->store.archive()->entries.emplace("pptx/../x", EntryBytes("x"));
       },
       "Invalid path component in filename: pptx/\\.\\./x"},
      {"no build folder inside the destination or beside it", Store::package,
       [](SlideDeck&, AppStateLock&, const std::string& destination) {
         ::chmod(destination.c_str(), 0555);
         ::chmod(std::filesystem::path(destination).parent_path().c_str(), 0555);
       },
       "Could not make a folder to build the export in \\({out}/\\.out\\.export-{pid}-[0-9]+: "
       "Permission denied \\(os error 13\\)\\)",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exporting e;
    SlideDeck deck(c.kind, kManifest, kFiles);
    furnish(e.destination);
    e.h.open(deck.path);
    ASSERT_EQ(e.choose(e.destination), json_quoted(e.destination));
    // Taken one level above the destination, so that leftovers beside it count as well.
    const auto before = tree(e.out.path);
    ::chmod(e.out.path.c_str(), 0755);
    // Others were just let into the temporary folder, because nobody must be able to pass through
    // it to the destination. The permission case then takes write access away, so it has to come
    // second.
    c.spoil(deck, e.h.state, e.destination);
    Status s = c.as_user ? export_as_a_user(e.destination, e.h.state) : export_to_folder(e.destination, e.h.state);
    ::chmod(e.destination.c_str(), 0755);
    ::chmod(e.out.path.c_str(), 0700);
    std::string pattern = c.answer;
    // The path is escaped because it becomes part of a pattern. With /tmp/a.b and process 42, the
    // build folder's pattern reads /tmp/a\.b/\.out\.export-42-[0-9]+, the last number being left
    // open.
    pattern = std::regex_replace(pattern, std::regex("\\{out\\}"), escaped(e.out.path));
    pattern = std::regex_replace(pattern, std::regex("\\{pid\\}"), std::to_string(::getpid()));
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(std::regex_match(s.error(), std::regex(pattern))) << s.error();
    EXPECT_EQ(tree(e.out.path), before);
  }
}

}  // namespace
