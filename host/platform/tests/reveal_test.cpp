/*
 * Checks the conversion of paths to file URIs and the steps reveal takes to show an item. A fake
 * opener stands in for the desktop: it logs each request and succeeds or fails as its flags say,
 * so a case can compare both the requests, in order, and the final answer. The items to be
 * revealed are real ones in a temporary folder, because a missing path gets an answer of its own.
 */
#include "ovra/platform/reveal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using ovra::Status;
using ovra::platform::file_uri;
using ovra::platform::reveal;

// Records what it was asked in order; each step fails when told to.
class FakeOpener final : public ovra::platform::Opener {
 public:
  bool show_works = true;
  bool open_works = true;
  std::vector<std::string> asked;

  Status open_address(const std::string& uri) override {
    // Logged before the outcome is chosen, so failed attempts appear in the list too.
    asked.push_back("open " + uri);
    return open_works ? Status() : ovra::fail("no handler");
  }
  Status show_item(const std::string& uri) override {
    asked.push_back("show " + uri);
    return show_works ? Status() : ovra::fail("no file manager");
  }
  // This name is expected inside the failure sentence when both steps fail.
  std::string folder_opener_name() override { return "nautilus"; }
};

struct Folder {
  std::string path;
  Folder() {
    char tmpl[] = "/tmp/ovra-reveal-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~Folder() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

TEST(Reveal, FileUris) {
  struct Case {
    std::string path;
    const char* uri;
  };
  // Escaping works byte by byte with upper-case hex: the percent sign in "%41" becomes "%25",
  // giving "%2541", and a byte that is not valid UTF-8, such as FF, is still written as "%FF".
  const Case cases[] = {
      {"/tmp/talk.ovdk", "file:///tmp/talk.ovdk"},
      {"/tmp/it's.ovdk", "file:///tmp/it%27s.ovdk"},
      {"/home/a b/Q3 (final).ovdk", "file:///home/a%20b/Q3%20%28final%29.ovdk"},
      {"/x/~a_b-c.d", "file:///x/~a_b-c.d"},
      {"/x/%41", "file:///x/%2541"},
      {"/x/\xC3\xA9\xFF", "file:///x/%C3%A9%FF"},
      {"/x/['a'],\"b\"", "file:///x/%5B%27a%27%5D%2C%22b%22"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_uri(c.path), c.uri) << c.path;
}

TEST(Reveal, ShowsTheItemElseOpensItsFolder) {
  Folder dir;
  const std::string deck = dir.path + "/it's.ovdk";
  std::ofstream(deck) << "x";
  std::filesystem::create_directories(dir.path + "/folder deck");
  struct Case {
    std::string path;
    bool show_works;
    bool open_works;
    std::vector<std::string> asked;
    const char* answer;  // "" for success
  };
  // A trailing slash does not change which folder is opened: "folder deck/" still leads to its
  // parent, while "/" has no parent and opens itself. Relative, empty and missing paths are
  // refused before the opener is asked.
  const Case cases[] = {
      {deck, true, true, {"show " + file_uri(deck)}, ""},
      {deck, false, true, {"show " + file_uri(deck), "open " + file_uri(dir.path)}, ""},
      {dir.path + "/folder deck/",
       false,
       true,
       {"show " + file_uri(dir.path + "/folder deck/"), "open " + file_uri(dir.path)},
       ""},
      {"/", false, true, {"show file:///", "open file:///"}, ""},
      {"/tmp", false, true, {"show file:///tmp", "open file:///"}, ""},
      {deck,
       false,
       false,
       {"show " + file_uri(deck), "open " + file_uri(dir.path)},
       "The folder could not be opened (nautilus did not run)."},
      {"talks/it.ovdk", true, true, {}, "The file's location is not known."},
      {"", true, true, {}, "The file's location is not known."},
      {dir.path + "/gone.ovdk", true, true, {}, "The file is no longer there."},
  };
  for (const Case& c : cases) {
    // A new opener for each case starts with an empty log.
    FakeOpener opener;
    opener.show_works = c.show_works;
    opener.open_works = c.open_works;
    Status s = reveal(opener, c.path);
    EXPECT_EQ(s.ok() ? "" : s.error(), c.answer) << c.path;
    EXPECT_EQ(opener.asked, c.asked) << c.path;
  }
}

}  // namespace
