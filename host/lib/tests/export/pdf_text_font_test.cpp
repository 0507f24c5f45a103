/*
 * Checks how the font for PDF text is chosen: candidate paths are tried in order and the first
 * usable one is answered as base64. The tests feed made-up files to first_text_font, compare the
 * candidate list with and without WINDIR, and run pdf_text_font against the real DejaVu Sans on
 * the machine. The WINDIR test changes the process environment and puts it back.
 */
#include "ovra/pdf_text_font.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deck_fixtures.h"
#include "ovra/base64.h"

namespace {

using namespace ovra;
using namespace ovra::testing;

TEST(PdfTextFont, TheFirstUsableCandidateIsAnswered) {
  TempDir dir;
  put_file(dir / "one.ttf", "first font");
  put_file(dir / "nine.ttf", "ninth font");
  put_file(dir / "empty.ttf", "");
  // The size limit is inclusive: a file of exactly kTextFontCeiling bytes is answered, one byte
  // more is passed over for the next candidate.
  put_file(dir / "largest.ttf", std::string(kTextFontCeiling, 'x'));
  put_file(dir / "too-large.ttf", std::string(kTextFontCeiling + 1, 'x'));
  std::filesystem::create_directories(dir / "folder.ttf");
  const std::string missing = dir / "missing.ttf";

  struct Case {
    const char* what;
    std::vector<std::string> candidates;
    std::optional<std::string> answer;
  };
  const Case cases[] = {
      {"the ninth alone", {missing, missing, missing, missing, missing, missing, missing, missing, dir / "nine.ttf"},
       base64_encode("ninth font")},
      {"the first and the ninth", {dir / "one.ttf", missing, dir / "nine.ttf"}, base64_encode("first font")},
      {"an empty first", {dir / "empty.ttf", dir / "nine.ttf"}, base64_encode("ninth font")},
      {"exactly 12 MiB", {dir / "largest.ttf", dir / "nine.ttf"}, base64_encode(std::string(kTextFontCeiling, 'x'))},
      {"one byte more", {dir / "too-large.ttf", dir / "nine.ttf"}, base64_encode("ninth font")},
      {"a folder", {dir / "folder.ttf", dir / "nine.ttf"}, base64_encode("ninth font")},
      {"none", {missing, dir / "empty.ttf"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(first_text_font(c.candidates), c.answer) << c.what;
}

TEST(PdfTextFont, WindirAddsItsArialOnlyWhenSet) {
  const char* old = std::getenv("WINDIR");
  // Copied into a string because the pointer from getenv may not survive the setenv calls below.
  const std::optional<std::string> kept = old ? std::optional<std::string>(old) : std::nullopt;
  TempDir dir;
  put_file(dir / "Fonts/arial.ttf", "arial");

  ::setenv("WINDIR", dir.path.c_str(), 1);
  auto with = pdf_text_font_candidates();
  ::unsetenv("WINDIR");
  auto without = pdf_text_font_candidates();
  // Restored before the assertions, since a failing ASSERT leaves the test at once.
  if (kept) ::setenv("WINDIR", kept->c_str(), 1);

  ASSERT_EQ(with.size(), 10u);
  EXPECT_EQ(with.back(), dir / "Fonts/arial.ttf");
  EXPECT_EQ(without.size(), 9u);
  EXPECT_EQ(with.at(1), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  std::vector<std::string> only_windir(with.begin(), with.end());
  // Only the last path stays real, so no font installed on this machine can answer before the
  // arial file.
  for (size_t i = 0; i + 1 < only_windir.size(); ++i) only_windir[i] = dir / "missing.ttf";
  EXPECT_EQ(first_text_font(only_windir), base64_encode("arial"));
}

// The setup installs the DejaVu fonts; the answer is the file's base64 as
// the system's own encoder writes it.
TEST(PdfTextFont, TheCommandAnswersThisMachinesDejaVuSans) {
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  ASSERT_TRUE(std::filesystem::exists(font)) << font << " is missing: run scripts/setup.sh";
  std::string expected;
  // -w0 turns off line wrapping, so the output has no newlines to strip before comparing.
  FILE* p = ::popen(("base64 -w0 '" + font + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) expected.append(buf, n);
  ASSERT_EQ(::pclose(p), 0);
  EXPECT_EQ(pdf_text_font(), std::optional<std::string>(expected));
}

}  // namespace
