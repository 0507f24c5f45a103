// Custom outlines: the commands of every path of one custGeom as fractions
// of their path's box, read only when every number is written out; a shape
// that needs guides or passes the limits is refused with its note.
#include <cmath>
#include <numbers>
#include <variant>

#include "ovra/pptx_reader.h"
#include "ovra/pptx_draw.h"
#include "ovra/pptx_shape.h"
#include "ovra/unicode_space.h"
#include "walk.h"

namespace ovra::pptx {
namespace {

// Largest magnitude accepted for a written number and for a box side; anything beyond it gets the
// shape refused.
constexpr double kCoordMax = 27273042316900.0;
// The box itself runs from 0 to 1, so a point may lie up to ten box widths or heights outside it
// on either side.
constexpr double kFractionLow = -10, kFractionHigh = 11;

// The plain number syntax of an outline: sign, digits with an optional
// point (or a point and digits), an optional exponent with digits.
bool plain_number_syntax(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Digits before and after the point share one count, so "5." and ".5" pass while "." and a guide
  // name such as "wd2" fail.
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == s.size();
}

bool in_fraction(double v) { return std::isfinite(v) && v >= kFractionLow && v <= kFractionHigh; }

}  // namespace

// A missing attribute or text that is not a plain number gives kFormulaNote, while a plain number
// that is too large or fails to parse gives kCannotDrawNote. Checking the syntax first keeps the
// two cases apart.
std::variant<double, std::string_view> cust_geom_number(std::string_view tag, std::string_view name) {
  auto text = xml_attr(tag, name);
  if (!text) return kFormulaNote;
  std::string_view t = detail::trim_unicode_space(*text);
  if (!plain_number_syntax(t)) return kFormulaNote;
  auto v = parse_number(t);
  if (!v || !std::isfinite(*v) || std::abs(*v) > kCoordMax) return kCannotDrawNote;
  return *v;
}

// Angles are in degrees, and (x, y) is the arc's first point, not its centre. Each entry holds two
// control points and an end point; a zero or negative radius or a zero sweep gives no entries.
std::vector<std::array<double, 6>> arc_to_beziers(double x, double y, double w_r, double h_r, double start, double sweep) {
  if (w_r <= 0 || h_r <= 0 || sweep == 0 || !std::isfinite(sweep) || !std::isfinite(start)) return {};
  constexpr double pi = std::numbers::pi;
  const double th1 = start * pi / 180, th2 = (start + sweep) * pi / 180;
  // Turns the angle seen from the centre into the ellipse's own parameter. With radii 200 and 100,
  // 45 degrees becomes atan2(2, 1), about 63.4 degrees, whose point (89.4, 89.4) does lie on the
  // 45 degree ray.
  const double t1 = std::atan2(w_r * std::sin(th1), h_r * std::cos(th1));
  const double t2 = std::atan2(w_r * std::sin(th2), h_r * std::cos(th2));
  double d;
  // After a full turn both end angles coincide and their difference says nothing, so larger sweeps
  // are held to one turn.
  if (std::abs(sweep) >= 360) {
    d = sweep > 0 ? 2 * pi : -2 * pi;
  } else {
    d = t2 - t1;
    // atan2 wraps at half a turn, so the difference can have the wrong sign. On a circle, start
    // 170 and sweep 20 give -170 - 170 = -340, and adding 360 restores 20.
    if (sweep > 0 && d <= 0) d += 2 * pi;
    if (sweep < 0 && d >= 0) d -= 2 * pi;
  }
  // Each piece spans at most a quarter turn, which keeps the cubic close to the ellipse; 100
  // degrees gives two pieces of 50.
  const size_t n = std::max<size_t>(1, static_cast<size_t>(std::ceil(std::abs(d) / (pi / 2))));
  ArcPieces arc;
  arc.start = t1;
  arc.step = d / static_cast<double>(n);
  // Control point distance for a unit circle, about 0.5523 for a quarter turn. It takes the sign
  // of the step, so backward sweeps need no separate case.
  arc.k = 4.0 / 3.0 * std::tan(arc.step / 4);
  arc.cx = x - w_r * std::cos(t1);
  arc.cy = y - h_r * std::sin(t1);
  arc.rx = w_r;
  arc.ry = h_r;
  return collect_arc_segments(arc, 0, n);
}

std::vector<std::array<double, 6>> collect_arc_segments(const ArcPieces& arc, size_t from, size_t to) {
  std::vector<std::array<double, 6>> out;
  out.reserve(to > from ? to - from : 0);
  for (size_t i = from; i < to; ++i) {
    // Both ends are computed from the index instead of being summed up, so neighbouring pieces
    // meet in the same point and no error builds up.
    const double a = arc.start + static_cast<double>(i) * arc.step, b = arc.start + static_cast<double>(i + 1) * arc.step;
    const double p0x = arc.cx + arc.rx * std::cos(a), p0y = arc.cy + arc.ry * std::sin(a);
    const double p1x = arc.cx + arc.rx * std::cos(b), p1y = arc.cy + arc.ry * std::sin(b);
    out.push_back({p0x - arc.k * arc.rx * std::sin(a), p0y + arc.k * arc.ry * std::cos(a), p1x + arc.k * arc.rx * std::sin(b),
                   p1y - arc.k * arc.ry * std::cos(b), p1x, p1y});
  }
  return out;
}

std::variant<CustomPath, std::string_view> cust_geom_path(std::string_view text, double shape_w, double shape_h) {
  CustomPath out;
  Walker w(text);
  char letter = 0;  // the command being read, 0 for none
  std::vector<double> pending;
  // Kept in path units, not fractions, because arcs are computed in those units.
  double cur_x = 0, cur_y = 0, start_x = 0, start_y = 0;
  double box_w = shape_w, box_h = shape_h;
  bool flags_set = false, seen_path = false;
  auto box_valid = [&] { return box_w > 0 && box_h > 0 && box_w <= kCoordMax && box_h <= kCoordMax; };
  auto number = [&](std::string_view name, double& v) -> std::optional<std::string_view> {
    auto r = cust_geom_number(w.tag(), name);
    if (auto* note = std::get_if<std::string_view>(&r)) return *note;
    v = std::get<double>(r);
    return std::nullopt;
  };
  while (w.next()) {
    const std::string_view l = w.local();
    if (w.start()) {
      // Stops a long outline early; the same limit is tested again after the loop for commands
      // added last.
      if (out.commands.size() > kMostPathCommands) return kCannotDrawNote;
      if (l == "path") {
        const bool fill = xml_attr(w.tag(), "fill") != std::optional<std::string>("none");
        auto stroke_attr = xml_attr(w.tag(), "stroke");
        const bool stroke = !(stroke_attr == std::optional<std::string>("false") || stroke_attr == std::optional<std::string>("0"));
        // The result carries one fill flag and one stroke flag for all paths, so paths that
        // disagree are refused.
        if (flags_set && (fill != out.fill || stroke != out.stroke)) return kCannotDrawNote;
        flags_set = seen_path = true;
        out.fill = fill, out.stroke = stroke;
        // Each path starts again from the shape's size, which also stands in for a side that is
        // absent or zero.
        box_w = shape_w, box_h = shape_h;
        double v = 0;
        if (xml_attr(w.tag(), "w")) {
          if (auto note = number("w", v)) return *note;
          if (v != 0) box_w = v;
        }
        if (xml_attr(w.tag(), "h")) {
          if (auto note = number("h", v)) return *note;
          if (v != 0) box_h = v;
        }
      } else if ((l == "moveTo" || l == "lnTo" || l == "quadBezTo" || l == "cubicBezTo") && !w.empty()) {
        letter = l == "moveTo" ? 'M' : l == "lnTo" ? 'L' : l == "quadBezTo" ? 'Q' : 'C';
        pending.clear();
      } else if (l == "pt" && letter != 0) {
        double x = 0, y = 0;
        if (auto note = number("x", x)) return *note;
        if (auto note = number("y", y)) return *note;
        pending.push_back(x);
        pending.push_back(y);
      } else if (l == "close") {
        out.commands.push_back({'Z', {}});
        // Closing moves the current point back to the last moveTo, where a following arc then
        // begins.
        cur_x = start_x, cur_y = start_y;
      } else if (l == "arcTo") {
        double wr = 0, hr = 0, st = 0, sw = 0;
        if (auto note = number("wR", wr)) return *note;
        if (auto note = number("hR", hr)) return *note;
        if (auto note = number("stAng", st)) return *note;
        if (auto note = number("swAng", sw)) return *note;
        if (!box_valid() || !in_fraction(wr / box_w) || !in_fraction(hr / box_h)) return kCannotDrawNote;
        // The file's angles are in 60000ths of a degree, so 5400000 becomes 90.
        for (const auto& piece : arc_to_beziers(cur_x, cur_y, wr, hr, st / 60000, sw / 60000)) {
          PathCommand c{'C', {}};
          for (int i = 0; i < 6; ++i) {
            const double q = piece[i] / (i % 2 == 0 ? box_w : box_h);
            if (!in_fraction(q)) return kCannotDrawNote;
            c.coords.push_back(q);
          }
          out.commands.push_back(std::move(c));
          cur_x = piece[4], cur_y = piece[5];
        }
      }
    } else if (w.end() && letter != 0 && (l == "moveTo" || l == "lnTo" || l == "quadBezTo" || l == "cubicBezTo")) {
      // Count of coordinates, not points: one point for a move or line, two for Q, three for C.
      const size_t want = letter == 'Q' ? 4 : letter == 'C' ? 6 : 2;
      if (pending.size() != want || !box_valid()) return kCannotDrawNote;
      PathCommand c{letter, {}};
      for (size_t i = 0; i < pending.size(); ++i) {
        // Even positions are x and odd ones y; x = 50 in a box 200 wide becomes 0.25.
        const double q = pending[i] / (i % 2 == 0 ? box_w : box_h);
        if (!in_fraction(q)) return kCannotDrawNote;
        c.coords.push_back(q);
      }
      cur_x = pending[pending.size() - 2], cur_y = pending.back();
      if (letter == 'M') start_x = cur_x, start_y = cur_y;
      out.commands.push_back(std::move(c));
      pending.clear();
      letter = 0;
    }
  }
  if (w.failed()) return kCannotDrawNote;
  // Moves and closes alone leave nothing visible, so such an outline is refused too.
  bool drawn = false;
  for (const PathCommand& c : out.commands) drawn = drawn || (c.letter != 'M' && c.letter != 'Z');
  if (!seen_path || out.commands.empty() || out.commands.size() > kMostPathCommands || !drawn) return kCannotDrawNote;
  return out;
}

}  // namespace ovra::pptx
