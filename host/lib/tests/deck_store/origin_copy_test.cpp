// Keeping the PowerPoint file a deck came from before the first save back
// into it.
#include "ovra/origin_copy.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deck_fixtures.h"
#include "deck_host.h"
#include "temp_home.h"

namespace {

using namespace ovra;
using namespace ovra::testing;

TEST(OriginCopyName, FromTheOriginsFileName) {
  struct Case {
    const char* origin;
    const char* copy;
  };
  const Case cases[] = {
      {"/talks/Q3.pptx", "Q3.original.pptx"},
      {"/talks/Deck.PPTX", "Deck.original.PPTX"},
      {"/talks/Deck", "Deck.original"},
      {"/talks/plan.v2.pptx", "plan.v2.original.pptx"},
      {"/talks/.pptx", ".pptx.original"},
      {"/", "presentation.original"},
      {"/talks/\xff.pptx", "\xEF\xBF\xBD.original.pptx"},
  };
  for (const Case& c : cases) EXPECT_EQ(origin_copy_name(c.origin), c.copy) << c.origin;
}

// Each test gets its own folder and host. `dir` must stay declared before the two paths, which are
// built from it during initialization.
struct OriginSaveTest : ::testing::Test {
  TempDir dir;
  DeckHost h;
  std::string origin = dir / "Q3.pptx";
  std::string copy = dir / "Q3.original.pptx";

  // Sets the origin directly in the state, so a test needs no real PowerPoint file to import.
  void imported_from(const std::string& path) {
    auto g = h.state.lock();
    (*g)->pptx_origin = path;
  }
  void set_granted_export(std::optional<std::string> path) {
    auto g = h.state.lock();
    (*g)->granted_export = std::move(path);
  }
  std::optional<std::string> granted_export() {
    auto g = h.state.lock();
    return (*g)->granted_export;
  }
  std::string prepare() { return h.call("prepare_origin_save"); }
  // The expected answer of a save that may go on. A null copy name means that no copy was made
  // this time.
  std::string reply(const std::string& path, const char* copy_name) {
    return R"({"path":)" + json_quoted(path) + R"(,"copy":)" + (copy_name ? json_quoted(copy_name) : "null") + "}";
  }
};

TEST_F(OriginSaveTest, TheFirstSaveKeepsACopyAndEachSaveGrantsTheExport) {
  const std::string bytes = "PK\x03\x04 the user's own file";
  put_file(origin, bytes);
  ::chmod(origin.c_str(), 0640);
  imported_from(origin);

  EXPECT_EQ(prepare(), reply(origin, "Q3.original.pptx"));
  EXPECT_EQ(file_bytes(copy), bytes);
  EXPECT_EQ(mode_of(copy) & 0777, 0640u);
  EXPECT_EQ(granted_export(), origin);

  set_granted_export(std::nullopt);  // the export used its grant
  // Different bytes in the origin show that the second call leaves the existing copy alone and
  // does not refresh it.
  put_file(origin, "exported over it");
  EXPECT_EQ(prepare(), reply(origin, nullptr));
  EXPECT_EQ(file_bytes(copy), bytes);
  EXPECT_EQ(granted_export(), origin);

  std::filesystem::remove(copy);  // the user removed the copy: it is made again
  EXPECT_EQ(prepare(), reply(origin, "Q3.original.pptx"));
  EXPECT_EQ(file_bytes(copy), "exported over it");
  EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"Q3.original.pptx", "Q3.pptx"}));
}

// Neither case is a refusal: the answer names no copy, and with the origin missing the export is
// still granted, so the save can create the file again.
TEST_F(OriginSaveTest, NoCopyIsDueForAMissingOriginOrACopyAlreadyThere) {
  imported_from(origin);
  EXPECT_EQ(prepare(), reply(origin, nullptr));  // deleted after the import
  EXPECT_EQ(granted_export(), origin);
  EXPECT_TRUE(names_in(dir.path).empty());

  put_file(origin, "new");
  put_file(dir / "elsewhere.pptx", "old copy");
  ::symlink((dir / "elsewhere.pptx").c_str(), copy.c_str());
  EXPECT_EQ(prepare(), reply(origin, nullptr));  // a link that leads to a file counts as the copy
  EXPECT_EQ(file_bytes(dir / "elsewhere.pptx"), "old copy");
}

TEST_F(OriginSaveTest, RefusalsChangeNothing) {
  EXPECT_EQ(prepare(), "reject: This deck was not opened from a PowerPoint file");
  EXPECT_EQ(granted_export(), std::nullopt);

  put_file(origin, "PK");
  imported_from(origin);
  // A grant from before, so that the check below can tell an untouched grant from a cleared one.
  set_granted_export("/earlier/export.pdf");
  ::symlink((dir / "nothing-here").c_str(), copy.c_str());
  EXPECT_EQ(prepare(),
            "reject: could not keep a copy of the original beside it, so nothing was written: cannot write " + copy +
                ": the link points to nothing usable (No such file or directory (os error 2))");
  EXPECT_EQ(granted_export(), "/earlier/export.pdf");
  // The planted link is still listed and nothing was created where it points.
  EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"Q3.original.pptx", "Q3.pptx"}));
}

// Runs `check` as a user who cannot write where root could, in a child
// process; its exit status is the verdict.
int as_unprivileged(const std::function<int()>& check) {
  // The child works on its own copy of memory, so a grant made there never reaches this process
  // and the check has to report through its exit status. It leaves with _exit, which keeps exit
  // handlers inherited from the test from running twice.
  pid_t child = ::fork();
  if (child == 0) {
    // Root ignores permission bits, so the rights are dropped first. The group goes before the
    // user, because after setuid the process may no longer change its group. Status 90 means the
    // drop failed, apart from the checks' own 0, 1 and 2.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
    ::_exit(check());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // 99 stands for a child ended by a signal, so a crash cannot pass as a verdict.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST_F(OriginSaveTest, AFailedCopyGrantsNothingAndLeavesNoTemporaryFile) {
  ::chmod(dir.path.c_str(), 0755);
  put_file(origin, "PK");
  ::chmod(origin.c_str(), 0644);
  imported_from(origin);
  const std::string sentence = "reject: could not keep a copy of the original beside it, so nothing was written: ";

  ::chmod(dir.path.c_str(), 0555);  // a folder the user may not write in
  // 1 means a different answer, 2 a grant made despite the failure, and 0 that both are as
  // expected.
  int verdict = as_unprivileged([&] {
    if (prepare() != sentence + "cannot write " + copy + ": Permission denied (os error 13)") return 1;
    return granted_export() ? 2 : 0;
  });
  EXPECT_EQ(verdict, 0);
  EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"Q3.pptx"});

  ::chmod(dir.path.c_str(), 0777);
  ::chmod(origin.c_str(), 0);  // an origin the user may not read: the system's text alone
  // The folder is writable now, so the failure comes from reading the origin and the sentence has
  // no "cannot write" part.
  verdict = as_unprivileged([&] {
    if (prepare() != sentence + "Permission denied (os error 13)") return 1;
    return granted_export() ? 2 : 0;
  });
  EXPECT_EQ(verdict, 0);
  // The stronger check of the two: in this folder a temporary file could have been made, and none
  // is left.
  EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"Q3.pptx"});
}

}  // namespace
