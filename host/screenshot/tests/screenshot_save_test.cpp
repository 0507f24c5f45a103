/*
 * Checks two steps of saving a screenshot: turning a data URL into an extension and bytes, and
 * choosing a file name for them. The first two tests feed URLs to read_screenshot_data_url and
 * look at the refusal texts, the size limit and the software stamp put into a PNG. The last test
 * fixes the time zone, then calls screenshot_name with a growing set of taken names to see the
 * numbering.
 */
#include "ovra/screenshot_save.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "fake_screen_capture.h"
#include "ovra/base64.h"
#include "ovra/screenshot_png.h"
#include "png_read.h"

namespace {

using namespace ovra;
using namespace ovra::testing;

// Flattens either outcome to one text so a table row can hold it: an empty JPEG gives "jpg 0", a
// refusal gives "reject: " and its reason.
std::string answer(const Result<ScreenshotPicture>& r) {
  return r ? r->ext + " " + std::to_string(r->bytes.size()) : "reject: " + r.error();
}

TEST(ScreenshotDataUrl, OnlyPngAndJpegOfAtMostFiveMegabytes) {
  const std::string jpeg = "\xFF\xD8\xFF\xE0 jpeg bytes \xFF\xD9";
  const std::string b64 = base64_encode(jpeg);
  // This limit and one byte more both encode to 6990508 base64 characters, so the encoded length
  // alone cannot separate the largest accepted picture from the smallest refused one.
  const std::string limit(kMaxImageSize, 'j');
  struct Case {
    std::string url, out;
  } cases[] = {
      {"data:image/gif;base64," + b64, "reject: A screenshot must be a PNG or a JPEG"},
      {"data:image/JPEG;base64," + b64, "reject: A screenshot must be a PNG or a JPEG"},
      {"data:image/png," + b64, "reject: A screenshot must be a PNG or a JPEG"},
      {" data:image/png;base64," + b64, "reject: A screenshot must be a PNG or a JPEG"},
      {"", "reject: A screenshot must be a PNG or a JPEG"},
      {"data:image/jpeg;base64,!!!!", "reject: The screenshot did not decode: invalid character '!' at offset 0"},
      {"data:image/png;base64,Zm9vY", "reject: The screenshot did not decode: the length 5 is not a multiple of 4"},
      {"data:image/png;base64,Zg==Zg==", "reject: The screenshot did not decode: padding before the end, at offset 2"},
      {"data:image/png;base64,Zh==",
       "reject: The screenshot did not decode: the last character carries bits that no byte uses"},
      {"data:image/jpeg;base64," + b64, "jpg " + std::to_string(jpeg.size())},
      {"data:image/jpeg;base64,", "jpg 0"},
      {"data:image/jpeg;base64," + base64_encode(limit), "jpg 5242880"},
      {"data:image/jpeg;base64," + base64_encode(limit + "j"), "reject: The screenshot is too large: 5 MB"},
      {"data:image/png;base64," + base64_encode(limit + "j"), "reject: The screenshot is too large: 5 MB"},
  };
  // Cut to 40 characters because some of these URLs run to millions.
  for (const Case& c : cases) EXPECT_EQ(answer(read_screenshot_data_url(c.url, "S")), c.out) << c.url.substr(0, 40);

  // The table compares only sizes; this compares the bytes themselves.
  auto kept = read_screenshot_data_url("data:image/jpeg;base64," + b64, "S");
  EXPECT_EQ(kept->bytes, jpeg);
}

TEST(ScreenshotDataUrl, APngIsStampedAndABrokenOneKeptAsItCame) {
  const std::string png = *encode_png(solid_picture(3, 3));
  auto stamped = read_screenshot_data_url(png_data_url(png), screenshot_software());
  ASSERT_TRUE(stamped);
  EXPECT_EQ(stamped->ext, "png");
  auto chunks = png_chunks(stamped->bytes);
  ASSERT_TRUE(chunks);
  // Chunk 0 is the header, so the stamp comes right after it. The length is given because the text
  // holds a NUL: 8 for "Software", 1 for the NUL and 16 for "OvraOffice Deck " make 25, and the -1
  // drops the version's own terminator.
  EXPECT_EQ((*chunks)[1].data, std::string("Software\0OvraOffice Deck " OVRA_VERSION, 25 + sizeof OVRA_VERSION - 1));
  EXPECT_TRUE(read_png(stamped->bytes));

  // A PNG's closing chunk takes 12 bytes, so losing 5 leaves it incomplete. The picture is still
  // accepted, but goes through unstamped.
  const std::string cut = png.substr(0, png.size() - 5);
  auto broken = read_screenshot_data_url(png_data_url(cut), screenshot_software());
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->bytes, cut);
}

TEST(ScreenshotName, StampOfLocalTimeAndTheFirstFreeNumber) {
  const char* before = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer from getenv. After that, `before` only
  // tells an unset TZ from an empty one.
  std::string saved = before ? before : "";
  ::setenv("TZ", "UTC+2", 1);
  ::tzset();
  // 2026-01-05 09:30:07 UTC is 07:30:07 two hours west of it.
  const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1767605407));
  // EXPECT rather than ASSERT: a mismatch must not return before TZ is put back.
  EXPECT_EQ(screenshot_stamp(when), "20260105-073007");
  if (before) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();

  std::set<std::string> taken;
  // Holds `taken` by reference, so each name added in the loop counts as used in the next round.
  auto is_taken = [&](const std::string& n) { return taken.count(n) > 0; };
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    names.push_back(screenshot_name("20260105-073007", "png", is_taken));
    taken.insert(names.back());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"images/screenshot-20260105-073007.png",
                                             "images/screenshot-20260105-073007-2.png",
                                             "images/screenshot-20260105-073007-3.png"}));
  // The extension is part of the name compared, so the taken .png names do not push the .jpg to a
  // number.
  EXPECT_EQ(screenshot_name("20260105-073007", "jpg", is_taken), "images/screenshot-20260105-073007.jpg");
}

}  // namespace
