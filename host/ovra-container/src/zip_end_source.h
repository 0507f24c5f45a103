// Inside the zip end check: the one set of steps runs over any seekable
// source, so bytes in memory and open files cannot drift apart. Kept out of
// the public include directory; only the check and its tests use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>

#include "ovra/zip_end.h"

namespace ovra::zip_end_detail {

class Source {
 public:
  virtual ~Source() = default;
  // Seeks to the end and answers the length.
  virtual ZipEndResult<std::uint64_t> seek_end() = 0;
  virtual ZipEndResult<std::monostate> seek(std::uint64_t pos) = 0;
  // Up to `n` bytes from the current position; 0 only at the end.
  virtual ZipEndResult<std::size_t> read(std::uint8_t* buf, std::size_t n) = 0;
};

// A descriptor read with lseek/read; it neither owns nor closes it.
class FdSource : public Source {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  ZipEndResult<std::uint64_t> seek_end() override;
  ZipEndResult<std::monostate> seek(std::uint64_t pos) override;
  ZipEndResult<std::size_t> read(std::uint8_t* buf, std::size_t n) override;

 private:
  int fd_;
};

// All the checks; on success the source is left at position 0.
ZipEndResult<std::monostate> check_source(Source& source);

}  // namespace ovra::zip_end_detail
