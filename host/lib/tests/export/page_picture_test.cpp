/*
 * Checks how a drawn page becomes a JPEG and how the page picture command guards its input. Pages
 * are built in memory in the engine's byte layout, encoded, and decoded again with libjpeg, so the
 * tests compare colours and sizes and not encoded bytes. For the command, DrawingApp stands in for
 * the engine: it records each request and returns a plain page of the size asked for, or fails
 * when told to. Its record also shows that bad input is refused before the engine is asked.
 */
#include "ovra/page_picture.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace ovra {
namespace {

// A page of w by h pixels whose colour `colour(x, y)` gives, as the engine
// hands it over (blue, green, red, alpha), each row padded by 8 bytes.
template <class Colour>
DrawnPage page_of(int w, int h, Colour colour) {
  // A row of 64 pixels takes 4 * 64 + 8 = 264 bytes. The padding makes an encoder that steps by
  // width instead of stride give a slanted picture.
  const int stride = 4 * w + 8;
  auto* bytes = new uint8_t[static_cast<size_t>(stride) * h]();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto [r, g, b, a] = colour(x, y);
      uint8_t* p = bytes + y * stride + 4 * x;
      p[0] = b, p[1] = g, p[2] = r, p[3] = a;
    }
  // The memory came from an array new, so the shared pointer is given a matching delete[].
  return DrawnPage{w, h, stride, std::shared_ptr<const uint8_t>(bytes, [](const uint8_t* p) { delete[] p; })};
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // No range check: x and y must lie inside the picture. The pointer is good for as long as rgb is
  // not changed.
  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

Decoded decode(const Bytes& jpeg) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  // The standard libjpeg error handler ends the process on a fatal error, so a broken JPEG stops
  // the test program instead of failing one expectation.
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), jpeg.size());
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  Decoded out{static_cast<int>(d.output_width), static_cast<int>(d.output_height), {}};
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  while (d.output_scanline < d.output_height) {
    // One row is read per call, and the call moves output_scanline on, which both ends the loop
    // and places the next row.
    JSAMPROW row = &out.rgb[static_cast<size_t>(d.output_scanline) * out.width * 3];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return out;
}

// JPEG is lossy, so a channel may be off by up to 6 either way.
bool near(const uint8_t* p, int r, int g, int b) {
  return std::abs(p[0] - r) <= 6 && std::abs(p[1] - g) <= 6 && std::abs(p[2] - b) <= 6;
}

TEST(PagePicture, TheDrawnPageAsJpegWithClearPartsBlack) {
  // Left half a warm orange, right half clear; a half-clear band at the
  // bottom, premultiplied as the engine gives it.
  const DrawnPage page = page_of(64, 48, [](int x, int y) -> std::array<uint8_t, 4> {
    // The colour is already multiplied by its alpha, so laying it over black leaves 100, 50, 25 as
    // it is. Dividing the alpha out by mistake would give about 200, 100, 50 and fail the check at
    // (8, 46).
    if (y >= 40) return {100, 50, 25, 128};
    return x < 32 ? std::array<uint8_t, 4>{230, 120, 40, 255} : std::array<uint8_t, 4>{0, 0, 0, 0};
  });
  auto jpeg = jpeg_of(page, 85);
  ASSERT_TRUE(jpeg.ok()) << jpeg.error();
  ASSERT_GE(jpeg->size(), 4u);
  // A JPEG begins with the marker ff d8.
  EXPECT_EQ((*jpeg)[0], 0xff);
  EXPECT_EQ((*jpeg)[1], 0xd8);
  const Decoded d = decode(*jpeg);
  EXPECT_EQ(d.width, 64);
  EXPECT_EQ(d.height, 48);
  EXPECT_TRUE(near(d.at(8, 8), 230, 120, 40)) << "red, green and blue, not the bytes' order";
  EXPECT_TRUE(near(d.at(56, 8), 0, 0, 0)) << "a clear part is black, as on a canvas encoded as JPEG";
  EXPECT_TRUE(near(d.at(8, 46), 100, 50, 25)) << "a half-clear part as over black";
  // A lower quality is a smaller file of the same picture.
  auto rough = jpeg_of(page, 20);
  ASSERT_TRUE(rough.ok());
  EXPECT_LT(rough->size(), jpeg->size());
}

TEST(PagePicture, NothingDrawnIsRefused) {
  EXPECT_FALSE(jpeg_of(DrawnPage{}, 85).ok());
  // Four pixels need 16 bytes a row. A stride of 8 is too short for them, and must be refused just
  // as a page with no pixels is.
  DrawnPage short_rows = page_of(4, 4, [](int, int) { return std::array<uint8_t, 4>{1, 2, 3, 255}; });
  short_rows.stride = 8;
  EXPECT_EQ(jpeg_of(short_rows, 85).error(), "The page picture could not be encoded: the engine drew nothing");
}

class DrawingApp final : public AppHandle {
 public:
  void emit(const std::string&, const json::Value&) override {}
  void emit_to(const std::string&, const std::string&, const json::Value&) override {}
  void run_on_window_thread(std::function<void()> task) override { task(); }
  void exit(int) override {}
  Result<DrawnPage> draw_page(const PageDrawing& request) override {
    asked.push_back(request);
    if (refuse) return fail("The page picture was not drawn in time");
    // The picture has the scaled size: 480 by 270 at scale 2 comes back as 960 by 540.
    return page_of(static_cast<int>(request.width * request.scale), static_cast<int>(request.height * request.scale),
                   [](int, int) { return std::array<uint8_t, 4>{20, 200, 60, 255}; });
  }
  std::vector<PageDrawing> asked;
  bool refuse = false;
};

TEST(PagePicture, TheCommandDrawsThePageAsAskedAndSaysWhatItRefuses) {
  DrawingApp app;
  auto picture = draw_page_picture(app, "<p>x</p>", 480, 270, 2, 0.85);
  ASSERT_TRUE(picture.ok()) << picture.error();
  ASSERT_EQ(app.asked.size(), 1u);
  EXPECT_EQ(app.asked[0].html, "<p>x</p>");
  EXPECT_EQ(app.asked[0].width, 480);
  EXPECT_EQ(app.asked[0].height, 270);
  EXPECT_EQ(app.asked[0].scale, 2);
  const Decoded d = decode(picture->bytes);
  EXPECT_EQ(d.width, 960);
  EXPECT_EQ(d.height, 540);
  EXPECT_TRUE(near(d.at(100, 100), 20, 200, 60));

  struct Case {
    double width, height, scale, quality;
    const char* says;
  };
  // Each row breaks one rule. 8193 is one past the limit, and the NaN is there because comparisons
  // with it are false, so a check written as "too small or too large" would let it through. 5000
  // is a fair width by itself, but at scale 2 it makes 10000 pixels, over the limit of 8192 a
  // side.
  const Case refused[] = {
      {0, 270, 2, 0.85, "A page picture is 1 to 8192 pixels wide and high"},
      {480, 8193, 1, 0.85, "A page picture is 1 to 8192 pixels wide and high"},
      {480, std::nan(""), 2, 0.85, "A page picture is 1 to 8192 pixels wide and high"},
      {480, 270, 0.5, 0.85, "A page picture is drawn at 1 to 4 times its size, at most 8192 pixels a side"},
      {5000, 270, 2, 0.85, "A page picture is drawn at 1 to 4 times its size, at most 8192 pixels a side"},
      {480, 270, 2, 1.5, "A page picture's quality is 0 to 1"},
  };
  for (const Case& c : refused) {
    auto r = draw_page_picture(app, "<p>x</p>", c.width, c.height, c.scale, c.quality);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.says);
  }
  // The count is still 1 from the first, accepted call.
  EXPECT_EQ(app.asked.size(), 1u) << "nothing refused is drawn";
  app.refuse = true;
  // The engine's own failure must reach the caller word for word.
  auto late = draw_page_picture(app, "<p>x</p>", 480, 270, 2, 0.85);
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), "The page picture was not drawn in time");
}

}  // namespace
}  // namespace ovra
