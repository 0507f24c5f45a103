// The PDF export's page pictures: the slide's cleaned snapshot drawn by the
// web engine itself, off screen (the application's `draw_page`), and
// encoded here as JPEG, where the page drew each with its own script and
// held its thread for a fifth of a second a page.
#pragma once

#include <string>

#include "ovra/command_args.h"
#include "ovra/command_call.h"
#include "ovra/result.h"

namespace ovra {

// The drawn page as a baseline JPEG at `quality` (1 to 100), its alpha left
// out: what shows through a clear part is black, as on a canvas encoded as
// JPEG. "The page picture could not be encoded: {reason}".
Result<Bytes> jpeg_of(const DrawnPage& page, int quality);

// draw_page_picture {html, width, height, scale, quality}: the document
// drawn at `width` by `height` CSS pixels (1 to 8192), `scale` device pixels
// to one (1 to 4, the picture at most 8192 pixels a side), as JPEG at
// `quality` (0 to 1, as the page's encoder takes it). Refused with a
// sentence naming the value out of range, or the application's own.
Result<RawBytes> draw_page_picture(AppHandle& app, const std::string& html, double width, double height, double scale,
                                   double quality);

}  // namespace ovra
