// GTK's file-filter patterns compare letter case, and "TALK.PPTX" must show
// under the filter for pptx, so each extension becomes a pattern that takes
// every casing: "pptx" -> "*.[pP][pP][tT][xX]".
#pragma once

#include <string>
#include <string_view>

namespace ovra::window {

std::string any_case_pattern(std::string_view extension);

}  // namespace ovra::window
