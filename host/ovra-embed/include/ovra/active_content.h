// Whether an embedded object can run code or carries a package object: a
// verdict from its content type and bytes, read only, never run, extracted
// or changed. A failure to read is itself the verdict Unreadable.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ovra {

enum class ActiveContent {
  macros = 0,          // macros, a VBA project, a macro sheet or ActiveX controls
  package_object = 1,  // an OLE package object
  unreadable = 2,      // the object cannot be examined
};

// None when nothing was found. `max_entries` bounds an embedded zip package.
std::optional<ActiveContent> detect_active_content(std::string_view content_type, std::string_view bytes,
                                                   uint64_t max_entries);

}  // namespace ovra
