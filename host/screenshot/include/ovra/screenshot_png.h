// The pictures of the screenshot commands: PNG encoding, the small
// thumbnails of the source list, and the Software stamp a stored PNG gets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/platform/screen_capture.h"
#include "ovra/result.h"

namespace ovra {

using platform::RgbaImage;

// How hard the encoder works: thumbnails only cross to the page once, so
// they are made fast; pictures that are kept are made small.
enum class PngEffort { fast, small };

// An 8-bit RGBA PNG of the picture, or the encoder's text.
Result<std::string> encode_png(const RgbaImage& picture, PngEffort effort = PngEffort::small);

// "data:image/png;base64," and the standard base64 of the bytes.
std::string png_data_url(std::string_view png);

struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PictureSize&) const = default;
};

// At most 320 by 200, never larger than the picture, each side cut down to
// a whole number and at least 1.
PictureSize thumbnail_size(uint32_t width, uint32_t height);

// Each pixel of the result is the mean of the source pixels it covers,
// partly covered ones weighted by how much of them it covers.
RgbaImage shrink_by_area(const RgbaImage& picture, PictureSize to);

// shrink_by_area a row at a time: only the rows of sums still open are
// held, where sums of every source row would be several megabytes for a
// screen, taken fresh from the system for each thumbnail. The target is
// the thumbnail size of the source unless given.
class AreaShrink {
 public:
  AreaShrink() = default;
  explicit AreaShrink(PictureSize to) : to_(to), fixed_(true) {}

  // Once, before the rows: the source's size.
  void begin(uint32_t width, uint32_t height);
  // Each source row in turn, top to bottom, `width` RGBA pixels.
  void row(const uint8_t* rgba);

  // The source's size, as begin gave it.
  PictureSize source() const { return from_; }
  // The result once every row is in; rows never given stay transparent
  // black.
  RgbaImage take();

 private:
  struct Tap {
    uint32_t at;
    float weight;
  };
  // For each target cell: its taps, from `start[i]` to `start[i + 1]`.
  struct Taps {
    std::vector<uint32_t> start;
    std::vector<Tap> taps;
  };
  static Taps area_taps(uint32_t source, uint32_t target);

  void finish_rows_through(uint32_t source_row);

  PictureSize to_;
  bool fixed_ = false;
  PictureSize from_;
  RgbaImage out_;
  Taps columns_;
  // For each source row, the target rows it adds to and its weight in each.
  Taps row_targets_;
  std::vector<uint32_t> last_source_row_;
  std::vector<float> across_;
  // Sums of the target rows begun and not yet written, target row y in
  // slot y % ring_rows_; first_open_ is the oldest, next_open_ the next
  // to begin.
  std::vector<float> open_;
  uint32_t ring_rows_ = 1;
  uint32_t first_open_ = 0;
  uint32_t next_open_ = 0;
  uint32_t next_row_ = 0;
};

// The thumbnail's PNG as a data URL, or "" when it cannot be encoded.
std::string thumbnail_data_url(const RgbaImage& picture);

// The text with everything outside printable ASCII (below 32, 127, any
// non-ASCII byte) removed.
std::string printable_ascii(std::string_view text);

// The CRC-32 of a PNG chunk, over its type and data.
uint32_t png_crc32(std::string_view type_and_data);

// The PNG with one tEXt "Software" chunk holding `software`, right after
// its header chunk; any Software text chunk it had is dropped and every
// other chunk copied as it was. Bytes that do not walk as a PNG (no
// signature, a chunk cut short or running past the end, no 13-byte IHDR
// first) come back exactly as given.
std::string stamp_png(std::string_view png, std::string_view software);

}  // namespace ovra
