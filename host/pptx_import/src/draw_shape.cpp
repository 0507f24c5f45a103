// One record as one absolutely positioned element: its frame in
// percentages of the slide, its box (fill, gradient, border, corners,
// shadow), an SVG outline for the presets and custom paths that are not
// boxes, and connectors as SVG lines with arrowheads.
#include <charconv>
#include <cmath>
#include <numbers>

#include "ovra/pptx_draw.h"
#include "ovra/pptx_frames.h"
#include "ovra/pptx_reader.h"
#include "ovra/pptx_text_draw.h"
#include "ovra/unicode_space.h"

namespace ovra::pptx {
namespace {

constexpr double kPi = std::numbers::pi;

// A slide size of zero or less gives 0 instead of a division by zero.
std::string pct(double v, double of) { return fixed(of > 0 ? v / of * 100 : 0, 2); }

// Widths are stored at 12700 to the point. Anything thinner than 9525, or 0.75 point, is drawn at
// 0.75.
double stroke_points(const Shape& s) { return std::max(s.line_width, 9525.0) / 12700; }
// The thinnest stroke, 0.75 point, comes to 0.99975 pixels, so the floor lifts it to a full pixel.
double stroke_pixels(const Shape& s) { return std::max(stroke_points(s) * 1.333, 1.0); }

// The shortest text that reads back as the same number.
std::string shortest(double v) {
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, p) : "0";
}

// The colour is escaped but the fallback goes out as given, so callers must pass text that can
// stand in an attribute.
std::string colour_or(const std::optional<std::string>& colour, std::string_view otherwise) {
  auto checked = markup_colour(colour);
  return checked ? escape_markup(*checked) : std::string(otherwise);
}


// Corner points in the units of w and h, with y growing downwards. Insets are taken from the
// shorter side, so they keep their size when a shape is stretched: a 200 by 100 parallelogram
// leans by 25. An unlisted name gives an empty list, which makes outline_svg give up and
// draw_shape use a CSS box.
std::vector<std::pair<double, double>> preset_points(std::string_view g, double w, double h) {
  const double s = h < w ? h : w;
  using P = std::vector<std::pair<double, double>>;
  if (g == "triangle") return P{{w / 2, 0}, {w, h}, {0, h}};
  if (g == "rtTriangle") return P{{0, 0}, {w, h}, {0, h}};
  if (g == "diamond") return P{{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}};
  if (g == "parallelogram") {
    const double a = 0.25 * s;
    return P{{a, 0}, {w, 0}, {w - a, h}, {0, h}};
  }
  if (g == "trapezoid") {
    const double a = 0.25 * s;
    return P{{0, h}, {a, 0}, {w - a, 0}, {w, h}};
  }
  if (g == "pentagon") return P{{w / 2, 0}, {w, 0.382 * h}, {0.809 * w, h}, {0.191 * w, h}, {0, 0.382 * h}};
  if (g == "hexagon") {
    const double a = 0.25 * s;
    return P{{a, 0}, {w - a, 0}, {w, h / 2}, {w - a, h}, {a, h}, {0, h / 2}};
  }
  if (g == "octagon") {
    const double a = 0.29289 * s;
    return P{{a, 0}, {w - a, 0}, {w, a}, {w, h - a}, {w - a, h}, {a, h}, {0, h - a}, {0, a}};
  }
  if (g == "star5") {
    P out;
    for (int k = 0; k < 10; ++k) {
      // Ten points, 36 degrees apart, starting at the top. Even ones are the tips; odd ones lie on
      // the inner radius and are moved down by about 0.031 of the height.
      const double t = k * kPi / 5 - kPi / 2;
      const double r = k % 2 == 0 ? 1 : 0.38197;
      out.emplace_back(w / 2 + (w / 2) * r * std::cos(t), h / 2 + (h / 2) * r * std::sin(t) + (1 - r) * 0.05 * h);
    }
    return out;
  }
  if (g == "plus") {
    const double a = 0.25 * s;
    return P{{a, 0}, {w - a, 0}, {w - a, a}, {w, a}, {w, h - a}, {w - a, h - a}, {w - a, h}, {a, h}, {a, h - a}, {0, h - a}, {0, a}, {a, a}};
  }
  if (g == "chevron") {
    const double a = 0.5 * s;
    return P{{0, 0}, {w - a, 0}, {w, h / 2}, {w - a, h}, {0, h}, {a, h / 2}};
  }
  if (g == "homePlate") {
    const double a = 0.5 * s;
    return P{{0, 0}, {w - a, 0}, {w, h / 2}, {w - a, h}, {0, h}};
  }
  // Length of an arrow head along its direction, half the shorter side. The shaft takes the middle
  // half of the other dimension.
  const double d = 0.5 * s;
  if (g == "rightArrow") return P{{0, h / 4}, {w - d, h / 4}, {w - d, 0}, {w, h / 2}, {w - d, h}, {w - d, 3 * h / 4}, {0, 3 * h / 4}};
  if (g == "leftArrow") return P{{w, h / 4}, {d, h / 4}, {d, 0}, {0, h / 2}, {d, h}, {d, 3 * h / 4}, {w, 3 * h / 4}};
  if (g == "upArrow") return P{{w / 4, h}, {w / 4, d}, {0, d}, {w / 2, 0}, {w, d}, {3 * w / 4, d}, {3 * w / 4, h}};
  if (g == "downArrow") return P{{w / 4, 0}, {w / 4, h - d}, {0, h - d}, {w / 2, h}, {w, h - d}, {3 * w / 4, h - d}, {3 * w / 4, 0}};
  if (g == "leftRightArrow") {
    return P{{0, h / 2}, {d, 0}, {d, h / 4}, {w - d, h / 4}, {w - d, 0}, {w, h / 2}, {w - d, h}, {w - d, 3 * h / 4}, {d, 3 * h / 4}, {d, h}};
  }
  return {};
}

// Text that decides the gradient's id, so every value svg_gradient uses has to be in it. Unrounded
// numbers keep gradients that differ slightly apart, and the frame separates equal gradients on
// different frames. The caller must have checked that s.gradient is set.
std::string gradient_seed(const Shape& s) {
  const Gradient& g = *s.gradient;
  std::string seed = shortest(g.angle) + "|" + (g.radial ? (*g.radial ? "circle" : "path") : "linear") + "|" +
                     shortest(g.centre.first) + "," + shortest(g.centre.second) + "|";
  for (const GradientStop& st : g.stops) seed += shortest(st.position) + ":" + st.colour + ";";
  return seed + "|" + shortest(s.x) + "," + shortest(s.y) + "," + shortest(s.cx) + "," + shortest(s.cy);
}

// Coordinates are fractions of the painted shape's bounding box, the SVG default for gradients.
// Angle 0 runs from (0, 0.5) to (1, 0.5), and 90 from top to bottom. radial has three states:
// unset is linear, true a circle, false a path; the last two are drawn alike and differ by the
// data-circle mark.
std::string svg_gradient(const Shape& s, const std::string& id) {
  const Gradient& g = *s.gradient;
  if (!g.radial) {
    const double a = g.angle * kPi / 180;
    return "<linearGradient id=\"" + id + "\" x1=\"" + fixed(0.5 - std::cos(a) * 0.5, 3) + "\" y1=\"" +
           fixed(0.5 - std::sin(a) * 0.5, 3) + "\" x2=\"" + fixed(0.5 + std::cos(a) * 0.5, 3) + "\" y2=\"" +
           fixed(0.5 + std::sin(a) * 0.5, 3) + "\">" + svg_gradient_stops(g.stops) + "</linearGradient>";
  }
  const auto [cx, cy] = g.centre;
  double r = 0;
  // The radius reaches the farthest corner, so the last stop falls there. A centre of (0.5, 0.5)
  // gives 0.707, and (0, 0) gives 1.414.
  for (auto [px, py] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) r = std::max(r, std::hypot(cx - px, cy - py));
  return "<radialGradient id=\"" + id + "\"" + (*g.radial ? " data-circle=\"1\"" : "") + " cx=\"" + fixed(cx, 3) + "\" cy=\"" +
         fixed(cy, 3) + "\" fx=\"" + fixed(cx, 3) + "\" fy=\"" + fixed(cy, 3) + "\" r=\"" + fixed(r, 3) + "\">" +
         svg_gradient_stops(g.stops) + "</radialGradient>";
}

// Frame values as whole numbers toward zero, for marker ids.
std::string whole(double v) {
  // These tests must come before the cast, because converting NaN or an out-of-range double to an
  // integer is undefined behaviour. Infinities are caught by the two range tests.
  if (std::isnan(v)) return "0";
  if (v >= 9.2e18) return "9223372036854775807";
  if (v <= -9.2e18) return "-9223372036854775808";
  return std::to_string(static_cast<long long>(v));
}

// Marker size as a multiple of the stroke width; an empty or unknown size counts as the middle
// one, 3.
int end_number(const std::string& size) { return size == "sm" ? 2 : size == "lg" ? 5 : 3; }

}  // namespace

// 64-bit FNV-1a: each byte is mixed in before the multiplication. The same text gives the same 16
// digits on every run, so ids built from it are stable. It suits naming, not secrecy.
std::string hash_hex(std::string_view text) {
  uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  // Filled from the right, lowest four bits first, so small values keep their leading zeros.
  for (int i = 15; i >= 0; --i, h >>= 4) out[i] = kDigits[h & 15];
  return out;
}

// Patterns are multiples of the stroke width: {4, 3} at width 2 gives lengths 8 and 6.
std::vector<std::string> collect_dash_lengths(const std::vector<double>& pattern, double width) {
  std::vector<std::string> out;
  for (double f : pattern) out.push_back(fixed(f * width, 2));
  return out;
}

// The width must be in the unit the stroke is drawn in: pixels for non-scaling strokes, points for
// connectors with ends. A missing or unknown dash name gives no attribute, hence a solid line.
std::string dash_array(const std::optional<std::string>& dash, double width) {
  static const std::pair<std::string_view, std::vector<double>> kDashes[] = {
      {"dash", {4, 3}},           {"dot", {1, 3}},          {"lgDash", {8, 3}},          {"dashDot", {4, 3, 1, 3}},
      {"lgDashDot", {8, 3, 1, 3}}, {"lgDashDotDot", {8, 3, 1, 3, 1, 3}}, {"sysDash", {3, 1}}, {"sysDot", {1, 1}},
      {"sysDashDot", {3, 1, 1, 1}}, {"sysDashDotDot", {3, 1, 1, 1, 1, 1}},
  };
  if (!dash) return "";
  for (const auto& [name, pattern] : kDashes) {
    if (name != *dash) continue;
    std::string list;
    for (const std::string& n : collect_dash_lengths(pattern, width)) list += (list.empty() ? "" : " ") + n;
    return " stroke-dasharray=\"" + list + "\"";
  }
  return "";
}

// An empty list would give a lone Z, so outline_svg checks for points before calling.
std::string polygon_path(const std::vector<std::pair<double, double>>& points) {
  std::string d;
  for (size_t i = 0; i < points.size(); ++i) {
    d += i == 0 ? "M" : "L";
    d += fixed(points[i].first, 2) + " " + fixed(points[i].second, 2) + " ";
  }
  return d + "Z";
}

// Coordinates alternate x and y within each command, so even places are scaled by sx and odd ones
// by sy. outline_svg passes the frame's size, which makes the stored values fractions of the
// frame: 0.5 on a width of 200 gives 100. Commands without coordinates add just their letter.
std::string path_d(const std::vector<PathCommand>& commands, double sx, double sy) {
  std::string d;
  for (const PathCommand& c : commands) {
    d.push_back(c.letter);
    for (size_t i = 0; i < c.coords.size(); ++i) d += fixed(c.coords[i] * (i % 2 == 0 ? sx : sy), 2) + " ";
  }
  while (!d.empty() && d.back() == ' ') d.pop_back();
  return d;
}

std::string svg_gradient_stops(const std::vector<GradientStop>& stops) {
  std::string out;
  for (const GradientStop& s : stops) {
    // A stop whose colour is refused turns black instead of being dropped, so the remaining stops
    // keep their places.
    out += "<stop offset=\"" + fixed(s.position, 3) + "\" stop-color=\"" + colour_or(s.colour, "#000000") + "\"/>";
  }
  return out;
}

// Returns nothing whenever draw_shape should draw the record as a CSS box: not a shape, a chart,
// no geometry, no area, or neither fill nor line. The path is laid out in points and the view box
// then stretches it to the element.
std::optional<std::string> outline_svg(const Shape& s) {
  const double w = s.cx / 12700, h = s.cy / 12700;
  // Written as !(w > 0) so that NaN is turned away as well as zero and negative sizes.
  if (s.kind != ShapeKind::shape || s.chart_render || !s.geometry || !(w > 0) || !(h > 0) || !(s.fill || s.line_colour)) {
    return std::nullopt;
  }
  std::string d;
  bool fill_allowed = true, stroke_allowed = true;
  if (*s.geometry == "custom") {
    if (!s.custom_path || w > 2147483647 || h > 2147483647) return std::nullopt;
    d = path_d(s.custom_path->commands, w, h);
    fill_allowed = s.custom_path->fill;
    stroke_allowed = s.custom_path->stroke;
  } else {
    auto points = preset_points(*s.geometry, w, h);
    // Presets that CSS can draw as boxes, such as ellipse and roundRect, end here.
    if (points.empty()) return std::nullopt;
    d = polygon_path(points);
  }
  std::string transform;
  // Mirrors the path inside its own frame: at width 100 a point at x = 10 is scaled to -10 and
  // then moved to 90. Just the path is flipped, so text in the element is not mirrored.
  if (s.flip_h) transform = "translate(" + fixed(w, 2) + " 0) scale(-1 1)";
  if (s.flip_v) transform += std::string(transform.empty() ? "" : " ") + "translate(0 " + fixed(h, 2) + ") scale(1 -1)";
  if (!transform.empty()) transform = " transform=\"" + transform + "\"";
  std::string defs, fill = "none";
  // A gradient is used only when the plain fill colour is accepted too; otherwise the path stays
  // unfilled.
  if (fill_allowed && markup_colour(s.fill)) {
    if (s.gradient) {
      const std::string id = "g" + hash_hex(gradient_seed(s));
      defs = "<defs>" + svg_gradient(s, id) + "</defs>";
      fill = "url(#" + id + ")";
    } else {
      fill = colour_or(s.fill, "none");
    }
  }
  std::string stroke;
  if (stroke_allowed && markup_colour(s.line_colour)) {
    // The view box is in points and may be stretched unevenly. The non-scaling stroke keeps the
    // line at its pixel width on all sides, so the dash lengths are given in pixels as well.
    stroke = " stroke=\"" + colour_or(s.line_colour, "none") + "\" stroke-width=\"" + fixed(stroke_pixels(s), 2) + "\"" +
             dash_array(s.dash, stroke_pixels(s)) + " vector-effect=\"non-scaling-stroke\" stroke-linejoin=\"miter\"";
  }
  // z-index -1 puts the outline behind the element's text and depends on the isolation that
  // draw_shape adds. draw_shape also searches this style for "pointer-events: none;" to insert the
  // shadow, so the two texts must change together.
  return "<svg data-od-geom aria-hidden=\"true\" viewBox=\"0 0 " + fixed(w, 2) + " " + fixed(h, 2) +
         "\" preserveAspectRatio=\"none\" style=\"position: absolute; left: 0; top: 0; width: 100%; height: 100%; overflow: "
         "visible; z-index: -1; pointer-events: none;\">" +
         defs + "<path d=\"" + d + "\" fill=\"" + fill + "\"" + stroke + transform + "/></svg>";
}

// Returns the marker's markup and its id, both empty without an end; draw_connector writes a
// reference only for a non-empty id. The colour is placed as it comes, so it must be escaped
// already, as colour_or does.
std::pair<std::string, std::string> line_end_marker(const std::string& seed, const std::string& colour,
                                                    const std::optional<LineEnd>& end, std::string_view which) {
  if (!end) return {"", ""};
  // The end's own kind, sizes and colour are part of the id, so two lines on
  // one frame with different ends never share a marker.
  const std::string id = "od-" + std::string(which) + "-" + seed + "-" +
                         hash_hex(end->kind + "|" + end->width + "|" + end->length + "|" + colour);
  // The x in the 10-unit drawing that sits on the line's end point. At 9 a pointed end reaches
  // slightly past it; ovals and diamonds are centred with 5.
  std::string drawing, ref = "9";
  if (end->kind == "oval") {
    drawing = "<ellipse cx=\"5\" cy=\"5\" rx=\"5\" ry=\"5\" fill=\"" + colour + "\"/>";
    ref = "5";
  } else if (end->kind == "arrow") {
    drawing = "<path d=\"M0,0 L10,5 L0,10\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\"/>";
  } else if (end->kind == "stealth") {
    drawing = "<path d=\"M0,0 L10,5 L0,10 L3,5 z\" fill=\"" + colour + "\"/>";
  } else if (end->kind == "diamond") {
    drawing = "<path d=\"M0,5 L5,0 L10,5 L5,10 z\" fill=\"" + colour + "\"/>";
    ref = "5";
  } else {
    drawing = "<path d=\"M0,0 L10,5 L0,10 z\" fill=\"" + colour + "\"/>";
  }
  // Sizes count in stroke widths: length lg on a 2 point line is 10 points. Turning off the aspect
  // ratio lets length and width differ, and auto-start-reverse turns the same drawing around for
  // the start of the line.
  return {"<marker id=\"" + id + "\" viewBox=\"0 0 10 10\" refX=\"" + ref +
              "\" refY=\"5\" markerUnits=\"strokeWidth\" markerWidth=\"" + std::to_string(end_number(end->length)) +
              "\" markerHeight=\"" + std::to_string(end_number(end->width)) +
              "\" orient=\"auto-start-reverse\" preserveAspectRatio=\"none\">" + drawing + "</marker>",
          id};
}

std::string extra_data_attrs(const std::vector<std::pair<std::string, std::optional<LineEnd>>>& ends) {
  std::string out;
  for (const auto& [name, end] : ends) {
    if (end) out += " data-od-" + name + "=\"" + escape_markup(end->kind) + "\"";
  }
  return out;
}

// Without ends the line fills a 100 by 100 view box stretched over the frame style from
// draw_shape. With ends that style is not used: the frame is rebuilt with a margin for the
// markers, in points, so that they are not distorted.
std::string draw_connector(const Shape& s, const std::string& frame_style, double slide_width, double slide_height) {
  const std::string colour = colour_or(s.line_colour, "var(--od-foreground)");
  if (!s.head_end && !s.tail_end) {
    std::string style = frame_style;
    // draw_shape writes no width or height for a flat frame, and an element without one would take
    // a default size, so a level or upright line gets one pixel.
    if (s.cx <= 0) style += " width: 1px;";
    if (s.cy <= 0) style += " height: 1px;";
    // A flip swaps the end coordinates and needs no transform.
    const char* x1 = s.flip_h ? "100" : "0";
    const char* x2 = s.flip_h ? "0" : "100";
    const char* y1 = s.flip_v ? "100" : "0";
    const char* y2 = s.flip_v ? "0" : "100";
    const double px = stroke_pixels(s);
    return std::string("  <svg data-od-role=\"shape\" data-od-shape=\"line\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"none\" style=\"") +
           style + " overflow: visible;\"><line x1=\"" + x1 + "\" y1=\"" + y1 + "\" x2=\"" + x2 + "\" y2=\"" + y2 + "\" stroke=\"" +
           colour + "\" stroke-width=\"" + fixed(px, 2) + "\"" + dash_array(s.dash, px) +
           " vector-effect=\"non-scaling-stroke\"/></svg>\n";
  }
  const double wp = stroke_points(s);
  auto end_size = [](const std::optional<LineEnd>& e) {
    return e ? std::max(end_number(e->length), end_number(e->width)) : 0;
  };
  // Margin on each side, in points: the larger end times the stroke width, plus 1. A 2 point line
  // with an lg end gets 11.
  const double m = wp * std::max(end_size(s.head_end), end_size(s.tail_end)) + 1;
  const double big_m = m * 12700;
  const double cx = std::max(s.cx, 0.0), cy = std::max(s.cy, 0.0);
  auto part = [](double v, double of) { return fixed(of > 0 ? v / of * 100 : 0, 3); };
  // The frame grows by the same margin on opposite sides, so its centre, about which the rotation
  // below turns, stays in place.
  std::string style = "position: absolute; left: " + part(s.x - big_m, slide_width) + "%; top: " + part(s.y - big_m, slide_height) +
                      "%; width: " + part(cx + 2 * big_m, slide_width) + "%; height: " + part(cy + 2 * big_m, slide_height) +
                      "%; overflow: visible;";
  // A line with ends keeps its entrance timing, as one without ends does.
  if (s.entrance) {
    style += " animation-delay: " + fixed(s.entrance->delay / 1000.0, 2) + "s; animation-duration: " +
             fixed(s.entrance->duration / 1000.0, 2) + "s;";
  }
  if (std::abs(s.rotation) > 0.01) style += " transform: rotate(" + fixed(s.rotation, 2) + "deg);";
  const std::string seed = whole(s.x) + "-" + whole(s.y) + "-" + whole(s.cx) + "-" + whole(s.cy);
  auto [head, head_id] = line_end_marker(seed, colour, s.head_end, "head");
  auto [tail, tail_id] = line_end_marker(seed, colour, s.tail_end, "tail");
  std::string refs;
  if (!head_id.empty()) refs += " marker-start=\"url(#" + head_id + ")\"";
  if (!tail_id.empty()) refs += " marker-end=\"url(#" + tail_id + ")\"";
  const double vw = cx / 12700 + 2 * m, vh = cy / 12700 + 2 * m;
  const double x1 = s.flip_h ? cx / 12700 + m : m, x2 = s.flip_h ? m : cx / 12700 + m;
  const double y1 = s.flip_v ? cy / 12700 + m : m, y2 = s.flip_v ? m : cy / 12700 + m;
  return "  <svg data-od-role=\"shape\" data-od-shape=\"line\"" + extra_data_attrs({{"head", s.head_end}, {"tail", s.tail_end}}) +
         " viewBox=\"0 0 " + fixed(vw, 3) + " " + fixed(vh, 3) + "\" preserveAspectRatio=\"none\" style=\"" + style + "\"><defs>" +
         head + tail + "</defs><line x1=\"" + fixed(x1, 3) + "\" y1=\"" + fixed(y1, 3) + "\" x2=\"" + fixed(x2, 3) + "\" y2=\"" +
         fixed(y2, 3) + "\" stroke=\"" + colour + "\" stroke-width=\"" + fixed(wp, 3) + "\"" + dash_array(s.dash, wp) + refs +
         "/></svg>\n";
}

// Collects the style first, then the content, and joins them at the end. Connectors and charts
// return early with elements of their own. An empty return means the record has nothing to show.
std::string draw_shape(const Shape& s, double slide_width, double slide_height, const MediaMap& media) {
  // 1. Frame.
  std::string style = "position: absolute; left: " + pct(s.x, slide_width) + "%; top: " + pct(s.y, slide_height) + "%;";
  if (s.cx > 0) style += " width: " + pct(s.cx, slide_width) + "%;";
  if (s.cy > 0) style += " height: " + pct(s.cy, slide_height) + "%;";
  if (s.entrance) {
    style += " animation-delay: " + fixed(s.entrance->delay / 1000.0, 2) + "s; animation-duration: " +
             fixed(s.entrance->duration / 1000.0, 2) + "s;";
  }
  std::string transform;
  if (std::abs(s.rotation) > 0.01) transform = "rotate(" + fixed(s.rotation, 2) + "deg)";
  // Only pictures are mirrored as whole elements; shapes flip their outline path and connectors
  // swap their end points. Rotation stands before scale, so the picture is mirrored first and then
  // turned.
  if (s.kind == ShapeKind::picture && (s.flip_h || s.flip_v)) {
    transform += std::string(transform.empty() ? "" : " ") + "scale(" + (s.flip_h ? "-1" : "1") + ", " + (s.flip_v ? "-1" : "1") + ")";
  }
  if (!transform.empty()) style += " transform: " + transform + ";";
  // 2. Connectors are lines.
  if (s.kind == ShapeKind::connector) return draw_connector(s, style, slide_width, slide_height);
  // 3. Outline.
  std::optional<std::string> outline = outline_svg(s);
  // 4. Shadow.
  if (s.kind == ShapeKind::shape && s.shadow && (s.fill || s.line_colour)) {
    // One vmin in slide units. On a slide 6858000 high and wider than that it is 68580, so a
    // distance of 68580 at direction 90 gives an offset of 0 and 1vmin.
    double unit = (slide_height < slide_width ? slide_height : slide_width) / 100;
    const double a = s.shadow->direction * kPi / 180;
    const double dx = unit > 0 ? std::cos(a) * s.shadow->distance / unit : 0;
    const double dy = unit > 0 ? std::sin(a) * s.shadow->distance / unit : 0;
    const double b = unit > 0 ? s.shadow->blur / unit : 0;
    const std::string colour = colour_or(s.shadow->colour, "#000000");
    if (outline) {
      // The shadow goes on the SVG, where drop-shadow follows the drawn outline; box-shadow would
      // follow the element's rectangle.
      const std::string marker = "pointer-events: none;";
      size_t at = outline->find(marker);
      if (at != std::string::npos) {
        outline->insert(at + marker.size(), " filter: drop-shadow(" + fixed(dx, 2) + "vmin " + fixed(dy, 2) + "vmin " +
                                                fixed(b / 2, 2) + "vmin " + colour + ");");
      }
    } else {
      style += " box-shadow: " + fixed(dx, 2) + "vmin " + fixed(dy, 2) + "vmin " + fixed(b, 2) + "vmin " + colour + ";";
    }
  }
  // 5. Box.
  if (outline) {
    // Gives the element its own stacking context. Without it the outline's z-index of -1 could
    // slip behind the slide's background.
    style += " isolation: isolate;";
  } else {
    if (auto fill = markup_colour(s.fill)) {
      // The background shorthand resets background-image, so the gradient has to be added after
      // it. If one stop's colour is refused, the plain fill remains.
      style += " background: " + escape_markup(*fill) + ";";
      if (s.gradient) {
        bool safe = true;
        for (const GradientStop& st : s.gradient->stops) safe = safe && markup_colour(st.colour).has_value();
        if (safe) style += " background-image: " + escape_markup(css_gradient(*s.gradient)) + ";";
      }
    }
    if (auto line = markup_colour(s.line_colour)) {
      // CSS borders have no dash patterns, so the two dot names become dotted and every other name
      // dashed.
      const char* kind = !s.dash ? "solid" : (*s.dash == "sysDot" || *s.dash == "dot") ? "dotted" : "dashed";
      // border-box keeps the border inside the frame, so the element does not grow by its line
      // width.
      style += " border: " + fixed(stroke_pixels(s), 2) + "px " + kind + " " + escape_markup(*line) + "; box-sizing: border-box;";
    }
  }
  if (s.geometry == std::optional<std::string>("ellipse")) style += " border-radius: 50%;";
  else if (s.geometry == std::optional<std::string>("roundRect")) style += " border-radius: 1.5vmin;";
  // A chart shows its picture and carries its binding and series, from
  // which the page can draw it again; nothing else of the record is drawn.
  if (s.chart_render) {
    return "  <div data-od-role=\"chart\" data-od-chart=\"" + escape_markup(s.chart_render->binding) +
           "\" data-od-chart-series=\"" + escape_markup(s.chart_render->series) + "\" style=\"" + style + "\">" +
           s.chart_render->svg + "</div>\n";
  }
  // 6. What the element holds.
  std::string role, content, recolour, fit;
  if (s.kind == ShapeKind::picture) {
    role = "image";
    PictureDrawing picture = draw_picture(s, media);
    style += picture.style;
    content = std::move(picture.content);
    recolour = std::move(picture.recolour);
  } else if (s.background && s.id == std::optional<std::string>("bg")) {
    role = "bg";
  } else if (s.kind == ShapeKind::frame) {
    role = "table";
    content = draw_table(s, slide_height);
  } else {
    TextBodyHtml text = draw_text_body(s, slide_height);
    role = std::move(text.role);
    style += text.box_style;
    content = std::move(text.content);
    fit = std::move(text.fit);
  }
  // 7. Nothing to draw.
  const bool painted = markup_colour(s.fill) || markup_colour(s.line_colour);
  // Pictures, tables and other kinds need content. A shape without text is kept if its fill or
  // line has an accepted colour.
  if (content.empty() && (s.kind != ShapeKind::shape || !painted)) return "";
  // 8. Assembly.
  std::string shape_attr;
  if (outline || role == "shape") {
    shape_attr = " data-od-shape=\"" + escape_markup(s.geometry.value_or("rect")) + "\"";
    // The outline is already flipped in its path; the attribute records the flip as h, v or hv.
    if (outline && (s.flip_h || s.flip_v)) {
      shape_attr += std::string(" data-od-flip=\"") + (s.flip_h && s.flip_v ? "hv" : s.flip_h ? "h" : "v") + "\"";
    }
  }
  // The outline comes before the content, inside the element whose style isolates it.
  return "  <div data-od-role=\"" + role + "\"" + shape_attr + recolour + fit + " style=\"" + style + "\">" +
         outline.value_or("") + content + "</div>\n";
}

// ---------------------------------------------------------------------------

std::string fe_func_table(const std::vector<std::array<double, 4>>& colours, char channel, size_t index) {
  // Two table values make a straight ramp from the first colour at 0 to the second at 1: with 0.2
  // and 0.8 an input of 0.5 gives 0.5. Each colour has four channels, hence the limit on index.
  if (colours.size() < 2 || index > 3) return "";
  return std::string("<feFunc") + channel + " type=\"table\" tableValues=\"" + fixed(colours[0][index], 4) + " " +
         fixed(colours[1][index], 4) + "\"/>";
}

// Entry i stands for the step centred on (i + 0.5) / 64 and is 1 when that centre is within
// 0.0478125 of the target. A target of 0.5 sets entries 29 to 34. The divisor is fixed, so a full
// table needs the range 0 to 64.
std::vector<std::string> colour_change_levels(double target, size_t from, size_t to) {
  std::vector<std::string> out;
  for (size_t i = from; i < to; ++i) out.push_back(std::abs((static_cast<double>(i) + 0.5) / 64 - target) <= 0.0478125 ? "1" : "0");
  return out;
}

// Turns stored lengths into points and then into percent of the reference: 91440 is 7.2 points, or
// 1.333 against 540. A side not given takes its default, a reference of zero or less gives zeros,
// and the range is cut off at four sides.
std::vector<double> insets_vmin(double reference_points, const std::array<std::optional<double>, 4>& given,
                                const std::array<double, 4>& defaults, size_t from, size_t to) {
  std::vector<double> out;
  for (size_t i = from; i < to && i < 4; ++i) {
    out.push_back(reference_points > 0 ? given[i].value_or(defaults[i]) / 12700 / reference_points * 100 : 0);
  }
  return out;
}

// The result follows the order of names, not of the tag. Only the exact values 1 and true count; a
// missing attribute is left out.
std::vector<std::string> collect_true_flags(std::string_view tag, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : names) {
    auto v = xml_attr(tag, n);
    if (v && (*v == "1" || *v == "true")) out.push_back(n);
  }
  return out;
}

// Numbers are handed out in the order of keys, and only to keys counted at least twice. Keys a, b,
// c with counts 2, 1, 3 give a = g1 and c = g2.
std::map<std::string, std::string> assign_group_ids(const std::vector<std::string>& keys, const std::map<std::string, size_t>& counts) {
  std::map<std::string, std::string> out;
  size_t k = 0;
  for (const std::string& key : keys) {
    auto c = counts.find(key);
    if (c != counts.end() && c->second >= 2) out[key] = "g" + std::to_string(++k);
  }
  return out;
}

void append_trimmed_texts(std::vector<std::optional<std::string>> texts, std::vector<std::string>& notes) {
  for (auto& t : texts) {
    // The first missing text ends the whole run, so later ones are not added; those already
    // appended stay in notes.
    if (!t) return;
    notes.emplace_back(detail::trim_unicode_space(*t));
  }
}

}  // namespace ovra::pptx
