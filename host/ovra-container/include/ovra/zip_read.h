// Reading zip packages. Every archive opened here has passed the zip end
// check first; entries are read with a byte limit so that a declared size
// can never make the host allocate more than the caller allows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/result.h"

struct zip;

namespace ovra {

class ZipArchive {
 public:
  // Opens a package from a descriptor the call takes over (closed on every
  // failure and when the archive is destroyed). Failures read as the zip
  // reader's texts: "i/o error: {end check text}" for a package the end
  // check refuses, "invalid Zip archive: {reason}" for one the reader cannot
  // make sense of, or whose directory names an entry twice or otherwise
  // than the entry's own header does.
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
  // Its packed (compressed) size as the directory states it.
  uint64_t declared_packed_size(uint64_t index) const;
  // The index of the entry named exactly so (case kept), or none.
  std::optional<uint64_t> locate(std::string_view name) const;
  // Whether the entry's 30-byte local header lies wholly inside the file
  // where the directory puts it and begins with its signature; the text on
  // failure is "Invalid local file header". The reader itself follows the
  // directory without looking.
  Status check_local_header(uint64_t index) const;
  // Opens the entry and closes it again, reading nothing: with `packed`,
  // finds its data behind its local header without unpacking (fails when
  // that header is missing or damaged); without, also readies unpacking
  // (fails for an unknown method or an encrypted entry). `missing` is set
  // when the failure is that the reader finds no such entry.
  Status open_entry(uint64_t index, bool packed, bool* missing = nullptr) const;
  // Reads the entry whole, but never more than `limit` + 1 bytes: a result
  // longer than `limit` means the entry is larger than allowed. Failures
  // (a wrong checksum, a stream longer than declared among them) are the
  // reader's text.
  Result<std::string> read(uint64_t index, uint64_t limit) const;
  // Unpacks the entry chunk by chunk into `sink`, stopping once more than
  // `limit` bytes have come through (the last chunk is cut to limit + 1).
  // Answers how many bytes were handed on. An entry whose stream outgrows
  // the size its directory declares (below `limit`) fails one byte past
  // that size: "it unpacks to more than the {n} bytes its directory
  // declares". `missing` is set when the failure is that the reader finds
  // no such entry.
  Result<uint64_t> stream(uint64_t index, uint64_t limit,
                          const std::function<void(std::string_view)>& sink,
                          bool* missing = nullptr) const;

  // The libzip archive, for a writer that copies an entry's compressed bytes
  // unchanged into a new package (zip_source_zip with ZIP_FL_COMPRESSED).
  // Reads through it are not bounded by `read`'s limit.
  zip* handle() const { return z_; }

 private:
  ZipArchive(zip* z, std::string_view memory, int fd) : z_(z), memory_(memory), fd_(fd) {}
  // Refuses a directory that names an entry twice or otherwise than its
  // local header does; remembers where the local headers are.
  Status check_names();
  zip* z_ = nullptr;
  // Where the archive came from, to read it a second time.
  std::string_view memory_;
  int fd_ = -1;
  // Where each entry's local header begins, read from the directory the
  // first time it is asked for.
  mutable std::optional<std::vector<uint64_t>> local_headers_;
};

}  // namespace ovra
