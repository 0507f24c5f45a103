/*
 * Checks the life of an open deck: opening a folder or package, making a scratch deck, saving,
 * cleaning up, and the theme CSS, ids and time stamps that go with these. The tests call the
 * functions on an AppStateLock and then compare both the state behind it and the files on disk. A
 * path has to be granted in that state before it can be opened. The functions lock the state
 * themselves, so a test holds its own guard only in a short block or after its last call.
 * Situations that would outlive a test, such as a killed save or the conversion flag, are played
 * in child processes.
 */
#include "ovra/deck_open.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <regex>
#include <stdexcept>

#include "deck_fixtures.h"
#include "ovra/convert_job.h"
#include "ovra/deck_files.h"
#include "ovra/deck_package.h"
#include "ovra/file_replace.h"
#include "ovra/slide_blocks.h"
#include "ovra/utc_time.h"

using namespace ovra;
using namespace ovra::testing;

namespace {

// There is no modified time here, so finding one later proves that a save wrote the manifest. The
// listed slide is often not on disk, and opening such a deck still succeeds.
const char* const kManifest = R"({"title":"T","author":{"name":"A"},"slides":[{"file":"a.html","title":"One"}]})";

// Turns success and failure alike into one text, so that a table row can expect either with a
// single comparison.
std::string info_text(const Result<PresentationInfo>& r) {
  return r ? write_presentation_info_reply(*r) : "error: " + r.error();
}

// Points the system temporary folder at a folder of the test's own.
struct OwnTemp {
  // Made before the constructor's body changes TMPDIR and removed after the destructor's body has
  // restored it, so the variable points at this folder only while the folder exists.
  TempDir dir;
  std::string old;
  OwnTemp() {
    // Copied at once, because the pointer getenv gives may not survive the setenv that follows.
    if (const char* t = std::getenv("TMPDIR")) old = t;
    ::setenv("TMPDIR", dir.path.c_str(), 1);
  }
  ~OwnTemp() {
    // Empty stands for a variable that was not set, which is put back by unsetting it.
    if (old.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", old.c_str(), 1);
    }
  }
  // Lists whatever lies in the folder, with no filter by name, so a stray file left by the code
  // under test shows up too.
  std::vector<std::string> scratch_folders() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(dir.path)) out.push_back(e.path().string());
    return out;
  }
};

TEST(LoadPresentation, GrantsAndReadingErrors) {
  TempDir dir;
  // A readable deck that is deliberately not granted below: its refusal must come from the missing
  // grant and from nothing in its content.
  put_file(dir / "deck/manifest.json", kManifest);
  put_file(dir / "empty/x.txt", "");
  put_file(dir / "bom/manifest.json", "\xEF\xBB\xBF" + std::string(kManifest));
  put_file(dir / "none.ovdk", make_zip({{"a.html", "A"}}));
  // Exists only to be granted, and is removed afterwards. The later error is then about the
  // missing path and not about the grant.
  put_file(dir / "gone", "");
  put_file(dir / "notes.txt", "my notes");
  AppStateLock state;
  {
    auto g = state.lock();
    for (const char* p : {"empty", "bom", "none.ovdk", "gone", "notes.txt"}) grant_path(**g, dir / p);
  }
  std::filesystem::remove(dir / "gone");

  struct Case {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {dir / "deck", "error: That presentation was not opened by you: " + dir / "deck"},
      {dir / "gone", "error: Invalid directory " + dir / "gone" + ": No such file or directory (os error 2)"},
      {dir / "empty",
       "error: Failed to read " + dir / "empty/manifest.json" + ": No such file or directory (os error 2)"},
      {dir / "none.ovdk", "error: File not found in archive: manifest.json"},
      {dir / "bom", "error: Invalid manifest.json: expected value at line 1 column 1"},
      // A file is read as a package, never as a folder it cannot be.
      {dir / "notes.txt", "error: Invalid .odsl archive: i/o error: not a readable zip package: "},
  };
  for (const Case& c : cases) {
    // A sentence ending in ": " is followed by the zip reader's own reason.
    const std::string said = info_text(load_presentation(c.path, state));
    // Only the fixed part is compared when the expected text is open-ended; the other rows must
    // match in full.
    EXPECT_EQ(c.expected.ends_with(": ") ? said.substr(0, c.expected.size()) : said, c.expected) << c.path;
  }
  auto g = state.lock();
  // None of the failed opens may leave a store or a manifest behind.
  EXPECT_TRUE((*g)->store.none());
  EXPECT_FALSE((*g)->manifest);
}

TEST(LoadPresentation, InstallsFolderOrPackageByExtension) {
  TempDir dir;
  put_file(dir / "deck/manifest.json", kManifest);
  // The extension is in capitals, so a package must be recognised whatever the case of its
  // letters.
  put_file(dir / "talk.ODSL", make_zip({{"manifest.json", kManifest}, {"a.html", "A"}}));
  ::symlink((dir / "talk.ODSL").c_str(), (dir / "alias.odsl").c_str());
  AppStateLock state;
  {
    auto g = state.lock();
    grant_path(**g, dir / "deck");
    grant_path(**g, dir / "talk.ODSL");
    (*g)->scratch = true;
    (*g)->pptx_origin = "/d/x.pptx";
  }
  const std::string info = R"({"title":"T","author":"A","description":"","total_slides":1,"theme":null})";
  EXPECT_EQ(info_text(load_presentation(dir / "deck", state)), info);
  {
    auto g = state.lock();
    ASSERT_TRUE((*g)->store.folder());
    EXPECT_EQ((*g)->store.folder()->path, dir / "deck");
    // Both marks were set by hand before the load, as if left from an earlier deck. Opening a deck
    // must clear them, or a deck of the user's could later be taken for a scratch one and removed.
    EXPECT_FALSE((*g)->scratch);
    EXPECT_FALSE((*g)->pptx_origin);
  }
  // A link to a granted package is the same file, in another form.
  EXPECT_EQ(info_text(load_presentation(dir / "alias.odsl", state)), info);
  auto g = state.lock();
  ASSERT_TRUE((*g)->store.archive());
  // The store keeps the path as it was asked for, the link and not its target, although the grant
  // was given for the target.
  EXPECT_EQ((*g)->store.archive()->path, dir / "alias.odsl");
  EXPECT_EQ((*g)->store.archive()->entries.at("a.html").str(), "A");
}

// ---- What a killed save left -------------------------------------------------

void stop_for_good(const std::string&) { ::_exit(9); }

// A save of `path` by a child process that dies once its temporary file is
// complete: the temporary file stays, as after a kill. Answers the pid.
pid_t killed_save(const std::string& path, const std::string& name) {
  // The child ends by _exit on every path, so it runs no exit handlers and no destructors of the
  // test program it was copied from. For a package the name is not used.
  pid_t child = ::fork();
  if (child == 0) {
    // Set after the fork, so the hook exists in the child alone and the parent's own saves go
    // through.
    set_before_rename_hook(stop_for_good);
    if (is_deck_file(path)) {
      DeckArchive next{path, {{"manifest.json", EntryBytes(kManifest)}, {"a.html", EntryBytes("new")}}, nullptr};
      (void)write_deck_archive(path, next);
    } else {
      DeckStore folder{DeckFolder{path}};
      (void)write_in_deck(folder, name, "new");
    }
    ::_exit(3);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Exit code 9 comes only from the hook, which means the write stopped just before the rename.
  // Code 3 would mean that the save ran past it, and the answer is then -1. The pid is returned
  // because the temporary file's name contains it.
  return WIFEXITED(status) && WEXITSTATUS(status) == 9 ? child : -1;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
  // A directory is listed in no particular order; sorting makes lists comparable and lets the test
  // pick an entry by its position.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(LoadPresentation, ClearsWhatAKilledSaveLeftAndNothingElse) {
  TempDir dir;
  // Made once: a zip's entries carry the time they were made, to two seconds.
  const std::string package = make_zip({{"manifest.json", kManifest}, {"a.html", "A"}});
  put_file(dir / "pkg/talk.ovdk", package);
  const pid_t dead = killed_save(dir / "pkg/talk.ovdk", "");
  ASSERT_GT(dead, 0);
  ASSERT_EQ(names_in(dir / "pkg").size(), 2u) << "the killed save left its temporary file";
  // The package's own name is the start of the temporary file's name and so sorts before it, which
  // puts the leftover at position 1.
  const std::string left = names_in(dir / "pkg")[1];
  ASSERT_TRUE(left.starts_with("talk.ovdk." + std::to_string(dead) + "-")) << left;

  // Look-alikes that must stay: a live process's (this one's, and its
  // parent's), a dead one's that someone still writes, a link, names this
  // program does not make, another file's temporary.
  const std::string live = "talk.ovdk." + std::to_string(::getpid()) + "-7.tmp";
  const std::string parent = "talk.ovdk." + std::to_string(::getppid()) + "-7.tmp";
  // Bears the dead child's pid just as the real leftover does. What must save it is the open
  // writer below.
  const std::string written = "talk.ovdk." + std::to_string(dead) + "-8.tmp";
  const std::string link = "talk.ovdk." + std::to_string(dead) + "-9.tmp";
  const std::string pkg = dir / "pkg";
  for (const std::string& n : std::vector<std::string>{live, parent, written, "talk.ovdk.tmp", "talk.ovdk.12x-1.tmp",
                                                        "talk.ovdk.backup", "other.ovdk." + std::to_string(dead) + "-1.tmp"}) {
    put_file(pkg + "/" + n, "keep");
  }
  ASSERT_EQ(::symlink("talk.ovdk", (pkg + "/" + link).c_str()), 0);
  // Stays open until the test ends, so the file is in use for writing while the deck is loaded.
  OwnedFd writer(::open((pkg + "/" + written).c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(writer);
  // Taken with the killed save's file still there; the expected list is this one less that single
  // name.
  const auto before = names_in(dir / "pkg");

  // A folder deck: a killed write of its slide, beside it and in images/.
  put_file(dir / "deck/manifest.json", kManifest);
  put_file(dir / "deck/a.html", "A");
  put_file(dir / "deck/images/p.png", "P");
  const pid_t slide_writer = killed_save(dir / "deck", "a.html");
  const pid_t image_writer = killed_save(dir / "deck", "images/p.png");
  ASSERT_GT(slide_writer, 0);
  ASSERT_GT(image_writer, 0);
  // The manifest, the slide, the images folder and one temporary file. The image's temporary file
  // lies beside the image, so it is counted in the next line and not here.
  ASSERT_EQ(names_in(dir / "deck").size(), 4u);
  ASSERT_EQ(names_in(dir / "deck/images").size(), 2u);

  AppStateLock state;
  {
    auto g = state.lock();
    grant_path(**g, dir / "pkg/talk.ovdk");
    grant_path(**g, dir / "deck");
  }
  ASSERT_TRUE(load_presentation(dir / "pkg/talk.ovdk", state).ok());
  auto after = before;
  after.erase(std::find(after.begin(), after.end(), left));
  EXPECT_EQ(names_in(dir / "pkg"), after);
  // Equal bytes show that opening only clears up beside the package and does not write the package
  // again.
  EXPECT_EQ(file_bytes(dir / "pkg/talk.ovdk"), package);

  ASSERT_TRUE(load_presentation(dir / "deck", state).ok());
  EXPECT_EQ(names_in(dir / "deck"), (std::vector<std::string>{"a.html", "images", "manifest.json"}));
  EXPECT_EQ(names_in(dir / "deck/images"), std::vector<std::string>{"p.png"});
  EXPECT_EQ(file_bytes(dir / "deck/a.html"), "A");
}

TEST(CreateScratchPresentation, OneSlideDeckInAPrivateFolder) {
  OwnTemp temp;
  AppStateLock state;
  // The title holds characters that HTML reserves, to show that they are escaped in the slide's
  // heading. The deck's own title does not follow it.
  auto info = create_scratch_presentation(std::string("A<&"), state);
  EXPECT_EQ(info_text(info),
            R"({"title":"Untitled Presentation","author":"Unknown","description":"","total_slides":1,)"
            R"("theme":{"background":"#ffffff","foreground":"#16181d","accent":"#c23049","secondary":"#5b3fa8"}})");

  auto folders = temp.scratch_folders();
  ASSERT_EQ(folders.size(), 1u);
  const std::string folder = folders[0];
  EXPECT_TRUE(std::regex_match(folder, std::regex(".*/ovradeck-scratch-[a-z0-9]{8}"))) << folder;
  // Only the owner may enter, as the folder lies in a temporary place that other users may share.
  EXPECT_EQ(mode_of(folder) & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::is_empty(folder + "/images"));

  auto g = state.lock();
  AppState& s = **g;
  ASSERT_TRUE(s.store.folder());
  EXPECT_EQ(s.store.folder()->path, folder);
  EXPECT_TRUE(s.scratch);
  ASSERT_TRUE(s.manifest);
  ASSERT_EQ(s.manifest->slides.size(), 1u);
  const SlideEntry& slide = s.manifest->slides[0];
  EXPECT_TRUE(std::regex_match(slide.file, std::regex("[a-z0-9]{8}\\.html")));
  EXPECT_EQ(slide.title, "Title");
  EXPECT_EQ(slide.transition, "fade");
  EXPECT_EQ(slide.index, 0u);

  const std::string html = file_bytes(folder + "/" + slide.file);
  EXPECT_NE(html.find("<h1>A&lt;&amp;</h1>"), std::string::npos);
  // The theme block has to come directly after the opening style tag, ahead of the template's own
  // rules.
  const std::string theme_block = std::string("<style>\n") + std::string(blocks::kThemeStart) + "\n" +
                                  theme_css(default_theme()) + "\n" + std::string(blocks::kThemeEnd) + "\n";
  EXPECT_NE(html.find(theme_block), std::string::npos);
  // With the theme block taken out again, what remains must be the template with its title filled
  // in and nothing else changed. The ampersands in the replacement are plain text, since this form
  // of regex_replace gives meaning only to a dollar sign.
  EXPECT_EQ(strip_marked_block(html, blocks::kThemeStart, blocks::kThemeEnd),
            std::regex_replace(kScratchSlideTemplate, std::regex("__TITLE__"), "A&lt;&amp;"));

  auto written = read_manifest(file_bytes(folder + "/manifest.json"));
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(written->title, "Untitled Presentation");
  // Equal to the last digit, which two separate readings of the clock would not surely give.
  EXPECT_EQ(written->created, written->modified);
  EXPECT_EQ(written->aspect_ratio, "auto");
}

TEST(CreateScratchPresentation, HeadingFromTheTitle) {
  OwnTemp temp;
  struct Case {
    std::optional<std::string> title;
    const char* heading;
  };
  // A missing, empty or blank title falls back to the default heading. The third row includes the
  // UTF-8 bytes of the ideographic space, so blanks beyond ASCII count as well. The last row is
  // trimmed first and then has its quotes escaped.
  const Case cases[] = {
      {std::nullopt, "<h1>New Presentation</h1>"},
      {"", "<h1>New Presentation</h1>"},
      {" \t\xE3\x80\x80 ", "<h1>New Presentation</h1>"},
      {"  Q3 \"plan\" ", "<h1>Q3 &quot;plan&quot;</h1>"},
  };
  for (const Case& c : cases) {
    AppStateLock state;
    ASSERT_TRUE(create_scratch_presentation(c.title, state).ok());
    auto g = state.lock();
    const std::string html = file_bytes((*g)->store.folder()->path + "/" + (*g)->manifest->slides[0].file);
    EXPECT_NE(html.find(c.heading), std::string::npos) << c.heading;
    EXPECT_EQ((*g)->manifest->title, "Untitled Presentation");
  }
}

TEST(ScratchReplaced, ItsFolderGoesOnlyOnceTheNewDeckIsInPlace) {
  OwnTemp temp;
  TempDir dir;
  put_file(dir / "deck/manifest.json", kManifest);
  // The three bad opens fail at different stages: this one in parsing the manifest, the package
  // below in finding one, and the path that was never granted before anything is read.
  put_file(dir / "broken/manifest.json", "{");
  put_file(dir / "bare.ovdk", make_zip({{"a.html", "A"}}));
  AppStateLock state;
  {
    auto g = state.lock();
    for (const char* p : {"deck", "broken", "bare.ovdk"}) grant_path(**g, dir / p);
  }
  ASSERT_TRUE(create_scratch_presentation(std::nullopt, state).ok());
  // Returns a copy and lets the lock go at once, so it can be called between commands that lock
  // the state themselves.
  const auto scratch_path = [&] {
    auto g = state.lock();
    return (*g)->store.folder()->path;
  };
  const std::string first = scratch_path();

  // Every open that fails leaves the scratch deck whole and still open.
  for (const std::string& bad : {dir / "broken", dir / "bare.ovdk", dir / "never-granted"}) {
    EXPECT_FALSE(load_presentation(bad, state).ok()) << bad;
    // The manifest on disk is checked as well as the state, because a scratch folder removed too
    // early would leave an open deck without files.
    EXPECT_TRUE(exists_no_follow(first + "/manifest.json")) << bad;
    auto g = state.lock();
    EXPECT_TRUE((*g)->scratch) << bad;
    EXPECT_EQ((*g)->store.folder()->path, first) << bad;
  }

  // A new scratch deck replaces the old one, whose folder goes.
  ASSERT_TRUE(create_scratch_presentation(std::nullopt, state).ok());
  const std::string second = scratch_path();
  EXPECT_NE(second, first);
  EXPECT_FALSE(exists_no_follow(first));
  // Exactly one folder may remain, so replacing scratch decks over and over does not fill the
  // temporary place.
  EXPECT_EQ(temp.scratch_folders(), std::vector<std::string>{second});

  // So does an opened deck; the opened deck itself is left as it was.
  ASSERT_TRUE(load_presentation(dir / "deck", state).ok());
  EXPECT_FALSE(exists_no_follow(second));
  EXPECT_TRUE(temp.scratch_folders().empty());
  EXPECT_EQ(file_bytes(dir / "deck/manifest.json"), kManifest);
  ASSERT_TRUE(load_presentation(dir / "deck", state).ok()) << "opening over a deck that is no scratch removes nothing";
  EXPECT_EQ(file_bytes(dir / "deck/manifest.json"), kManifest);
}

TEST(CleanupScratch, RemovesOnlyAScratchFolder) {
  OwnTemp temp;
  AppStateLock state;
  ASSERT_TRUE(create_scratch_presentation(std::nullopt, state).ok());
  std::string folder;
  {
    auto g = state.lock();
    folder = (*g)->store.folder()->path;
    (*g)->pptx_origin = "/d/from.pptx";
  }
  EXPECT_EQ(*deck_origin(state), std::optional<std::string>("/d/from.pptx"));
  ASSERT_TRUE(cleanup_scratch(state).ok());
  EXPECT_FALSE(exists_no_follow(folder));
  // The origin is forgotten together with the folder, although the manifest stays open.
  EXPECT_EQ(*deck_origin(state), std::nullopt);
  {
    auto g = state.lock();
    EXPECT_FALSE((*g)->scratch);
    EXPECT_EQ((*g)->manifest->slides.size(), 1u);  // still the open deck
  }

  // A deck the user opened is never removed.
  TempDir dir;
  put_file(dir / "deck/manifest.json", kManifest);
  {
    auto g = state.lock();
    grant_path(**g, dir / "deck");
  }
  // The scratch folder is already gone by now, and opening another deck over it must still
  // succeed.
  ASSERT_TRUE(load_presentation(dir / "deck", state).ok());
  {
    auto g = state.lock();
    (*g)->pptx_origin = "/d/from.pptx";
  }
  // Cleaning up with a deck that is no scratch is no error. It drops the origin and touches no
  // file.
  ASSERT_TRUE(cleanup_scratch(state).ok());
  EXPECT_TRUE(exists_no_follow(dir / "deck/manifest.json"));
  EXPECT_EQ(*deck_origin(state), std::nullopt);
  // And it saves as usual afterwards.
  ASSERT_TRUE(save_presentation(state).ok());
  EXPECT_NE(file_bytes(dir / "deck/manifest.json").find("\"modified\""), std::string::npos);
}

TEST(SavePresentation, StampsAndRewritesThePackage) {
  TempDir dir;
  put_file(dir / "talk.ovdk", make_zip({{"manifest.json", kManifest}, {"a.html", "A"}, {"images/p.png", "P"}}));
  AppStateLock state;
  {
    auto g = state.lock();
    grant_path(**g, dir / "talk.ovdk");
  }
  // Asked before anything is open, to get the refusal out of the same state that later saves.
  EXPECT_EQ(save_presentation(state).error(), "No presentation loaded");
  ASSERT_TRUE(load_presentation(dir / "talk.ovdk", state).ok());
  ASSERT_TRUE(save_presentation(state).ok());

  auto back = read_deck_archive(dir / "talk.ovdk");
  ASSERT_TRUE(back.ok()) << back.error();
  // A save changes the manifest only, but the package is written out whole, so the other entries
  // must be carried over.
  EXPECT_EQ(back->entries.at("images/p.png").str(), "P");
  auto m = read_manifest(back->entries.at("manifest.json").str());
  ASSERT_TRUE(m.ok());
  ASSERT_TRUE(m->modified);
  // The fraction may be missing or have three, six or nine digits, the same forms the Rfc3339Utc
  // test expects.
  EXPECT_TRUE(std::regex_match(*m->modified,
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
      << *m->modified;
  // No entry of this name was asked for above, yet it has to stand first in the package's
  // directory.
  EXPECT_EQ(central_directory(file_bytes(dir / "talk.ovdk"))[0].name, "mimetype");
}

TEST(SavePresentation, DoesNothingWhileAConversionRuns) {
  TempDir dir;
  put_file(dir / "deck/manifest.json", kManifest);
  const std::string before = file_bytes(dir / "deck/manifest.json");
  // The flag is never cleared once set, so it is set in a child process.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // A failed check inside the child would not reach the parent's report, so each outcome has an
  // exit code: 10 for a failed open, 11 for a save that reports an error, 12 for a manifest that
  // was stamped, and 0 when all is as expected.
  if (child == 0) {
    AppStateLock state;
    {
      auto g = state.lock();
      grant_path(**g, dir / "deck");
    }
    if (!load_presentation(dir / "deck", state).ok()) ::_exit(10);
    set_conversion_flag();
    // The skipped save answers success, so a caller cannot tell it from a real one by the result.
    if (!save_presentation(state).ok()) ::_exit(11);
    auto g = state.lock();
    ::_exit((*g)->manifest->modified ? 12 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The child worked on the same folder, so this shows that the disk was left alone as well as the
  // child's memory.
  EXPECT_EQ(file_bytes(dir / "deck/manifest.json"), before);
}

TEST(DeckCommands, APoisonedLockAnswersEveryCommand) {
  OwnTemp temp;
  TempDir dir;
  AppStateLock state;
  try {
    auto g = state.lock();
    throw std::runtime_error("a body failed while holding the state");
  } catch (const std::runtime_error&) {
  }
  const std::string poisoned = "poisoned lock: another task failed inside";
  EXPECT_EQ(info_text(load_presentation(dir.path, state)), "error: " + poisoned);
  EXPECT_EQ(info_text(create_scratch_presentation(std::nullopt, state)), "error: " + poisoned);
  // A refused scratch deck must not leave its folder behind, since no state would know of it to
  // remove it later.
  EXPECT_TRUE(temp.scratch_folders().empty());
  EXPECT_EQ(save_presentation(state).error(), poisoned);
  EXPECT_EQ(cleanup_scratch(state).error(), poisoned);
  EXPECT_EQ(deck_origin(state).error(), poisoned);
  EXPECT_EQ(get_theme_css(state).error(), poisoned);
  EXPECT_EQ(write_deck_package(state, dir / "x.ovdk").error(), poisoned);
  EXPECT_EQ(grant_chosen_path(state, dir.path).error(), poisoned);
}

TEST(GetThemeCss, TheOpenDecksThemeOrTheDefault) {
  AppStateLock state;
  // Covers the three stages in turn: no deck at all, a deck without a theme, and a deck with one.
  // The first two give the same default.
  EXPECT_EQ(*get_theme_css(state), theme_css(default_theme()));
  {
    auto g = state.lock();
    (*g)->manifest.emplace();
  }
  EXPECT_EQ(*get_theme_css(state), theme_css(default_theme()));
  Theme dark = default_theme();
  dark.background = "#000000";
  {
    auto g = state.lock();
    (*g)->manifest->theme = dark;
  }
  EXPECT_EQ(*get_theme_css(state), theme_css(dark));
}

TEST(RandomIds, EightCharactersOfTheAlphabet) {
  std::set<std::string> seen;
  std::set<char> used;
  for (int i = 0; i < 200; ++i) {
    std::string name = new_slide_file_name();
    // Eight random characters and the five of ".html".
    ASSERT_EQ(name.size(), 13u);
    EXPECT_TRUE(std::regex_match(name, std::regex("[a-z0-9]{8}\\.html"))) << name;
    seen.insert(name);
    for (char c : name.substr(0, 8)) used.insert(c);
  }
  // Eight characters out of 36 make about 2.8 million million names, so a repeat among 200 points
  // to a broken generator and not to chance.
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_EQ(used.size(), 36u);  // 1,600 draws reach every character
  EXPECT_EQ(random_alnum(0), "");
  EXPECT_EQ(random_alnum(100).size(), 100u);
}

TEST(Rfc3339Utc, FewestFractionDigits) {
  using namespace std::chrono;
  struct Case {
    int64_t ns;
    const char* expected;
  };
  // The fraction grows in groups of three digits and stops at the first group that loses nothing.
  // So 125 ms gives .125, 120 ms keeps its zero as .120, 1000 ns needs six digits and 1 ns needs
  // nine; a whole second has no fraction. The last two rows cover the leap day of 2000 and a time
  // before 1970, where the count is negative.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00+00:00"},
      {1767605412'125000000, "2026-01-05T09:30:12.125+00:00"},
      {1767605412'120000000, "2026-01-05T09:30:12.120+00:00"},
      {1767605412'000001000, "2026-01-05T09:30:12.000001+00:00"},
      {1767605412'000000001, "2026-01-05T09:30:12.000000001+00:00"},
      {951782400'000000000, "2000-02-29T00:00:00+00:00"},
      {-1'000000000, "1969-12-31T23:59:59+00:00"},
  };
  for (const Case& c : cases) {
    // The clock's own unit differs between standard libraries, hence the cast. The row of a single
    // nanosecond needs a clock that counts in nanoseconds, as that of libstdc++ does; a coarser
    // one would cut it to zero.
    EXPECT_EQ(rfc3339_utc(system_clock::time_point(duration_cast<system_clock::duration>(nanoseconds(c.ns)))),
              c.expected);
  }
}

}  // namespace
