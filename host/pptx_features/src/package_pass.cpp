/*
 * Unpacks a .pptx held in memory into named entries and packs such entries back into one zip.
 * Reading opens the archive and has the package checked against default limits before an entry is
 * unpacked, then goes by index through the directory. The rewriting path hands the entries to a
 * visitor as it reads them. Both writing functions end in the same packing step, and the first
 * failure ends the work with a message and no partial result.
 */
#include "ovra/pptx_features/package_pass.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "ovra/bounded.h"
#include "ovra/zip_read.h"
#include "ovra/zip_write.h"

namespace ovra::pptx {
namespace {

// The package opened and its directory judged as a whole.
Result<BoundedPackage> open_package(std::string_view bytes) {
  auto archive = ZipArchive::open_memory(bytes);
  if (!archive) return fail("Not a readable .pptx: " + archive.error());
  auto checked = check_package(std::move(*archive), Limits{});
  if (!checked) {
    const Refusal& r = checked.refusal();
    return fail("Not a readable .pptx: " + (r.kind == Refusal::Kind::not_zip ? r.reason : r.text()));
  }
  return std::move(checked).value();
}

// One entry's bytes, counted as they unpack.
Result<std::string> read_entry(BoundedPackage& package, uint64_t index, const std::string& name) {
  // The bounded read below is given no index, so it depends on this entry having been opened
  // first.
  if (Status opened = package.archive.open_entry(index, false); !opened) {
    return fail("Unreadable entry in .pptx: " + opened.error());
  }
  auto read = read_part_bounded(package, name);
  if (!read) {
    const Refusal& r = read.refusal();
    return fail("Failed to read " + name + ": " + (r.kind == Refusal::Kind::part_unreadable ? r.reason : r.text()));
  }
  return std::move(read).value();
}

// Every entry deflated at once on the machine's cores (a package of
// pictures is tens of megabytes of deflating), then written in its order.
Result<std::string> packed(std::vector<PackageEntry> entries) {
  std::vector<std::string> bytes;
  bytes.reserve(entries.size());
  // The bytes leave the entries here and the names stay behind, so entries[i] and deflated[i]
  // belong together by index in the loop below.
  for (PackageEntry& e : entries) bytes.push_back(std::move(e.bytes));
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1, and
  // holds a 32-core machine to 8.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  auto deflated = deflate_entries(std::move(bytes), threads);
  ZipWriter writer;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!deflated[i]) return fail("zip: " + deflated[i].error());
    if (Status added = writer.add_deflated(entries[i].name, std::move(*deflated[i])); !added) {
      return fail("zip: " + added.error());
    }
  }
  auto out = writer.finish();
  if (!out) return fail("zip: " + out.error());
  return std::move(*out);
}

}  // namespace

Result<std::string> rewrite_package(std::string_view bytes,
                                    const std::function<void(const std::string& name, std::string& bytes)>& visit) {
  auto package = open_package(bytes);
  if (!package) return package.failure();
  std::vector<PackageEntry> entries;
  const uint64_t count = package->archive.count();
  entries.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    std::string name = package->archive.name(i);
    auto entry = read_entry(*package, i, name);
    if (!entry) return entry.failure();
    // The visitor may change the bytes in place but not the name, so entry names and their order
    // carry over to the new package.
    visit(name, *entry);
    entries.push_back({std::move(name), std::move(*entry)});
  }
  return packed(std::move(entries));
}

Result<std::vector<PackageEntry>> read_package(std::string_view bytes) {
  auto package = open_package(bytes);
  if (!package) return package.failure();
  std::vector<PackageEntry> entries;
  const uint64_t count = package->archive.count();
  entries.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    std::string name = package->archive.name(i);
    auto entry = read_entry(*package, i, name);
    if (!entry) return entry.failure();
    entries.push_back({std::move(name), std::move(*entry)});
  }
  return entries;
}

Result<std::string> write_package(std::vector<PackageEntry> entries) { return packed(std::move(entries)); }

}  // namespace ovra::pptx
