// Whether this copy was installed by a system package manager, which then
// also brings its updates: such a copy never asks the update feed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

inline constexpr const char* kPackageManagedVariable = "OVRAOFFICE_PACKAGE_MANAGED";

// The files a distribution's package puts down to say so.
std::vector<std::string> package_marker_files();

// True when the variable, trimmed of Unicode white space, is exactly "1"
// (any other value is passed over), else when the system can report on
// one of the marker files.
bool package_managed_by(std::optional<std::string_view> variable, const std::vector<std::string>& markers);

// package_managed: the same for this process's environment and the
// standard markers. Never fails.
bool package_managed();

}  // namespace ovra
