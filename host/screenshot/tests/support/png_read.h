// Reads a PNG back to RGBA with libpng's own reader, so tests check what
// any viewer would see.
#pragma once

#include <png.h>

#include <optional>
#include <string>
#include <string_view>

#include "ovra/platform/screen_capture.h"

namespace ovra::testing {

inline std::optional<platform::RgbaImage> read_png(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  platform::RgbaImage out;
  out.width = image.width;
  out.height = image.height;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

// The chunks of a PNG as (type, data), or none when it does not walk.
struct PngChunk {
  std::string type;
  std::string data;
  uint32_t crc;
};

inline std::optional<std::vector<PngChunk>> png_chunks(std::string_view b) {
  if (b.size() < 8) return std::nullopt;
  std::vector<PngChunk> out;
  auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(b[at + k]);
    return v;
  };
  for (size_t at = 8; at < b.size();) {
    if (b.size() - at < 12) return std::nullopt;
    uint32_t n = be32(at);
    if (n > b.size() - at - 12) return std::nullopt;
    out.push_back({std::string(b.substr(at + 4, 4)), std::string(b.substr(at + 8, n)), be32(at + 8 + n)});
    at += 12 + n;
  }
  return out;
}

// One chunk with its length and CRC.
inline std::string png_chunk(std::string_view type, std::string_view data, uint32_t crc) {
  std::string out;
  auto put = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>(v >> s);
  };
  put(static_cast<uint32_t>(data.size()));
  out += type;
  out += data;
  put(crc);
  return out;
}

}  // namespace ovra::testing
