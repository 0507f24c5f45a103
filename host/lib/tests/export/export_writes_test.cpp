/*
 * Checks the two ways an export reaches the disk: a write to a path granted beforehand, and a save
 * that asks a dialog for the path and then writes. The grant lives in the shared AppState behind a
 * lock, and a write that matches it uses it up, so the order of calls decides what is accepted.
 * Real files in a temporary folder show what was written, replaced or left alone. A lock is
 * poisoned by throwing while it is held, which makes the granted write refuse but lets the dialog
 * save go on without stamping.
 */
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deck_fixtures.h"
#include "ovra/export_save.h"
#include "ovra/manifest.h"
#include "pdf_maker.h"

namespace {

using namespace ovra;
using namespace ovra::testing;
using Picked = Result<std::optional<std::string>>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

bool has(const std::string& bytes, const std::string& part) { return bytes.find(part) != std::string::npos; }

// Looks in the folder itself and not in folders below it, so pass the folder the write was aimed
// at.
std::vector<std::string> temporaries_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().extension() == ".tmp") out.push_back(e.path().filename().string());
  }
  return out;
}

// Root passes every permission check; the write is made as nobody then, so
// a read-only folder refuses it as it refuses a user.
Result<std::string> write_as_a_user(AppStateLock& state, const std::string& path, Bytes data) {
  const bool root = ::geteuid() == 0;
  // On Linux setfsuid changes the identity for file access alone, and just for the calling thread.
  // The effective user stays root, which is what allows the switch back to 0 afterwards, and the
  // write has to run on this thread to be affected.
  if (root) ::setfsuid(65534);
  auto r = write_granted_export(state, path, std::move(data));
  if (root) ::setfsuid(0);
  return r;
}

// Overwrites whatever grant was there; an empty path takes the grant away. The lock is opened
// without a check, so call this before the state is poisoned.
void grant(AppStateLock& state, std::optional<std::string> path) {
  auto g = state.lock();
  (*g)->granted_export = std::move(path);
}

// Returns a copy, so the caller can compare it after the lock is released.
std::optional<std::string> granted(AppStateLock& state) {
  auto g = state.lock();
  return (*g)->granted_export;
}

TEST(WriteGrantedExport, OnlyTheGrantedPathAndOnlyOnce) {
  TempDir dir;
  const std::string out = dir / "out.pdf";
  const std::string refused = "That file was not chosen in a Save As dialog";
  ::chmod(dir.path.c_str(), 0755);
  // The parent was opened to other users with 0755, so the write made as nobody can reach this
  // folder and is refused by the folder's own 0555. It is set back to 0755 at the end of the test.
  std::filesystem::create_directories(dir / "ro");
  ::chmod((dir / "ro").c_str(), 0555);
  put_file(dir / "kept/real.json", "old");
  ASSERT_EQ(::symlink((dir / "kept/real.json").c_str(), (dir / "link.json").c_str()), 0);

  struct Step {
    const char* what;
    std::optional<std::string> grant;  // set before the call when given
    std::string path;
    std::string answer;  // the path for success, else the sentence or its start
    std::optional<std::string> grant_after;
    bool as_user = false;
  };
  // The steps share one state and depend on their order. A path in the wrong letter case is
  // refused but leaves the grant, and the next step, which sets none, still uses it. A failed
  // write does use the grant up: the retry into the read-only folder gets the refusal sentence,
  // not a second write error.
  const Step steps[] = {
      {"no grant", std::nullopt, out, refused, std::nullopt},
      {"the grant written another way", out, dir.path + "//./out.pdf", dir.path + "//./out.pdf", std::nullopt},
      {"the same again", std::nullopt, out, refused, std::nullopt},
      {"another letter case", dir / "Out.pdf", out, refused, dir / "Out.pdf"},
      {"then the right path", std::nullopt, dir / "Out.pdf", dir / "Out.pdf", std::nullopt},
      {"a read-only folder", dir / "ro/out.pdf", dir / "ro/out.pdf",
       "Failed to write file: cannot write " + (dir / "ro/out.pdf") + ": ", std::nullopt, true},
      {"a retry after the failure", std::nullopt, dir / "ro/out.pdf", refused, std::nullopt},
      {"a granted link", dir / "link.json", dir / "link.json", dir / "link.json", std::nullopt},
  };
  AppStateLock state;
  for (const Step& s : steps) {
    // An absent grant means "leave what the step before left", not "clear it".
    if (s.grant) grant(state, s.grant);
    auto r = s.as_user ? write_as_a_user(state, s.path, bytes_of("{\"x\":1}"))
                       : write_granted_export(state, s.path, bytes_of("{\"x\":1}"));
    const std::string answer = r ? *r : r.error();
    // Compared by its start, because the write error ends in a reason from the system that the
    // table leaves open.
    EXPECT_EQ(answer.rfind(s.answer, 0), 0u) << s.what << ": " << answer;
    EXPECT_EQ(granted(state), s.grant_after) << s.what;
  }
  EXPECT_EQ(file_bytes(out), "{\"x\":1}");
  EXPECT_EQ(file_bytes(dir / "Out.pdf"), "{\"x\":1}");
  // A refused write must not leave its half-made file behind.
  EXPECT_TRUE(temporaries_in(dir / "ro").empty());
  // The granted link is replaced; the file it named is left as it was.
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.json"));
  EXPECT_EQ(file_bytes(dir / "link.json"), "{\"x\":1}");
  EXPECT_EQ(file_bytes(dir / "kept/real.json"), "old");
  ::chmod((dir / "ro").c_str(), 0755);
}

TEST(WriteGrantedExport, APoisonedLockRefusesAndWritesNothing) {
  TempDir dir;
  AppStateLock state;
  grant(state, dir / "out.pdf");
  try {
    auto g = state.lock();
    // Leaving the block by an exception while the guard is held is what poisons the lock; the
    // empty handler just lets the test go on with the poisoned state.
    throw std::runtime_error("a holder failed");
  } catch (const std::runtime_error&) {
  }
  auto r = write_granted_export(state, dir / "out.pdf", bytes_of("x"));
  EXPECT_EQ(r ? *r : r.error(), "poisoned lock: another task failed inside");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
}

TEST(SameExportPath, SeparatorsAndDotsMakeNoDifferenceNamesDo) {
  struct Case {
    const char* granted;
    const char* path;
    bool same;
  };
  // The comparison works on the text of the paths: backslashes count as slashes, and doubled
  // separators, single dots and a trailing slash drop out. A ".." is not resolved, so
  // /t/../t/out.pdf differs from /t/out.pdf although both may lead to the same file. Letter case
  // and a missing leading slash count as differences.
  const Case cases[] = {
      {"/t/out.pdf", "/t/out.pdf", true},   {"/t/out.pdf", "/t//./out.pdf", true},
      {"/t/out.pdf", "\\t\\out.pdf", true}, {"/t/out/", "/t/out", true},
      {"/t/out.pdf", "/t/Out.pdf", false},  {"/t/out.pdf", "t/out.pdf", false},
      {"/t/out.pdf", "/t/../t/out.pdf", false}, {"/t/out.pdf", "/t/out.pptx", false},
  };
  for (const Case& c : cases) EXPECT_EQ(same_export_path(c.granted, c.path), c.same) << c.granted << " " << c.path;
}

// Answers the save dialog once.
class DialogApp final : public AppHandle {
 public:
  // Has to be set before the save starts, since calling an empty std::function throws.
  std::function<Picked()> answer;
  void emit(const std::string&, const json::Value&) override {}
  void emit_to(const std::string&, const std::string&, const json::Value&) override {}
  void run_on_window_thread(std::function<void()> task) override { task(); }
  void exit(int) override {}
  Picked save_path(const SaveDialogRequest&) override { return answer(); }
};

TEST(SaveWithDialog, StampsWhatItWritesUnlessTheStateIsPoisoned) {
  TempDir dir;
  const std::string pdf = make_pdf({});
  struct Case {
    const char* what;
    std::optional<std::string> chosen;
    std::string bytes;
    bool poison;
    bool stamped;
  };
  // The last two values are poison and stamped. The poisoned case has the same PDF as the first
  // and differs in the state alone, so a missing stamp there comes from the lock.
  const Case cases[] = {
      {"a PDF", dir / "talk.pdf", pdf, false, true},
      {"design tokens", dir / "talk-tokens.json", "{\"color\":{}}\n", false, false},
      {"cancelled", std::nullopt, pdf, false, false},
      {"a poisoned state", dir / "poisoned.pdf", pdf, true, false},
  };
  for (const Case& c : cases) {
    AppStateLock state;
    {
      // The guard's own block ends before the lock is taken again further down.
      auto g = state.lock();
      (*g)->manifest = Manifest{};
      (*g)->manifest->title = "Plan";
    }
    if (c.poison) {
      try {
        auto g = state.lock();
        throw std::runtime_error("a holder failed");
      } catch (const std::runtime_error&) {
      }
    }
    DialogApp app;
    app.answer = [&] { return Picked(c.chosen); };
    ::testing::internal::CaptureStderr();
    Picked r = save_with_dialog(app, bytes_of(c.bytes), "talk.pdf", "PDF Document", {"pdf"}, state);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r) << c.what << ": " << r.error();
    // Cancelling is a success with no path, not an error, and a poisoned state does not stop the
    // user's file from being saved.
    EXPECT_EQ(*r, c.chosen) << c.what;
    EXPECT_EQ(said, "") << c.what;
    if (!c.chosen) continue;
    const std::string written = file_bytes(*c.chosen);
    // The producer entry is the sign of stamping; an unstamped file must equal the bytes handed
    // in.
    EXPECT_EQ(has(written, "/Producer (OvraOffice Deck"), c.stamped) << c.what;
    if (!c.stamped) { EXPECT_EQ(written, c.bytes) << c.what; }
  }
  // Three of the four cases write a file. A fourth entry would be a leftover temporary or
  // something written after a cancel.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 3);
}

}  // namespace
