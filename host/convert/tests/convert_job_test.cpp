/*
 * Runs the job check against real files in a throwaway folder and compares whole messages, codes
 * and result texts, so a changed word shows up. The tables pair a job text with its expected
 * answer; where a message must name the job file it carries the word JOB, which the loop swaps for
 * the real path. The last tests take jobs and outcomes through the JSON layer without the check,
 * and count the format pairs that can be converted.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "ovra/convert_job.h"
#include "ovra/files.h"

namespace fs = std::filesystem;

namespace {

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ovra-convert-XXXXXX";
    // mkdtemp rewrites the template in place, so it has to be a writable array. Each test gets a
    // folder of its own.
    dir_ = ::mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& text) {
    std::string p = dir_ + "/" + name;
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is used. A file of the same name is replaced, which lets a loop reuse job.json.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string dir_;
};

std::string job_text(const std::string& from, const std::string& to, const std::string& output,
                     const std::string& extra = "", const std::string& input = "in.ovdk") {
  return R"({"version":1,"input":")" + input + R"(","output":")" + output + R"(","from":")" + from +
         R"(","to":")" + to + "\"" + extra + "}";
}

TEST_F(Scratch, RefusedJobsAndTheirMessages) {
  std::string existing = dir_ + "/out-folder";
  // A folder counts as an existing output too. The input of that case, in.ovdk, is not created
  // here, so the expected code "exists" also shows that the output is looked at before the input.
  fs::create_directory(existing);
  std::string unreadable = dir_ + "/missing.json";
  // The column is one past the offending token: {"version":1.5 fills columns 1 to 14, so the
  // message says 15, and with -1 it says 14. The text that starts with a byte order mark passes
  // the UTF-8 test and fails in the parser, while a lone 0xFF byte does not get that far.
  struct Case {
    std::string job_file_text;  // empty: no job file at all
    std::string code, message_start;
  } cases[] = {
      {job_text("pdf", "pptx", "o.pptx"), "job", "Deck does not convert pdf to pptx"},
      {job_text("ovdk", "ovdk", "o.ovdk"), "job", "Deck does not convert ovdk to ovdk"},
      {job_text("docx", "pdf", "o.pdf"), "job", "Deck does not convert docx to pdf"},
      {R"({"version":2,"input":"a","output":"b","from":"ovdk","to":"pdf"})", "job",
       "the job is version 2; this app reads up to 1"},
      {R"({"version":1.5,"input":"a","output":"b","from":"ovdk","to":"pdf"})", "job",
       "the job JOB is not valid: invalid type: floating point `1.5`, expected u32 at line 1 column 15"},
      {R"({"version":-1,"input":"a","output":"b","from":"ovdk","to":"pdf"})", "job",
       "the job JOB is not valid: invalid value: integer `-1`, expected u32 at line 1 column 14"},
      {"\xEF\xBB\xBF" + job_text("ovdk", "pdf", "o.pdf"), "job",
       "the job JOB is not valid: expected value at line 1 column 1"},
      {R"({"version":1,"input":"a","output":"b","from":"ovdk","to":"webp"})", "job",
       "the job JOB is not valid: unknown variant `webp`, expected one of `ovpg`, `docx`, `ovsh`, "
       "`xlsx`, `csv`, `ovdk`, `odsl`, `pptx`, `pdf` at line 1 column 64"},
      {"\xFF", "job", "cannot read the job JOB: stream did not contain valid UTF-8"},
      {"", "job", "cannot read the job JOB: No such file or directory (os error 2)"},
      {job_text("ovdk", "pdf", existing), "exists", existing + " exists"},
  };
  for (const auto& c : cases) {
    std::string job = c.job_file_text.empty() ? unreadable : write("job.json", c.job_file_text);
    std::string result = dir_ + "/result.json";
    // --result comes first here and second in the other tests, so both orders are covered.
    auto check = ovra::check_conversion({"ovradeck", "--result", result, "--convert", job});
    auto* refused = std::get_if<ovra::RefusedJob>(&check);
    ASSERT_NE(refused, nullptr) << c.job_file_text;
    std::string message = c.message_start;
    if (auto at = message.find("JOB"); at != std::string::npos) message.replace(at, 3, job);
    EXPECT_EQ(refused->code, c.code);
    EXPECT_EQ(refused->message, message);
    ovra::write_failed_outcome(refused->result_path, refused->code, refused->message);
    auto written = ovra::read_whole_file(result);
    ASSERT_TRUE(written.ok());
    ovra::json::Value expected = ovra::json::OrderedValue::object();
    std::string quoted;
    // Quoted by the JSON writer, since a message may hold characters that need escaping.
    ovra::json::append_quoted(quoted, message);
    EXPECT_EQ(*written, R"({"ok":false,"pages":null,"notes":[],"error":)" + quoted + R"(,"code":")" +
                            c.code + R"(","outputs":[]})");
  }
}

TEST_F(Scratch, AcceptedJobsAndTheArgumentRules) {
  // The check asks only what kind of file the input is, so two bytes are enough.
  const std::string input = write("in.pptx", "PK");
  // The unknown key "future" is passed over without complaint, and a null `options` reads as none.
  std::string job = write("job.json", job_text("pptx", "pdf", dir_ + "/new.pdf",
                                               R"(,"future":{"x":1},"options":null)", input));
  auto check = ovra::check_conversion({"ovradeck", "--convert", job, "--result", "r.json"});
  auto* state = std::get_if<ovra::ConvertState>(&check);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->result_path, "r.json");
  EXPECT_FALSE(state->job->overwrite);
  EXPECT_FALSE(state->job->hidden_window);
  EXPECT_FALSE(state->job->options);
  // The defaults are written out: `overwrite` and `hidden_window` were not in the job but appear
  // as false.
  EXPECT_EQ(ovra::json::to_compact(ovra::serialize_job(*state->job)),
            R"({"version":1,"input":")" + input + R"(","output":")" + dir_ +
                R"(/new.pdf","from":"pptx","to":"pdf","overwrite":false,"hidden_window":false,"options":null})");

  // With overwrite an existing output is no refusal.
  std::string over = write("over.json", job_text("ovdk", "odsl", write("there.odsl", "old"), R"(,"overwrite":true)", input));
  EXPECT_TRUE(std::holds_alternative<ovra::ConvertState>(
      ovra::check_conversion({"x", "--convert", over, "--result", "r"})));

  // Without both switches and their values there is no job.
  for (auto args : std::vector<std::vector<std::string>>{
           {"ovradeck", "--convert", job},
           {"ovradeck", "--result", "r.json"},
           {"ovradeck", "--convert", job, "--result"},
           {"ovradeck", "--CONVERT", job, "--result", "r"},
       }) {
    // The answer is no job, not a refusal, so conversion_from_args would return an empty state and
    // let the program go on. --CONVERT shows that case matters.
    EXPECT_TRUE(std::holds_alternative<ovra::NoJob>(ovra::check_conversion(args)));
  }
}

// What a job cannot do as asked is refused before any window exists, with
// a sentence and nothing written: an input that is no file to read (a pipe
// would hold the job for ever), a path a NUL would cut short, an output
// that is the input or lies inside the deck folder read.
TEST_F(Scratch, JobsThatCannotBeDoneAsAskedAreRefusedAtOnce) {
  const std::string deck = dir_ + "/deck";
  // `images` has to exist, because realpath resolves "images/../images" only through real folders.
  fs::create_directories(deck + "/images");
  const std::string package = write("talk.ovdk", "PK");
  const std::string pptx = write("talk.pptx", "PK");
  const std::string fifo = dir_ + "/waiting.ovdk";
  // Opening a pipe for reading blocks while nobody writes to it, so this test would hang if the
  // check ever opened its input that way.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Two links to one package: alias.ovdk serves as both input and output, and alias.pdf as an
  // output whose name does not show that it leads to the input.
  fs::create_symlink(package, dir_ + "/alias.ovdk");
  fs::create_symlink(package, dir_ + "/alias.pdf");
  // Outputs that already exist need this, or the job would be refused with "exists" before the
  // comparison with the input. The cases inside the deck folder go without it, since nothing is
  // there yet.
  const std::string over = R"(,"overwrite":true)";
  // "beside the deck folder" is the near miss: deck.pdf begins with the same letters as deck but
  // is not in it, so the job is accepted. Messages repeat the paths as the job wrote them, "/./"
  // and ".." included, though the comparison works on resolved files and folders.
  struct Case {
    const char* what;
    std::string job;
    std::string code, message;  // no code: accepted
  } cases[] = {
      {"a NUL in the input", job_text("ovdk", "pdf", dir_ + "/o.pdf", "", package + "\\u0000.x"), "job",
       "the job JOB is not valid: its input holds a null character, which no path can"},
      {"a NUL in the output", job_text("ovdk", "pdf", dir_ + "/o.pdf\\u0000", "", package), "job",
       "the job JOB is not valid: its output holds a null character, which no path can"},
      {"a pipe", job_text("ovdk", "pdf", dir_ + "/o.pdf", "", fifo), "unreadable",
       "Deck could not open " + fifo + ": it is a pipe, not a deck package or a deck folder"},
      {"a device read as PowerPoint", job_text("pptx", "ovdk", dir_ + "/o.ovdk", "", "/dev/zero"), "unreadable",
       "Deck could not open /dev/zero: it is a device, not a PowerPoint file"},
      {"a folder read as PowerPoint", job_text("pptx", "pdf", dir_ + "/o.pdf", "", deck), "unreadable",
       "Deck could not open " + deck + ": it is a folder, not a PowerPoint file"},
      {"no input", job_text("pptx", "pdf", dir_ + "/o.pdf", "", "gone.pptx"), "unreadable",
       "Deck could not open gone.pptx: No such file or directory (os error 2)"},
      {"the input itself", job_text("ovdk", "pdf", package, over, package), "job",
       "Deck does not write " + package + ": it is the job's input, which would be lost"},
      {"the input by another name", job_text("ovdk", "pdf", dir_ + "/./talk.ovdk", over, package), "job",
       "Deck does not write " + dir_ + "/./talk.ovdk: it is the job's input, which would be lost"},
      {"a link to the input", job_text("ovdk", "pdf", dir_ + "/alias.pdf", over, package), "job",
       "Deck does not write " + dir_ + "/alias.pdf: it is the job's input, which would be lost"},
      {"the link the input was read through", job_text("ovdk", "odsl", dir_ + "/alias.ovdk", over, dir_ + "/alias.ovdk"),
       "job", "Deck does not write " + dir_ + "/alias.ovdk: it is the job's input, which would be lost"},
      {"the file a linked input names", job_text("ovdk", "pdf", package, over, dir_ + "/alias.ovdk"), "job",
       "Deck does not write " + package + ": it is the job's input, which would be lost"},
      {"inside the deck folder", job_text("ovdk", "pdf", deck + "/talk.pdf", "", deck), "job",
       "Deck does not write " + deck + "/talk.pdf: it is inside the deck folder " + deck + ", the job's input"},
      {"deeper inside it", job_text("ovdk", "odsl", deck + "/images/../images/x.odsl", "", deck), "job",
       "Deck does not write " + deck + "/images/../images/x.odsl: it is inside the deck folder " + deck + ", the job's input"},
      {"beside the deck folder", job_text("ovdk", "pdf", deck + ".pdf", "", deck), "", ""},
      {"a PowerPoint file to a deck", job_text("pptx", "ovdk", dir_ + "/talk-new.ovdk", "", pptx), "", ""},
  };
  for (const auto& c : cases) {
    const std::string job = write("job.json", c.job);
    auto check = ovra::check_conversion({"ovradeck", "--convert", job, "--result", dir_ + "/result.json"});
    auto* refused = std::get_if<ovra::RefusedJob>(&check);
    if (c.code.empty()) {
      // `refused` is null when the case holds, so its message is read only on failure.
      EXPECT_TRUE(std::holds_alternative<ovra::ConvertState>(check)) << c.what << ": " << (refused ? refused->message : "");
      continue;
    }
    ASSERT_NE(refused, nullptr) << c.what;
    std::string message = c.message;
    if (auto at = message.find("JOB"); at != std::string::npos) message.replace(at, 3, job);
    EXPECT_EQ(refused->code, c.code) << c.what;
    EXPECT_EQ(refused->message, message) << c.what;
  }
  // Several cases named the package as output with overwrite on, and its two bytes must still be
  // there. check_conversion only answers, so there is no result file even after the refusals.
  EXPECT_EQ(ovra::read_whole_file(package).value(), "PK");
  EXPECT_FALSE(fs::exists(dir_ + "/result.json"));
}

TEST_F(Scratch, JobArrayFormAndOptions) {
  // The array gives the fields in declared order, from `version` to `options`. Version 0 is
  // accepted, and the paths a and b need not exist, because read_job looks only at the job file.
  std::string job = write("j.json", R"([0,"a","b","ovdk","pdf",true,true,{"pages":"1-3","paper":"A5","notes":true}])");
  auto read = ovra::read_job(job);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_TRUE(read->hidden_window);
  EXPECT_EQ(ovra::json::to_compact(ovra::serialize_job(*read)),
            R"({"version":0,"input":"a","output":"b","from":"ovdk","to":"pdf","overwrite":true,)"
            R"("hidden_window":true,"options":{"pages":"1-3","paper":"A5","backgrounds":null,"notes":true,"sheet":null}})");
  // {"version":1,"version" is 22 characters long, so the repeated key is reported at column 23.
  std::string dup = write("d.json", R"({"version":1,"version":1,"input":"a","output":"b","from":"ovdk","to":"pdf"})");
  EXPECT_EQ(ovra::read_job(dup).error(),
            "the job " + dup + " is not valid: duplicate field `version` at line 1 column 23");
}

TEST(Outcome, ReadFromThePageAndWritten) {
  // The written text has all six keys whatever was read. One list of notes may mix the array and
  // the object form, and [true,7] fills `ok` and `pages` by position.
  struct Case {
    std::string outcome, written;
  } cases[] = {
      {R"({"ok":true,"pages":3})", R"({"ok":true,"pages":3,"notes":[],"error":null,"code":null,"outputs":[]})"},
      {R"({"ok":false,"error":"e","code":"export","notes":[["lost","a chart"],{"kind":"changed","what":"x"}]})",
       R"({"ok":false,"pages":null,"notes":[{"kind":"lost","what":"a chart"},{"kind":"changed","what":"x"}],"error":"e","code":"export","outputs":[]})"},
      {R"([true,7])", R"({"ok":true,"pages":7,"notes":[],"error":null,"code":null,"outputs":[]})"},
  };
  for (const auto& c : cases) {
    // The outcome is decoded from a parsed value and not from text, so the errors below carry no
    // line or column, unlike those of read_job.
    auto v = ovra::json::parse(c.outcome);
    ASSERT_TRUE(v.ok());
    auto o = ovra::json::from_value<ovra::Outcome>(*v);
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_EQ(ovra::outcome_text(*o), c.written);
  }
  // The array of seven is one longer than the record's six fields. A shorter one is accepted as
  // long as it gives `ok`.
  struct Bad {
    std::string outcome, error;
  } bad[] = {
      {R"({"pages":3})", "missing field `ok`"},
      {R"({"ok":true,"pages":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"ok":true,"pages":1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"([true,1,[],null,null,[],7])", "invalid length 7, expected fewer elements in array"},
      {R"("ok")", "invalid type: string \"ok\", expected struct Outcome"},
  };
  for (const auto& c : bad) {
    auto v = ovra::json::parse(c.outcome);
    auto o = ovra::json::from_value<ovra::Outcome>(*v);
    ASSERT_FALSE(o.ok());
    EXPECT_EQ(o.error(), c.error);
  }
}

TEST(Formats, TheNinePairs) {
  using F = ovra::Format;
  int accepted = 0;
  // Tries all 81 pairs, each accepted one adding 1. The casts rely on Format running from 0 to 8
  // without gaps, so a tenth format needs a higher bound in both loops.
  for (int a = 0; a < 9; ++a) {
    for (int b = 0; b < 9; ++b) accepted += ovra::converts(static_cast<F>(a), static_cast<F>(b));
  }
  EXPECT_EQ(accepted, 9);
  // The count alone would not notice one pair traded for another, so an accepted and a refused
  // pair are also checked by name.
  EXPECT_TRUE(ovra::converts(F::pptx, F::odsl));
  EXPECT_FALSE(ovra::converts(F::pdf, F::pptx));
}

}  // namespace
