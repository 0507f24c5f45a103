// The parts of a path's last component, the way lists and copies name a
// file: "talks/Q3.pptx" has the file name "Q3.pptx", the stem "Q3" and the
// extension "pptx". Slashes at the end and "." components are passed over
// ("talks/Q3/" names "Q3"); "..", "/" and "" have no file name. A name that
// begins with its only dot (".profile") is all stem and no extension.
#pragma once

#include <optional>
#include <string_view>

namespace ovra {

std::optional<std::string_view> path_file_name(std::string_view path);
std::optional<std::string_view> path_file_stem(std::string_view path);
// "Q3." has the empty extension, "Q3" none.
std::optional<std::string_view> path_extension(std::string_view path);

}  // namespace ovra
