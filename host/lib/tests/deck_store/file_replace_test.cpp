#include "ovra/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "deck_fixtures.h"
#include "temp_home.h"
#include "ovra/watch/file_version.h"

using namespace ovra;
using namespace ovra::testing;

namespace {

// The writers keep the file they wrote open to copy unchanged entries from
// it later; that must not look like another program still writing it, or
// every outside change would wait out the whole settle limit.
TEST(WriteFileAt, TheKeptFileIsNotHeldForWriting) {
  TempDir dir;
  std::string target = dir.path + "/deck.ovdk";
  put_file(target, "old");
  OwnedFd kept;
  auto failure = write_file_at(target, [](int fd) { return write_all(fd, "new bytes"); }, &kept);
  ASSERT_FALSE(failure);
  ASSERT_TRUE(kept);
  EXPECT_EQ(::fcntl(kept.get(), F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_FALSE(watch::held_for_writing(target));
  char buf[16] = {};
  EXPECT_EQ(::pread(kept.get(), buf, sizeof buf, 0), 9);
  EXPECT_STREQ(buf, "new bytes");
}

// What stands at the path decides how the new file gets there, and nothing
// is ever written through it: a link is replaced, never followed, so a link
// planted where the program writes cannot aim the write at another file.
TEST(WriteFileAt, ReplacesWhatStandsAtThePathAndNeverWritesThroughIt) {
  struct Row {
    const char* what;
    void (*plant)(const TempDir& dir, const std::string& at);
    std::string refusal;  // empty when the write goes through
  };
  const std::string gone = "the link points to nothing usable (No such file or directory (os error 2))";
  const Row rows[] = {
      {"nothing there", [](const TempDir&, const std::string&) {}, ""},
      {"a file of the user's own", [](const TempDir&, const std::string& at) { put_file(at, "old"); }, ""},
      {"a link to another file", [](const TempDir& dir, const std::string& at) {
         put_file(dir / "victim.txt", "victim");
         ::symlink((dir / "victim.txt").c_str(), at.c_str());
       }, ""},
      {"a link to a folder", [](const TempDir& dir, const std::string& at) {
         std::filesystem::create_directory(dir / "place");
         ::symlink((dir / "place").c_str(), at.c_str());
       }, ""},
      {"a link that leads nowhere", [](const TempDir& dir, const std::string& at) {
         ::symlink((dir / "nothing").c_str(), at.c_str());
       }, "cannot write {at}: " + gone},
      {"a folder", [](const TempDir&, const std::string& at) { std::filesystem::create_directory(at); },
       "cannot write {at}: Is a directory (os error 21)"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    const std::string at = dir / "out.ovdk";
    row.plant(dir, at);
    const auto before = names_in(dir.path);
    auto failure = write_file_at(at, [](int fd) { return write_all(fd, "new"); });
    std::string refusal = row.refusal;
    if (auto p = refusal.find("{at}"); p != std::string::npos) refusal.replace(p, 4, at);
    EXPECT_EQ(failure ? package_write_sentence(at, *failure) : "", refusal) << row.what;
    if (refusal.empty()) {
      EXPECT_TRUE(S_ISREG(mode_of(at))) << row.what;
      EXPECT_EQ(file_bytes(at), "new") << row.what;
    } else {
      EXPECT_EQ(names_in(dir.path), before) << row.what << ": nothing made, nothing left";
    }
    if (exists_no_follow(dir / "victim.txt")) { EXPECT_EQ(file_bytes(dir / "victim.txt"), "victim") << row.what; }
    if (exists_no_follow(dir / "place")) { EXPECT_TRUE(names_in(dir / "place").empty()) << row.what; }
  }
}

// A new file is made only where nothing stands: what another program puts
// at the path while the file is written is left as it is.
TEST(WriteFileAt, ANewFileNeverTakesThePlaceOfOneThatCameMeanwhile) {
  TempDir dir;
  static std::string at;
  at = dir / "out.pdf";
  set_before_rename_hook([](const std::string&) { put_file(at, "came meanwhile"); });
  auto failure = write_file_at(at, [](int fd) { return write_all(fd, "new"); });
  set_before_rename_hook(nullptr);
  ASSERT_TRUE(failure);
  EXPECT_EQ(package_write_sentence(at, *failure), "cannot write " + at + ": File exists (os error 17)");
  EXPECT_EQ(file_bytes(at), "came meanwhile");
  EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"out.pdf"});
}

// A replaced file keeps its permission bits, so a package the user made
// private stays private; a new one gets the ordinary ones.
TEST(WriteFileAt, AReplacedFileKeepsItsModeAndANewOneTakesTheOrdinary) {
  TempDir dir;
  put_file(dir / "private.ovdk", "old");
  ::chmod((dir / "private.ovdk").c_str(), 0600);
  ASSERT_FALSE(write_file_at(dir / "private.ovdk", [](int fd) { return write_all(fd, "new"); }));
  EXPECT_EQ(mode_of(dir / "private.ovdk") & 07777, 0600u);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_FALSE(write_file_at(dir / "new.ovdk", [](int fd) { return write_all(fd, "new"); }));
  EXPECT_EQ(mode_of(dir / "new.ovdk") & 07777, 0666u & ~mask);
}

}  // namespace
