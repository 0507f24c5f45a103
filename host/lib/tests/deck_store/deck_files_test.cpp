/*
 * Checks how files of a deck are named, read, written and listed, for both kinds of store: a
 * folder on disk and an archive held as a map. Names pass a common check first; in a folder the
 * links met on the way are judged too, so that a deck can't reach files outside itself. Tests with
 * links use two temporary folders, one as the deck and one as the world outside, and some look
 * afterwards whether the outside was left alone. Results become plain strings, mostly "ok" or the
 * error text, so one table can hold both.
 */
#include "ovra/deck_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <charconv>
#include <filesystem>
#include <functional>

#include "deck_fixtures.h"
#include "ovra/file_replace.h"

using namespace ovra;
using namespace ovra::testing;

namespace {

// A status counts as true on success, and its error is read only when it is false.
std::string refusal(std::string_view name) {
  Status s = validate_file_name(name);
  return s ? "ok" : s.error();
}

// A name can break several rules at once, so the table also fixes which one is reported.
TEST(ValidateFileName, RefusalsInOrder) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // "C:\\\\x" has a backslash and a drive letter, and the backslash is reported. One letter
  // followed by ":/" counts as absolute, while "1:/x" passes because 1 is not a letter. A single
  // leading slash is refused as a path component, a double one as absolute. A dot component is
  // refused only at the front: "./x" fails, "a/./b" passes. The name with the null byte needs its
  // length given, or the string would end after "a".
  const Case cases[] = {
      {"", "Empty filename"},
      {std::string("a\0b", 3), "Filename contains null byte"},
      {"a\\b", "Invalid filename (backslash not allowed): a\\b"},
      {"C:\\x", "Invalid filename (backslash not allowed): C:\\x"},
      {"C:/x", "Absolute paths not allowed: C:/x"},
      {"z:/", "Absolute paths not allowed: z:/"},
      {"//x", "Absolute paths not allowed: //x"},
      {"/x", "Invalid path component in filename: /x"},
      {"/", "Invalid path component in filename: /"},
      {"C:x", "Invalid path component in filename: C:x"},
      {"C:", "Invalid path component in filename: C:"},
      {"a/../b", "Invalid path component in filename: a/../b"},
      {"..", "Invalid path component in filename: .."},
      {"a/..", "Invalid path component in filename: a/.."},
      {"./x", "Invalid path component in filename: ./x"},
      {".", "Invalid path component in filename: ."},
      {"a//b", "ok"},
      {"a/./b", "ok"},
      {"a/", "ok"},
      {"a/.", "ok"},
      {"...", "ok"},
      {"ab:c", "ok"},
      {"1:/x", "ok"},
      {"images/p\xC3\xA9.png", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.name), c.expected) << c.name;
}

DeckStore folder_store(const std::string& path) { return DeckStore{DeckFolder{path}}; }

// The path leads nowhere on purpose: these tests work on the map of entries and need no package on
// disk.
DeckStore archive_store(EntryMap entries) {
  return DeckStore{DeckArchive{"/nowhere/deck.ovdk", std::move(entries), nullptr}};
}

// A link is refused both as the file itself and as a folder on the way to it, by both writers.
TEST(WriteInDeck, NeverThroughALinkInTheFolder) {
  TempDir deck, elsewhere;
  ::symlink(elsewhere.path.c_str(), (deck / "images").c_str());
  put_file(elsewhere / "real.html", "old");
  ::symlink((elsewhere / "real.html").c_str(), (deck / "slide.html").c_str());
  DeckStore store = folder_store(deck.path);

  struct Case {
    std::string name;
    std::string expected;
  };
  // In the third row the folder "deep" doesn't exist: the link above it is enough for a refusal.
  // The message names the file without its leading "./", so the first two rows read the same.
  const Case cases[] = {
      {"images/x.png", "images/x.png is a link in the presentation folder, and Deck does not write through links"},
      {"./images/x.png", "images/x.png is a link in the presentation folder, and Deck does not write through links"},
      {"images/deep/x.png",
       "images/deep/x.png is a link in the presentation folder, and Deck does not write through links"},
      {"slide.html", "slide.html is a link in the presentation folder, and Deck does not write through links"},
  };
  for (const Case& c : cases) {
    Status s = write_in_deck(store, c.name, "new");
    EXPECT_EQ(s ? "ok" : s.error(), c.expected) << c.name;
    // The import's writer of its new folder keeps the same rule.
    Status n = write_in_new_deck(store, c.name, "new");
    EXPECT_EQ(n ? "ok" : n.error(), c.expected) << c.name;
  }
  EXPECT_FALSE(exists_no_follow(elsewhere / "x.png"));
  // Missing folders are normally created on the way, so this checks that none was made behind the
  // link before the refusal.
  EXPECT_FALSE(exists_no_follow(elsewhere / "deep"));
  EXPECT_EQ(file_bytes(elsewhere / "real.html"), "old");
  // The link must still be a link. A writer that swaps in a finished file could have replaced it
  // without touching its target.
  EXPECT_TRUE(S_ISLNK(mode_of(deck / "slide.html")));
}

// A write creates the folders it needs, replaces the old contents completely and keeps the file's
// permissions.
TEST(WriteInDeck, MakesMissingFoldersAndReplacesWhole) {
  TempDir deck;
  DeckStore store = folder_store(deck.path);
  ASSERT_TRUE(write_in_deck(store, "images/a/b.png", "png").ok());
  EXPECT_EQ(file_bytes(deck / "images/a/b.png"), "png");

  // Longer than the new text, so any of it left over at the end would show.
  put_file(deck / "s.html", "a much longer old text");
  ::chmod((deck / "s.html").c_str(), 0640);
  ASSERT_TRUE(write_in_deck(store, "./s.html", "new").ok());
  EXPECT_EQ(file_bytes(deck / "s.html"), "new");
  // The mask drops the file type, which is stored in the same number as the permissions.
  EXPECT_EQ(mode_of(deck / "s.html") & 07777, 0640u);

  // Nothing but the deck's own files is left in the folder.
  size_t count = 0;
  // Counts regular files in the top folder only. "images" is a folder and doesn't count, so a
  // leftover temporary file would make it two.
  for (auto& e : std::filesystem::directory_iterator(deck.path)) count += e.is_regular_file();
  EXPECT_EQ(count, 1u);

  // A trailing slash passes the name check, so this refusal comes from the file system.
  Status dir = write_in_deck(store, "images/", "x");
  EXPECT_EQ(dir ? "ok" : dir.error(), "Failed to write " + deck.path + "/images/: Is a directory (os error 21)");
  Status bad = write_in_deck(store, "../x", "x");
  EXPECT_EQ(bad ? "ok" : bad.error(), "Invalid path component in filename: ../x");
}

// The largest 64-bit number has 20 digits, so the buffer always suffices. No terminator is
// written; the end pointer marks the length.
std::string decimal(uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Occupies the next 100 temporary names beside `target`.
void occupy_temp_names(const std::string& folder, const std::string& file) {
  // Asking for a number uses it up, so the next one a writer gets is one higher: after 7, the
  // names for 8 to 107 are taken. The names must match the writer's own pattern of file, process
  // id and number. Call this right before the write under test, as other writes would use up
  // numbers.
  uint64_t next = next_temp_number() + 1;
  for (uint64_t n = next; n < next + 100; ++n) {
    put_file(folder + "/" + file + "." + decimal(static_cast<uint64_t>(::getpid())) + "-" + decimal(n) + ".tmp", "");
  }
}

// The writer for a folder that is still being filled. It creates missing folders and can write the
// same name twice, with the same name check as the usual writer.
TEST(WriteInDeck, ANewDecksFilesAreWrittenInPlace) {
  TempDir deck;
  DeckStore store = folder_store(deck.path);
  ASSERT_TRUE(write_in_new_deck(store, "pptx/ppt/slides/slide1.xml", "<p:sld/>").ok());
  EXPECT_EQ(file_bytes(deck / "pptx/ppt/slides/slide1.xml"), "<p:sld/>");
  ASSERT_TRUE(write_in_new_deck(store, "./s.html", "a longer first text").ok());
  // Shorter than the text before it, so the file must be cut to its new length when written in
  // place.
  ASSERT_TRUE(write_in_new_deck(store, "s.html", "new").ok());
  EXPECT_EQ(file_bytes(deck / "s.html"), "new");
  // A name under a file, as a package may list one.
  Status under = write_in_new_deck(store, "s.html/x.xml", "x");
  EXPECT_EQ(under ? "ok" : under.error(), "Failed to write " + deck.path + "/s.html/x.xml: Not a directory (os error 20)");
  Status bad = write_in_new_deck(store, "../x", "x");
  EXPECT_EQ(bad ? "ok" : bad.error(), "Invalid path component in filename: ../x");
  DeckStore archive = archive_store({});
  // For an archive the leading "./" is dropped from the key, so the entry is found as "a.html".
  ASSERT_TRUE(write_in_new_deck(archive, "./a.html", "A").ok());
  EXPECT_EQ(archive.archive()->entries.at("a.html").str(), "A");
}

// The new contents go to a temporary file first. With all its names taken the write has to give up
// before it touches the old file.
TEST(WriteInDeck, AFailedReplacementLeavesTheOldFile) {
  TempDir deck;
  put_file(deck / "s.html", "old contents");
  DeckStore store = folder_store(deck.path);
  occupy_temp_names(deck.path, "s.html");
  Status s = write_in_deck(store, "s.html", "new");
  EXPECT_EQ(s ? "ok" : s.error(), "Failed to write " + deck.path + "/s.html: no free temporary name");
  EXPECT_EQ(file_bytes(deck / "s.html"), "old contents");
}

// "./a.html" and "a.html" are one file, so the second write replaces the first entry instead of
// adding another.
TEST(WriteInDeck, ArchiveChangesOnlyTheMap) {
  DeckStore store = archive_store({});
  ASSERT_TRUE(write_in_deck(store, "./a.html", "A").ok());
  ASSERT_TRUE(write_in_deck(store, "a.html", "B").ok());
  EXPECT_EQ(store.archive()->entries.size(), 1u);
  EXPECT_EQ(store.archive()->entries.at("a.html").str(), "B");
}

// For an archive the result is the text of the entry, not a path.
TEST(ResolveInDeck, ArchiveNamesWithAndWithoutDotSlash) {
  // One key is stored plain and one with "./", as a package may hold either. Both must be found
  // whichever way they are asked for.
  DeckStore store = archive_store({{"a.html", EntryBytes("A")}, {"./b.html", EntryBytes("B")}});
  struct Case {
    const char* name;
    const char* expected;
  };
  // A missing entry is reported under the name as it was asked for. "./" alone is empty once the
  // prefix is gone, and is refused as that.
  const Case cases[] = {
      {"./a.html", "A"},
      {"a.html", "A"},
      {"b.html", "B"},
      {"./zz", "error: File not found in archive: ./zz"},
      {"zz", "error: File not found in archive: zz"},
      {"./", "error: Empty filename"},
      {"../a.html", "error: Invalid path component in filename: ../a.html"},
  };
  for (const Case& c : cases) {
    auto r = resolve_in_deck(store, c.name);
    EXPECT_EQ(r ? *r : "error: " + r.error(), c.expected) << c.name;
  }
}

// Reading may follow a link, unlike writing, as long as it ends inside the deck: alias.html gives
// the contents of a.html, and leak.png is refused.
TEST(ReadInDeck, FolderReadsStayInside) {
  TempDir deck, elsewhere;
  put_file(elsewhere / "secret", "secret");
  put_file(deck / "a.html", "A");
  ::symlink((elsewhere / "secret").c_str(), (deck / "leak.png").c_str());
  ::symlink((deck / "a.html").c_str(), (deck / "alias.html").c_str());
  DeckStore store = folder_store(deck.path);
  struct Case {
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {"a.html", "A"},
      {"alias.html", "A"},
      {"leak.png", "error: leak.png is outside the presentation folder"},
      {"none.html",
       "error: Failed to read " + deck.path + "/none.html: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    auto r = read_in_deck(store, c.name);
    EXPECT_EQ(r ? *r : "error: " + r.error(), c.expected) << c.name;
  }
}

// The message gives the position of the first bad byte and tells a wrong sequence from one that
// merely stops too early.
TEST(ReadInDeck, InvalidUtf8IsDescribed) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // After "ab", E2 82 lacks its third byte at the end of the text, so it is incomplete from index
  // 2. With an x behind it the same pair is invalid, and 2 bytes long. ED may not be followed by
  // A0, so just 1 byte counts there. The first literal is split because the b would otherwise be
  // read as part of the hex escape.
  const Case cases[] = {
      {"a\xFF" "b", "Invalid UTF-8 in x.css: invalid utf-8 sequence of 1 bytes from index 1"},
      {"ab\xE2\x82", "Invalid UTF-8 in x.css: incomplete utf-8 byte sequence from index 2"},
      {"\xE2\x82x", "Invalid UTF-8 in x.css: invalid utf-8 sequence of 2 bytes from index 0"},
      {"\xED\xA0\x80", "Invalid UTF-8 in x.css: invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xC3\xA9", "ok"},
  };
  for (const Case& c : cases) {
    DeckStore store = archive_store({{"x.css", EntryBytes(c.bytes)}});
    auto r = read_in_deck(store, "x.css");
    EXPECT_EQ(r ? "ok" : r.error(), c.expected);
  }
}

// The global stylesheet is optional, so any problem with it gives an empty text instead of an
// error.
TEST(ReadGlobalCss, NeverFails) {
  TempDir deck;
  put_file(deck / "global.css", "a\xFF");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(read_global_css(folder_store(deck.path)), "");
  EXPECT_EQ(read_global_css(folder_store(deck / "missing")), "");
  EXPECT_EQ(read_global_css(archive_store({})), "");
  // Stored with "./" in front, and still found.
  EXPECT_EQ(read_global_css(archive_store({{"./global.css", EntryBytes("g{}")}})), "g{}");
  // Of the four calls only the one with broken UTF-8 warns. A missing folder or a missing entry is
  // silent.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[ovradeck:warn] could not read global.css: Invalid UTF-8 in global.css: "
            "invalid utf-8 sequence of 1 bytes from index 1\n");
}

// The name is resolved through its links before it is judged, so its spelling alone doesn't
// decide.
TEST(EnsureInsideDeck, CanonicalFormsDecide) {
  TempDir deck, elsewhere;
  std::filesystem::create_directory(deck / "images");
  ::symlink(elsewhere.path.c_str(), (deck / "out").c_str());
  put_file(elsewhere / "x", "x");
  struct Case {
    std::string name;
    std::string expected;
  };
  // "new/file.html" is accepted although neither the folder nor the file exists yet. "out/x" looks
  // like a deck file, but the link takes it elsewhere.
  const Case cases[] = {
      {"images", deck / "images"},
      {"new/file.html", deck / "new/file.html"},
      {"out/x", "out/x is outside the presentation folder"},
      {"a\\b", "Invalid filename (backslash not allowed): a\\b"},
  };
  for (const Case& c : cases) {
    auto r = ensure_inside_deck(deck.path, c.name);
    EXPECT_EQ(r ? *r : r.error(), c.expected) << c.name;
  }
}

// One asset folder of a deck, listed: byte order, links followed while
// they stay inside the deck, never out of it.
TEST(CopyFolderTree, ListsByByteOrderAndFollowsLinksOnlyInsideTheDeck) {
  // One folder layout and the expected outcome: either a list of files or, when the refusal is not
  // empty, an error.
  struct Case {
    const char* name;
    std::function<void(const TempDir& deck, const TempDir& elsewhere)> lay;
    const char* folder;
    std::vector<std::pair<std::string, std::string>> listed;  // name, then the source below the deck
    std::string refusal;
  };
  // A failed assertion leaves this helper only; the case itself still runs on and then fails on
  // its list.
  auto link = [](const std::string& to, const std::string& at) { ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0); };
  // Capitals sort before small letters, so Apple.png comes first. The folder "a" comes before
  // apple.png, as its name is the shorter start of the other.
  const Case cases[] = {
      {"capitals first, subfolders at their place",
       [](const TempDir& d, const TempDir&) {
         put_file(d / "images/apple.png", "a");
         put_file(d / "images/Apple.png", "A");
         put_file(d / "images/a/z.png", "z");
         put_file(d / "images/b.png", "b");
       },
       "images",
       {{"images/Apple.png", "images/Apple.png"},
        {"images/a/z.png", "images/a/z.png"},
        {"images/apple.png", "images/apple.png"},
        {"images/b.png", "images/b.png"}},
       ""},
      {"a link to a deck file is listed under its own name, through the link",
       [&](const TempDir& d, const TempDir&) {
         put_file(d / "data/real.png", "r");
         put_file(d / "images/own.png", "o");
         link(d / "data/real.png", d / "images/linked.png");
       },
       "images",
       {{"images/linked.png", "images/linked.png"}, {"images/own.png", "images/own.png"}},
       ""},
      {"a link to a deck folder is listed as a folder, once even when it leads back up",
       [&](const TempDir& d, const TempDir&) {
         put_file(d / "data/x.csv", "x");
         std::filesystem::create_directories(d / "images");
         link(d / "data", d / "images/tables");
         // Points back to the folder being listed. Following it each time would never end, so it
         // must add nothing.
         link(d / "images", d / "images/again");
       },
       "images",
       {{"images/tables/x.csv", "images/tables/x.csv"}},
       ""},
      {"a link that leads out of the deck",
       [&](const TempDir& d, const TempDir& e) {
         // One link out of the deck refuses the whole listing, although a.png beside it is fine.
         put_file(e / "x.png", "x");
         put_file(d / "images/a.png", "a");
         link(e / "x.png", d / "images/x.png");
       },
       "images", {}, "images/x.png is outside the presentation folder"},
      {"an asset folder that is a link out of the deck",
       [&](const TempDir& d, const TempDir& e) {
         put_file(e / "x.png", "x");
         link(e.path, d / "images");
       },
       "images", {}, "images is outside the presentation folder"},
      {"a pipe is passed over",
       [](const TempDir& d, const TempDir&) {
         put_file(d / "audio/a.mp3", "a");
         // Opening a pipe for reading waits until someone writes to it, so a listing that passed
         // it on could hang a later copy.
         ASSERT_EQ(::mkfifo((d / "audio/pipe").c_str(), 0600), 0);
       },
       "audio", {{"audio/a.mp3", "audio/a.mp3"}}, ""},
      {"a missing folder", [](const TempDir&, const TempDir&) {}, "models", {}, ""},
      {"an empty folder",
       [](const TempDir& d, const TempDir&) { std::filesystem::create_directories(d / "models/empty"); },
       "models", {}, ""},
  };
  for (const Case& c : cases) {
    // New folders for each case, as some layouts use the same names for a file, a folder or a
    // link.
    TempDir deck, elsewhere;
    c.lay(deck, elsewhere);
    auto listed = copy_folder_tree(deck.path, c.folder);
    if (!c.refusal.empty()) {
      ASSERT_FALSE(listed) << c.name;
      EXPECT_EQ(listed.error(), c.refusal) << c.name;
      continue;
    }
    ASSERT_TRUE(listed) << c.name << ": " << listed.error();
    std::vector<std::pair<std::string, std::string>> want;
    // The source is the path through the link, not the place the link leads to, so
    // images/linked.png is expected below the deck under that very name.
    for (const auto& [name, below] : c.listed) want.emplace_back(name, deck / below);
    EXPECT_EQ(*listed, want) << c.name;
  }
}

// Unlike the asset listing above, this one doesn't follow links: "linked" is listed itself and
// x.txt behind it is not.
TEST(ListFolderFiles, DepthFirstInByteOrderWithLinksListedNotFollowed) {
  TempDir top, elsewhere;
  put_file(top / "b.txt", "b");
  put_file(top / "a/z.txt", "z");
  put_file(top / "a/B.txt", "B");
  put_file(top / "C.txt", "C");
  put_file(elsewhere / "inner/x.txt", "x");
  ASSERT_EQ(::symlink((elsewhere / "inner").c_str(), (top / "linked").c_str()), 0);
  std::filesystem::create_directories(top / "empty");
  // The listing appends to the vector it is given, so what was there before must stay in front.
  std::vector<std::string> out = {"kept"};
  ASSERT_TRUE(list_folder_files(top.path, "", out).ok());
  // C.txt comes first because capitals sort before small letters. The files of folder "a" stand
  // where the folder would, and the empty folder leaves no trace.
  EXPECT_EQ(out, (std::vector<std::string>{"kept", "C.txt", "a/B.txt", "a/z.txt", "b.txt", "linked"}));

  // The second argument goes in front of each name, joined with a slash; an empty one adds
  // nothing.
  std::vector<std::string> prefixed;
  ASSERT_TRUE(list_folder_files(top / "a", "deck/a", prefixed).ok());
  EXPECT_EQ(prefixed, (std::vector<std::string>{"deck/a/B.txt", "deck/a/z.txt"}));

  std::vector<std::string> none;
  // A missing folder is an error here, while the asset listing takes it as empty.
  auto missing = list_folder_files(top / "nowhere", "", none);
  ASSERT_FALSE(missing.ok());
  // Searching backwards from position 0 tests whether the message starts with this text. The
  // system's own wording after it is left open.
  EXPECT_EQ(missing.error().rfind("Failed to read " + (top / "nowhere") + ": ", 0), 0u) << missing.error();
}

// A facilitator page follows directly after its slide, and a slide without one adds no empty name.
// Names are passed on as written, so "./c.html" keeps its prefix.
TEST(DeckSlideFiles, SlidesThenTheirFacilitatorPages) {
  std::vector<SlideEntry> slides(3);
  slides[0].file = "a.html";
  slides[0].facilitator = "fa.html";
  slides[1].file = "b.html";
  slides[2].file = "./c.html";
  EXPECT_EQ(deck_slide_files(slides), (std::vector<std::string>{"a.html", "fa.html", "b.html", "./c.html"}));
}

}  // namespace
