/*
 * Drives the conversion commands through dispatch_command with a fake app, and calls the function
 * that ends an unfinished job directly. A job lives in the shared convert state: convert_job hands
 * it to the page, convert_save_deck writes its deck, and convert_done writes result.json, clears
 * the scratch deck and asks the app to exit. The tests set up that state by hand and then look at
 * the answer, the files on disk and the recorded exit codes.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "command_fakes.h"
#include "ovra/convert_commands.h"
#include "ovra/deck_open.h"
#include "ovra/dispatch.h"
#include "ovra/files.h"
#include "ovra/host_states.h"

namespace fs = std::filesystem;
using namespace ovra;
using namespace ovra::testing;

namespace {

// Owns both shared states and a host that points at them, so commands and test bodies see the same
// job and the same deck.
class ConvertCommands : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
  // pointer to a literal.
  void SetUp() override {
    char tmpl[] = "/tmp/ovra-convert-cmd-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    std::ofstream(dir_ + "/in.ovdk") << "x";
    host_.states.app_state = &deck_;
    host_.states.convert = &convert_;
  }
  // remove_all covers just dir_, so a scratch deck a test made is cleaned up separately. That
  // result is ignored because most tests make none.
  void TearDown() override {
    (void)cleanup_scratch(deck_);
    fs::remove_all(dir_);
  }

  // Replaces the job and the result path and touches nothing else. In particular the answered mark
  // of an earlier job stays as it was, so a test that reuses the state has to reset it.
  void start_job(Format to, const std::string& output) {
    auto g = convert_.lock();
    Job j;
    j.version = 1;
    j.input = dir_ + "/in.ovdk";
    j.output = output;
    j.from = Format::ovdk;
    j.to = to;
    (*g)->job = j;
    (*g)->result_path = dir_ + "/result.json";
  }

  // Waits for the answer, so the effects of the command can be checked as soon as this returns. A
  // test that cares about exit codes passes its own app; otherwise a throwaway one is used.
  Answer call(const std::string& name, const std::string& args, std::shared_ptr<FakeApp> app = nullptr) {
    if (!app) app = std::make_shared<FakeApp>();
    MadeCall m = make_call(name, args, app);
    EXPECT_TRUE(dispatch_command(std::move(m.call), host_));
    Answer a;
    EXPECT_TRUE(m.answers->wait(a));
    return a;
  }

  std::string dir_;
  SharedState<AppState> deck_;
  SharedState<ConvertState> convert_;
  CommandHost host_;
};

// Asking for the job outside a conversion is not an error: the answer is null, which lets a page
// find out whether there is one. The two commands that act on a job refuse.
TEST_F(ConvertCommands, OutsideAJob) {
  struct {
    const char* name;
    const char* args;
    Answer::Kind kind;
    const char* text;
  } cases[] = {
      {"convert_job", "{}", Answer::json, "null"},
      {"convert_done", R"({"outcome":{"ok":true}})", Answer::reject, "this is not a conversion"},
      {"convert_save_deck", "{}", Answer::reject, "this is not a conversion"},
  };
  for (const auto& c : cases) {
    Answer a = call(c.name, c.args);
    EXPECT_EQ(a.kind, c.kind) << c.name;
    EXPECT_EQ(a.text, c.text) << c.name;
  }
}

// Handing over the job also changes the deck state: the output becomes the granted export and the
// input passes require_granted. Members the job leaves unset are still written, such as
// "options":null.
TEST_F(ConvertCommands, JobIsHandedOverWithItsGrants) {
  start_job(Format::pdf, dir_ + "/out.pdf");
  Answer a = call("convert_job", "{}");
  ASSERT_EQ(a.kind, Answer::json);
  EXPECT_EQ(a.text, R"({"version":1,"input":")" + dir_ + R"(/in.ovdk","output":")" + dir_ +
                        R"(/out.pdf","from":"ovdk","to":"pdf","overwrite":false,"hidden_window":false,"options":null})");
  auto g = deck_.lock();
  ASSERT_TRUE(g.ok());
  EXPECT_EQ((*g)->granted_export, dir_ + "/out.pdf");
  EXPECT_TRUE(require_granted(**g, dir_ + "/in.ovdk").ok());
}

// A failed conversion is still a command that succeeded: the answer is json in both rows, and the
// failure shows in the exit code, 1 instead of 0. Members the outcome leaves out are filled in the
// file, notes and outputs as [] and the others as null. Both rows use one job, so the second
// result replaces the first.
TEST_F(ConvertCommands, DoneWritesTheResultAndEndsTheProcess) {
  struct {
    const char* outcome;
    int status;
    const char* written;
  } cases[] = {
      {R"({"ok":true,"pages":3})", 0, R"({"ok":true,"pages":3,"notes":[],"error":null,"code":null,"outputs":[]})"},
      {R"({"ok":false,"error":"Deck could not open x: no","code":"unreadable"})", 1,
       R"({"ok":false,"pages":null,"notes":[],"error":"Deck could not open x: no","code":"unreadable","outputs":[]})"},
  };
  start_job(Format::pdf, dir_ + "/out.pdf");
  for (const auto& c : cases) {
    auto app = std::make_shared<FakeApp>();
    Answer a = call("convert_done", std::string(R"({"outcome":)") + c.outcome + "}", app);
    EXPECT_EQ(a.kind, Answer::json);
    ASSERT_EQ(app->exits, std::vector<int>{c.status});
    EXPECT_EQ(*read_whole_file(dir_ + "/result.json"), c.written);
  }
  // An outcome the reader refuses never reaches the body: the process goes on.
  auto app = std::make_shared<FakeApp>();
  Answer bad = call("convert_done", R"({"outcome":{"ok":true,"pages":-1}})", app);
  EXPECT_EQ(bad.kind, Answer::reject);
  EXPECT_EQ(bad.text, "invalid args `outcome` for command `convert_done`: invalid value: integer `-1`, expected u32");
  EXPECT_TRUE(app->exits.empty());
}

// The outcome says ok, yet the exit code is 1, because a caller that finds no result file must not
// see success. The command's own answer carries the path and the system's reason.
TEST_F(ConvertCommands, DoneThatCannotWriteStillEnds) {
  start_job(Format::pdf, dir_ + "/out.pdf");
  {
    auto g = convert_.lock();
    (*g)->result_path = dir_ + "/no/such/folder/result.json";
  }
  auto app = std::make_shared<FakeApp>();
  Answer a = call("convert_done", R"({"outcome":{"ok":true}})", app);
  EXPECT_EQ(a.kind, Answer::reject);
  EXPECT_EQ(a.text, "cannot write the result " + dir_ + "/no/such/folder/result.json: No such file or directory (os error 2)");
  EXPECT_EQ(app->exits, std::vector<int>{1});
}

// A job that imports a file leaves no copy of it behind: the scratch deck's
// folder goes once the result is written.
TEST_F(ConvertCommands, DoneRemovesTheJobsScratchFolder) {
  ASSERT_TRUE(create_scratch_presentation(std::string("Job deck"), deck_).ok());
  std::string folder;
  {
    // The path is copied out under the lock, and the lock is released before convert_done runs,
    // since that command works on the deck state too.
    auto g = deck_.lock();
    ASSERT_TRUE(g.ok());
    folder = (*g)->store.folder()->path;
  }
  ASSERT_TRUE(fs::exists(folder));
  start_job(Format::odsl, dir_ + "/out.odsl");
  auto app = std::make_shared<FakeApp>();
  call("convert_done", R"({"outcome":{"ok":true,"pages":1}})", app);
  EXPECT_EQ(app->exits, std::vector<int>{0});
  EXPECT_TRUE(fs::exists(dir_ + "/result.json"));
  EXPECT_FALSE(fs::exists(folder));
}

// A job whose page went away still answers its caller, once, with why;
// it never waits for a deck state a stuck command holds.
TEST_F(ConvertCommands, AnUnfinishedJobSaysWhyOnce) {
  const std::string failed = R"({"ok":false,"pages":null,"notes":[],"error":"Deck could not finish converting )" + dir_ +
                             R"(/in.ovdk: the computer ran out of memory","code":"failed","outputs":[]})";
  // With no job there is nothing to answer, so job_answered is true and no file appears. A null
  // app is accepted here.
  end_unfinished_job(nullptr, convert_, deck_, "outside a job nothing is written");
  EXPECT_FALSE(fs::exists(dir_ + "/result.json"));
  EXPECT_TRUE(job_answered(convert_));

  start_job(Format::odsl, dir_ + "/out.odsl");
  EXPECT_FALSE(job_answered(convert_));
  auto app = std::make_shared<FakeApp>();
  {
    // The deck lock is held while another thread ends the job. If that thread waited for the lock,
    // join would never return and the test would hang.
    auto held = deck_.lock();
    ASSERT_TRUE(held.ok());
    std::thread([&] { end_unfinished_job(app.get(), convert_, deck_, "the computer ran out of memory"); }).join();
  }
  EXPECT_EQ(*read_whole_file(dir_ + "/result.json"), failed);
  EXPECT_EQ(app->exits, std::vector<int>{1});
  EXPECT_TRUE(job_answered(convert_));
  // The second reason is dropped: the file still gives the first one, because the job already
  // counts as answered.
  end_unfinished_job(app.get(), convert_, deck_, "its window was closed before the job was done");
  EXPECT_EQ(*read_whole_file(dir_ + "/result.json"), failed);

  // An outcome the page wrote stands.
  {
    // Clears the mark left by the calls above, as start_job would not. The mark that protects the
    // page's result then has to come from convert_done itself.
    auto g = convert_.lock();
    (*g)->answered = false;
  }
  call("convert_done", R"({"outcome":{"ok":true,"pages":1}})");
  end_unfinished_job(nullptr, convert_, deck_, "its page stopped unexpectedly");
  EXPECT_EQ(*read_whole_file(dir_ + "/result.json"), R"({"ok":true,"pages":1,"notes":[],"error":null,"code":null,"outputs":[]})");
}

// Two checks come before anything is written: the job's format must be a deck format, and the
// output name must have a matching ending. The second job asks for odsl but names out.pptx, so it
// passes the first check and fails the second.
TEST_F(ConvertCommands, SaveDeckWritesExactlyTheJobsOutput) {
  ASSERT_TRUE(create_scratch_presentation(std::string("Job deck"), deck_).ok());
  start_job(Format::pptx, dir_ + "/out.pptx");
  EXPECT_EQ(call("convert_save_deck", "{}").text, "the job does not write an OvraDeck file");

  start_job(Format::odsl, dir_ + "/out.pptx");
  EXPECT_EQ(call("convert_save_deck", "{}").text,
            "the job's output " + dir_ + "/out.pptx does not end in .ovdk or .odsl");
  EXPECT_FALSE(fs::exists(dir_ + "/out.pptx"));

  start_job(Format::odsl, dir_ + "/out.odsl");
  Answer a = call("convert_save_deck", "{}");
  ASSERT_EQ(a.kind, Answer::json) << a.text;
  EXPECT_EQ(a.text, "\"" + dir_ + "/out.odsl\"");
  auto bytes = read_whole_file(dir_ + "/out.odsl");
  ASSERT_TRUE(bytes.ok());
  // A zip local file header has 30 fixed bytes followed by the entry's name, so this shows that
  // the first entry of the package is called mimetype.
  EXPECT_EQ(bytes->substr(30, 8), "mimetype");
  // The job ends once it is written: the package is not read back into
  // memory as the open deck, which stays the one the job opened.
  auto g = deck_.lock();
  ASSERT_TRUE(g.ok());
  EXPECT_NE((*g)->store.folder(), nullptr);
  EXPECT_TRUE((*g)->scratch);
}

}  // namespace
