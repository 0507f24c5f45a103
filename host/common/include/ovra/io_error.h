// The system's wording of a failed file operation: "{description} (os error
// {code})", the form the program's messages carry after a colon.
#pragma once

#include <string>

namespace ovra {

std::string os_error_text(int code);
// Text for the current errno.
std::string last_os_error();

}  // namespace ovra
