// The command-line modes, run as a user runs them: the real program, its
// standard streams and its exit status.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ovra/files.h"

namespace fs = std::filesystem;

namespace {

// Stays at -1 when the process did not end by exiting, for instance when a signal killed it.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Reads until the pipe reports end of file, which comes only once every copy of its write end is
// closed, the caller's own included.
std::string drain(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

const std::string kProgram = OVRA_BINARY_DIR "/ovradeck";

// Forks, points the child's streams 1 and 2 at two pipes and replaces it with `exe`. The caller's
// `args` leave out the program's own name, which is added here as the first argument. A status of
// 127 means that the program could not be started.
Outcome run(std::vector<std::string> args, const std::string& exe = kProgram) {
  int out[2], err[2];
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    // No display: a mode that tried to open a window would fail visibly.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // These pointers borrow the text of `exe` and `args`, so neither may change before execv; the
    // closing null tells execv where the list ends.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent has closed its write ends by now; with them open, drain would wait forever for the
  // end of the output.
  Outcome r;
  // Small outputs only; reading one pipe after the other is enough here.
  r.out = drain(out[0]);
  r.err = drain(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Gives each test its own temporary folder with a deck of no slides in `deck`, and removes it
// afterwards, so files left by one test cannot change another's outcome.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X in place, so the template has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/ovra-cli-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    fs::create_directory(dir_ + "/deck");
    // The unnamed stream closes at the end of the statement, so the manifest is fully written out
    // before a child process reads it.
    std::ofstream(dir_ + "/deck/manifest.json") << R"({"title":"T","slides":[]})";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(Cli, DumpMode) {
  std::string short_pkg = dir_ + "/short.ovdk";
  // A zip file's closing record alone takes 22 bytes, so 21 are one too few for any package.
  std::ofstream(short_pkg) << std::string(21, 'x');
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{"--dump"}, 2, "", "usage: ovradeck --dump <deck.odsl|deck-folder>\n"},
      {{"x", "--dump"}, 2, "", "usage: ovradeck --dump <deck.odsl|deck-folder>\n"},
      {{"--dump", dir_ + "/nope"}, 1, "", "ovradeck: " + dir_ + "/nope: No such file or directory (os error 2)\n"},
      {{"--dump", short_pkg}, 1, "",
       "ovradeck: not a readable deck: i/o error: not a readable zip package: the file is too short\n"},
      {{"--dump", dir_ + "/deck"}, 0, "=== deck ===\ntitle: T\nslides: 0\n", ""},
      // Later arguments are not looked at, not even a second --dump.
      {{"--dump", dir_ + "/deck", "--dump"}, 0, "=== deck ===\ntitle: T\nslides: 0\n", ""},
  };
  for (const auto& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(Cli, DumpNeverLooksAtAJob) {
  std::string job = dir_ + "/job.json", result = dir_ + "/result.json";
  // dump_mode answers before run gets to conversion_from_args, so this job is not read and no
  // result file appears, not even one with a refusal.
  std::ofstream(job) << R"({"version":9})";
  Outcome r = run({"--dump", dir_ + "/deck", "--convert", job, "--result", result});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(fs::exists(result));
}

TEST_F(Cli, RefusedJobWritesItsResultAndEndsWithOne) {
  std::string job = dir_ + "/job.json", result = dir_ + "/result.json";
  std::ofstream(job) << R"({"version":1,"input":"a.pdf","output":"b.pptx","from":"pdf","to":"pptx"})";
  Outcome r = run({"--result", result, "--convert", job});
  EXPECT_EQ(r.status, 1);
  std::ifstream in(result);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, R"({"ok":false,"pages":null,"notes":[],"error":"Deck does not convert pdf to pptx","code":"job","outputs":[]})");
}

TEST_F(Cli, ConvertWithoutResultStartsNormallyAndWritesNothing) {
  std::string job = dir_ + "/job.json";
  std::ofstream(job) << R"({"version":1,"input":"a.ovdk","output":"b.pdf","from":"ovdk","to":"pdf"})";
  Outcome r = run({"--convert", job});
  EXPECT_NE(r.status, 1);  // an editor start (no display here), not a job
  EXPECT_EQ(fs::directory_iterator(dir_) != fs::directory_iterator(), true);
  EXPECT_FALSE(fs::exists(dir_ + "/b.pdf"));
  size_t files = 0;
  for (auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // the job file alone
}

// The program's own folder laid out by hand: the executable at `program`,
// and at `module` (when named) either the build's window module or `bytes`.
void lay_out(const std::string& program, const std::string& module = "", const std::string* bytes = nullptr) {
  fs::create_directories(fs::path(program).parent_path());
  // copy_file throws when its target exists, so a caller that lays out the same folder twice
  // removes it in between.
  fs::copy_file(kProgram, program);
  if (module.empty()) return;
  fs::create_directories(fs::path(module).parent_path());
  // The pointer decides, not the text: null takes the built module, while a pointer to an empty
  // string writes an empty file in its place.
  if (bytes)
    std::ofstream(module) << *bytes;
  else
    fs::copy_file(OVRA_BINARY_DIR "/ovradeck-window.so", module);
}

TEST_F(Cli, TheTextModesNeedNoWindowModule) {
  const std::string program = dir_ + "/alone/bin/ovradeck";
  lay_out(program);
  Outcome dump = run({"--dump", dir_ + "/deck"}, program);
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.out, "=== deck ===\ntitle: T\nslides: 0\n");
  EXPECT_EQ(dump.err, "");

  const std::string job = dir_ + "/job.json", result = dir_ + "/result.json";
  std::ofstream(job) << R"({"version":1,"input":"a.pdf","output":"b.pptx","from":"pdf","to":"pptx"})";
  Outcome refused = run({"--convert", job, "--result", result}, program);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(ovra::read_whole_file(result)->find("Deck does not convert pdf to pptx"), std::string::npos);
}

TEST_F(Cli, AWindowStartSaysWhenItsModuleCannotBeUsed) {
  // Both paths follow from module_places: the folder of the running executable, then lib/ovradeck
  // below that folder's parent.
  const std::string missing = "error while running OvraDeck: the window module is missing; it was looked for at " +
                              dir_ + "/alone/bin/ovradeck-window.so and " + dir_ +
                              "/alone/lib/ovradeck/ovradeck-window.so. Install Deck again to open its window.\n";
  const std::string empty;
  struct Case {
    std::string module;
    const std::string* bytes;
    std::string err_starts;
  } cases[] = {
      {"", nullptr, missing},
      {"alone/bin/ovradeck-window.so", &empty,
       "error while running OvraDeck: the window module could not be loaded: " + dir_ + "/alone/bin/ovradeck-window.so"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ + "/alone");
    lay_out(dir_ + "/alone/bin/ovradeck", c.module.empty() ? "" : dir_ + "/" + c.module, c.bytes);
    Outcome editor = run({}, dir_ + "/alone/bin/ovradeck");
    EXPECT_EQ(editor.status, 101) << c.module;
    EXPECT_EQ(editor.err.substr(0, c.err_starts.size()), c.err_starts) << editor.err;
  }

  // An accepted job hears it in its result file, and the process ends as a
  // failed job does.
  fs::remove_all(dir_ + "/alone");
  lay_out(dir_ + "/alone/bin/ovradeck");
  const std::string job = dir_ + "/job.json", result = dir_ + "/result.json", input = dir_ + "/a.ovdk";
  // Two bytes are enough, since the start ends at the absent module, before the module's code
  // could open the deck.
  std::ofstream(input) << "PK";
  std::ofstream(job) << R"({"version":1,"input":")" + input + R"(","output":"b.pdf","from":"ovdk","to":"pdf"})";
  Outcome r = run({"--convert", job, "--result", result}, dir_ + "/alone/bin/ovradeck");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, missing);
  // cannot_start adds the prefix and the line break for stderr alone, so both are cut off to get
  // the sentence the result file holds.
  std::string said = missing.substr(std::string("error while running OvraDeck: ").size());
  said.pop_back();
  EXPECT_EQ(*ovra::read_whole_file(result),
            R"({"ok":false,"pages":null,"notes":[],"error":")" + said + R"(","code":"failed","outputs":[]})");
}

TEST_F(Cli, TheWindowModuleIsFoundInAnInstalledCopy) {
  // Past the module, the window start fails only for want of a display.
  for (std::string module : {"copy/bin/ovradeck-window.so", "copy/lib/ovradeck/ovradeck-window.so"}) {
    // A module left in bin by the first round would be found first in the second, and the lib
    // place would go untested.
    fs::remove_all(dir_ + "/copy");
    lay_out(dir_ + "/copy/bin/ovradeck", dir_ + "/" + module);
    Outcome r = run({}, dir_ + "/copy/bin/ovradeck");
    EXPECT_EQ(r.status, 101) << module;
    EXPECT_EQ(r.err, "error while running OvraDeck: cannot open the display\n") << module;
  }
}

TEST_F(Cli, NotTheDumpSwitch) {
  // dump_mode compares whole arguments exactly, so another case or a value joined by `=` falls
  // through to the editor start.
  for (std::string arg : {std::string("--DUMP"), "--dump=" + dir_ + "/deck"}) {
    Outcome r = run({arg, dir_ + "/deck"});
    EXPECT_NE(r.status, 0) << arg;  // an editor start, which needs a display here
    EXPECT_EQ(r.out, "") << arg;
  }
}

}  // namespace
