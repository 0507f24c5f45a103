// A PowerPoint package rewritten whole by a pass of the export: the entries
// read in their stored order under the package limits every PowerPoint file
// the host reads keeps to, and written again with one set of entry settings
// (deflate at the default level, dated 1980-01-01 00:00:00, default
// attributes), whether a pass changed them or not.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ovra/result.h"

namespace ovra::pptx {

struct PackageEntry {
  std::string name;
  std::string bytes;
};

// Each entry in stored order, handed to `visit` one at a time (only that
// entry's bytes are held); `visit` may change the bytes. Answers the new
// package. Failures: "Not a readable .pptx: {why}", "Unreadable entry in
// .pptx: {why}", "Failed to read {name}: {why}", "zip: {why}".
Result<std::string> rewrite_package(std::string_view bytes,
                                    const std::function<void(const std::string& name, std::string& bytes)>& visit);

// Every entry, in stored order, all held at once; the same failures but
// "zip: …".
Result<std::vector<PackageEntry>> read_package(std::string_view bytes);

// The entries written in this order as a new package; "zip: {why}".
Result<std::string> write_package(std::vector<PackageEntry> entries);

}  // namespace ovra::pptx
