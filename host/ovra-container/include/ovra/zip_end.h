// The gate in front of the zip reader: before any archive is opened, its end
// records are checked so that a damaged, split, padded or deliberately
// ambiguous package is refused with one plain reason instead of being read
// differently by different readers.
//
// The check reads only the end of the archive (the end-of-central-directory
// record, the Zip64 locator and record when present, four bytes where the
// directory must begin) plus one counting pass over the whole input in a
// reused 1 MiB buffer. It never writes, repairs or looks at the entries.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "ovra/result.h"

namespace ovra {

struct ZipEndError {
  enum class Kind {
    // The package was refused; `text` is "not a readable zip package: "
    // followed by the reason.
    invalid_data,
    // The source failed while being sought or read; `text` is the source's
    // own wording, with no prefix: for a file "{description} (os error N)",
    // or "failed to fill whole buffer" when it ends before its stated length.
    source,
  };
  Kind kind;
  std::string text;
};

// The checked source, or why it was not handed back.
template <class T>
class [[nodiscard]] ZipEndResult {
 public:
  ZipEndResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  ZipEndResult(ZipEndError e) : v_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  const T& value() const { return std::get<0>(v_); }
  const T& operator*() const { return value(); }
  const T* operator->() const { return &value(); }

  const ZipEndError& error() const { return std::get<1>(v_); }
  // The error as the sentence the rest of the host carries.
  Failure failure() const { return fail(error().text); }

 private:
  std::variant<T, ZipEndError> v_;
};

// Checks a package held in memory. On success hands back the same bytes (the
// reader starts at their first byte); the bytes are never changed. Bytes in
// memory cannot raise a source error, so a failure is always invalid_data.
ZipEndResult<std::string_view> check_zip_end(std::string_view bytes);

// Checks a package open as a seekable, readable descriptor.
//
// Ownership: the descriptor is taken over for the call.
//   - success: the same descriptor comes back, positioned at offset 0, and
//     belongs to the caller again;
//   - failure: it has already been closed; the caller must not use or close
//     it.
// A descriptor that cannot seek (a pipe) or read fails as a source error.
ZipEndResult<int> check_zip_end_file(int owned_fd);

}  // namespace ovra
