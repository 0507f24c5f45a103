/*
 * Holds a zip package to limits on its number of parts, the size of each part, the packing ratio
 * and the unpacked total, and words the refusal when one is broken. check_package judges the whole
 * directory by its declared sizes before anything is unpacked, then hands the archive on together
 * with its limits. read_part_bounded repeats the part checks for one name and applies them again
 * to the bytes that really come out. The running total in the package carries over from read to
 * read, so the package limit holds across calls.
 */
#include "ovra/bounded.h"

#include <algorithm>
#include <array>
#include <limits>

namespace ovra {
namespace {

constexpr uint64_t kMiB = 1048576;
constexpr uint64_t kGiB = 1073741824;
// An overstated size costs no memory that will not be filled.
constexpr uint64_t kMostReservedAhead = 64 * kMiB;

// A sum that would wrap stays at the largest value instead, so an absurd declared size still
// compares as over the limit rather than coming out small.
uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Adds one for a remainder instead of adding unit - 1 first, which could overflow near the top of
// the range. 1025 by 1024 gives 1 + 1 = 2.
uint64_t divide_up(uint64_t n, uint64_t unit) { return n / unit + (n % unit != 0); }

// The builders below fill in the fields that text() reads for their kind; a new kind needs both
// its builder and its case there.
Refusal of_kind(Refusal::Kind kind) {
  Refusal r;
  r.kind = kind;
  return r;
}

Refusal part_too_large(uint64_t limit, std::string_view part, std::optional<uint64_t> size) {
  Refusal r = of_kind(Refusal::Kind::part_too_large);
  r.limit = limit;
  r.part = std::string(part);
  r.size = size;
  return r;
}

Refusal ratio_too_high(uint64_t packed, uint64_t unpacked, uint64_t ratio, std::string_view part) {
  Refusal r = of_kind(Refusal::Kind::ratio_too_high);
  r.packed = packed;
  r.unpacked = unpacked;
  r.ratio = ratio;
  r.part = std::string(part);
  return r;
}

Refusal package_too_large(uint64_t total, uint64_t limit) {
  Refusal r = of_kind(Refusal::Kind::package_too_large);
  r.total = total;
  r.limit = limit;
  return r;
}

Refusal with_part_and_reason(Refusal::Kind kind, std::string_view part, std::string reason) {
  Refusal r = of_kind(kind);
  r.part = std::string(part);
  r.reason = std::move(reason);
  return r;
}

}  // namespace

std::string Refusal::text() const {
  switch (kind) {
    case Kind::not_zip:
      return "The file is not a readable zip archive (" + reason + ").";
    case Kind::too_many_parts:
      return "The file has " + std::to_string(count) + " parts; the most it may have is " +
             std::to_string(most) + ".";
    case Kind::package_too_large:
      return "The file unpacks to " + human_size(total) + " (the limit is " + human_size(limit) + ").";
    case Kind::part_too_large:
      // No size means that reading stopped at the limit, so the true length is unknown and only
      // "more than" the limit can be said.
      return "The part " + part + " unpacks to " + (size ? human_size(*size) : "more than " + human_size(limit)) +
             " (the limit is " + human_size(limit) + ").";
    case Kind::ratio_too_high:
      return "The part " + part + " is " + human_size(packed) + " packed and " + human_size(unpacked) +
             " unpacked, more than " + std::to_string(ratio) + " to 1.";
    case Kind::part_missing:
      return "The part " + part + " is not in the file.";
    case Kind::part_unreadable:
      return "The part " + part + " cannot be read (" + reason + ").";
  }
  return {};
}

// The first override whose pattern begins or ends the name wins, with case kept, so the order of
// the overrides matters. Only then do folder and extension choose between the media and the
// ordinary limit, with ASCII case ignored.
uint64_t limit_for(const Limits& limits, std::string_view name) {
  for (const auto& [pattern, limit] : limits.name_overrides) {
    if (name.size() >= pattern.size() && (name.starts_with(pattern) || name.ends_with(pattern))) return limit;
  }
  const std::string lower = ascii_lower(name);
  for (std::string_view folder : {"/media/", "/embeddings/", "/fonts/"}) {
    if (lower.find(folder) != std::string::npos) return limits.media_bytes;
  }
  size_t dot = lower.rfind('.');
  // Without a dot the whole name is taken as the extension, so a part named just "bin" gets the
  // media limit.
  std::string_view ext = dot == std::string::npos ? std::string_view(lower) : std::string_view(lower).substr(dot + 1);
  static constexpr std::array<std::string_view, 21> kMedia = {
      "png", "jpg", "gif", "bmp", "tif", "emf", "wmf", "svg", "mp3", "mp4", "m4a",
      "wav", "mov", "avi", "wmv", "bin", "jpeg", "tiff", "webp", "odttf", "fntdata"};
  if (ext.size() >= 3 && ext.size() <= 7 && std::find(kMedia.begin(), kMedia.end(), ext) != kMedia.end()) {
    return limits.media_bytes;
  }
  return limits.part_bytes;
}

// Whole-number division drops the remainder: with a ratio of 100 and 10 bytes packed, 1009
// unpacked gives 100 and passes, 1010 gives 101 and is refused. A packed size of 0 counts as 1 to
// avoid dividing by zero.
bool ratio_exceeded(const Limits& limits, uint64_t packed, uint64_t unpacked) {
  if (unpacked <= limits.ratio_from_bytes) return false;
  return unpacked / std::max<uint64_t>(packed, 1) > limits.ratio;
}

// KB and MB round up, so 1025 bytes read as "2 KB" and a size just over a limit does not look
// smaller than it is.
std::string human_size(uint64_t n) {
  if (n < 1024) return std::to_string(n) + " bytes";
  if (n < kMiB) return std::to_string(divide_up(n, 1024)) + " KB";
  if (n < kGiB) return std::to_string(divide_up(n, kMiB)) + " MB";
  // Tenths of a GiB, nearest, an exact half to the even digit; worked in
  // whole numbers so no size rounds differently from its exact value.
  const unsigned __int128 scaled = static_cast<unsigned __int128>(n) * 10;
  uint64_t tenths = static_cast<uint64_t>(scaled / kGiB);
  const uint64_t rest = static_cast<uint64_t>(scaled % kGiB);
  // 1.25 GiB is 12.5 tenths and stays at the even 12, "1.2 GB"; 1.75 GiB is 17.5 tenths and goes
  // up to 18, "1.8 GB".
  if (rest > kGiB / 2 || (rest == kGiB / 2 && tenths % 2 == 1)) ++tenths;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
}

Bounded<BoundedPackage> check_package(ZipArchive archive, const Limits& limits) {
  const uint64_t count = archive.count();
  if (count > limits.entries) {
    Refusal r = of_kind(Refusal::Kind::too_many_parts);
    r.count = count;
    r.most = limits.entries;
    return r;
  }
  uint64_t sum = 0;
  for (uint64_t i = 0; i < count; ++i) {
    // The entry's data must stand behind a sound local header; nothing is
    // unpacked, and an entry that cannot be unpacked is refused when read.
    if (auto raw = archive.check_local_header(i); !raw) {
      Refusal r = of_kind(Refusal::Kind::not_zip);
      r.reason = "invalid Zip archive: " + raw.error();
      return r;
    }
    const std::string name = archive.name(i);
    const uint64_t packed = archive.declared_packed_size(i);
    const uint64_t unpacked = archive.declared_size(i);
    const uint64_t limit = limit_for(limits, name);
    if (unpacked > limit) return part_too_large(limit, name, unpacked);
    if (ratio_exceeded(limits, packed, unpacked)) return ratio_too_high(packed, unpacked, limits.ratio, name);
    sum = saturating_add(sum, unpacked);
    // Tested inside the loop, so the total reported is the sum up to the entry that crossed the
    // limit, not that of the whole package.
    if (sum > limits.package_bytes) return package_too_large(sum, limits.package_bytes);
  }
  return BoundedPackage{std::move(archive), limits, 0};
}

// Each successful unpacking adds to the package's total, so reading the same part twice counts it
// twice.
Bounded<std::string> read_part_bounded(BoundedPackage& package, std::string_view name) {
  const Limits& limits = package.limits;
  const uint64_t limit = limit_for(limits, name);
  auto index = package.archive.locate(name);
  if (!index) return with_part_and_reason(Refusal::Kind::part_missing, name, "");
  const uint64_t packed = package.archive.declared_packed_size(*index);
  const uint64_t declared = package.archive.declared_size(*index);
  bool missing = false;
  Status opened = package.archive.check_local_header(*index);
  if (opened) opened = package.archive.open_entry(*index, false, &missing);
  // A bad local header leaves `missing` unset and so reads as unreadable; only the reader not
  // finding the entry turns the refusal into a missing part.
  if (!opened) {
    return with_part_and_reason(missing ? Refusal::Kind::part_missing : Refusal::Kind::part_unreadable, name,
                                missing ? "" : opened.error());
  }
  if (declared > limit) return part_too_large(limit, name, declared);
  if (ratio_exceeded(limits, packed, declared)) return ratio_too_high(packed, declared, limits.ratio, name);

  std::string bytes;
  bytes.reserve(static_cast<size_t>(std::min(declared, kMostReservedAhead)));
  auto read = package.archive.stream(
      *index, limit, [&](std::string_view chunk) { bytes.append(chunk); }, &missing);
  if (!read) {
    return with_part_and_reason(missing ? Refusal::Kind::part_missing : Refusal::Kind::part_unreadable, name,
                                missing ? "" : read.error());
  }
  // The stream hands on at most limit + 1 bytes, so one byte too many is enough to tell that the
  // part is too large.
  if (bytes.size() > limit) return part_too_large(limit, name, std::nullopt);
  if (ratio_exceeded(limits, packed, bytes.size())) return ratio_too_high(packed, bytes.size(), limits.ratio, name);
  package.unpacked_total = saturating_add(package.unpacked_total, bytes.size());
  // The total keeps the bytes of a refused read, so once it is over the limit later reads that get
  // this far are refused as well.
  if (package.unpacked_total > limits.package_bytes) {
    return package_too_large(package.unpacked_total, limits.package_bytes);
  }
  return bytes;
}

}  // namespace ovra
