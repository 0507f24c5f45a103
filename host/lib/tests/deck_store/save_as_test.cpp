/*
 * Runs the save-as flow without a window: a scripted dialog answers in place of the real one, a
 * temporary home holds the deck, and the tests look at the returned path, the files on disk and
 * the state left behind. A test queues its dialog answers, calls save_as_odsl with the fake app
 * and the shared state, then compares the requests the fake recorded. The state sits behind a
 * lock, so setup takes the guard in a short scope and lets it go before the library is called.
 * Smaller table tests need no dialog.
 */
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deck_fixtures.h"
#include "ovra/app_state.h"
#include "ovra/deck_file.h"
#include "ovra/save_as.h"
#include "temp_home.h"

namespace {

using namespace ovra;
using namespace ovra::testing;
using Picked = Result<std::optional<std::string>>;

// Answers each save dialog with the next scripted answer and keeps every
// request it was shown.
class SaveDialogApp final : public AppHandle {
 public:
  std::vector<std::function<Picked()>> answers;
  std::vector<SaveDialogRequest> asked;

  void emit(const std::string&, const json::Value&) override {}
  void emit_to(const std::string&, const std::string&, const json::Value&) override {}
  // Runs the task at once on the calling thread, so no event loop is needed and the work is done
  // when this returns.
  void run_on_window_thread(std::function<void()> task) override { task(); }
  void exit(int) override {}
  Picked save_path(const SaveDialogRequest& request) override {
    asked.push_back(request);
    // A request beyond the script counts as a cancel, so a test that queues no answers still gets
    // a reply.
    if (asked.size() > answers.size()) return std::optional<std::string>();
    // The request is already in the list, so the first one sees a size of 1 and takes answers[0].
    // The answer is a function run here, which lets a test fail or throw from inside the dialog.
    return answers[asked.size() - 1]();
  }
};

std::function<Picked()> choose(std::string path) {
  return [path] { return Picked(std::optional<std::string>(path)); };
}
std::function<Picked()> cancel() {
  return [] { return Picked(std::optional<std::string>()); };
}

// An open folder deck (not a scratch one) in a home of its own.
struct OpenDeck {
  // Must stay ahead of work and folder: members are initialised in this order, and each path is
  // built from the one before.
  TempHome home;
  AppStateLock state;
  std::string work = home.dir + "/work";
  std::string folder = work + "/talk";
  explicit OpenDeck(std::string title = "Talk") {
    put_file(folder + "/s.html", "<p>s</p>");
    auto g = state.lock();
    AppState& s = **g;
    s.store.where = DeckFolder{folder};
    s.manifest.emplace();
    s.manifest->title = std::move(title);
    s.manifest->slides.resize(1);
    s.manifest->slides[0].file = "s.html";
  }
  std::optional<std::string> where() { return *deck_file(state); }
};

TEST(SaveAs, ProposedNames) {
  struct Case {
    std::string title;
    std::optional<std::string> proposed;
  };
  // Each forbidden character becomes a space, then the ends are trimmed. In "Q3: plan / budget?"
  // the colon adds a space to the one after it, making two, the slash makes three, and the one
  // from the question mark is trimmed off. A title with nothing left, such as "::", proposes no
  // name.
  const Case cases[] = {
      {"Talk", "Talk.ovdk"},
      {"  Quarterly review \n", "Quarterly review.ovdk"},
      {"Q3: plan / budget?", "Q3  plan   budget.ovdk"},
      {"a\\b*c\"d<e>f|g", "a b c d e f g.ovdk"},
      {"::", std::nullopt},
      {" / ? ", std::nullopt},
      {"", std::nullopt},
      {"\u3000Ünïcode\u3000", "Ünïcode.ovdk"},
      {"tab\tinside", "tab\tinside.ovdk"},
  };
  for (const Case& c : cases) EXPECT_EQ(proposed_file_name(c.title), c.proposed) << c.title;
}

TEST(SaveAs, TheDialogItAsksFor) {
  auto r = save_as_request("Talk.ovdk", "/d");
  EXPECT_EQ(r.title, "Save Presentation");
  // Stops here on a wrong count, because the loop below indexes r.filters by the size of the
  // expected list.
  ASSERT_EQ(r.filters.size(), 3u);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"OvraDeck presentation (.ovdk)", "ovdk"},
      {"OvraDeck presentation, older type (.odsl)", "odsl"},
      {"PowerPoint presentation (.pptx)", "pptx"},
  };
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(r.filters[i].name, want[i].first);
    EXPECT_EQ(r.filters[i].extensions, std::vector<std::string>{want[i].second});
  }
  EXPECT_EQ(r.file_name, "Talk.ovdk");
  EXPECT_EQ(r.folder, "/d");
}

TEST(SaveAs, StartsInThePackagesFolderElseDocuments) {
  struct Case {
    const char* what;
    bool package;
    bool scratch;
    bool documents_exist;
    const char* folder;  // below the home; "" for none
  };
  // Only a package deck starts beside its own file, whether or not Documents exists. A folder deck
  // gets Documents, or no start folder when that directory is missing.
  const Case cases[] = {
      {"package deck", true, false, true, "/work"},
      {"package deck, documents missing", true, false, false, "/work"},
      {"folder deck", false, false, true, "/Documents"},
      {"scratch deck", false, true, true, "/Documents"},
      {"no documents folder", false, false, false, ""},
  };
  for (const Case& c : cases) {
    OpenDeck d;
    if (c.documents_exist) std::filesystem::create_directories(d.home.dir + "/Documents");
    {
      auto g = d.state.lock();
      // No such package is written to disk, so the start folder has to come from the path alone.
      if (c.package) (*g)->store.where = DeckArchive{d.work + "/talk.ovdk", {}, nullptr};
      (*g)->scratch = c.scratch;
    }
    SaveDialogApp app;
    EXPECT_EQ(*save_as_odsl(app, d.state), std::nullopt) << c.what;
    ASSERT_EQ(app.asked.size(), 1u) << c.what;
    std::optional<std::string> want;
    if (*c.folder) want = d.home.dir + c.folder;
    EXPECT_EQ(app.asked[0].folder, want) << c.what;
    EXPECT_EQ(app.asked[0].file_name, "Talk.ovdk") << c.what;
  }
}

TEST(SaveAs, WritesThePackageAndItBecomesTheDecksFile) {
  struct Case {
    const char* chosen;
    const char* answered;
  };
  // An unknown ending is kept and .ovdk added after it; a known one stays as typed, upper case
  // included.
  const Case cases[] = {
      {"talk.txt", "talk.txt.ovdk"},
      {"talk.ODSL", "talk.ODSL"},
      {"talk.ovdk", "talk.ovdk"},
  };
  for (const Case& c : cases) {
    OpenDeck d;
    SaveDialogApp app;
    app.answers = {choose(d.work + "/" + c.chosen)};
    auto r = save_as_odsl(app, d.state);
    ASSERT_TRUE(r.ok()) << r.error();
    const std::string path = d.work + "/" + c.answered;
    EXPECT_EQ(*r, path);
    auto entries = central_directory(file_bytes(path));
    ASSERT_FALSE(entries.empty()) << c.chosen;
    EXPECT_EQ(entries[0].name, "mimetype");
    EXPECT_EQ(d.where(), path);
  }
}

TEST(SaveAs, PowerPointNameIsTheOneGrantedExport) {
  OpenDeck d;
  SaveDialogApp app;
  app.answers = {choose(d.work + "/talk.PPTX")};
  EXPECT_EQ(*save_as_odsl(app, d.state), d.work + "/talk.PPTX");
  EXPECT_FALSE(exists_no_follow(d.work + "/talk.PPTX"));
  EXPECT_EQ(d.where(), d.folder);
  // Taken only after where() has answered, since deck_file uses the same lock.
  auto g = d.state.lock();
  EXPECT_EQ((*g)->granted_export, d.work + "/talk.PPTX");
}

TEST(SaveAs, CancelChangesNothing) {
  OpenDeck d;
  SaveDialogApp app;
  app.answers = {cancel()};
  EXPECT_EQ(*save_as_odsl(app, d.state), std::nullopt);
  EXPECT_EQ(d.where(), d.folder);
  EXPECT_EQ(names_in(d.work), std::vector<std::string>{"talk"});
  auto g = d.state.lock();
  EXPECT_FALSE((*g)->granted_export);
}

TEST(SaveAs, AsksAgainBeforeTheAddedEndingReplacesAFile) {
  struct Case {
    const char* what;
    // A function of the work folder, because a row's paths can be built only once its OpenDeck has
    // made a temporary home.
    std::vector<std::function<Picked()>> (*answers)(const std::string& work);
    std::optional<std::string> answered;  // below work
    std::string old_bytes_after;          // "" when replaced
  };
  const Case cases[] = {
      {"asked again, then cancelled",
       [](const std::string& w) { return std::vector{choose(w + "/talk.txt"), cancel()}; }, std::nullopt, "old"},
      {"asked again, the longer name confirmed",
       [](const std::string& w) { return std::vector{choose(w + "/talk.txt"), choose(w + "/talk.txt.ovdk")}; },
       "/talk.txt.ovdk", ""},
      {"asked again, another name chosen",
       [](const std::string& w) { return std::vector{choose(w + "/talk.txt"), choose(w + "/other.ovdk")}; },
       "/other.ovdk", "old"},
  };
  for (const Case& c : cases) {
    OpenDeck d;
    // The first dialog is answered with talk.txt, so nobody has yet agreed to replace this longer
    // name. That is why a second request has to follow.
    put_file(d.work + "/talk.txt.ovdk", "old");
    SaveDialogApp app;
    app.answers = c.answers(d.work);
    auto r = save_as_odsl(app, d.state);
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
    EXPECT_EQ(*r, c.answered ? std::optional(d.work + *c.answered) : std::nullopt) << c.what;
    ASSERT_EQ(app.asked.size(), 2u) << c.what;
    // The second dialog opens in the folder just chosen and offers the lengthened name, so
    // accepting it as shown confirms the real target.
    EXPECT_EQ(app.asked[1].folder, d.work) << c.what;
    EXPECT_EQ(app.asked[1].file_name, "talk.txt.ovdk") << c.what;
    EXPECT_EQ(app.asked[1].title, "Save Presentation") << c.what;
    if (c.old_bytes_after.empty()) EXPECT_NE(file_bytes(d.work + "/talk.txt.ovdk"), "old") << c.what;
    else EXPECT_EQ(file_bytes(d.work + "/talk.txt.ovdk"), c.old_bytes_after) << c.what;
  }
  // Without such a file the name is written at once, longer ending and all.
  OpenDeck d;
  SaveDialogApp app;
  app.answers = {choose(d.work + "/talk.txt")};
  EXPECT_EQ(*save_as_odsl(app, d.state), d.work + "/talk.txt.ovdk");
  EXPECT_EQ(app.asked.size(), 1u);
}

TEST(SaveAs, Failures) {
  {
    // With nothing loaded the dialog is still shown, without a proposed name; the refusal comes
    // after a package name is chosen.
    AppStateLock state;
    SaveDialogApp app;
    app.answers = {choose("/tmp/none/x.ovdk")};
    EXPECT_EQ(save_as_odsl(app, state).error(), "No presentation loaded");
    EXPECT_EQ(app.asked[0].file_name, std::nullopt);
  }
  {
    // A PowerPoint name is only granted, not written, so the same empty state is no error here.
    AppStateLock state;
    SaveDialogApp app;
    app.answers = {choose("/tmp/none/x.pptx")};
    EXPECT_EQ(*save_as_odsl(app, state), "/tmp/none/x.pptx");
  }
  {
    OpenDeck d;
    // The lock is found poisoned before the dialog opens, so the user is not asked for a name in
    // vain.
    d.state.poison();
    SaveDialogApp app;
    EXPECT_EQ(save_as_odsl(app, d.state).error(), "poisoned lock: another task failed inside");
    EXPECT_TRUE(app.asked.empty());
  }
  {
    OpenDeck d;
    SaveDialogApp app;
    app.answers = {[] { return Picked(fail("Dialog channel error: the application has ended")); }};
    EXPECT_EQ(save_as_odsl(app, d.state).error(), "Dialog channel error: the application has ended");
  }
  {
    OpenDeck d;
    SaveDialogApp app;
    // The return type is spelled out because a body that only throws would deduce void, which does
    // not fit Picked(). The exception must come back as an error with a prefix, not escape the
    // call.
    app.answers = {[]() -> Picked { throw std::runtime_error("task 7 panicked"); }};
    EXPECT_EQ(save_as_odsl(app, d.state).error(), "Dialog task error: task 7 panicked");
    EXPECT_EQ(d.where(), d.folder);
  }
}

TEST(DeckFile, WhereTheOpenDeckLives) {
  struct Case {
    const char* what;
    std::function<void(AppState&)> set;
    std::optional<std::string> answer;
  };
  // None of these paths is created, so the answer comes from the state alone. The scratch deck has
  // a folder, but its flag hides it. The byte 0xff is not valid UTF-8 and comes back as U+FFFD.
  const Case cases[] = {
      {"no deck", [](AppState&) {}, std::nullopt},
      {"folder deck", [](AppState& s) { s.store.where = DeckFolder{"/d/talk"}; }, "/d/talk"},
      {"package deck", [](AppState& s) { s.store.where = DeckArchive{"/d/talk.ovdk", {}, nullptr}; }, "/d/talk.ovdk"},
      {"scratch deck",
       [](AppState& s) {
         s.store.where = DeckFolder{"/tmp/ovradeck-scratch-abcdefgh"};
         s.scratch = true;
       },
       std::nullopt},
      {"bytes that are no text", [](AppState& s) { s.store.where = DeckFolder{"/d/t\xff"}; }, "/d/t\uFFFD"},
  };
  for (const Case& c : cases) {
    AppStateLock state;
    {
      auto g = state.lock();
      c.set(**g);
    }
    EXPECT_EQ(*deck_file(state), c.answer) << c.what;
  }
  AppStateLock poisoned;
  poisoned.poison();
  EXPECT_EQ(deck_file(poisoned).error(), "poisoned lock: another task failed inside");
}

}  // namespace
