// Drawing imported records into slide markup: run styles and font stacks,
// CSS gradients, the background, and the slide's text colour over a dark
// background.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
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

// ".slide { --od-foreground: ...; color: ...; }" after a line feed and nine
// spaces when the slide's background is dark, else empty.
std::string foreground_rule(const std::vector<Shape>& shapes);

// ---------------------------------------------------------------------------
// Shapes.

using MediaMap = std::map<std::string, std::string>;

// One record as one positioned element (empty when nothing is drawn).
std::string draw_shape(const Shape& shape, double slide_width, double slide_height, const MediaMap& media);
// The outline of a preset or custom shape as an SVG, or none for a box.
std::optional<std::string> outline_svg(const Shape& shape);
// A connector as an SVG line with its arrowheads.
std::string draw_connector(const Shape& shape, const std::string& frame_style, double slide_width, double slide_height);
// (marker element, marker id) of one line end, two empty texts for none.
std::pair<std::string, std::string> line_end_marker(const std::string& seed, const std::string& colour,
                                                    const std::optional<LineEnd>& end, std::string_view which);
std::string extra_data_attrs(const std::vector<std::pair<std::string, std::optional<LineEnd>>>& ends);

// ` stroke-dasharray="..."` for a preset dash at a stroke width, else "".
std::string dash_array(const std::optional<std::string>& dash, double width);
// FNV-1a 64 of the bytes, as 16 lower-case hex digits.
std::string hash_hex(std::string_view text);
std::string polygon_path(const std::vector<std::pair<double, double>>& points);
std::string path_d(const std::vector<PathCommand>& commands, double sx, double sy);
std::string svg_gradient_stops(const std::vector<GradientStop>& stops);

// Small routines the drawing shares.
std::string fe_func_table(const std::vector<std::array<double, 4>>& colours, char channel, size_t index);
std::vector<std::string> colour_change_levels(double target, size_t from, size_t to);
std::vector<std::string> collect_dash_lengths(const std::vector<double>& pattern, double width);
// Insets in vmin of a reference length (points): left, top, right, bottom.
std::vector<double> insets_vmin(double reference_points, const std::array<std::optional<double>, 4>& given,
                                const std::array<double, 4>& defaults, size_t from, size_t to);
struct ArcPieces {
  double start = 0, step = 0, cx = 0, rx = 0, cy = 0, ry = 0, k = 0;
};
// Cubic pieces (control 1, control 2, end), six numbers each.
std::vector<std::array<double, 6>> collect_arc_segments(const ArcPieces& arc, size_t from, size_t to);
std::vector<std::string> collect_true_flags(std::string_view tag, const std::vector<std::string>& names);
// Group key to "g1", "g2", ... for keys with two or more members.
std::map<std::string, std::string> assign_group_ids(const std::vector<std::string>& keys,
                                                    const std::map<std::string, size_t>& counts);
void append_trimmed_texts(std::vector<std::optional<std::string>> texts, std::vector<std::string>& notes);

}  // namespace ovra::pptx
