// Whether an entry of a zip package is worth deflating: pictures, sound,
// video, models, fonts and packages hold compressed data already, and any
// other large entry whose first part does not shrink is taken to be such
// data too. Squeezing what does not shrink costs the time it takes and
// saves nothing.
#pragma once

#include <string_view>

namespace ovra {

bool worth_deflating(std::string_view name, std::string_view bytes);

}  // namespace ovra
