// Drawing imported records into slide markup: run styles and font stacks,
// CSS gradients, the background, and the slide's text colour over a dark
// background.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ovra/pptx_shape.h"

namespace ovra::pptx {

// Letters, digits (Unicode), spaces, hyphens and full stops of a typeface.
std::string clean_font_name(std::string_view typeface);
// A CSS font-family list ending in free look-alikes and a generic family.
std::string font_stack(std::string_view typeface);
// A run's character properties as CSS, lengths in vmin of a slide
// `slide_height` EMU high.
std::string run_css(const TextRun& run, double slide_height);

// The checked colour, or none: only "#RRGGBB" and "rgba(r, g, b, a)" with
// plain numbers are written into a style.
std::optional<std::string> markup_colour(const std::optional<std::string>& colour);

// "linear-gradient(...)" or "radial-gradient(...)" of a gradient record.
std::string css_gradient(const Gradient& gradient);

// The slide's background record drawn as a full-slide box.
std::string draw_background(const Shape& background, double slide_width, double slide_height);

// ".slide { --od-foreground: ...; color: ...; }" after a line feed and nine
// spaces when the slide's background is dark, else empty.
std::string foreground_rule(const std::vector<Shape>& shapes);

}  // namespace ovra::pptx
