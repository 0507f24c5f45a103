// How much a deck may hold when it is read whole into memory: the limits of
// an open deck package, also applied to the text dump so that a hostile
// package or folder cannot exhaust the machine.
#pragma once

#include <cstdint>
#include <string>

namespace ovra::deck_limits {

inline constexpr uint64_t kMaxEntries = 20000;
inline constexpr uint64_t kMaxEntryBytes = 268435456;     // 256 MiB
inline constexpr uint64_t kMaxTotalBytes = 1073741824;    // 1 GiB

inline std::string too_many_entries(const std::string& path, uint64_t count) {
  return path + " has " + std::to_string(count) + " entries, more than a deck can hold";
}

inline std::string entry_too_large(const std::string& name, const std::string& path) {
  return name + " in " + path + " is too large to open";
}

inline std::string too_large_in_all(const std::string& path) {
  return path + " unpacks to more than a deck can hold";
}

}  // namespace ovra::deck_limits
