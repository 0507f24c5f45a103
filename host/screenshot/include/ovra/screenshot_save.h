// What a screenshot is before it goes into a deck: the picture out of the
// page's data URL, checked, stamped, and the name it is stored under.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "ovra/result.h"

namespace ovra {

// The largest picture a deck keeps, counted in decoded bytes.
inline constexpr size_t kMaxImageSize = 5 * 1024 * 1024;

struct ScreenshotPicture {
  std::string bytes;
  std::string ext;  // "png" or "jpg"
};

// The picture of a "data:image/png;base64," or "data:image/jpeg;base64,"
// URL (prefixes matched exactly), a PNG stamped with `software`: "A
// screenshot must be a PNG or a JPEG", "The screenshot did not decode:
// {why}", "The screenshot is too large: {n} MB".
Result<ScreenshotPicture> read_screenshot_data_url(std::string_view data_url, std::string_view software);

// The Software text of the program's pictures: "OvraOffice Deck {version}".
std::string screenshot_software();

// The local date and time as "%Y%m%d-%H%M%S".
std::string screenshot_stamp(std::chrono::system_clock::time_point when);

// "images/screenshot-{stamp}.{ext}", or with "-2", "-3", ... after the
// stamp, the first for which `taken` says no.
std::string screenshot_name(std::string_view stamp, std::string_view ext,
                            const std::function<bool(const std::string&)>& taken);

}  // namespace ovra
