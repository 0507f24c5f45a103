// Reading a zip package somebody else made within fixed limits, so that a
// file of a few megabytes cannot unpack into gigabytes. Two stages: the
// directory is judged as a whole before anything is unpacked, then parts
// are handed out one at a time, counted as they really unpack, since a
// directory can understate a size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ovra/zip_read.h"

namespace ovra {

// The limits in force. The defaults are the numbers the page's package scan
// applies too (ui/zip-limits-values.js); nothing changes them at run time.
struct Limits {
  // A part whose name begins or else ends with a pattern gets its limit,
  // before any other rule.
  std::vector<std::pair<std::string, uint64_t>> name_overrides;
  uint64_t part_bytes = 134217728;      // 128 MiB: XML and everything not media
  uint64_t media_bytes = 536870912;     // 512 MiB: media, embedded objects, fonts
  uint64_t package_bytes = 2147483648;  // 2 GiB: all parts together
  uint64_t entries = 20000;
  uint64_t ratio = 200;                 // unpacked to packed, to 1
  uint64_t ratio_from_bytes = 1048576;  // parts up to 1 MiB are never tested for ratio
};

// Why a package or a part is not to be used, as one sentence.
struct Refusal {
  enum class Kind {
    not_zip,
    too_many_parts,
    package_too_large,
    part_too_large,
    ratio_too_high,
    part_missing,
    part_unreadable,
  };
  Kind kind = Kind::not_zip;
  std::string part;    // as the directory spells it
  std::string reason;  // the zip reader's description (not_zip, part_unreadable)
  uint64_t count = 0;  // too_many_parts: count, most
  uint64_t most = 0;
  uint64_t total = 0;  // package_too_large: total, limit
  uint64_t limit = 0;  // also part_too_large
  std::optional<uint64_t> size;  // part_too_large: none when counted past the limit
  uint64_t packed = 0;           // ratio_too_high
  uint64_t unpacked = 0;
  uint64_t ratio = 0;

  std::string text() const;
};

template <class T>
class [[nodiscard]] Bounded {
 public:
  Bounded(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Bounded(Refusal r) : v_(std::in_place_index<1>, std::move(r)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  T* operator->() { return &value(); }
  const Refusal& refusal() const { return std::get<1>(v_); }

 private:
  std::variant<T, Refusal> v_;
};

struct BoundedPackage {
  ZipArchive archive;
  Limits limits;
  // Bytes handed out so far; only grows, saturating.
  uint64_t unpacked_total = 0;
};

// The most one part may unpack to, by its name.
uint64_t limit_for(const Limits& limits, std::string_view name);
// Whether a part of these sizes is over the ratio.
bool ratio_exceeded(const Limits& limits, uint64_t packed, uint64_t unpacked);
// "1023 bytes", "2 KB", "128 MB", "2.0 GB".
std::string human_size(uint64_t n);

// Judges the whole directory; unpacks nothing. The archive is dropped on a
// refusal.
Bounded<BoundedPackage> check_package(ZipArchive archive, const Limits& limits);
// One part, whole, or why not; a refused read hands out nothing.
Bounded<std::string> read_part_bounded(BoundedPackage& package, std::string_view name);

}  // namespace ovra
