// The host side of the integrated title bar. The page draws the caption and
// tells the host where its Maximise button is; the host keeps that
// rectangle in device pixels for the window's own hit testing. This window
// layer has no hit test of its own (the page sees the pointer over the
// button and draws its hover itself), so nothing reads the rectangle yet
// and the hover flag stays false.
#pragma once

#include <cstdint>

#include "ovra/command_call.h"
#include "ovra/result.h"

namespace ovra {

// Left, top, right and bottom in device pixels; all zero: no button.
struct MaxButtonRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const MaxButtonRect&) const = default;
};

// The button's rectangle from the page's CSS pixels: all zero unless width
// and height are greater than zero; else each edge times `scale` (1 when it
// is not a positive number), to the nearest whole number with halves away
// from zero, clamped to 32 bits, 0 when it is not a number.
MaxButtonRect max_button_rect(double x, double y, double width, double height, double scale);

// The rectangle last stored for the process, and its hover flag. Written
// and read from any thread.
MaxButtonRect stored_max_button();
bool max_button_hovered();

// Command `titlebar_install`: the calling window takes the page's caption.
Status titlebar_install(WindowHandle& window);

// Command `titlebar_set_max_button` {x, y, width, height}: stores the
// rectangle at the calling window's scale.
Status titlebar_set_max_button(WindowHandle& window, double x, double y, double width, double height);

// Command `titlebar_max_hovered`.
bool titlebar_max_hovered();

}  // namespace ovra
