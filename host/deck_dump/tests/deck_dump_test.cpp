/*
 * Checks the dump from the outside, through dump_deck and the report or error it returns. Apart
 * from the test that reads a corpus of existing files, each test builds its decks in a TempDir,
 * which removes them when the test ends. write_folder and write_zip turn the same list of names
 * and contents into either form of deck, so one table of cases can cover both routes. Expected
 * reports are written out in full, so a change in wording, order or line ends shows up in the
 * cases that contain it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "ovra/deck_dump.h"
#include "ovra/test/corpus.h"

namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

class TempDir {
 public:
  TempDir() {
    // A writable array rather than a string literal, because mkdtemp replaces the X characters in
    // place with the name it made.
    char tmpl[] = "/tmp/ovra-dump-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  // remove_all deletes a symbolic link itself and not what it points to, so the tests may leave
  // links in the folder.
  ~TempDir() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void write_folder(const std::string& root, const Files& files) {
  for (const auto& [name, bytes] : files) {
    fs::path p = fs::path(root) / name;
    // Makes the root as well as the folders in a name such as "d/Y.CSV", so callers can pass a
    // root that does not exist yet.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
}

void write_zip(const std::string& path, const Files& files) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  // A failed ASSERT in this helper returns from the helper only; the test that called it carries
  // on and is marked as failed.
  ASSERT_NE(z, nullptr);
  for (const auto& [name, bytes] : files) {
    // The final 0 tells libzip not to take ownership of the buffer. It is read only when the
    // archive is closed, so `files` must stay alive and unchanged until zip_close below.
    zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8), 0);
  }
  // libzip writes the package to disk at this point, so a test may open it only after this has
  // succeeded.
  ASSERT_EQ(zip_close(z), 0);
}

struct ReportCase {
  const char* what;
  Files files;
  std::string report;
};

// Each case dumps the same files as a folder and as a package; the two
// reports must be identical and as expected.
TEST(DeckDump, FolderAndPackageGiveTheSameReport) {
  // The cases pin the less obvious rules. A title of 5 is left out while a null theme is printed,
  // and of the author only the name appears. Numbers are written anew, so 2.50 comes out as 2.5,
  // and object keys come out sorted. Notes of white space alone print nothing. The checksum of the
  // empty img.png is the starting value of the hash, as no byte has changed it. The byte 0xFF in
  // bad.txt becomes the three bytes of the replacement character.
  const ReportCase cases[] = {
      {"the small example",
       {{"manifest.json", R"({"title":"T","slides":[{"title":"A","file":"a.html"}]})"},
        {"a.html", "<p>x</p>\n"},
        {"img.png", ""}},
       "=== deck ===\ntitle: T\nslides: 1\n\n=== slide 1 : A (a.html) ===\n\n<p>x</p>\n\n"
       "=== other files ===\nimg.png: 0 bytes, checksum cbf29ce484222325\n"},
      {"a manifest that is not an object",
       {{"manifest.json", "[1,2]"}},
       "=== deck ===\nslides: 0\n"},
      {"shown and hidden deck fields",
       {{"manifest.json",
         R"({"title":5,"description":"D","aspect_ratio":"16:9","author":{"name":"Ann","email":"a@b"},)"
         R"("theme":null,"fields":{"b":1,"a":[true]},"slide_size":{"width":1920.0},"show":{},"slides":{}})"}},
       "=== deck ===\ndescription: D\naspect_ratio: 16:9\nauthor: Ann\ntheme: null\n"
       "fields: {\"a\":[true],\"b\":1}\nslide_size: {\"width\":1920.0}\nshow: {}\nslides: 0\n"},
      {"slide settings, notes and comments",
       {{"manifest.json",
         R"({"slides":[{"title":"A","file":"a.html","transition":"fade","duration_seconds":5,)"
         R"("advance":{"mode":"after","seconds":2.50},"hidden":true,"notes":"one\ntwo",)"
         R"("comments":[{"id":"c1","text":"hi"},7]},{"file":"b.html","notes":"  \n \t"}]})"},
        {"a.html", "<p>a</p>"},
        {"b.html", "<p>b</p>\n"}},
       "=== deck ===\nslides: 2\n\n=== slide 1 : A (a.html) ===\ntransition: \"fade\"\n"
       "duration_seconds: 5\nadvance: {\"mode\":\"after\",\"seconds\":2.5}\nhidden: true\n"
       "notes: one\nnotes: two\ncomment: {\"id\":\"c1\",\"text\":\"hi\"}\ncomment: 7\n\n<p>a</p>"
       "\n=== slide 2 :  (b.html) ===\n\n<p>b</p>\n"},
      {"a slide file with ./ is missing and its file is listed",
       {{"manifest.json", R"({"slides":[{"title":"A","file":"./a.html"}]})"}, {"a.html", "<p>x</p>"}},
       "=== deck ===\nslides: 1\n\n=== slide 1 : A (./a.html) ===\n\n(slide file is missing from the deck)"
       "\n=== other files ===\n\n--- a.html ---\n<p>x</p>\n"},
      {"a missing first slide is closed by the next slide's heading",
       {{"manifest.json", R"({"slides":[{"title":"A","file":"gone.html"},{"title":"B","file":"b.html"}]})"},
        {"b.html", "<p>b</p>\n"}},
       "=== deck ===\nslides: 2\n\n=== slide 1 : A (gone.html) ===\n\n(slide file is missing from the deck)"
       "\n=== slide 2 : B (b.html) ===\n\n<p>b</p>\n"},
      {"two slides share a file",
       {{"manifest.json", R"({"slides":[{"file":"a.html"},{"file":"a.html"}]})"}, {"a.html", "A\n"}},
       "=== deck ===\nslides: 2\n\n=== slide 1 :  (a.html) ===\n\nA\n\n=== slide 2 :  (a.html) ===\n\nA\n"},
      {"text and other files by ending",
       {{"manifest.json", R"({"slides":[]})"},
        {"X.MD", "# x"},
        {"d/Y.CSV", "a,b\n"},
        {"z.svgz", "abc"},
        {"w.markdown", "m"},
        {"bad.txt", "ok\xFFok"}},
       "=== deck ===\nslides: 0\n\n=== other files ===\n\n--- X.MD ---\n# x\n"
       "\n--- bad.txt ---\nok\xEF\xBF\xBDok\n\n--- d/Y.CSV ---\na,b\n"
       "w.markdown: 1 bytes, checksum af63e04c8601f358\nz.svgz: 3 bytes, checksum e71fa2190541574b\n"},
  };
  for (const auto& c : cases) {
    // The package gets a folder of its own; inside the dumped folder it would be listed as one
    // more file of the deck.
    TempDir folder, pkgdir;
    write_folder(folder.path(), c.files);
    std::string pkg = pkgdir.path() + "/deck.ovdk";
    write_zip(pkg, c.files);
    auto a = ovra::dump_deck(folder.path());
    auto b = ovra::dump_deck(pkg);
    ASSERT_TRUE(a.ok()) << c.what << ": " << a.error();
    ASSERT_TRUE(b.ok()) << c.what << ": " << b.error();
    EXPECT_EQ(*a, c.report) << c.what;
    EXPECT_EQ(*a, *b) << c.what;
  }
}

// Both leading "./" pairs of the manifest's name must go before it can be found. The "dir/" entry
// is a folder and is not listed. The expected text has no final line end, because the slide's "A"
// has none and no section follows to add it.
TEST(DeckDump, PackageNamesLoseLeadingDotSlashes) {
  TempDir d;
  std::string pkg = d.path() + "/deck.odsl";
  write_zip(pkg, {{"././manifest.json", R"({"slides":[{"file":"a.html"}]})"}, {"./a.html", "A"}, {"dir/", ""}});
  auto r = ovra::dump_deck(pkg);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, "=== deck ===\nslides: 1\n\n=== slide 1 :  (a.html) ===\n\nA");
}

// The cases fail at successive stages: opening the path, opening the package, finding the manifest
// and parsing it. The exact text is compared because it shows which stage refused.
TEST(DeckDump, Refusals) {
  TempDir d;
  std::string notzip = d.path() + "/x.ovdk";
  std::ofstream(notzip) << "just text, not a package";
  std::string nomanifest = d.path() + "/nomanifest";
  write_folder(nomanifest, {{"a.html", "x"}});
  std::string bom = d.path() + "/bom";
  // The byte order mark is not skipped, so the parser stops at the very first column.
  write_folder(bom, {{"manifest.json", "\xEF\xBB\xBF{}"}});
  std::string badjson = d.path() + "/bad";
  // The column can be counted on the second line: two spaces, seven characters of "title" with its
  // quotes, the colon at 10, a space at 11 and the brace at 12.
  write_folder(badjson, {{"manifest.json", "{\n  \"title\": }"}});
  struct {
    std::string path, error;
  } cases[] = {
      {d.path() + "/no/such", d.path() + "/no/such: No such file or directory (os error 2)"},
      {notzip, "not a readable deck: i/o error: not a readable zip package: "
               "there is no end-of-directory record at its end"},
      {nomanifest, "no manifest.json, so this is not a deck"},
      {bom, "manifest.json is not readable: expected value at line 1 column 1"},
      {badjson, "manifest.json is not readable: expected value at line 2 column 12"},
  };
  for (const auto& c : cases) {
    auto r = ovra::dump_deck(c.path);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error(), c.error);
  }
}

// The zip format gives the end record's comment a 16-bit length, so that record can lie at most
// 65535 bytes before the end of the file, not counting the record itself. This many stray bytes
// are still accepted, and one more must be refused with an error that speaks of extra data.
TEST(DeckDump, StrayBytesAfterThePackageEnd) {
  TempDir d;
  std::string pkg = d.path() + "/deck.ovdk";
  write_zip(pkg, {{"manifest.json", R"({"slides":[]})"}});
  {
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the dump opens it.
    std::ofstream(pkg, std::ios::app | std::ios::binary) << std::string(65535, 'x');
  }
  EXPECT_TRUE(ovra::dump_deck(pkg).ok());
  {
    std::ofstream(pkg, std::ios::app | std::ios::binary) << "x";
  }
  auto r = ovra::dump_deck(pkg);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "not a readable deck: i/o error: not a readable zip package: the file has extra data "
            "after its end and may be damaged; try getting it again from where it came from");
}

// A .pptx file is itself a zip package, so it passes the opening step and must be refused for
// lacking a manifest.
TEST(DeckDump, PowerPointFilesAreNotDecks) {
  const char* corpus = OVRA_PPTX_CORPUS;
  DIR* dir = ::opendir(corpus);
  OVRA_NEED_CORPUS(dir, corpus);
  int seen = 0;
  while (dirent* e = ::readdir(dir)) {
    std::string n = e->d_name;
    // The length test comes first because size() - 5 would wrap round for a shorter name, such as
    // the "." entry, and substr would throw.
    if (n.size() < 5 || n.substr(n.size() - 5) != ".pptx") continue;
    auto r = ovra::dump_deck(std::string(corpus) + "/" + n);
    ASSERT_FALSE(r.ok()) << n;
    EXPECT_EQ(r.error(), "no manifest.json, so this is not a deck") << n;
    ++seen;
  }
  ::closedir(dir);
  // The corpus grows; what matters is that it was read at all.
  EXPECT_GT(seen, 0);
}

// One link is relative and leads up from a subfolder, the other is absolute and leads from the
// root to itself. When the walk meets either, the root is already among its ancestors, so the link
// is dropped and images/a.png appears once.
TEST(DeckDump, FolderLinkBackToAParentDoesNotLoop) {
  TempDir d;
  write_folder(d.path(), {{"manifest.json", R"({"slides":[]})"}, {"images/a.png", "A"}});
  ASSERT_EQ(::symlink("..", (d.path() + "/images/up").c_str()), 0);
  ASSERT_EQ(::symlink(d.path().c_str(), (d.path() + "/self").c_str()), 0);
  auto r = ovra::dump_deck(d.path());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, "=== deck ===\nslides: 0\n\n=== other files ===\nimages/a.png: 1 bytes, checksum af63fc4c860222ec\n");
}

// The dump reads a deck folder as the program does: a link may lead
// anywhere inside the deck, and nothing outside it is read, whether a
// slide file or a whole folder leads there.
TEST(DeckDump, LinksOutOfTheFolderAreNotFollowed) {
  TempDir d;
  const std::string deck = d.path() + "/deck", outside = d.path() + "/outside";
  write_folder(outside, {{"secret.txt", "SECRET FILE"}, {"data/table.csv", "SECRET,TABLE"}});
  write_folder(deck, {{"manifest.json", R"({"slides":[{"title":"Out","file":"a.html"},{"title":"In","file":"b.html"}]})"},
                      {"slides/real.html", "<p>inside</p>\n"}});
  // The link sits where the manifest expects the first slide's file. The walk leaves it out, so
  // the slide is reported as missing.
  ASSERT_EQ(::symlink((outside + "/secret.txt").c_str(), (deck + "/a.html").c_str()), 0);
  // This link stays inside the deck, so its target's text is shown as slide 2. The target is also
  // listed at the end under its own name, which no slide uses.
  ASSERT_EQ(::symlink("slides/real.html", (deck + "/b.html").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/data").c_str(), (deck + "/data").c_str()), 0);
  ASSERT_EQ(::symlink("../outside/secret.txt", (deck + "/slides/up.txt").c_str()), 0);
  auto r = ovra::dump_deck(deck);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->find("SECRET"), std::string::npos) << *r;
  EXPECT_EQ(*r,
            "=== deck ===\nslides: 2\n\n=== slide 1 : Out (a.html) ===\n\n(slide file is missing from the deck)\n"
            "=== slide 2 : In (b.html) ===\n\n<p>inside</p>\n\n=== other files ===\n\n--- slides/real.html ---\n"
            "<p>inside</p>\n");
}

// The deck limits hold for the dump too; sparse files make the sizes real
// to the system without writing gigabytes.
TEST(DeckDump, DeckLimits) {
  TempDir d;
  auto sparse = [](const std::string& path, off_t size) {
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
  };
  std::string big = d.path() + "/big";
  write_folder(big, {{"manifest.json", "{}"}});
  // One byte more than 2^28. The size found by the walk is enough to refuse it, before any file is
  // read.
  sparse(big + "/huge.bin", 268435457);
  EXPECT_EQ(ovra::dump_deck(big).error(), "huge.bin in " + big + " is too large to open");

  std::string total = d.path() + "/total";
  write_folder(total, {{"manifest.json", "{}"}});
  // Each part passes the limit for a single file, but the five add up to 1,150,000,000 bytes, so
  // it is the check on the total that refuses them.
  for (int k = 0; k < 5; ++k) sparse(total + "/part" + std::to_string(k), 230000000);
  EXPECT_EQ(ovra::dump_deck(total).error(), total + " unpacks to more than a deck can hold");

  std::string many = d.path() + "/many.ovdk";
  Files files{{"manifest.json", "{}"}};
  // With the manifest this makes 20001 entries. They are empty, so only their number can break a
  // limit, and index() refuses it before the manifest is looked up.
  for (int k = 0; k < 20000; ++k) files.push_back({"f" + std::to_string(k), ""});
  write_zip(many, files);
  EXPECT_EQ(ovra::dump_deck(many).error(), many + " has 20001 entries, more than a deck can hold");
}

}  // namespace
