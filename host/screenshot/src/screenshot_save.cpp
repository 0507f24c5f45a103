/*
 * Decodes a screenshot from a base64 data URL, putting a software text into it when it is a PNG,
 * and builds the software text, the time stamp and the file name that go with a saved screenshot.
 * Nothing here touches the disk: screenshot_name asks its caller whether a name is taken.
 */
#include "ovra/screenshot_save.h"

#include <ctime>

#include "ovra/base64.h"
#include "ovra/generator.h"
#include "ovra/screenshot_png.h"

namespace ovra {

namespace {

constexpr std::string_view kPngPrefix = "data:image/png;base64,";
constexpr std::string_view kJpegPrefix = "data:image/jpeg;base64,";

}  // namespace

// The prefix must match exactly, upper and lower case included, and it alone decides the
// extension.
Result<ScreenshotPicture> read_screenshot_data_url(std::string_view data_url, std::string_view software) {
  std::string_view payload;
  ScreenshotPicture picture;
  if (data_url.starts_with(kPngPrefix)) {
    payload = data_url.substr(kPngPrefix.size());
    picture.ext = "png";
  } else if (data_url.starts_with(kJpegPrefix)) {
    payload = data_url.substr(kJpegPrefix.size());
    picture.ext = "jpg";
  } else {
    return fail("A screenshot must be a PNG or a JPEG");
  }
  auto bytes = base64_decode(payload);
  if (!bytes) return fail("The screenshot did not decode: " + base64_fault(payload));
  // The limit is on the decoded bytes, not the longer base64 text. The message gives whole
  // megabytes, rounded down.
  if (bytes->size() > kMaxImageSize) {
    return fail("The screenshot is too large: " + std::to_string(bytes->size() / (1024 * 1024)) + " MB");
  }
  picture.bytes = picture.ext == "png" ? stamp_png(*bytes, software) : std::move(*bytes);
  return picture;
}

std::string screenshot_software() { return printable_ascii(generator_name("Deck", OVRA_VERSION)); }

std::string screenshot_stamp(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

std::string screenshot_name(std::string_view stamp, std::string_view ext,
                            const std::function<bool(const std::string&)>& taken) {
  const std::string head = "images/screenshot-" + std::string(stamp);
  std::string name = head + "." + std::string(ext);
  // The first clash gives "-2" before the extension, then "-3" and so on. The loop ends only when
  // taken answers false.
  for (unsigned n = 2; taken(name); ++n) name = head + "-" + std::to_string(n) + "." + std::string(ext);
  return name;
}

}  // namespace ovra
