// Showing a file or folder in the system's file manager, selected in the
// folder that holds it: the same operation for every application of the
// family.
#pragma once

#include <string>
#include <string_view>

#include "ovra/platform/opener.h"
#include "ovra/result.h"

namespace ovra::platform {

// "file://" and the path's bytes, with ASCII letters and digits and
// "-", ".", "/", "_", "~" kept and every other byte written as "%" and two
// upper-case hexadecimal digits.
std::string file_uri(std::string_view path);

// Fails with "The file's location is not known." for a path that is not
// absolute, "The file is no longer there." when the system cannot report on
// it, and "The folder could not be opened ({program} did not run)." when
// neither the file manager's showing of the item nor opening the folder
// that holds it ("/" for a path without one) worked.
Status reveal(Opener& opener, const std::string& path);

}  // namespace ovra::platform
