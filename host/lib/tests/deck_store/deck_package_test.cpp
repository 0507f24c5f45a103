#include "ovra/deck_package.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <random>

#include "deck_fixtures.h"
#include "ovra/deck_change.h"
#include "ovra/deck_files.h"
#include "ovra/deck_watch.h"
#include "ovra/file_replace.h"
#include "ovra/utf8.h"

using namespace ovra;
using namespace ovra::testing;

namespace {

// Bytes that deflate cannot shrink. The seed fixes the sequence, so two calls with the same size
// and seed give equal strings, and different seeds give pictures that differ.
std::string noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// The "mimetype" entry is deliberately wrong: the writer must put its own fixed value there
// whatever the deck holds. The names are listed out of order so that sorting shows in the result.
EntryMap sample_entries() {
  return {
      {"mimetype", EntryBytes("junk")},
      {"manifest.json", EntryBytes(R"({"title":"T","slides":[]})")},
      {"b.html", EntryBytes("<p>b</p>")},
      {"a.html", EntryBytes("<p>a</p>")},
      {"images/p.png", EntryBytes(noise(50000, 1))},
      {"Z.css", EntryBytes("z{}")},
  };
}

// After the fixed first entry the names go in byte order, so capitals come before small letters:
// 'Z' is 0x5A and 'a' is 0x61. The manifest gets no special place here.
const std::vector<std::string> kSampleOrder = {"mimetype", "Z.css", "a.html", "b.html", "images/p.png",
                                               "manifest.json"};

// Unpacks each entry to a plain string, so that packages can be compared by content however their
// bytes are held.
std::map<std::string, std::string> contents(const EntryMap& entries) {
  std::map<std::string, std::string> out;
  for (const auto& [name, bytes] : entries) out[name] = bytes.str();
  return out;
}

// What a package holds once read back; the reader's sentence when it fails.
std::map<std::string, std::string> reopened(const std::string& path) {
  // A failed read becomes a map with the single key "refused". A comparison with the expected
  // entries then fails and prints the reader's message instead of reading an absent value.
  auto back = read_deck_archive(path);
  if (!back) return {{"refused", back.error()}};
  return contents(back->entries);
}

// What a read should give after saving these entries: the same bytes, except that "mimetype" is
// set to the fixed value, added if the deck had none.
std::map<std::string, std::string> as_written(const EntryMap& entries) {
  auto out = contents(entries);
  out["mimetype"] = std::string(kDeckMimetype);
  return out;
}

// The directory of the package: names in order, every entry with the
// method, date and time the format asks for, the fixed "mimetype" first.
void expect_package_form(const std::string& path, const std::vector<std::string>& names) {
  const std::string zip = file_bytes(path);
  auto records = central_directory(zip);
  std::vector<std::string> got;
  for (size_t i = 0; i < records.size(); ++i) {
    const DirRecord& r = records[i];
    got.push_back(r.name);
    // Only the first entry is stored plain (0); the others must say deflate (8), even those whose
    // bytes did not shrink.
    EXPECT_EQ(r.method, i == 0 ? 0 : 8) << r.name;
    // A zip date packs years since 1980, month and day as year<<9 | month<<5 | day, so 0x0021 is
    // 0<<9 | 1<<5 | 1, the first of January 1980.
    EXPECT_EQ(r.date, 0x0021) << r.name;
    EXPECT_EQ(r.time, 0) << r.name;
    if (i > 0) {
      // Rising offsets show that the entries lie in the file in the same order as the directory
      // lists them.
      EXPECT_GT(r.local_offset, records[i - 1].local_offset) << r.name;
    }
  }
  EXPECT_EQ(got, names);
  // Guards records[0] below. In a helper this returns only from the helper, so the calling test
  // carries on after the failure.
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].size, 31u);
  // The media type must begin at byte 38: a 30-byte local header, the 8 letters of "mimetype" and
  // no extra field. Its 31 bytes can then be found at a fixed place without parsing the zip.
  EXPECT_EQ(zip.substr(30 + 8, 31), "application/vnd.ovraoffice.deck");
}

// The base case: nothing has been read or saved before, so the package comes from the entries in
// memory alone.
TEST(RebuildOdsl, WritesTheFormatAndReopensIdentical) {
  TempDir dir;
  DeckArchive archive{dir / "deck.ovdk", sample_entries(), nullptr};
  ASSERT_TRUE(rebuild_odsl(archive.path, archive).ok());
  expect_package_form(archive.path, kSampleOrder);
  EXPECT_EQ(reopened(archive.path), as_written(archive.entries));
}

// Copying compressed bytes from the previous package must not show in the result: the file has to
// equal one made from scratch, byte for byte.
TEST(RebuildOdsl, EntriesCopiedFromTheLastFileStayExact) {
  TempDir dir;
  DeckArchive first{dir / "deck.ovdk", sample_entries(), nullptr};
  ASSERT_TRUE(rebuild_odsl(first.path, first).ok());

  // From a package just opened, and then from one just written: each time
  // one entry changes and the others are copied in their compressed form.
  auto opened = read_deck_archive(first.path);
  ASSERT_TRUE(opened.ok()) << opened.error();
  DeckStore store{std::move(*opened)};
  DeckArchive& archive = *store.archive();
  // Round 0 saves over a package that was read; rounds 1 and 2 save over the one the round before
  // wrote. The package form is checked each time because copied records move when a.html changes
  // length.
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(write_in_deck(store, "a.html", "<p>round " + std::to_string(round) + "</p>").ok());
    ASSERT_TRUE(rebuild_odsl(archive.path, archive).ok());
    expect_package_form(archive.path, kSampleOrder);
    EXPECT_EQ(reopened(archive.path), as_written(archive.entries)) << round;

    // The same entries compressed afresh give the same bytes.
    DeckArchive fresh{dir / "fresh.ovdk", archive.entries, nullptr};
    ASSERT_TRUE(rebuild_odsl(fresh.path, fresh).ok());
    // Compared inside EXPECT_TRUE so that a failure does not print two whole binary packages.
    EXPECT_TRUE(file_bytes(fresh.path) == file_bytes(archive.path)) << round;
  }
}

// Deflate stored blocks: at most 65,535 bytes each behind five bytes of
// their own, so already compressed bytes are copied, not squeezed again.
uint64_t stored_blocks(uint64_t n) { return n + 5 * (n == 0 ? 1 : (n + 65534) / 65535); }

// Highly repetitive text, the counterpart of noise(): it deflates to a small part of its size.
std::string prose(size_t n) {
  std::string s;
  while (s.size() < n) s += "Slide text says the same things in the same words, again and again. ";
  // The loop overshoots by up to one sentence, and the cut brings the result to exactly n bytes,
  // which the size checks rely on.
  return s.substr(0, n);
}

// Every entry is deflated; those whose bytes do not shrink are laid out as
// stored blocks, whichever writer makes the package.
void expect_packing(const std::string& path, const std::map<std::string, bool>& squeezed) {
  const std::string zip = file_bytes(path);
  std::map<std::string, bool> got;
  for (const DirRecord& r : central_directory(zip)) {
    if (!squeezed.contains(r.name)) continue;
    EXPECT_EQ(r.method, 8) << r.name;
    // The layout is told from the size alone. An entry is taken as stored blocks when its
    // compressed size is exactly what that layout costs; otherwise it has to be smaller than its
    // content.
    if (r.compressed == stored_blocks(r.size)) {
      got[r.name] = false;
    } else {
      EXPECT_LT(r.compressed, r.size) << r.name;
      got[r.name] = true;
    }
  }
  // Comparing whole maps also catches a named entry that the package does not contain.
  EXPECT_EQ(got, squeezed);
}

// Must be kept in step with packing_entries(). The capitals in photo.JPG check that the kind is
// recognised in any case.
const std::map<std::string, bool> kPacking = {
    {"images/photo.JPG", false},    // a kind that is compressed already
    {"images/still.png", false},    //   even when its bytes would shrink
    {"audio/talk.m4a", false},
    {"models/car.glb", false},
    {"data/noise.bin", false},      // no known kind, and its first part does not shrink
    {"data/table.csv", true},       // no known kind, and it shrinks
    {"a.html", true},
    {"tiny.bin", true},             // too small to judge: deflated as ever
};

EntryMap packing_entries() {
  return {
      {"manifest.json", EntryBytes(R"({"title":"T","slides":[]})")},
      {"images/photo.JPG", EntryBytes(noise(300000, 2))},
      {"images/still.png", EntryBytes(prose(200000))},
      {"audio/talk.m4a", EntryBytes(noise(70000, 3))},
      {"models/car.glb", EntryBytes(std::string())},
      {"data/noise.bin", EntryBytes(noise(400000, 4))},
      {"data/table.csv", EntryBytes(prose(400000))},
      {"a.html", EntryBytes("<p>" + prose(5000) + "</p>")},
      {"tiny.bin", EntryBytes(prose(100))},
  };
}

// Both ways of producing an entry are held to the same table: compressing it for the first save,
// and copying it from the package for the second.
TEST(RebuildOdsl, WhatDoesNotShrinkIsStoredInsideTheDeflateStream) {
  TempDir dir;
  DeckArchive archive{dir / "deck.ovdk", packing_entries(), nullptr};
  ASSERT_TRUE(rebuild_odsl(archive.path, archive).ok());
  expect_packing(archive.path, kPacking);
  EXPECT_EQ(reopened(archive.path), as_written(archive.entries));

  // Saved again, every entry is copied as it lies, with its packing.
  auto opened = read_deck_archive(archive.path);
  ASSERT_TRUE(opened.ok()) << opened.error();
  DeckStore store{std::move(*opened)};
  // Only a.html changes, and its new text still shrinks, so kPacking holds for the second save as
  // well.
  ASSERT_TRUE(write_in_deck(store, "a.html", "<p>" + prose(4000) + " again</p>").ok());
  ASSERT_TRUE(rebuild_odsl(store.archive()->path, *store.archive()).ok());
  expect_packing(archive.path, kPacking);
  EXPECT_EQ(reopened(archive.path), as_written(store.archive()->entries));
}

TEST(RebuildOdsl, StoredEntriesOfAnotherWriterComeOutDeflatedAndWhole) {
  // A package from another zip writer, pictures stored: the first save
  // writes them as deflate stored blocks, taking their check values from
  // the package read, and every byte reads back the same.
  TempDir dir;
  const std::string path = dir / "other.ovdk";
  const std::string photo = noise(150000, 5), page = "<p>" + prose(3000) + "</p>";
  // In these lists the flag after the content says whether make_zip deflates the entry. The photo
  // and the slide are both stored, so neither has deflated bytes that could be copied.
  put_file(path, make_zip({{"mimetype", std::string(kDeckMimetype), false},
                              {"manifest.json", R"({"title":"T","slides":[]})", true},
                              {"images/photo.jpg", photo, false},
                              {"slide.html", page, false}}));
  auto opened = read_deck_archive(path);
  ASSERT_TRUE(opened.ok()) << opened.error();
  DeckStore store{std::move(*opened)};
  // A small change elsewhere, so the photo and the slide reach the new package unchanged in
  // content but in a new form.
  ASSERT_TRUE(write_in_deck(store, "manifest.json", R"({"title":"U","slides":[]})").ok());
  ASSERT_TRUE(rebuild_odsl(path, *store.archive()).ok());
  expect_package_form(path, {"mimetype", "images/photo.jpg", "manifest.json", "slide.html"});
  // The two stored entries must part ways: the photo stays at full size in stored blocks, while
  // the slide's repetitive text is now really compressed.
  expect_packing(path, {{"images/photo.jpg", false}, {"slide.html", true}});
  auto back = reopened(path);
  EXPECT_EQ(back["images/photo.jpg"], photo);
  EXPECT_EQ(back["slide.html"], page);
  EXPECT_EQ(back["manifest.json"], R"({"title":"U","slides":[]})");
}

// An entry's local record as it lies in a package: header, name, any
// extra field and the compressed bytes.
std::string local_record(const std::string& zip, const std::string& name) {
  for (const DirRecord& r : central_directory(zip)) {
    if (r.name != name) continue;
    // The name length is at offset 26 and the extra field length at offset 28 of the local header.
    // They are read there and not from the directory, whose extra field may have a different
    // length.
    const size_t head = 30 + le16(zip, r.local_offset + 26) + le16(zip, r.local_offset + 28);
    return zip.substr(r.local_offset, head + r.compressed);
  }
  // Gives text that no real record equals, so an entry found in only one of two packages shows up
  // as a difference.
  return "(no " + name + ")";
}

// 1980-01-01 00:00:00 where the zip library reads the time, the package's
// own date for every entry.
time_t package_date() {
  // tm_year counts from 1900, so 80 means 1980, and the month is left at 0 for January. A tm_isdst
  // of -1 lets mktime work out daylight saving for the local zone.
  std::tm t{};
  t.tm_year = 80;
  t.tm_mday = 1;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(RebuildOdsl, UnchangedEntriesAreCarriedByteForByte) {
  // Another writer's package in the package's own form, squeezed harder or
  // less hard than this writer squeezes: saving one changed slide carries
  // every other entry as it lay, the other writer's bytes, not ours again.
  TempDir dir;
  const std::string path = dir / "deck.ovdk";
  const time_t t = package_date();
  // The fourth value is the compression level and the fifth the entry's time. Levels 9 and 1 make
  // it likely that compressing an entry again would give other bytes, so a record that stays equal
  // points to a copy.
  put_file(path, make_zip({{"mimetype", std::string(kDeckMimetype), false, 0, t},
                           {"a.html", "<p>" + prose(20000) + "</p>", true, 9, t},
                           {"images/p.png", noise(300000, 3), true, 1, t},
                           {"manifest.json", R"({"title":"T","slides":[]})", true, 9, t},
                           {"z.html", "<p>" + prose(5000) + "</p>", true, 1, t}}));
  // The second round reads what the first one saved, so the other writer's bytes have to survive
  // two saves in a row.
  for (int round = 0; round < 2; ++round) {
    const std::string before = file_bytes(path);
    auto opened = read_deck_archive(path);
    ASSERT_TRUE(opened.ok()) << opened.error();
    DeckStore store{std::move(*opened)};
    ASSERT_TRUE(write_in_deck(store, "z.html", "<p>round " + std::to_string(round) + "</p>").ok());
    ASSERT_TRUE(rebuild_odsl(path, *store.archive()).ok());
    const std::string after = file_bytes(path);
    for (const char* same : {"a.html", "images/p.png", "manifest.json"}) {
      // Header, name and compressed bytes are compared together, but not the position, because an
      // entry may move within the file when another changes length.
      EXPECT_EQ(local_record(after, same), local_record(before, same)) << same << ", round " << round;
    }
    // Shows that the save took effect; without a real change the comparisons above would prove
    // little.
    EXPECT_NE(local_record(after, "z.html"), local_record(before, "z.html"));
    expect_package_form(path, {"mimetype", "a.html", "images/p.png", "manifest.json", "z.html"});
    EXPECT_EQ(reopened(path), as_written(store.archive()->entries));
  }
}

TEST(RebuildOdsl, EntriesOfAnotherFormAreWrittenAfresh) {
  // A zip tool's package: its entries dated when it ran. The first save
  // gives every entry the package's own date instead of carrying the
  // other writer's record as it lies; the bytes read back are the same.
  TempDir dir;
  const std::string path = dir / "deck.ovdk";
  const std::string page = "<p>" + prose(3000) + "</p>", photo = noise(100000, 8);
  put_file(path, make_zip({{"mimetype", std::string(kDeckMimetype), false},
                           {"manifest.json", R"({"title":"T","slides":[]})"},
                           {"images/photo.jpg", photo},
                           {"slide.html", page}}));
  // Guards the premise with the photo, the third entry. If the library had dated it 1980 it would
  // already be in the package's own form, and the test would not reach the case it is for.
  ASSERT_NE(central_directory(file_bytes(path))[2].date, 0x0021) << "the zip library dated it 1980";
  auto opened = read_deck_archive(path);
  ASSERT_TRUE(opened.ok()) << opened.error();
  DeckStore store{std::move(*opened)};
  ASSERT_TRUE(write_in_deck(store, "manifest.json", R"({"title":"U","slides":[]})").ok());
  ASSERT_TRUE(rebuild_odsl(path, *store.archive()).ok());
  // Checks the date of every entry, so a record carried over with the zip tool's date would fail
  // here.
  expect_package_form(path, {"mimetype", "images/photo.jpg", "manifest.json", "slide.html"});
  auto back = reopened(path);
  EXPECT_EQ(back["images/photo.jpg"], photo);
  EXPECT_EQ(back["slide.html"], page);
}

// The deck in memory has the right picture while the file it was saved to no longer does. The next
// save must notice that the file changed and not take compressed bytes from it.
TEST(RebuildOdsl, AFileChangedInPlaceIsNotCopiedFrom) {
  TempDir dir;
  DeckArchive archive{dir / "deck.ovdk", sample_entries(), nullptr};
  ASSERT_TRUE(rebuild_odsl(archive.path, archive).ok());

  // Another program scribbles over the picture's compressed bytes in the
  // very file the deck was written to, a moment later.
  std::string zip = file_bytes(archive.path);
  for (const DirRecord& r : central_directory(zip)) {
    if (r.name != "images/p.png") continue;
    int fd = ::open(archive.path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::string scribble(64, 'x');
    // Lands 100 bytes into the compressed data, after the 30-byte header and the name. The 64
    // bytes overwrite others in place, so the file keeps its length and its directory stays valid.
    ASSERT_EQ(::pwrite(fd, scribble.data(), scribble.size(), r.local_offset + 30 + r.name.size() + 100), 64);
    struct stat st {};
    ::fstat(fd, &st);
    // The access time is kept and the modification time is moved on by one second, so the change
    // shows in the file's times even where the clock that stamps files is coarse.
    timespec later[2] = {st.st_atim, st.st_mtim};
    later[1].tv_sec += 1;
    ::futimens(fd, later);
    ::close(fd);
  }
  // Makes sure the scribble reached the file, in case no entry matched in the loop above.
  ASSERT_NE(file_bytes(archive.path), zip);

  DeckStore store{std::move(archive)};
  ASSERT_TRUE(write_in_deck(store, "a.html", "changed").ok());
  ASSERT_TRUE(rebuild_odsl(store.archive()->path, *store.archive()).ok());
  // The expected bytes come from the entries in memory, so one scribbled byte copied into the new
  // package would fail this.
  EXPECT_EQ(reopened(store.archive()->path), as_written(store.archive()->entries));
}

TEST(RebuildOdsl, ALinkAtThePackagePathIsReplacedAndTheFileItNamedKept) {
  TempDir dir;
  std::filesystem::create_directory(dir / "real");
  DeckArchive old{dir / "real/deck.ovdk", {{"a.html", EntryBytes("old")}}, nullptr};
  ASSERT_TRUE(rebuild_odsl(old.path, old).ok());
  ::symlink((dir / "real/deck.ovdk").c_str(), (dir / "link.ovdk").c_str());

  // Saves through the link's own path. The new package must take the place of the link itself and
  // not be written through to the file in "real".
  DeckArchive archive{dir / "link.ovdk", {{"a.html", EntryBytes("new")}}, nullptr};
  ASSERT_TRUE(rebuild_odsl(archive.path, archive).ok());
  EXPECT_TRUE(S_ISREG(mode_of(dir / "link.ovdk")));
  EXPECT_EQ(reopened(dir / "link.ovdk").at("a.html"), "new");
  EXPECT_EQ(reopened(dir / "real/deck.ovdk").at("a.html"), "old");

  ::symlink((dir / "nothing.ovdk").c_str(), (dir / "dangling.ovdk").c_str());
  DeckArchive dangling{dir / "dangling.ovdk", {}, nullptr};
  // A link whose target does not exist is refused with an error, unlike the link above, which is
  // replaced.
  Status s = rebuild_odsl(dangling.path, dangling);
  EXPECT_EQ(s ? "ok" : s.error(), "cannot write " + dir / "dangling.ovdk" +
                                      ": the link points to nothing usable (No such file or directory (os error 2))");
}

std::string decimal(uint64_t v) { return std::to_string(v); }

// Covers two promises of a save over an existing package: it keeps the file's permissions, and
// when it fails the old file stays as it was.
TEST(RebuildOdsl, ReplacementKeepsModeAndFailsWhole) {
  TempDir dir;
  DeckArchive archive{dir / "deck.ovdk", sample_entries(), nullptr};
  ASSERT_TRUE(rebuild_odsl(archive.path, archive).ok());
  ::chmod(archive.path.c_str(), 0604);
  archive.entries.insert_or_assign("a.html", EntryBytes("v2"));
  ASSERT_TRUE(rebuild_odsl(archive.path, archive).ok());
  // 0604 is an unusual mode, unlikely to come from a default, so finding it again shows it was
  // taken over from the old file. The mask drops the file type bits.
  EXPECT_EQ(mode_of(archive.path) & 07777, 0604u);

  const std::string before = file_bytes(archive.path);
  // Occupies the hundred temporary names that come next, starting one past the number just
  // returned. With process id 4242 and number 7 the name is deck.ovdk.4242-7.tmp. The writer gives
  // up once it has found them all in use.
  uint64_t next = next_temp_number() + 1;
  for (uint64_t n = next; n < next + 100; ++n) {
    put_file(dir / ("deck.ovdk." + decimal(static_cast<uint64_t>(::getpid())) + "-" + decimal(n) + ".tmp"), "");
  }
  archive.entries.insert_or_assign("a.html", EntryBytes("v3"));
  Status s = rebuild_odsl(archive.path, archive);
  EXPECT_EQ(s ? "ok" : s.error(), "cannot write " + archive.path + ": no free temporary name");
  EXPECT_EQ(file_bytes(archive.path), before);

  // The root has no last name part to write to, so it is refused before any file is made.
  DeckArchive root{"/", {}, nullptr};
  Status r = write_deck_archive("/", root);
  EXPECT_EQ(r ? "ok" : r.error(), "/ is not a file path");
}

// ---- A writer killed in the middle -------------------------------------------

int g_stopped_pipe = -1;

// Tells the parent through the pipe that the save has reached the rename, then holds the child
// there until it is killed.
void stop_before_rename(const std::string&) {
  char c = 1;
  (void)!::write(g_stopped_pipe, &c, 1);
  // pause() returns after a signal has been handled, so the loop keeps the child from going on to
  // the rename.
  for (;;) ::pause();
}

TEST(RebuildOdsl, KilledBeforeTheRenameLeavesTheOldPackage) {
  TempDir dir;
  DeckArchive old{dir / "deck.ovdk", sample_entries(), nullptr};
  ASSERT_TRUE(rebuild_odsl(old.path, old).ok());
  const std::string before = file_bytes(old.path);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must leave through _exit or a kill. A normal return would run the rest of the tests
  // a second time and let its copy of TempDir delete the folder the parent still uses.
  if (child == 0) {
    ::close(fds[0]);
    g_stopped_pipe = fds[1];
    set_before_rename_hook(stop_before_rename);
    DeckArchive next{old.path, {{"a.html", EntryBytes(noise(1 << 20, 7))}}, nullptr};
    (void)rebuild_odsl(next.path, next);
    ::_exit(3);  // the hook never lets it get here
  }
  ::close(fds[1]);
  char c = 0;
  // Blocks until the hook has written its byte. The parent has closed its own write end, so a
  // child that dies early gives a read of 0 and a failure here instead of a wait without end.
  ASSERT_EQ(::read(fds[0], &c, 1), 1);  // the new package is complete and flushed
  ::close(fds[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Confirms that the child died from the signal and did not reach _exit(3), which would mean the
  // hook had not stopped it.
  ASSERT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(file_bytes(old.path), before);
  EXPECT_EQ(reopened(old.path), as_written(old.entries));
  // The complete temporary file is still there, beside the untouched one.
  bool temp_left = false;
  for (auto& e : std::filesystem::directory_iterator(dir.path)) {
    // The writer puts its process id in the name, so this prefix matches only files left by the
    // child.
    temp_left |= e.path().filename().string().starts_with("deck.ovdk." + std::to_string(child) + "-");
  }
  EXPECT_TRUE(temp_left);
}

TEST(RebuildOdsl, KilledAnywhereLeavesOldOrNew) {
  TempDir dir;
  // The 4 MiB of noise makes each save long enough for a kill to land in the middle of it.
  DeckArchive old{dir / "deck.ovdk", {{"a.html", EntryBytes("old")}, {"big.bin", EntryBytes(noise(4 << 20, 3))}},
                  nullptr};
  ASSERT_TRUE(rebuild_odsl(old.path, old).ok());
  const EntryMap fresh{{"a.html", EntryBytes("new")}, {"big.bin", EntryBytes(noise(4 << 20, 4))}};
  const auto old_contents = as_written(old.entries);
  const auto new_contents = as_written(fresh);

  // A fixed seed gives the same series of waits in each run, though where a kill lands still
  // depends on the machine.
  std::mt19937 rng(11);
  for (int round = 0; round < 12; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Swaps the new and the old package in turn until killed. The parent waits between 1 and
      // about 61 milliseconds, so the kill can fall in either save or between two.
      for (;;) {
        DeckArchive next{old.path, fresh, nullptr};
        (void)rebuild_odsl(next.path, next);
        DeckArchive back{old.path, old.entries, nullptr};
        (void)rebuild_odsl(back.path, back);
      }
    }
    ::usleep(1000 + rng() % 60000);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    auto now = reopened(old.path);
    // Whatever the moment, the path must hold one of the two complete packages. An unreadable one
    // shows as "refused" in the message.
    EXPECT_TRUE(now == old_contents || now == new_contents) << "round " << round << ": " << now.begin()->first;
  }
}

// ---- Reading ------------------------------------------------------------------

TEST(ReadDeckArchive, SkipsUnsafeAndFolderEntries) {
  TempDir dir;
  put_file(dir / "deck.ovdk", make_zip({
                                  {"a.html", "A"},
                                  {"../evil", "E"},
                                  {"/abs", "E"},
                                  {"x\\y", "E"},
                                  {"dir/", ""},
                                  {"./b.html", "first"},
                                  {"b.html", "second"},
                                  {"./c.html", "C"},
                              }));
  ::testing::internal::CaptureStderr();
  // Entry names are normalised before they are stored: "./c.html" becomes "c.html", and "./b.html"
  // meets "b.html", where the later entry wins. The folder entry is dropped without a warning.
  auto entries = reopened(dir / "deck.ovdk");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[ovradeck:warn] skipping unsafe zip entry \"../evil\": Invalid path component in filename: ../evil\n"
            "[ovradeck:warn] skipping unsafe zip entry \"/abs\": Invalid path component in filename: /abs\n"
            "[ovradeck:warn] skipping unsafe zip entry \"x\\\\y\": Invalid filename (backslash not allowed): x\\y\n");
  EXPECT_EQ(entries, (std::map<std::string, std::string>{{"a.html", "A"}, {"b.html", "second"}, {"c.html", "C"}}));
}

TEST(ReadDeckArchive, Refusals) {
  TempDir dir;
  put_file(dir / "text.ovdk", "not a zip at all, only some text");
  struct Case {
    std::string path;
    std::string starts;
  };
  const Case cases[] = {
      {dir / "none.ovdk", "Failed to open " + dir / "none.ovdk" + ": No such file or directory (os error 2)"},
      {dir / "text.ovdk", "Invalid .odsl archive: i/o error: not a readable zip package: "},
  };
  for (const Case& c : cases) {
    auto r = read_deck_archive(c.path);
    ASSERT_FALSE(r.ok());
    // Only the beginning is compared, because the rest of the message for the text file gives
    // further detail that the test does not fix.
    EXPECT_EQ(r.error().substr(0, c.starts.size()), c.starts);
  }
}

// An entry whose compressed bytes no reader can inflate.
TEST(ReadDeckArchive, AnEntryThatCannotBeReadIsAnArchiveEntryFailure) {
  TempDir dir;
  std::string zip = make_zip({{"mimetype", std::string(kDeckMimetype), false},
                              {"manifest.json", R"({"slides":[]})"},
                              {"a.html", noise(4000, 7)}});
  for (const DirRecord& r : central_directory(zip)) {
    if (r.name != "a.html") continue;
    // Finds where the compressed bytes begin, past the fixed header, the name and any extra field.
    size_t data = r.local_offset + 30 + le16(zip, r.local_offset + 26) + le16(zip, r.local_offset + 28);
    // The low three bits of 0xFF announce a final block of the reserved type 3, which a deflate
    // reader must reject. The length does not change, so the directory still reads well and only
    // this entry fails.
    for (size_t i = 0; i < 16; ++i) zip[data + i] = static_cast<char>(0xFF);
  }
  put_file(dir / "odd.ovdk", zip);
  auto r = read_deck_archive(dir / "odd.ovdk");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().substr(0, 30), "Failed to read archive entry: ") << r.error();
}

// Files this process holds open below `folder`, and how many of them are
// deleted files.
struct HeldFiles {
  // Counts the deleted files too, so `deleted` is never larger than `open`.
  int open = 0;
  int deleted = 0;
};
// Reads the links in /proc/self/fd, so it works on Linux only. The kernel adds " (deleted)" to the
// target of a descriptor whose file no longer has a name.
HeldFiles held_below(const std::string& folder) {
  HeldFiles out;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    // A descriptor may be gone by the time its link is read; the error code lets the loop skip it
    // instead of throwing.
    std::error_code ec;
    std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    // The added slash keeps a sibling folder out: below "/tmp/a" a file in "/tmp/ab" does not
    // count.
    if (ec || !target.starts_with(folder + "/")) continue;
    ++out.open;
    if (target.ends_with(" (deleted)")) ++out.deleted;
  }
  return out;
}

// A package being copied from may stay open after a newer one has replaced it. This checks that
// such files are let go of, so that a long session does not pile up descriptors and the disk space
// of deleted packages.
TEST(RebuildOdsl, ManySavesHoldOnlyTheCurrentPackage) {
  TempDir dir;
  EntryMap entries = sample_entries();
  for (int i = 0; i < 8; ++i) entries.insert_or_assign("images/big" + std::to_string(i) + ".png", EntryBytes(noise(2 << 20, 10 + i)));
  for (int i = 0; i < 10; ++i) entries.insert_or_assign("s" + std::to_string(i) + ".html", EntryBytes("<p>slide</p>"));
  {
    DeckArchive first{dir / "deck.ovdk", entries, nullptr};
    ASSERT_TRUE(rebuild_odsl(first.path, first).ok());
  }
  auto opened = read_deck_archive(dir / "deck.ovdk");
  ASSERT_TRUE(opened.ok()) << opened.error();
  DeckStore store{std::move(*opened)};
  DeckArchive& archive = *store.archive();
  for (int round = 0; round < 50; ++round) {
    // Each save changes another slide; every fifth adds a picture.
    ASSERT_TRUE(write_in_deck(store, "s" + std::to_string(round % 10) + ".html", "<p>" + std::to_string(round) + "</p>").ok());
    // Rounds 0, 5 and so on up to 45 add a 1 MiB picture each, ten in all, so the package grows
    // while it is being saved over.
    if (round % 5 == 0) {
      ASSERT_TRUE(write_in_deck(store, "images/new" + std::to_string(round) + ".png", noise(1 << 20, 100 + round)).ok());
    }
    ASSERT_TRUE(rebuild_odsl(archive.path, archive).ok());
  }
  // Files let go of are closed on the writer's own thread.
  wait_for_released_packages();
  HeldFiles held = held_below(dir.path);
  // Must come after the wait above; before it, a replaced package could still be open and be
  // counted here.
  EXPECT_EQ(held.deleted, 0);
  // One open file is allowed, the current package, from which the next save may copy.
  EXPECT_LE(held.open, 1);
  EXPECT_EQ(reopened(archive.path), as_written(archive.entries));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
  // Also shows that fifty saves left no temporary file behind.
  EXPECT_EQ(names, std::vector<std::string>{"deck.ovdk"});
}

// Checks both sides of the limit: 20,000 entries open, and one more is refused with the count in
// the message.
TEST(ReadDeckArchive, EntryCountLimit) {
  TempDir dir;
  std::vector<ZipEntry> entries;
  for (int i = 0; i < 20000; ++i) entries.push_back({"e" + std::to_string(i), "", false});
  put_file(dir / "full.ovdk", make_zip(entries));
  entries.push_back({"one-more", "", false});
  put_file(dir / "over.ovdk", make_zip(entries));

  auto full = read_deck_archive(dir / "full.ovdk");
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full->entries.size(), 20000u);
  auto over = read_deck_archive(dir / "over.ovdk");
  EXPECT_EQ(over ? "ok" : over.error(), dir / "over.ovdk" + " has 20001 entries, more than a deck can hold");
}

// A package whose directory claims these sizes for small real entries.
std::string claiming(const std::vector<uint32_t>& sizes) {
  std::vector<ZipEntry> entries;
  for (size_t i = 0; i < sizes.size(); ++i) entries.push_back({"m" + std::to_string(i) + ".bin", "tiny"});
  std::string zip = make_zip(entries);
  auto records = central_directory(zip);
  // Offset 24 of a directory record holds the entry's uncompressed size as four little-endian
  // bytes. Only this claim is changed; the content stays at the four bytes of "tiny".
  for (size_t i = 0; i < sizes.size(); ++i) put_le32(zip, records[i].record_offset + 24, sizes[i]);
  return zip;
}

// The packages are tiny and only claim to be large, so the limits are tested without gigabytes of
// data, and the refusal has to come from the sizes in the directory.
TEST(ReadDeckArchive, SizeLimitsFromTheDirectory) {
  TempDir dir;
  const uint32_t kMiB = 1 << 20;
  struct Case {
    std::vector<uint32_t> sizes;
    std::string expected;
  };
  // One entry may claim at most 256 MiB, and the message names the first one above that. In the
  // third case no entry is too large alone, but 4 x 256 MiB plus one byte passes 1 GiB. The last
  // adds up to 1,200 MiB from entries of 200 MiB.
  const Case cases[] = {
      {{256 * kMiB + 1}, "m0.bin in " + dir / "p.ovdk" + " is too large to open"},
      {{4, 256 * kMiB + 1}, "m1.bin in " + dir / "p.ovdk" + " is too large to open"},
      {{256 * kMiB, 256 * kMiB, 256 * kMiB, 256 * kMiB, 1}, dir / "p.ovdk" + " unpacks to more than a deck can hold"},
      {{200 * kMiB, 200 * kMiB, 200 * kMiB, 200 * kMiB, 200 * kMiB, 200 * kMiB},
       dir / "p.ovdk" + " unpacks to more than a deck can hold"},
  };
  for (const Case& c : cases) {
    put_file(dir / "p.ovdk", claiming(c.sizes));
    auto r = read_deck_archive(dir / "p.ovdk");
    EXPECT_EQ(r ? "ok" : r.error(), c.expected);
  }
}

// ---- Packing a folder deck -------------------------------------------------------

TEST(WritePackage, ManifestThenListOneEntryPerName) {
  TempDir dir;
  ASSERT_TRUE(write_package(dir / "p.ovdk", "{}",
                            {{"s1.html", "1"}, {"manifest.json", "2"}, {"s1.html", "3"}, {"images/a.png", "4"}})
                  .ok());
  expect_package_form(dir / "p.ovdk", {"mimetype", "manifest.json", "s1.html", "images/a.png"});
  auto back = reopened(dir / "p.ovdk");
  EXPECT_EQ(back.at("manifest.json"), "{}");
  EXPECT_EQ(back.at("s1.html"), "1");
}

// Holds this second writer to the same packing table as rebuild_odsl.
TEST(WritePackage, WhatDoesNotShrinkIsStoredInsideTheDeflateStream) {
  TempDir dir;
  std::vector<std::pair<std::string, std::string>> files;
  for (auto& [name, bytes] : packing_entries()) {
    // The manifest is an argument of its own here, so the list goes without it.
    if (name != "manifest.json") files.emplace_back(name, bytes.str());
  }
  ASSERT_TRUE(write_package(dir / "p.ovdk", "{}", files).ok());
  expect_packing(dir / "p.ovdk", kPacking);
  auto back = reopened(dir / "p.ovdk");
  for (const auto& [name, bytes] : files) EXPECT_EQ(back.at(name), bytes) << name;
}

// The order follows the deck: manifest, then each slide with its facilitator file, then images,
// data and pptx, and the global style sheet last. Other files, such as notes.txt, stay behind.
TEST(PackDeck, FolderDeckInItsOrder) {
  TempDir dir;
  const std::string deck = dir / "deck";
  put_file(deck + "/manifest.json", "ignored: the manifest record is written");
  put_file(deck + "/a.html", "A");
  put_file(deck + "/f.html", "F");
  put_file(deck + "/global.css", "g{}");
  put_file(deck + "/notes.txt", "not a deck file");
  put_file(deck + "/images/x.png", "X");
  put_file(deck + "/data/d.csv", "D");
  put_file(deck + "/pptx/src.pptx", "P");
  Manifest m;
  m.title = "T";
  m.slides.resize(2);
  // The leading "./" must not reach the package, where the entry is expected as "a.html".
  m.slides[0].file = "./a.html";
  m.slides[0].facilitator = "f.html";
  // This file is never created. A slide that is absent costs a warning and its entry, but the save
  // still succeeds.
  m.slides[1].file = "b.html";
  DeckStore store{DeckFolder{deck}};

  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(pack_deck(dir / "out.ovdk", store, m).ok());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[ovradeck:warn] save: slide b.html is missing, not carried\n");
  expect_package_form(dir / "out.ovdk", {"mimetype", "manifest.json", "a.html", "f.html", "images/x.png",
                                         "data/d.csv", "pptx/src.pptx", "global.css"});
  // The manifest comes from the record in memory; the text put in the folder's manifest.json is
  // not used.
  EXPECT_NE(reopened(dir / "out.ovdk").at("manifest.json").find("\"title\": \"T\""), std::string::npos);

  // A slide name that climbs out of the folder is an error that stops the save, unlike the absent
  // slide above.
  m.slides[1].file = "../b.html";
  Status s = pack_deck(dir / "out.ovdk", store, m);
  EXPECT_EQ(s ? "ok" : s.error(), "Invalid path component in filename: ../b.html");
}

// A picture reached through a link inside the deck travels with it; one
// that leads out of the deck stops Save As before a file is written.
TEST(PackDeck, FolderDeckLinksInsideTheDeckAreCarriedAndOnesLeadingOutRefused) {
  TempDir dir;
  const std::string deck = dir / "deck";
  put_file(deck + "/a.html", "A");
  put_file(deck + "/data/real.png", "R");
  put_file(dir / "outside/x.png", "X");
  std::filesystem::create_directories(deck + "/images");
  ASSERT_EQ(::symlink((deck + "/data/real.png").c_str(), (deck + "/images/shown.png").c_str()), 0);
  Manifest m;
  m.slides.resize(1);
  m.slides[0].file = "a.html";
  DeckStore store{DeckFolder{deck}};
  ASSERT_TRUE(pack_deck(dir / "in.ovdk", store, m).ok());
  // The package holds the target's bytes under the link's name, so it no longer depends on the
  // link.
  EXPECT_EQ(reopened(dir / "in.ovdk").at("images/shown.png"), "R");

  ASSERT_EQ(::symlink((dir / "outside/x.png").c_str(), (deck + "/images/x.png").c_str()), 0);
  Status s = pack_deck(dir / "out.ovdk", store, m);
  EXPECT_EQ(s ? "ok" : s.error(), "images/x.png is outside the presentation folder");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.ovdk"));
}

TEST(IsDeckFile, ExtensionInAnyCase) {
  struct Case {
    const char* path;
    bool deck;
  };
  // The extension counts in any case and only at the end of a file name. A name that is nothing
  // but ".ovdk" is a hidden file without an extension, and a trailing slash means a folder.
  const Case cases[] = {
      {"/d/talk.ovdk", true},  {"talk.OVDK", true},   {"x/t.OdSl", true},    {"t.odsl/", false},
      {"/d/talk.pptx", false}, {".ovdk", false},      {"/d/.ovdk", false},   {"a.b.ovdk", true},
      {"ovdk", false},         {"t.ovdkx", false},    {"t.\xC3\xA9vdk", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_deck_file(c.path), c.deck) << c.path;
}

// ---- The watcher's part ---------------------------------------------------------

class FakeWatch final : public DeckWatch {
 public:
  // When true, writes to any path are reported as held back.
  bool held = false;
  bool watched = true;
  int announced = 0;
  std::vector<std::string> refreshed;
  // The version each writer handed over with its record, none when it
  // handed none.
  std::vector<std::optional<watch::FileVersion>> versions;
  FileLock lock = std::make_shared<std::mutex>();

  bool write_held(const std::string&) override { return held; }
  FileLock file_lock_for(const std::string&) override { return watched ? lock : nullptr; }
  // Both overloads add one item to each list, so an empty version at some index means that the
  // writer recorded that save without handing a version over.
  void refresh_fingerprint(const std::string& id) override {
    refreshed.push_back(id);
    versions.emplace_back();
  }
  void refresh_fingerprint(const std::string& id, const watch::FileVersion& written) override {
    refreshed.push_back(id);
    versions.emplace_back(written);
  }
  void announce_write_held() override { ++announced; }
};

// Installs a watcher for the length of a scope and clears it even when an ASSERT leaves the test
// early. Declare it after the watcher it points to, so that it is destroyed first and the global
// pointer does not outlive the object.
struct WatchInstalled {
  explicit WatchInstalled(DeckWatch* w) { set_running_watcher(w); }
  ~WatchInstalled() { set_running_watcher(nullptr); }
};

// These two carry the watcher in to the hook and its finding back out, since the hook is handed
// only a path.
FakeWatch* g_watch_seen = nullptr;
bool g_locked_during_write = false;

void note_lock(const std::string&) {
  g_locked_during_write = !g_watch_seen->lock->try_lock();
  if (!g_locked_during_write) g_watch_seen->lock->unlock();
}

// A held save still returns ok. Callers learn of it through the announcement, and neither a file
// nor a record of a write may result.
TEST(RebuildOdsl, HeldWritesNothingAndSaysSo) {
  TempDir dir;
  FakeWatch watch;
  watch.held = true;
  WatchInstalled installed(&watch);
  DeckArchive archive{dir / "deck.ovdk", sample_entries(), nullptr};
  ASSERT_TRUE(rebuild_odsl(archive.path, archive).ok());
  EXPECT_FALSE(exists_no_follow(archive.path));
  EXPECT_EQ(watch.announced, 1);
  EXPECT_TRUE(watch.refreshed.empty());
}

TEST(RebuildOdsl, WatchedWriteHoldsTheFileLockAndRecordsIt) {
  TempDir dir;
  FakeWatch watch;
  WatchInstalled installed(&watch);
  g_watch_seen = &watch;
  set_before_rename_hook(note_lock);
  DeckArchive archive{dir / "deck.ovdk", sample_entries(), nullptr};
  Status s = rebuild_odsl(archive.path, archive);
  // Cleared before the assertion below, which could leave the test early and let the hook act in
  // later ones.
  set_before_rename_hook(nullptr);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_TRUE(g_locked_during_write);
  EXPECT_EQ(watch.refreshed, std::vector<std::string>{archive.path});

  // A failed write records nothing.
  uint64_t next = next_temp_number() + 1;
  for (uint64_t n = next; n < next + 100; ++n) {
    put_file(dir / ("deck.ovdk." + decimal(static_cast<uint64_t>(::getpid())) + "-" + decimal(n) + ".tmp"), "");
  }
  EXPECT_FALSE(rebuild_odsl(archive.path, archive).ok());
  // Still the one record from the successful save above.
  EXPECT_EQ(watch.refreshed.size(), 1u);
}

TEST(RebuildOdsl, WatchedSavesHandOverTheVersionTheyWrote) {
  // Each save hands the watcher the version of the file it wrote, read back
  // as it went and taken on from the file before where the two begin alike;
  // it must be the version a reading of the file gives, wherever the change
  // lies: at the end, in the middle, at the very start (so that everything
  // after it moves), nowhere but the manifest, or an entry gone.
  TempDir dir;
  FakeWatch watch;
  WatchInstalled installed(&watch);
  const std::string path = dir / "deck.ovdk";
  EntryMap entries = {{"manifest.json", EntryBytes(R"({"title":"T","slides":[]})")}};
  for (int i = 0; i < 4; ++i) {
    // Four pictures of 5 MiB each give the package a long stretch that stays the same between
    // saves, so there is something to take on from the earlier file.
    entries.insert_or_assign("images/p" + std::to_string(i) + ".png", EntryBytes(noise(5 << 20, 20 + i)));
  }
  for (const char* slide : {"b.html", "m.html", "z.html"}) entries.insert_or_assign(slide, EntryBytes("<p>slide</p>"));
  {
    DeckArchive first{path, entries, nullptr};
    ASSERT_TRUE(write_deck_archive(path, first).ok());
  }
  // Read while the watcher runs, as the program reads: the saves after it
  // may take on from the digest of the file read.
  auto opened = read_deck_archive(path);
  ASSERT_TRUE(opened.ok()) << opened.error();
  // The reader must have noted the version of the file it read, which the first save below can
  // then build on.
  ASSERT_TRUE(opened->read_as.has_value());
  DeckStore store{std::move(*opened)};
  struct Step {
    const char* what;
    std::function<Status()> change;
  };
  // The steps build on each other in one store. Names sort as a.html, b.html, the images, m.html,
  // manifest.json, z.html, so each step decides how much of the package before the change stays
  // equal.
  const std::vector<Step> steps = {
      {"a slide at the end", [&] { return write_in_deck(store, "z.html", "<p>end</p>"); }},
      {"a slide again", [&] { return write_in_deck(store, "z.html", "<p>end again</p>"); }},
      {"a picture in the middle", [&] { return write_in_deck(store, "images/p2.png", noise(3 << 20, 40)); }},
      {"the manifest alone", [&] { return write_in_deck(store, "manifest.json", R"({"title":"U","slides":[]})"); }},
      {"an entry first of all", [&] { return write_in_deck(store, "a.html", "<p>first</p>"); }},
      {"the same again", [&] { return write_in_deck(store, "manifest.json", R"({"title":"V","slides":[]})"); }},
      {"an entry gone", [&] { return remove_deck_file(store, "images/p0.png"); }},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(step.change().ok()) << step.what;
    // Emptied just before the save, so that the single version expected afterwards belongs to this
    // step.
    watch.versions.clear();
    ASSERT_TRUE(rebuild_odsl(path, *store.archive()).ok()) << step.what;
    ASSERT_EQ(watch.versions.size(), 1u) << step.what;
    ASSERT_TRUE(watch.versions[0].has_value()) << step.what << ": no version handed over";
    // Reads the file afresh as an independent reference for the version the writer worked out
    // while saving.
    auto read = watch::read_version(path);
    ASSERT_TRUE(read) << read.failure.text;
    EXPECT_EQ(*watch.versions[0], *read.value) << step.what;
  }
  EXPECT_EQ(reopened(path), as_written(store.archive()->entries));
}

// ---- Save As ------------------------------------------------------------------------

struct ScratchDeck {
  TempDir dir;
  AppStateLock state;
  std::string folder = dir / "scratch";
  ScratchDeck() {
    put_file(folder + "/s.html", "<p>s</p>");
    // The lock lasts only to the end of the constructor, so a test can take it again.
    auto g = state.lock();
    AppState& s = **g;
    s.store.where = DeckFolder{folder};
    s.manifest.emplace();
    s.manifest->title = "T";
    s.manifest->slides.resize(1);
    s.manifest->slides[0].file = "s.html";
    s.scratch = true;
    s.pptx_origin = "/d/from.pptx";
  }
};

// A Save As moves the open deck into the new package: the store changes from folder to archive,
// the scratch folder is deleted, and the scratch flag and the pptx origin are cleared.
TEST(WriteDeckPackage, WritesReadsBackAndLeavesTheScratchFolder) {
  ScratchDeck d;
  auto r = write_deck_package(d.state, d.dir / "talk.txt");
  ASSERT_TRUE(r.ok()) << r.error();
  // The extension is added after ".txt" and does not replace it, and the answer is the path really
  // written.
  EXPECT_EQ(*r, d.dir / "talk.txt.ovdk");
  EXPECT_FALSE(exists_no_follow(d.folder));
  auto g = d.state.lock();
  const AppState& s = **g;
  ASSERT_TRUE(s.store.archive());
  EXPECT_EQ(s.store.archive()->path, d.dir / "talk.txt.ovdk");
  EXPECT_EQ(s.store.archive()->entries.at("s.html").str(), "<p>s</p>");
  EXPECT_FALSE(s.scratch);
  EXPECT_FALSE(s.pptx_origin);
  // The grant is stored under the canonical path, so a lookup has to use the same form.
  EXPECT_TRUE(s.granted.contains(*canonical_path(d.dir / "talk.txt.ovdk")));
}

// Three outcomes that write no package: no name chosen, a pptx name in any case, which is answered
// and remembered for an export, and a name that is not a file name.
TEST(WriteDeckPackage, NamesThatWriteNoPackage) {
  ScratchDeck d;
  struct Case {
    std::optional<std::string> chosen;
    std::string expected;
  };
  const Case cases[] = {
      {std::nullopt, "nothing"},
      {d.dir / "talk.PPTX", "answer " + d.dir / "talk.PPTX"},
      {"..", "error: That is not a file name"},
      {d.dir / "..", "error: That is not a file name"},
  };
  for (const Case& c : cases) {
    auto r = write_deck_package(d.state, c.chosen);
    // Folds the nested result into one string: a failure, a path, or a success without a path.
    std::string got = !r ? "error: " + r.error() : *r ? "answer " + **r : "nothing";
    EXPECT_EQ(got, c.expected);
  }
  EXPECT_FALSE(exists_no_follow(d.dir / "talk.PPTX"));
  auto g = d.state.lock();
  // The pptx path is still granted after the refused names that follow it in the table.
  EXPECT_EQ((*g)->granted_export, d.dir / "talk.PPTX");
  EXPECT_TRUE((*g)->store.folder());
}

// A hold is an error for Save As, while rebuild_odsl alone reports ok. Treating it as a success
// would switch the open deck to a package that was never written and give up the scratch folder.
TEST(WriteDeckPackage, HeldTargetKeepsTheOpenDeck) {
  ScratchDeck d;
  FakeWatch watch;
  watch.held = true;
  WatchInstalled installed(&watch);
  auto r = write_deck_package(d.state, d.dir / "talk.ovdk");
  EXPECT_EQ(r ? "ok" : r.error(),
            d.dir / "talk.ovdk" + " was changed by another program; keep or reload that version before saving over it");
  EXPECT_EQ(watch.announced, 1);
  EXPECT_FALSE(exists_no_follow(d.dir / "talk.ovdk"));
  auto g = d.state.lock();
  EXPECT_TRUE((*g)->store.folder());
  EXPECT_TRUE((*g)->scratch);
}

// A fresh state has no deck open, and that is reported although the path given is a usable one.
TEST(WriteDeckPackage, NoDeck) {
  AppStateLock state;
  auto r = write_deck_package(state, std::string("/tmp/x.ovdk"));
  EXPECT_EQ(r ? "ok" : r.error(), "No presentation loaded");
}

}  // namespace
