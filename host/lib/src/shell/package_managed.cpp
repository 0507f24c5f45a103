/*
 * Tells whether a package manages this installation, from an environment variable or from the
 * presence of a marker file.
 */
#include "ovra/package_managed.h"

#include <stdlib.h>

#include "ovra/files.h"
#include "ovra/unicode_space.h"

namespace ovra {

std::vector<std::string> package_marker_files() {
  return {"/usr/share/ovraoffice/package-managed", "/etc/ovraoffice/package-managed"};
}

bool package_managed_by(std::optional<std::string_view> variable, const std::vector<std::string>& markers) {
  // Only "1" decides here. Another value, "0" included, does not mean no: the marker files are
  // still looked at.
  if (variable && detail::trim_unicode_space(*variable) == "1") return true;
  for (const std::string& marker : markers)
    if (path_exists(marker)) return true;
  return false;
}

bool package_managed() {
  const char* value = ::getenv(kPackageManagedVariable);
  // An unset variable must become nullopt, since a string_view cannot be built from a null
  // pointer.
  return package_managed_by(value ? std::optional<std::string_view>(value) : std::nullopt, package_marker_files());
}

}  // namespace ovra
