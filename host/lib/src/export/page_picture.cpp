#include "ovra/page_picture.h"

#include <jpeglib.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

namespace ovra {

namespace {

// libjpeg reports a failure by calling this, which must not return: back to
// the setjmp in jpeg_of, with the library's own sentence.
struct JpegFailure {
  jpeg_error_mgr base;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void failed(j_common_ptr info) {
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  (*info->err->format_message)(info, failure->message);
  std::longjmp(failure->back, 1);
}

}  // namespace

Result<Bytes> jpeg_of(const DrawnPage& page, int quality) {
  if (page.width <= 0 || page.height <= 0 || page.stride < 4 * page.width || !page.pixels)
    return fail("The page picture could not be encoded: the engine drew nothing");
  jpeg_compress_struct c{};
  JpegFailure failure{};
  c.err = jpeg_std_error(&failure.base);
  failure.base.error_exit = failed;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Nothing below this point owns anything the jump would leave behind but
  // `out` and the library's own state, both freed on either road.
  if (setjmp(failure.back)) {
    jpeg_destroy_compress(&c);
    std::free(out);
    return fail(std::string("The page picture could not be encoded: ") + failure.message);
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(page.width);
  c.image_height = static_cast<JDIMENSION>(page.height);
  c.input_components = 4;
  // Each pixel as it lies in memory; the fourth byte, alpha, is skipped.
  c.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  // Codes fitted to the picture, as the engine's own encoder writes them:
  // a page of smooth colour comes out a third smaller.
  c.optimize_coding = TRUE;
  jpeg_start_compress(&c, TRUE);
  const uint8_t* base = page.pixels.get();
  while (c.next_scanline < c.image_height) {
    auto* row = const_cast<JSAMPROW>(base + static_cast<size_t>(c.next_scanline) * static_cast<size_t>(page.stride));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes bytes(out, out + size);
  std::free(out);
  return bytes;
}

Result<RawBytes> draw_page_picture(AppHandle& app, const std::string& html, double width, double height, double scale,
                                   double quality) {
  constexpr double kMaxSide = 8192;
  auto whole = [](double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; };
  if (!whole(width, 1, kMaxSide) || !whole(height, 1, kMaxSide))
    return fail("A page picture is 1 to 8192 pixels wide and high");
  if (!whole(scale, 1, 4) || width * scale > kMaxSide || height * scale > kMaxSide)
    return fail("A page picture is drawn at 1 to 4 times its size, at most 8192 pixels a side");
  if (!whole(quality, 0, 1)) return fail("A page picture's quality is 0 to 1");
  PageDrawing request{html, static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)), scale};
  auto drawn = app.draw_page(request);
  if (!drawn) return drawn.failure();
  auto jpeg = jpeg_of(*drawn, std::max(1, static_cast<int>(std::lround(quality * 100))));
  if (!jpeg) return jpeg.failure();
  return RawBytes{std::move(*jpeg)};
}

}  // namespace ovra
