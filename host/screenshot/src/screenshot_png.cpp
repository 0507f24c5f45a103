/*
 * Encodes RGBA pixels as PNG bytes and data URLs, shrinks pictures by area averaging, and rewrites
 * the Software text of an existing PNG. libpng talks back through callbacks that share a PngSink
 * with encode_png, and its errors arrive there by longjmp. AreaShrink works on one source row at a
 * time: begin sets sizes and weights, row takes the rows from the top down, and take hands over
 * the picture. Target rows still being summed live in a small ring of floats and are rounded into
 * the output as soon as their last source row has been added. stamp_png walks the chunk bytes and
 * never decodes pixels.
 */
#include "ovra/screenshot_png.h"

#include <png.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "ovra/base64.h"

namespace ovra {

namespace {

constexpr uint32_t kThumbWidth = 320;
constexpr uint32_t kThumbHeight = 200;
constexpr unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Serves as both the io pointer and the error pointer of one png struct, so it must outlive that
// struct.
struct PngSink {
  std::string bytes;
  std::string error;
};

void sink_write(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->bytes.append(reinterpret_cast<const char*>(data), length);
}

// The bytes go to memory, so there is nothing to flush. Passing null instead would give libpng's
// default flush, which takes the io pointer for a FILE.
void sink_flush(png_structp) {}

// libpng requires that an error handler does not return. The message is copied before the jump,
// which abandons the frames it may have been built in.
void sink_error(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  sink->error = message ? message : "the PNG encoder failed";
  png_longjmp(png, 1);
}

// Having a handler at all keeps libpng from printing warnings to stderr; a warning does not fail
// the encoding.
void sink_warning(png_structp, png_const_charp) {}

// The caller must make sure that four bytes are there. Going through unsigned char keeps a byte of
// 128 or more from being sign-extended over the higher ones.
uint32_t be32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

void put_be32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>(v >> s);
}

}  // namespace

Result<std::string> encode_png(const RgbaImage& picture, PngEffort effort) {
  if (picture.width == 0 || picture.height == 0) return fail("the picture has no pixels");
  // The row pointers below rely on this: four bytes a pixel with no padding between rows, so 320
  // by 200 must be exactly 256000 bytes.
  if (picture.pixels.size() != size_t(picture.width) * picture.height * 4) {
    return fail("the picture's pixels do not match its size");
  }
  PngSink sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, sink_error, sink_warning);
  if (!png) return fail("the PNG encoder could not start");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return fail("the PNG encoder could not start");
  }
  // Built before setjmp, so that the jump from sink_error does not skip the destructor of an
  // object made after it.
  std::vector<png_bytep> rows(picture.height);
  for (uint32_t y = 0; y < picture.height; ++y) {
    rows[y] = const_cast<png_bytep>(picture.pixels.data() + size_t(y) * picture.width * 4);
  }
  // setjmp answers 0 when first passed and 1 when sink_error jumps back, so this branch frees both
  // structs and reports the message kept in the sink.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return fail(sink.error);
  }
  png_set_write_fn(png, &sink, sink_write, sink_flush);
  // Fast trades size for time: the lowest compressing level and one fixed filter, where libpng
  // would otherwise try several filters on each row.
  if (effort == PngEffort::fast) {
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  } else {
    png_set_compression_level(png, 6);
  }
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // A member of a local is not moved implicitly, so without the move the whole PNG would be
  // copied.
  return std::move(sink.bytes);
}

std::string png_data_url(std::string_view png) { return "data:image/png;base64," + base64_encode(png); }

PictureSize thumbnail_size(uint32_t width, uint32_t height) {
  // Compared as fractions, so 1920 by 1080 comes to 320 by 180 exactly.
  const uint64_t w = std::max<uint32_t>(width, 1), h = std::max<uint32_t>(height, 1);
  uint64_t out_w = width, out_h = height;
  if (w > kThumbWidth || h > kThumbHeight) {
    // True when the height is the tighter limit. For 1024 by 768 it compares 245760 with 204800,
    // so the height becomes 200 and the width 1024 * 200 / 768, cut to 266.
    if (kThumbWidth * h >= kThumbHeight * w) {
      out_w = width * kThumbHeight / h;
      out_h = height * kThumbHeight / h;
    } else {
      out_w = width * kThumbWidth / w;
      out_h = height * kThumbWidth / w;
    }
  }
  // A very flat picture can divide down to nothing: 4000 by 1 gives a height of 320 / 4000, which
  // is 0 and is raised to 1.
  return {static_cast<uint32_t>(std::max<uint64_t>(out_w, 1)), static_cast<uint32_t>(std::max<uint64_t>(out_h, 1))};
}

// For each target cell along one axis, the source cells it covers and how
// much of each, the weights of one cell summing to 1.
AreaShrink::Taps AreaShrink::area_taps(uint32_t source, uint32_t target) {
  Taps out;
  // One entry more than there are cells, so the taps of cell i run from start[i] up to start[i +
  // 1], for the last cell too.
  out.start.reserve(size_t(target) + 1);
  // For 3 cells into 2 the step is 1.5: the first target cell takes source 0 with weight 2/3 and
  // source 1 with weight 1/3.
  const double step = double(source) / target;
  for (uint32_t i = 0; i < target; ++i) {
    out.start.push_back(static_cast<uint32_t>(out.taps.size()));
    const double start = i * step;
    // The last cell ends exactly at the source's edge, so rounding in the product cannot cut off
    // part of the last source cell.
    const double end = i + 1 == target ? double(source) : (i + 1) * step;
    for (uint32_t j = static_cast<uint32_t>(start); j < source && j < end; ++j) {
      const double covered = std::min<double>(j + 1, end) - std::max<double>(j, start);
      if (covered > 0) out.taps.push_back({j, static_cast<float>(covered / (end - start))});
    }
  }
  out.start.push_back(static_cast<uint32_t>(out.taps.size()));
  return out;
}

// Resets all progress and the output, so it can follow an earlier take. When fixed_ is set, the
// target size is left as it stands.
void AreaShrink::begin(uint32_t width, uint32_t height) {
  from_ = {width, height};
  if (!fixed_) to_ = thumbnail_size(width, height);
  out_.width = to_.width;
  out_.height = to_.height;
  // A target row that is never finished stays zero, which is transparent black.
  out_.pixels.assign(size_t(to_.width) * to_.height * 4, 0);
  next_row_ = 0;
  first_open_ = 0;
  next_open_ = 0;
  if (width == 0 || height == 0 || to_.width == 0 || to_.height == 0) return;
  columns_ = area_taps(width, to_.width);
  // The rows' taps turned around: each source row names the target rows it
  // falls in, in order, so each target row's sum is made in the same order
  // as over the whole picture.
  const Taps rows = area_taps(height, to_.height);
  std::vector<std::vector<Tap>> by_source(height);
  last_source_row_.assign(to_.height, 0);
  for (uint32_t y = 0; y < to_.height; ++y) {
    for (uint32_t k = rows.start[y]; k < rows.start[y + 1]; ++k) {
      by_source[rows.taps[k].at].push_back({y, rows.taps[k].weight});
      // The taps of a target row rise in source order, so the last write leaves the last source
      // row it needs.
      last_source_row_[y] = rows.taps[k].at;
    }
  }
  // Flattened into the same form as the columns. For 3 rows into 2, source row 1 falls in both
  // targets, and start becomes 0, 1, 3, 4.
  row_targets_ = {};
  row_targets_.start.reserve(size_t(height) + 1);
  for (const std::vector<Tap>& targets : by_source) {
    row_targets_.start.push_back(static_cast<uint32_t>(row_targets_.taps.size()));
    row_targets_.taps.insert(row_targets_.taps.end(), targets.begin(), targets.end());
  }
  row_targets_.start.push_back(static_cast<uint32_t>(row_targets_.taps.size()));
  // The target rows open at once are those the same source row falls in.
  ring_rows_ = 1;
  for (const std::vector<Tap>& targets : by_source) {
    if (!targets.empty()) ring_rows_ = std::max(ring_rows_, targets.back().at - targets.front().at + 1);
  }
  across_.assign(size_t(to_.width) * 4, 0.f);
  open_.assign(size_t(ring_rows_) * to_.width * 4, 0.f);
  next_open_ = 0;
}

// The row must hold four bytes for each source pixel. Its position is known only from next_row_,
// so rows must come in order; rows beyond the height are ignored.
void AreaShrink::row(const uint8_t* rgba) {
  if (from_.width == 0 || to_.width == 0 || to_.height == 0 || next_row_ >= from_.height) return;
  const uint32_t source_row = next_row_++;
  // Across first, into one row of sums.
  float* across = across_.data();
#if defined(__SSE2__)
  // The four channels side by side: the same products and sums in the
  // same order as one channel at a time, so the same result to the bit.
  const __m128i zero = _mm_setzero_si128();
  for (uint32_t x = 0; x < to_.width; ++x) {
    __m128 sum = _mm_setzero_ps();
    for (uint32_t k = columns_.start[x]; k < columns_.start[x + 1]; ++k) {
      const Tap t = columns_.taps[k];
      int32_t pixel;
      // Copied because the row need not be aligned for a 32-bit read.
      std::memcpy(&pixel, rgba + size_t(t.at) * 4, 4);
      const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(pixel), zero), zero);
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(t.weight), _mm_cvtepi32_ps(wide)));
    }
    _mm_storeu_ps(across + size_t(x) * 4, sum);
  }
#else
  for (uint32_t x = 0; x < to_.width; ++x) {
    float r = 0.f, g = 0.f, b = 0.f, a = 0.f;
    for (uint32_t k = columns_.start[x]; k < columns_.start[x + 1]; ++k) {
      const Tap t = columns_.taps[k];
      const uint8_t* p = rgba + size_t(t.at) * 4;
      r += t.weight * p[0];
      g += t.weight * p[1];
      b += t.weight * p[2];
      a += t.weight * p[3];
    }
    across[x * 4] = r;
    across[x * 4 + 1] = g;
    across[x * 4 + 2] = b;
    across[x * 4 + 3] = a;
  }
#endif
  // Then down, into every target row this one falls in.
  const size_t row_values = size_t(to_.width) * 4;
  for (uint32_t k = row_targets_.start[source_row]; k < row_targets_.start[source_row + 1]; ++k) {
    const Tap t = row_targets_.taps[k];
    // The ring is as tall as the widest span of targets one source row reaches, so target rows
    // open together never share a slot.
    float* sum = open_.data() + size_t(t.at % ring_rows_) * row_values;
    // A target row met for the first time starts from nothing.
    if (t.at >= next_open_) {
      // The slot may still hold the sums of a target row finished earlier.
      std::fill(sum, sum + row_values, 0.f);
      next_open_ = t.at + 1;
    }
    for (size_t i = 0; i < row_values; ++i) sum[i] += t.weight * across[i];
  }
  finish_rows_through(source_row);
}

// Target rows finish from the top down, so the walk can stop at the first one still waiting.
// Adding 0.5 before the cast rounds to nearest: 127.5 becomes 128.
void AreaShrink::finish_rows_through(uint32_t source_row) {
  const size_t row_values = size_t(to_.width) * 4;
  while (first_open_ < next_open_ && last_source_row_[first_open_] <= source_row) {
    const float* sum = open_.data() + size_t(first_open_ % ring_rows_) * row_values;
    uint8_t* dst = out_.pixels.data() + size_t(first_open_) * row_values;
    for (size_t i = 0; i < row_values; ++i) dst[i] = static_cast<uint8_t>(std::clamp(sum[i] + 0.5f, 0.f, 255.f));
    ++first_open_;
  }
}

// Moves the picture out and frees the ring, so begin must run again before any further row.
RgbaImage AreaShrink::take() {
  open_ = {};
  return std::move(out_);
}

RgbaImage shrink_by_area(const RgbaImage& picture, PictureSize to) {
  AreaShrink shrink(to);
  shrink.begin(picture.width, picture.height);
  const size_t stride = size_t(picture.width) * 4;
  // With too few pixels no row is fed at all, and the result is a zeroed picture of the target
  // size.
  if (picture.pixels.size() >= stride * picture.height) {
    for (uint32_t y = 0; y < picture.height; ++y) shrink.row(picture.pixels.data() + y * stride);
  }
  return shrink.take();
}

// Gives an empty string when the encoding fails. A picture of 0 by 0 does not fail: it becomes one
// transparent pixel.
std::string thumbnail_data_url(const RgbaImage& picture) {
  auto png = encode_png(shrink_by_area(picture, thumbnail_size(picture.width, picture.height)), PngEffort::fast);
  return png ? png_data_url(*png) : "";
}

std::string printable_ascii(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Bytes of 128 and up fail this test whether char is signed or not, so a UTF-8 character
    // outside ASCII vanishes whole.
    if (c >= 32 && c < 127) out += c;
  }
  return out;
}

uint32_t png_crc32(std::string_view type_and_data) {
  return static_cast<uint32_t>(
      ::crc32(0, reinterpret_cast<const Bytef*>(type_and_data.data()), static_cast<uInt>(type_and_data.size())));
}

// Puts one Software text right after IHDR and drops those already there. Input that does not walk
// as a chain of chunks is returned unchanged, and the checksums of copied chunks are not verified.
std::string stamp_png(std::string_view png, std::string_view software) {
  const std::string as_given(png);
  if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, reinterpret_cast<const unsigned char*>(png.data()))) {
    return as_given;
  }
  std::string chunk_body = "tEXtSoftware";
  chunk_body += '\0';
  chunk_body += software;
  std::string stamp;
  // The body starts with the type, which the checksum covers but the length does not count. For
  // the software "S" the body is 14 bytes and the length 10.
  put_be32(stamp, static_cast<uint32_t>(chunk_body.size() - 4));
  stamp += chunk_body;
  put_be32(stamp, png_crc32(chunk_body));

  std::string out(png.substr(0, 8));
  size_t at = 8;
  bool first = true;
  while (at < png.size()) {
    // Length, type and checksum take 12 bytes even when a chunk has no data. Testing this first
    // also keeps the subtraction below from wrapping.
    if (png.size() - at < 12) return as_given;
    const uint64_t length = be32(png, at);
    if (length > png.size() - at - 12) return as_given;
    const std::string_view type = png.substr(at + 4, 4);
    const std::string_view data = png.substr(at + 8, length);
    const std::string_view whole = png.substr(at, length + 12);
    at += length + 12;
    if (first) {
      if (type != "IHDR" || length != 13) return as_given;
      out += whole;
      out += stamp;
      first = false;
      continue;
    }
    const bool text = type == "tEXt" || type == "zTXt" || type == "iTXt";
    // The keyword ends at the first zero byte, or at the end of the data if there is none. The
    // whole keyword is compared, so "Softwares" stays.
    if (text && length > 0 && data.substr(0, data.find('\0')) == "Software") continue;
    out += whole;
  }
  if (first) return as_given;
  return out;
}

}  // namespace ovra
