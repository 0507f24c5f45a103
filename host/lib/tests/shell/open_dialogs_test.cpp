/*
 * Checks the two open dialogs, one for a presentation file and one for a folder, from the request
 * they send to the answer they give back. A fake application handle replaces the desktop: it
 * stores each request and returns, or throws, what the test has set. The chosen path is then
 * handed to a grant, and a failing grant fails the whole call. The last test runs the same path
 * through the real application state.
 */
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ovra/app_state.h"
#include "ovra/open_dialogs.h"
#include "ovra/shared_state.h"

namespace {

using Picked = ovra::Result<std::optional<std::string>>;

// Answers every dialog with what the test set, and remembers the request.
class DialogApp final : public ovra::AppHandle {
 public:
  // A function rather than a stored value, so that a case can also throw. The result has three
  // outcomes: a path, an empty optional when the user cancels, or a failure.
  std::function<Picked()> answer;
  std::vector<ovra::OpenDialogRequest> asked;

  void emit(const std::string&, const ovra::json::Value&) override {}
  void emit_to(const std::string&, const std::string&, const ovra::json::Value&) override {}
  // Runs the task at once on the calling thread, so no window loop is needed.
  void run_on_window_thread(std::function<void()> task) override { task(); }
  void exit(int) override {}
  Picked pick_path(const ovra::OpenDialogRequest& request) override {
    // Stored before answering, because the answer may throw and the test still expects one
    // request.
    asked.push_back(request);
    return answer();
  }
};

TEST(OpenDialogs, TitlesAndFiltersInOrder) {
  auto file = ovra::presentation_dialog_request();
  EXPECT_EQ(file.pick, ovra::OpenDialogRequest::Pick::file);
  EXPECT_EQ(file.title, "Open Presentation");
  // Stops the test on a wrong count, since the loop below indexes the filters without checking.
  ASSERT_EQ(file.filters.size(), 3u);
  const std::vector<std::pair<std::string, std::vector<std::string>>> want = {
      {"Presentations", {"ovdk", "odsl", "pptx"}},
      {"OvraDeck Presentation", {"ovdk", "odsl"}},
      {"PowerPoint (imported)", {"pptx"}},
  };
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(file.filters[i].name, want[i].first);
    EXPECT_EQ(file.filters[i].extensions, want[i].second);
  }
  auto folder = ovra::folder_dialog_request();
  EXPECT_EQ(folder.pick, ovra::OpenDialogRequest::Pick::folder);
  EXPECT_EQ(folder.title, "Open Presentation Folder");
  EXPECT_TRUE(folder.filters.empty());
}

TEST(OpenDialogs, AnswersGrantsAndFailures) {
  struct Case {
    const char* what;
    std::function<Picked()> answer;
    ovra::Status grant_result;
    std::optional<std::string> value;  // when the call succeeds
    std::string failure;               // when it fails
    std::vector<std::string> granted;
  };
  // Cancelling succeeds with no value and grants nothing. A name that is not text is granted with
  // its raw bytes, so the grant matches the file on disk, while the answer carries U+FFFD in its
  // place. A thrown exception comes back as a "Dialog task error" and does not escape. In the
  // poisoned row the grant is tried and its failure replaces the answer, unlike at launch, where
  // the path is still given.
  const std::vector<Case> cases = {
      {"cancelled", [] { return Picked(std::optional<std::string>()); }, {}, std::nullopt, "", {}},
      {"chosen", [] { return Picked(std::optional<std::string>("/decks/Talk.PPTX")); }, {}, "/decks/Talk.PPTX", "",
       {"/decks/Talk.PPTX"}},
      {"not text", [] { return Picked(std::optional<std::string>("/d/\xff.ovdk")); }, {}, "/d/\xEF\xBF\xBD.ovdk", "",
       {"/d/\xff.ovdk"}},
      {"channel", [] { return Picked(ovra::fail("Dialog channel error: broken promise")); }, {}, std::nullopt,
       "Dialog channel error: broken promise", {}},
      {"task", []() -> Picked { throw std::runtime_error("worker lost"); }, {}, std::nullopt,
       "Dialog task error: worker lost", {}},
      {"poisoned", [] { return Picked(std::optional<std::string>("/decks/a.ovdk")); }, ovra::fail(ovra::kPoisonedLock),
       std::nullopt, ovra::kPoisonedLock, {"/decks/a.ovdk"}},
  };
  for (const auto& c : cases) {
    using Body = Picked (*)(ovra::AppHandle&, const ovra::PathGrant&);
    // Both functions are overloaded, also taking the application state, so the cast is needed to
    // pick the form with a grant callback. Each case must hold for the file and the folder dialog
    // alike.
    for (Body body : {static_cast<Body>(&ovra::open_presentation_dialog), static_cast<Body>(&ovra::open_folder_dialog)}) {
      DialogApp app;
      app.answer = c.answer;
      std::vector<std::string> granted;
      auto got = body(app, [&](const std::filesystem::path& p) {
        granted.push_back(p.string());
        return c.grant_result;
      });
      ASSERT_EQ(app.asked.size(), 1u) << c.what;
      if (c.failure.empty()) {
        ASSERT_TRUE(got.ok()) << c.what << ": " << got.error();
        EXPECT_EQ(*got, c.value) << c.what;
      } else {
        ASSERT_FALSE(got.ok()) << c.what;
        EXPECT_EQ(got.error(), c.failure) << c.what;
      }
      // Compared on failure too: the poisoned row lists the path because the grant was attempted.
      EXPECT_EQ(granted, c.granted) << c.what;
    }
  }
}

TEST(OpenDialogs, TheChoiceIsGrantedInTheApplicationState) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "ovra-open-dialogs-test";
  fs::create_directories(dir);
  // The grant is checked against this exact path, so links in the temporary folder are resolved
  // first.
  std::string chosen = fs::canonical(dir).string();
  DialogApp app;
  app.answer = [&] { return Picked(std::optional<std::string>(chosen)); };
  ovra::AppStateLock state;
  auto got = ovra::open_folder_dialog(app, state);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(*got, chosen);
  {
    // The guard ends with this block, before the state is poisoned and used by another dialog.
    auto g = state.lock();
    ASSERT_TRUE(g.ok());
    EXPECT_TRUE(ovra::require_granted(**g, chosen).ok());
  }
  state.poison();
  // The dialog still returns a path, but the state can no longer record the grant, so the call
  // must fail.
  auto poisoned = ovra::open_presentation_dialog(app, state);
  ASSERT_FALSE(poisoned.ok());
  EXPECT_EQ(poisoned.error(), ovra::kPoisonedLock);
  fs::remove_all(dir);
}

}  // namespace
