// Whole-file reads and the small file facts the host needs everywhere.
#pragma once

#include <cstdint>
#include <string>

#include "ovra/result.h"

namespace ovra {

// Reads the whole file; the failure is the bare system text.
Result<std::string> read_whole_file(const std::string& path);

// Reads the file, but never more than `limit` + 1 bytes: a result longer
// than `limit` means the file is larger than allowed.
Result<std::string> read_file_limited(const std::string& path, uint64_t limit);

// Writes (creates or truncates) the file with exactly these bytes; the
// failure is the bare system text.
Status write_whole_file(const std::string& path, const std::string& bytes);

// Whether something the system can describe exists at the path (a file, a
// folder, a dangling link counts as nothing).
bool path_exists(const std::string& path);
bool is_directory(const std::string& path);

}  // namespace ovra
