// Reading zip packages. Every archive opened here has passed the zip end
// check first; entries are read with a byte limit so that a declared size
// can never make the host allocate more than the caller allows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ovra/result.h"

struct zip;

namespace ovra {

class ZipArchive {
 public:
  // Opens a package from a descriptor the call takes over (closed on every
  // failure and when the archive is destroyed). Failures read as the zip
  // reader's texts: "i/o error: {end check text}" for a package the end
  // check refuses, "invalid Zip archive: {reason}" for one the reader cannot
  // make sense of.
  static Result<ZipArchive> open_fd(int owned_fd);
  // Opens a package held in memory; the bytes must outlive the archive.
  static Result<ZipArchive> open_memory(std::string_view bytes);

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  uint64_t count() const;
  // The entry's name as stored (UTF-8; legacy names are converted).
  std::string name(uint64_t index) const;
  // The entry's size as its directory record states it.
  uint64_t declared_size(uint64_t index) const;
  // Reads the entry whole, but never more than `limit` + 1 bytes: a result
  // longer than `limit` means the entry is larger than allowed. Failures
  // (a wrong checksum among them) are the reader's text.
  Result<std::string> read(uint64_t index, uint64_t limit) const;

  // The libzip archive, for a writer that copies an entry's compressed bytes
  // unchanged into a new package (zip_source_zip with ZIP_FL_COMPRESSED).
  // Reads through it are not bounded by `read`'s limit.
  zip* handle() const { return z_; }

 private:
  explicit ZipArchive(zip* z) : z_(z) {}
  zip* z_ = nullptr;
};

}  // namespace ovra
