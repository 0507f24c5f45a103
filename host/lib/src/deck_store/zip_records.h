// The package writer's own view of a zip file: where each entry's record
// lies (its local header, name, data and descriptor), so that an unchanged
// entry is copied into the next package as those bytes, in runs, inside the
// kernel; and a writer that lays out new entries, copied runs and the
// central directory in one pass over the new file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra::zipfile {

// One entry as it lies in a package file.
struct Record {
  uint64_t offset = 0;  // of the local header
  uint64_t length = 0;  // local header through the data and any descriptor
  uint32_t crc = 0;
  uint64_t compressed = 0;
  uint64_t size = 0;
  uint16_t needed = 20;
  uint16_t flags = 0;
  uint16_t method = 8;
  uint16_t time = 0;
  uint16_t date = 0x0021;
};

// The records of a package file that passed the end check, in the order of
// its central directory, with their names; none when the directory is not
// one this writer can copy from (Zip64 values, a second disk, a record that
// does not lie inside the file).
std::optional<std::vector<std::pair<std::string, Record>>> read_records(int fd);

// The size of `n` bytes as deflate stored blocks.
uint64_t stored_blocks_size(uint64_t n);

class Writer {
 public:
  explicit Writer(int fd) : fd_(fd) {}

  // A new entry: "mimetype" stored, every other deflated, at the default
  // level when `worth_deflating`, else as stored blocks: its bytes are
  // copied, not squeezed a second time for nothing. `crc`, when the
  // caller knows it, spares computing it again.
  std::optional<std::string> add(const std::string& name, std::string_view bytes, bool deflate,
                                 std::optional<uint32_t> crc = std::nullopt);
  // An entry copied as its record from another package file.
  std::optional<std::string> add_copy(const std::string& name, int from, const Record& record);
  // The central directory and the end record; then the records as written.
  std::optional<std::string> finish();
  const std::vector<Record>& records() const { return records_; }
  // The bytes laid out so far; after `finish`, the file's size.
  uint64_t size() const { return at_; }
  // Told after each write into the file how much of it is written (the
  // writer only appends, so those bytes are final) and how much of its
  // start is byte for byte the start of the file `base` (a descriptor),
  // when one is named. Copied runs are then copied a piece at a time, so
  // that a reader behind can follow.
  void on_written(std::function<void(uint64_t written, uint64_t same)> tell, int base = -1) {
    tell_ = std::move(tell);
    base_ = base;
    same_open_ = base >= 0;
  }

 private:
  std::optional<std::string> flush_buffer();
  std::optional<std::string> flush_run();
  std::optional<std::string> put(std::string_view bytes);

  int fd_;
  uint64_t at_ = 0;  // where the next byte goes
  std::string buffer_;
  // The run of copied records not yet copied: from `run_from` in file
  // `run_fd`, `run_length` bytes, to `run_to` in the new file.
  int run_fd_ = -1;
  uint64_t run_from_ = 0, run_length_ = 0, run_to_ = 0;
  std::vector<std::string> names_;
  std::vector<Record> records_;
  void told(uint64_t from, uint64_t to, const char* data, int copied_from);
  std::function<void(uint64_t, uint64_t)> tell_;
  // The start of the new file that is still that of `base_`, while it is.
  int base_ = -1;
  uint64_t same_ = 0;
  bool same_open_ = false;
  uint64_t compared_ = 0;
};

}  // namespace ovra::zipfile
