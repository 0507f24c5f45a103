/*
 * Captures a screen or window as one whole picture, then hands it to a sink row by row.
 */
#include "ovra/platform/screen_capture.h"

namespace ovra::platform {

namespace {

Status hand_over(Result<RgbaImage> picture, RowSink& sink) {
  if (!picture) return picture.failure();
  const size_t stride = size_t(picture->width) * 4;
  // Checked before begin, so the sink sees nothing of a picture whose rows would run past its
  // pixels; 2 by 3 needs exactly 24 bytes.
  if (picture->pixels.size() != stride * picture->height) return fail("the picture's pixels do not match its size");
  sink.begin(picture->width, picture->height);
  for (uint32_t y = 0; y < picture->height; ++y) sink.row(picture->pixels.data() + y * stride);
  return {};
}

}  // namespace

Status ScreenCapture::capture_screen_rows(uint32_t screen, RowSink& sink) {
  return hand_over(capture_screen(screen), sink);
}

Status ScreenCapture::capture_window_rows(uint32_t window, RowSink& sink) {
  return hand_over(capture_window(window), sink);
}

}  // namespace ovra::platform
