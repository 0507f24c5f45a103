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
    dir_ = ::mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& text) {
    std::string p = dir_ + "/" + name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string dir_;
};

std::string job_text(const std::string& from, const std::string& to, const std::string& output,
                     const std::string& extra = "") {
  return R"({"version":1,"input":"in.ovdk","output":")" + output + R"(","from":")" + from +
         R"(","to":")" + to + "\"" + extra + "}";
}

TEST_F(Scratch, RefusedJobsAndTheirMessages) {
  std::string existing = dir_ + "/out-folder";
  fs::create_directory(existing);
  std::string unreadable = dir_ + "/missing.json";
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
    ovra::json::append_quoted(quoted, message);
    EXPECT_EQ(*written, R"({"ok":false,"pages":null,"notes":[],"error":)" + quoted + R"(,"code":")" +
                            c.code + R"(","outputs":[]})");
  }
}

TEST_F(Scratch, AcceptedJobsAndTheArgumentRules) {
  std::string job = write("job.json", job_text("pptx", "pdf", dir_ + "/new.pdf",
                                               R"(,"future":{"x":1},"options":null)"));
  auto check = ovra::check_conversion({"ovradeck", "--convert", job, "--result", "r.json"});
  auto* state = std::get_if<ovra::ConvertState>(&check);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->result_path, "r.json");
  EXPECT_FALSE(state->job->overwrite);
  EXPECT_FALSE(state->job->hidden_window);
  EXPECT_FALSE(state->job->options);
  EXPECT_EQ(ovra::json::to_compact(ovra::serialize_job(*state->job)),
            R"({"version":1,"input":"in.ovdk","output":")" + dir_ +
                R"(/new.pdf","from":"pptx","to":"pdf","overwrite":false,"hidden_window":false,"options":null})");

  // With overwrite an existing output is no refusal.
  std::string over = write("over.json", job_text("ovdk", "odsl", dir_, R"(,"overwrite":true)"));
  EXPECT_TRUE(std::holds_alternative<ovra::ConvertState>(
      ovra::check_conversion({"x", "--convert", over, "--result", "r"})));

  // Without both switches and their values there is no job.
  for (auto args : std::vector<std::vector<std::string>>{
           {"ovradeck", "--convert", job},
           {"ovradeck", "--result", "r.json"},
           {"ovradeck", "--convert", job, "--result"},
           {"ovradeck", "--CONVERT", job, "--result", "r"},
       }) {
    EXPECT_TRUE(std::holds_alternative<ovra::NoJob>(ovra::check_conversion(args)));
  }
}

TEST_F(Scratch, JobArrayFormAndOptions) {
  std::string job = write("j.json", R"([0,"a","b","ovdk","pdf",true,true,{"pages":"1-3","paper":"A5","notes":true}])");
  auto read = ovra::read_job(job);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_TRUE(read->hidden_window);
  EXPECT_EQ(ovra::json::to_compact(ovra::serialize_job(*read)),
            R"({"version":0,"input":"a","output":"b","from":"ovdk","to":"pdf","overwrite":true,)"
            R"("hidden_window":true,"options":{"pages":"1-3","paper":"A5","backgrounds":null,"notes":true,"sheet":null}})");
  std::string dup = write("d.json", R"({"version":1,"version":1,"input":"a","output":"b","from":"ovdk","to":"pdf"})");
  EXPECT_EQ(ovra::read_job(dup).error(),
            "the job " + dup + " is not valid: duplicate field `version` at line 1 column 23");
}

TEST(Outcome, ReadFromThePageAndWritten) {
  struct Case {
    std::string outcome, written;
  } cases[] = {
      {R"({"ok":true,"pages":3})", R"({"ok":true,"pages":3,"notes":[],"error":null,"code":null,"outputs":[]})"},
      {R"({"ok":false,"error":"e","code":"export","notes":[["lost","a chart"],{"kind":"changed","what":"x"}]})",
       R"({"ok":false,"pages":null,"notes":[{"kind":"lost","what":"a chart"},{"kind":"changed","what":"x"}],"error":"e","code":"export","outputs":[]})"},
      {R"([true,7])", R"({"ok":true,"pages":7,"notes":[],"error":null,"code":null,"outputs":[]})"},
  };
  for (const auto& c : cases) {
    auto v = ovra::json::parse(c.outcome);
    ASSERT_TRUE(v.ok());
    auto o = ovra::json::from_value<ovra::Outcome>(*v);
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_EQ(ovra::outcome_text(*o), c.written);
  }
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
  for (int a = 0; a < 9; ++a) {
    for (int b = 0; b < 9; ++b) accepted += ovra::converts(static_cast<F>(a), static_cast<F>(b));
  }
  EXPECT_EQ(accepted, 9);
  EXPECT_TRUE(ovra::converts(F::pptx, F::odsl));
  EXPECT_FALSE(ovra::converts(F::pdf, F::pptx));
}

}  // namespace
