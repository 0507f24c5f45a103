/*
 * Checks saving an exported file through the save dialog, and the replacing write used to put
 * bytes in place. A substitute application handle answers the dialog in code, so save_with_dialog
 * runs through without a window, and the tests then look at the reply, the request shown and the
 * folder's contents. Writes are made to fail with a file-size limit of 8 bytes, and a hook counts
 * the renames. The limit and the signal handler belong to the whole process, so they are put back
 * before the reply is checked.
 */
#include "ovra/export_save.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deck_fixtures.h"
#include "ovra/file_replace.h"

namespace {

using namespace ovra;
using namespace ovra::testing;
using Picked = Result<std::optional<std::string>>;

// Answers the save dialog once and keeps what it was shown.
class ExportDialogApp final : public AppHandle {
 public:
  // Must be set before a save is started, as calling an empty std::function throws.
  std::function<Picked()> answer;
  std::vector<SaveDialogRequest> asked;

  void emit(const std::string&, const json::Value&) override {}
  void emit_to(const std::string&, const std::string&, const json::Value&) override {}
  // Runs the task at once on the caller's thread, so nothing waits for a window.
  void run_on_window_thread(std::function<void()> task) override { task(); }
  void exit(int) override {}
  Picked save_path(const SaveDialogRequest& request) override {
    // Recorded before answering, so the request is kept even when the answer throws.
    asked.push_back(request);
    return answer();
  }
};

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Uses a fresh state in which no deck was opened; the dialog is then expected to get no starting
// folder.
Picked run(ExportDialogApp& app, std::string_view text) {
  AppStateLock state;
  return save_with_dialog(app, bytes_of(text), "Plan-tokens.json", "Design tokens", {"json"}, state);
}

// Sorted because directory order is unspecified. Temporary files are listed too, so comparing the
// exact list also shows leftovers.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SaveExportFile, AsksWithOneFilterAndWritesTheBytesWhereTheUserChose) {
  TempDir dir;
  const std::string target = dir.path + "/Plan-tokens.json";
  ExportDialogApp app;
  app.answer = [&] { return Picked(std::optional<std::string>(target)); };
  Picked reply = run(app, "{\n  \"color\": {}\n}\n");
  ASSERT_TRUE(reply) << reply.failure().sentence;
  EXPECT_EQ(*reply, std::optional<std::string>(target));
  EXPECT_EQ(file_bytes(target), "{\n  \"color\": {}\n}\n");
  ASSERT_EQ(app.asked.size(), 1u);
  const SaveDialogRequest& shown = app.asked[0];
  EXPECT_EQ(shown.title, "Export");
  ASSERT_EQ(shown.filters.size(), 1u);
  EXPECT_EQ(shown.filters[0].name, "Design tokens");
  EXPECT_EQ(shown.filters[0].extensions, std::vector<std::string>{"json"});
  EXPECT_EQ(shown.file_name, std::optional<std::string>("Plan-tokens.json"));
  EXPECT_EQ(shown.folder, std::nullopt);
  EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"Plan-tokens.json"});
}

TEST(SaveExportFile, ACancelledDialogWritesNothing) {
  TempDir dir;
  ExportDialogApp app;
  app.answer = [] { return Picked(std::optional<std::string>()); };
  Picked reply = run(app, "x");
  // Cancelling is a success without a path: the result holds a value, and that value is an empty
  // optional.
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, std::nullopt);
  EXPECT_TRUE(names_in(dir.path).empty());
}

TEST(SaveExportFile, DialogFailuresAreTheCommandsSentence) {
  ExportDialogApp app;
  app.answer = [] { return Picked(fail("Dialog channel error: the window went away")); };
  EXPECT_EQ(run(app, "x").failure().sentence, "Dialog channel error: the window went away");
  // The return type is spelled out because a lambda that only throws would be deduced as void. A
  // thrown error gets the prefix "Dialog task error: ", while a returned failure passes through
  // word for word.
  app.answer = []() -> Picked { throw std::runtime_error("no worker"); };
  EXPECT_EQ(run(app, "x").failure().sentence, "Dialog task error: no worker");
}

// Written straight into the chosen file, a write that stops half way (the
// disk full, here a file-size limit) would leave it cut short; through a
// temporary file the old file stays whole and nothing is left beside it.
TEST(SaveExportFile, AFailedWriteLeavesTheFileThatWasThere) {
  TempDir dir;
  const std::string target = dir.path + "/Plan-tokens.css";
  put_file(target, ":root {\n  --od-accent: #c23049;\n}\n");
  ExportDialogApp app;
  app.answer = [&] { return Picked(std::optional<std::string>(target)); };

  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write return error 27, the one in the expected sentence.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered; with the hard limit untouched, the old value can be restored
  // without privileges.
  struct rlimit small = before;
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Picked reply = run(app, std::string(4096, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.failure().sentence, "Failed to write file: File too large (os error 27)");
  EXPECT_EQ(file_bytes(target), ":root {\n  --od-accent: #c23049;\n}\n");
  EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"Plan-tokens.css"});
}

// The replacing write's last step before the rename, seen.
int g_renames = 0;
// Reached only when the bytes were written in full, so a failing row expects a count of 0.
void count_rename(const std::string&) { ++g_renames; }

TEST(SaveExportFile, TheChosenFileIsWrittenWholeAndALinkThereIsReplacedNotFollowed) {
  // New or there already, the chosen file gets its bytes through a flushed
  // temporary file moved into place: a write that fails leaves no new file
  // behind and the old file whole, and a link the user chose is replaced
  // while the file it named keeps its bytes.
  struct Row {
    const char* what;
    const char* there;  // "file", "link" or nothing
    bool fails;
    int renames;
    // The names expected in the folder afterwards, in sorted order as names_in gives them.
    std::vector<std::string> left;
  };
  const std::vector<Row> rows = {
      {"a new file", nullptr, false, 1, {"talk.webm"}},
      {"a file there", "file", false, 1, {"talk.webm"}},
      {"a link there", "link", false, 1, {"elsewhere.webm", "talk.webm"}},
      {"a new file, failing", nullptr, true, 0, {}},
      {"a file there, failing", "file", true, 0, {"talk.webm"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    const std::string target = dir.path + "/talk.webm";
    // A std::string must not be built from a null pointer, so "nothing there" becomes the empty
    // string.
    const std::string there = row.there ? row.there : "";
    if (there == "file") put_file(target, "the old track");
    if (there == "link") {
      put_file(dir.path + "/elsewhere.webm", "another track");
      std::filesystem::create_symlink(dir.path + "/elsewhere.webm", target);
    }
    ExportDialogApp app;
    app.answer = [&] { return Picked(std::optional<std::string>(target)); };
    // The counter is shared by the rows, so each starts again from 0.
    g_renames = 0;
    set_before_rename_hook(count_rename);
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    // The limit is set after the old files are in place, or it would cut those short too.
    if (row.fails) {
      struct rlimit small = before;
      small.rlim_cur = 8;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    AppStateLock state;
    Picked reply = save_with_dialog(app, std::string(4096, 'x'), "talk.webm", "Audio", {"webm"}, state);
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, old_handler);
    set_before_rename_hook(nullptr);
    EXPECT_EQ(static_cast<bool>(reply), !row.fails);
    EXPECT_EQ(g_renames, row.renames);
    EXPECT_EQ(names_in(dir.path), row.left);
    // A new file whose write failed leaves no file to read.
    if (!row.left.empty()) {
      EXPECT_EQ(file_bytes(target), row.fails ? "the old track" : std::string(4096, 'x'));
      EXPECT_FALSE(std::filesystem::is_symlink(target));
    }
    if (there == "link") { EXPECT_EQ(file_bytes(dir.path + "/elsewhere.webm"), "another track"); }
  }
}

TEST(WriteReplacing, ALinkIsReplacedAndTheFileItNamedKeepsItsBytes) {
  TempDir dir;
  put_file(dir.path + "/kept/tokens.json", "old");
  const std::string link = dir.path + "/tokens.json";
  std::filesystem::create_symlink(dir.path + "/kept/tokens.json", link);
  // No value means success; otherwise the optional holds the reason.
  EXPECT_EQ(write_replacing(link, "new"), std::nullopt);
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(file_bytes(link), "new");
  EXPECT_EQ(file_bytes(dir.path + "/kept/tokens.json"), "old");

  // A link whose target is missing is refused and left as it is, unlike the link above, which was
  // replaced.
  const std::string dangling = dir.path + "/gone.json";
  std::filesystem::create_symlink(dir.path + "/nowhere/x.json", dangling);
  std::optional<std::string> reason = write_replacing(dangling, "x");
  ASSERT_TRUE(reason);
  // rfind with position 0 tests only for the prefix, leaving the reason in brackets open.
  EXPECT_EQ(reason->rfind("cannot write " + dangling + ": the link points to nothing usable (", 0), 0u) << *reason;
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
}

TEST(WriteReplacing, APathWithoutAFileNameOrFolderIsRefused) {
  TempDir dir;
  EXPECT_EQ(write_replacing(dir.path + "/..", "x"), dir.path + "/.. is not a file path");
  // The missing folder is not created on the way; the write is refused.
  std::optional<std::string> reason = write_replacing(dir.path + "/missing/t.json", "x");
  ASSERT_TRUE(reason);
  EXPECT_EQ(reason->rfind("cannot write " + dir.path + "/missing/t.json: ", 0), 0u) << *reason;
}

}  // namespace
