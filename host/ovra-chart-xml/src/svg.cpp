// The chart picture: the frame (sizes, value axis, ticks, plot rectangle,
// category labels, titles, clip group, legend) and the series inside it.
// Every number is written with two decimals, every text escaped, and no
// value that is not finite reaches a coordinate.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

#include "ovra/chart/data.h"
#include "ovra/chart/format.h"
#include "ovra/chart/svg.h"
#include "ovra/unicode_space.h"

namespace ovra::chart {
namespace {

std::optional<double> finite(const std::optional<double>& v) {
  return v && std::isfinite(*v) ? v : std::nullopt;
}

double limit(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

// Numbers with two decimals, never "-0.00" and never a value that is not
// finite, appended where they go.
void append_num(std::string& out, double v) {
  if (!std::isfinite(v)) v = 0;
  // Coordinates of any real chart: hundredths as a whole number, unless the
  // value lies so near a half hundredth that only the exact decimal
  // expansion below can tell which way it rounds.
  const double scaled = v * 100;
  if (std::fabs(scaled) < 1e9) {
    const double r = std::nearbyint(scaled);
    if (std::fabs(std::fabs(scaled - r) - 0.5) > 1e-6) {
      int64_t n = static_cast<int64_t>(r);
      if (n < 0) {
        out.push_back('-');
        n = -n;
      }
      char digits[24];
      auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n / 100);
      out.append(digits, end);
      const int cents = static_cast<int>(n % 100);
      out.push_back('.');
      out.push_back(static_cast<char>('0' + cents / 10));
      out.push_back(static_cast<char>('0' + cents % 10));
      return;
    }
  }
  char buf[400];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  const std::string_view t(buf, static_cast<size_t>(p - buf));
  out.append(t == "-0.00" ? std::string_view("0.00") : t);
}

void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
}

// The pieces of one element, written one after another: texts as they
// stand, Number{…} as numbers, Escaped{…} with XML's escapes.
struct Number {
  double v;
};
struct Escaped {
  std::string_view s;
};
void put(std::string& out, std::string_view s) { out.append(s); }
void put(std::string& out, Number n) { append_num(out, n.v); }
void put(std::string& out, Escaped e) { append_escaped(out, e.s); }
template <class... A>
void emit(std::string& out, const A&... a) {
  (put(out, a), ...);
}

size_t char_count(std::string_view text) { return detail::code_point_count(text); }

// Text widths are estimated, per character, as this fraction of the size.
constexpr double kGlyph = 0.6;

// The first `keep` characters of a text.
std::string_view first_chars(std::string_view text, size_t keep) {
  size_t i = 0, n = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (n == keep) break;
    ++n;
  }
  return text.substr(0, i);
}

struct Fitted {
  std::string text;
  double size = 0;
};

// A text that stays inside `room`: at its size when it fits, else smaller
// down to `floor`, else cut at the floor with an ellipsis.
Fitted fitted(std::string_view text, double size, double room, double floor, double glyph = kGlyph) {
  const double chars = static_cast<double>(char_count(text));
  if (chars * size * glyph <= room) return {std::string(text), size};
  const double smaller = std::max(floor, std::min(size, room / (chars * glyph)));
  if (chars * smaller * glyph <= room) return {std::string(text), smaller};
  const double fits = std::floor(room / (smaller * glyph)) - 1;
  return {fits >= 1 ? std::string(first_chars(text, static_cast<size_t>(fits))) + "\u2026" : std::string(), smaller};
}

// The step of a span: a round 1, 2, 2.5, 5 or 10 times a power of ten
// near a fifth of it; 1 for a span that is not finite and above 0.
double step_of(double span) {
  if (!std::isfinite(span) || !(span > 0)) return 1;
  const double raw = span / 5;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / mag;
  const double m = f <= 1 ? 1 : f <= 2 ? 2 : f <= 2.5 ? 2.5 : f <= 5 ? 5 : 10;
  const double step = mag * m;
  return std::isfinite(step) && step > 0 ? step : 1;
}

// Where v stands between lo and hi, 0 when the range gives no answer.
double fraction(double v, double lo, double hi) {
  const double t = (v - lo) / (hi - lo);
  return std::isfinite(t) ? t : 0;
}

struct Legend {
  std::string name, colour;
};

// The legend's entries in rows that fit the frame's width, each a list of
// (entry, its width); a name wider than a row is cut.
using LegendRows = std::vector<std::vector<std::pair<Legend, double>>>;
LegendRows legend_rows(const std::vector<Legend>& entries, double width, double size) {
  LegendRows rows(1);
  double used = 0;
  const double room = std::max(width - size, 0.0);
  for (Legend e : entries) {
    double w = estimate_label_width(e.name, size);
    if (w > room) {
      e.name = fitted(e.name, size, room - size * 2.2, size, 0.55).text;
      w = estimate_label_width(e.name, size);
    }
    if (!rows.back().empty() && used + w > room) {
      rows.emplace_back();
      used = 0;
    }
    rows.back().emplace_back(std::move(e), w);
    used += w;
  }
  return rows;
}

struct Plot {
  double x = 0, y = 0, w = 0, h = 0;
  double bottom() const { return y + h; }
};

class Picture {
 public:
  Picture(const Chart& chart, double W, double H, const std::vector<std::string>& palette)
      : c_(chart), W_(W), H_(H), palette_(palette) {}

  std::string draw() {
    L_ = limit(finite(c_.label_font_size).value_or(10), 6, 24);
    L_ = std::max(std::min(L_, H_ / 14), 5.0);
    const double title_base = limit(finite(c_.title_font_size).value_or(14), 8, 32);
    out_.reserve(4096);
    emit(out_, "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ", Number{W_}, " ", Number{H_},
         "\" width=\"100%\" height=\"100%\" preserveAspectRatio=\"xMidYMid meet\" font-family=\"inherit\""
         " fill=\"currentColor\">");
    const std::string_view title = c_.title ? detail::trim_unicode_space(*c_.title) : std::string_view();
    if (!title.empty()) {
      // A title longer than the frame is wide is made smaller, then cut.
      const Fitted T = fitted(title, std::max(std::min(title_base, H_ / 9), 6.0), W_ - L_, 6);
      text(W_ * 0.5, T.size * 1.2, T.size, "middle", "", T.text);
      top_ = 2 * T.size;
    } else {
      top_ = 0.8 * L_;
    }
    if (c_.kind == "pie" || c_.kind == "donut") {
      pie();
      return out_ + "</svg>";
    }
    axes_and_series();
    return out_ + "</svg>";
  }

 private:
  std::string colour_of(size_t i) const {
    if (i < c_.series.size() && c_.series[i].colour) return *c_.series[i].colour;
    return palette_colour(i);
  }
  std::string palette_colour(size_t i) const {
    if (!palette_.empty()) return palette_[i % palette_.size()];
    return kDefaultChartPalette[i % kDefaultChartPalette.size()];
  }

  void text(double x, double y, double size, std::string_view anchor, std::string_view extra, std::string_view raw) {
    emit(out_, "<text x=\"", Number{x}, "\" y=\"", Number{y}, "\" font-size=\"", Number{size}, "\" text-anchor=\"",
         anchor, "\" fill-opacity=\"0.75\"", extra, ">", Escaped{raw}, "</text>");
  }
  void line(double x1, double y1, double x2, double y2, const char* opacity) {
    emit(out_, "<line x1=\"", Number{x1}, "\" y1=\"", Number{y1}, "\" x2=\"", Number{x2}, "\" y2=\"", Number{y2},
         "\" stroke=\"currentColor\" stroke-opacity=\"", opacity, "\" stroke-width=\"0.75\"/>");
  }
  void rect(double x, double y, double w, double h, const std::string& fill) {
    emit(out_, "<rect x=\"", Number{x}, "\" y=\"", Number{y}, "\" width=\"", Number{w}, "\" height=\"", Number{h},
         "\" fill=\"", Escaped{fill}, "\"/>");
  }
  void circle(double x, double y, double r, const std::string& fill) {
    emit(out_, "<circle cx=\"", Number{x}, "\" cy=\"", Number{y}, "\" r=\"", Number{r}, "\" fill=\"", Escaped{fill},
         "\"/>");
  }

  // Rows of a legend above the one at the bottom take this much more room.
  double legend_extra(const LegendRows& rows) const { return (static_cast<double>(rows.size()) - 1) * 1.4 * L_; }

  void legend(const LegendRows& rows, double y, double size) {
    for (size_t r = 0; r < rows.size(); ++r) {
      double total = 0;
      for (const auto& [e, w] : rows[r]) total += w;
      double X = std::max((W_ - total) * 0.5, 0.0);
      const double Y = y - static_cast<double>(rows.size() - 1 - r) * 1.4 * size;
      for (const auto& [e, w] : rows[r]) {
        rect(X, Y - 0.75 * size, 0.8 * size, 0.8 * size, e.colour);
        emit(out_, "<text x=\"", Number{X + 1.1 * size}, "\" y=\"", Number{Y}, "\" font-size=\"", Number{size},
             "\" fill-opacity=\"0.75\">", Escaped{e.name}, "</text>");
        X += w;
      }
    }
  }

  void pie() {
    const std::vector<std::optional<double>>& raw = c_.series.front().values;
    std::vector<double> values;
    double total = 0;
    for (const auto& v : raw) {
      values.push_back(v && std::isfinite(*v) && *v > 0 ? *v : 0);
      total += values.back();
    }
    const ChartRows rows = chart_categories(c_);
    std::vector<Legend> entries;
    for (size_t j = 0; j < rows.labels.size(); ++j) entries.push_back({rows.labels[j], palette_colour(j)});
    const LegendRows keyed = legend_rows(entries, W_, L_);
    const double R = std::max(std::min((H_ - top_ - 3 * L_ - legend_extra(keyed)) * 0.5, W_ * 0.5 - L_), 1.0);
    const double cx = W_ * 0.5, cy = top_ + R;
    const bool donut = c_.kind == "donut";
    const double r = donut ? 0.55 * R : 0;
    if (total > 0 && std::isfinite(total)) {
      double a = -std::numbers::pi / 2;
      for (size_t i = 0; i < values.size(); ++i) {
        const double sweep = values[i] / total * 2 * std::numbers::pi;
        if (!(sweep > 0)) continue;
        const double end = a + std::min(sweep, 2 * std::numbers::pi - 0.0001);
        const char* large = sweep > std::numbers::pi ? "1" : "0";
        const double x0 = cx + R * std::cos(a), y0 = cy + R * std::sin(a);
        const double x1 = cx + R * std::cos(end), y1 = cy + R * std::sin(end);
        if (donut) {
          emit(out_, "<path d=\"M", Number{x0}, ",", Number{y0}, " A", Number{R}, ",", Number{R}, " 0 ", large, " 1 ",
               Number{x1}, ",", Number{y1}, " L", Number{cx + r * std::cos(end)}, ",", Number{cy + r * std::sin(end)},
               " A", Number{r}, ",", Number{r}, " 0 ", large, " 0 ", Number{cx + r * std::cos(a)}, ",",
               Number{cy + r * std::sin(a)}, " Z");
        } else {
          emit(out_, "<path d=\"M", Number{cx}, ",", Number{cy}, " L", Number{x0}, ",", Number{y0}, " A", Number{R},
               ",", Number{R}, " 0 ", large, " 1 ", Number{x1}, ",", Number{y1}, " Z");
        }
        emit(out_, "\" fill=\"", Escaped{palette_colour(i)}, "\"/>");
        a = end;
      }
    }
    if (!entries.empty()) legend(keyed, H_ - 0.6 * L_, L_);
  }

  void axes_and_series() {
    const ChartRows rows = chart_categories(c_);
    n_ = std::max<size_t>(rows.labels.size(), 1);
    horizontal_ = c_.kind == "bar";
    numeric_x_ = c_.kind == "scatter" && !rows.numbers.empty();
    for (const auto& x : rows.numbers) numeric_x_ = numeric_x_ && x && std::isfinite(*x);
    xs_ = rows.numbers;
    const size_t S = c_.series.size();

    // 6. The value range; values that are not finite are passed over.
    double dmin = 0, dmax = 0;
    bool any = false;
    for (const ChartSeries& s : c_.series) {
      for (const auto& v : s.values) {
        if (!v || !std::isfinite(*v)) continue;
        dmin = any ? std::min(dmin, *v) : *v;
        dmax = any ? std::max(dmax, *v) : *v;
        any = true;
      }
    }
    const std::optional<double> vmin = finite(c_.value_min), vmax = finite(c_.value_max);
    const double low = dmin < 0 ? dmin : 0;
    lo_ = vmin.value_or(low);
    hi_ = vmax.value_or(dmax);
    // Bounds at or below the low end (fixed ones included) take a unit span.
    if (!(hi_ - lo_ >= 1e-12)) hi_ = lo_ + 1;
    const double step = step_of(hi_ - lo_);
    if (!vmin) lo_ = std::floor(low / step) * step;
    if (!vmax) hi_ = std::ceil(hi_ / step) * step;
    if (!(hi_ >= lo_)) hi_ = lo_;
    struct Tick {
      double v;
      std::string label;
    };
    std::vector<Tick> ticks;
    // Labels are the nearest multiple of the step, which keeps the error of
    // repeated addition out of them; a tick off the multiples (a fixed low
    // end between two) is labelled with its own value instead.
    for (double v = lo_; v <= hi_ + 1e-6 * step && ticks.size() < 50; v += step) {
      const double q = std::round(v / step);
      const bool on_step = std::fabs(v / step - q) < 1e-6;
      ticks.push_back({v, chart_number_text(on_step ? q * step : v)});
    }
    size_t tick_chars = 1;
    if (!ticks.empty()) {
      tick_chars = 0;
      for (const Tick& t : ticks) tick_chars = std::max(tick_chars, char_count(t.label));
    }
    size_t cat_chars = 1;
    if (!rows.labels.empty()) {
      cat_chars = 0;
      for (const std::string& l : rows.labels) cat_chars = std::max(cat_chars, char_count(l));
    }

    LegendRows keyed;
    if (S >= 2) {
      std::vector<Legend> entries;
      for (size_t i = 0; i < S; ++i) entries.push_back({c_.series[i].name, colour_of(i)});
      keyed = legend_rows(entries, W_, L_);
    }

    // 7. The plot rectangle: room left for the labels, titles and legend,
    // and the file's own layout only as far as it leaves them that room,
    // so that nothing is drawn past the frame. Category names beside bars
    // take at most 0.4 of the width.
    const double left = horizontal_ ? std::min(cat_chars * L_ * 0.55, 0.4 * W_) : tick_chars * L_ * 0.6;
    p_.x = (c_.value_title ? 1.8 * L_ : 0) + left + L_;
    p_.y = top_;
    p_.w = std::max(W_ - p_.x - L_, 1.0);
    const double reserve =
        2 * L_ + (c_.category_title ? 1.8 * L_ : 0) + (S >= 2 ? 2 * L_ + legend_extra(keyed) : 0);
    p_.h = std::max(H_ - p_.y - reserve, 1.0);
    const std::optional<PlotLayout>& layout = c_.plot_layout;
    if (layout && std::isfinite(layout->x) && std::isfinite(layout->y) && std::isfinite(layout->w) &&
        std::isfinite(layout->h)) {
      const double x0 = std::max(layout->x * W_, p_.x), y0 = std::max(layout->y * H_, p_.y);
      const double x1 = std::min((layout->x + layout->w) * W_, p_.x + p_.w);
      const double y1 = std::min((layout->y + layout->h) * H_, p_.bottom());
      if (x1 - x0 >= 1 && y1 - y0 >= 1) p_ = {x0, y0, x1 - x0, y1 - y0};
    }

    // 8. Value ticks.
    for (const Tick& t : ticks) {
      const double f = fraction(t.v, lo_, hi_);
      if (horizontal_) {
        const double X = p_.x + f * p_.w;
        line(X, p_.y, X, p_.bottom(), "0.15");
        text(X, p_.bottom() + 1.3 * L_, L_, "middle", "", t.label);
      } else {
        const double Y = p_.bottom() - f * p_.h;
        line(p_.x, Y, p_.x + p_.w, Y, "0.15");
        text(p_.x - 0.5 * L_, Y + 0.35 * L_, L_, "end", "", t.label);
      }
    }

    // 9. The x mapping.
    double x_step = 1;
    xlo_ = 0, xhi_ = static_cast<double>(n_);
    std::optional<std::string> x_format =
        c_.series.front().category_format ? c_.series.front().category_format : c_.category_format;
    if (numeric_x_) {
      double smallest = *xs_.front(), largest = *xs_.front();
      for (const auto& x : xs_) smallest = std::min(smallest, *x), largest = std::max(largest, *x);
      const std::optional<double> cmin = finite(c_.category_min), cmax = finite(c_.category_max);
      xlo_ = cmin.value_or(smallest);
      xhi_ = cmax.value_or(largest);
      if (!(xhi_ - xlo_ >= 1e-12)) xhi_ = xlo_ + 1;
      x_step = step_of(xhi_ - xlo_);
      if (!cmin) xlo_ = std::floor(xlo_ / x_step) * x_step;
      if (!cmax) xhi_ = std::ceil(xhi_ / x_step) * x_step;
    }

    // 10. Category labels.
    if (horizontal_) {
      for (size_t j = 0; j < rows.labels.size(); ++j) {
        text(p_.x - 0.5 * L_, p_.y + ((row(j) + 0.5) / n_) * p_.h + 0.35 * L_, L_, "end", "",
             fitted(rows.labels[j], L_, left, L_, 0.55).text);
      }
    } else if (numeric_x_) {
      std::vector<double> positions;
      for (double p = xlo_; p <= xhi_ + 1e-6 * x_step && positions.size() < 60; p += x_step) positions.push_back(p);
      const size_t c = std::max<size_t>(char_count(format_chart_value(xhi_, x_format)), 3);
      const double slot = c * L_ * 0.6 + L_;
      const size_t every = std::max<size_t>(
          static_cast<size_t>(std::ceil(positions.size() / std::max(p_.w / slot, 1.0))), 1);
      for (size_t k = 0; k < positions.size(); ++k) {
        if (k % every != 0) continue;
        text(p_.x + fraction(positions[k], xlo_, xhi_) * p_.w, p_.bottom() + 1.3 * L_, L_, "middle", "",
             format_chart_value(positions[k], x_format));
      }
    } else {
      // Labels are thinned only for their number: a long one is cut to the
      // room its place gives it, so a few long names are all written.
      size_t c = 2;
      for (const std::string& l : rows.labels) c = std::max(c, char_count(l));
      const double slot = std::min<size_t>(c, 6) * L_ * 0.6 + 0.5 * L_;
      const size_t every = std::max<size_t>(static_cast<size_t>(std::ceil(n_ / std::max(p_.w / slot, 1.0))), 1);
      const double room = std::min(every * p_.w / n_, W_) - 0.5 * L_;
      for (size_t j = 0; j < rows.labels.size(); ++j) {
        if (j % every != 0) continue;
        const double x = p_.x + ((j + 0.5) / n_) * p_.w;
        // The first and last may not spill past the frame's sides either.
        const double side = std::min(room, 2 * std::min(x, W_ - x));
        text(x, p_.bottom() + 1.3 * L_, L_, "middle", "", fitted(rows.labels[j], L_, side, L_).text);
      }
    }

    // 11. The axis line, 12. the axis titles.
    line(p_.x, p_.bottom(), p_.x + p_.w, p_.bottom(), "0.35");
    if (c_.category_title) {
      const double x = p_.x + 0.5 * p_.w;
      text(x, p_.bottom() + 3 * L_, L_, "middle", "",
           fitted(detail::trim_unicode_space(*c_.category_title), L_, 2 * std::min(x, W_ - x), L_).text);
    }
    if (c_.value_title) {
      const double X = std::max(p_.x - tick_chars * L_ * 0.6 - 1.2 * L_, L_);
      const double Y = p_.y + 0.5 * p_.h;
      std::string extra = " transform=\"rotate(-90 ";
      emit(extra, Number{X}, " ", Number{Y}, ")\"");
      text(X, Y, L_, "middle", extra,
           fitted(detail::trim_unicode_space(*c_.value_title), L_, 2 * std::min(Y, H_ - Y), L_).text);
    }

    // 13. The clip group, 14. the series.
    const uint64_t k = plot_clip_counter().fetch_add(1);
    const std::string id = "od-plot-" + std::to_string(k);
    emit(out_, "<clipPath id=\"", id, "\"><rect x=\"", Number{p_.x - 4}, "\" y=\"", Number{p_.y - 4}, "\" width=\"",
         Number{p_.w + 8}, "\" height=\"", Number{p_.h + 8}, "\"/></clipPath><g clip-path=\"url(#", id, ")\">");
    for (size_t i = 0; i < S; ++i) {
      if (c_.kind == "column" || c_.kind == "bar") bars(i);
      else points(i);
    }
    out_ += "</g>";

    // 15. The legend.
    if (S >= 2) legend(keyed, H_ - 0.6 * L_, L_);
  }

  // The band, counted from the top, of category j of a horizontal bar chart:
  // the first category at the bottom, as PowerPoint draws the axis, unless
  // the axis runs from its last category.
  double row(size_t j) const { return static_cast<double>(c_.category_reversed ? j : n_ - 1 - j); }

  double clamped(double v) const { return std::max(lo_, std::min(v, hi_)); }
  double Y(double v) const { return p_.bottom() - fraction(clamped(v), lo_, hi_) * p_.h; }
  double X(double v) const { return p_.x + fraction(clamped(v), lo_, hi_) * p_.w; }

  void bars(size_t i) {
    const ChartSeries& s = c_.series[i];
    const double S = static_cast<double>(c_.series.size());
    const std::string colour = colour_of(i);
    for (size_t j = 0; j < s.values.size() && j < n_; ++j) {
      if (!s.values[j] || !std::isfinite(*s.values[j])) continue;
      const double v = *s.values[j];
      if (horizontal_) {
        const double band = p_.h / n_, bh = band * 0.7 / S, margin = (band - bh * S) * 0.5;
        const double base = X(0), vx = X(v);
        // Within a band, too, the series run along the axis.
        const double slot = c_.category_reversed ? static_cast<double>(i) : S - 1 - static_cast<double>(i);
        rect(std::min(base, vx), p_.y + row(j) * band + margin + slot * bh, std::fabs(vx - base), bh, colour);
      } else {
        const double band = p_.w / n_, bw = band * 0.7 / S, margin = (band - bw * S) * 0.5;
        const double base = Y(0), vy = Y(v);
        rect(p_.x + j * band + margin + i * bw, std::min(base, vy), bw, std::fabs(vy - base), colour);
      }
    }
  }

  void points(size_t i) {
    const ChartSeries& s = c_.series[i];
    const std::string colour = colour_of(i);
    const double sw = limit(finite(s.line_width).value_or(2.25), 0.5, 8);
    std::vector<std::vector<std::pair<double, double>>> runs(1);
    for (size_t j = 0; j < s.values.size(); ++j) {
      const bool exists = j < n_ && s.values[j] && std::isfinite(*s.values[j]);
      if (!exists) {
        if (!runs.back().empty()) runs.emplace_back();
        continue;
      }
      const double px = numeric_x_ ? p_.x + fraction(*xs_[j], xlo_, xhi_) * p_.w : p_.x + ((j + 0.5) / n_) * p_.w;
      runs.back().emplace_back(px, Y(*s.values[j]));
    }
    auto joined = [this](const std::vector<std::pair<double, double>>& run, std::string_view sep) {
      for (size_t k = 0; k < run.size(); ++k)
        emit(out_, k ? sep : std::string_view(), Number{run[k].first}, ",", Number{run[k].second});
    };
    auto stroke = [&](const std::vector<std::pair<double, double>>& run) {
      if (run.size() == 1) {
        circle(run[0].first, run[0].second, 1.5 * sw, colour);
      } else {
        out_ += "<polyline points=\"";
        joined(run, " ");
        emit(out_, "\" fill=\"none\" stroke=\"", Escaped{colour}, "\" stroke-width=\"", Number{sw},
             "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>");
      }
    };
    if (c_.kind == "scatter") {
      const bool style_lines = !c_.scatter_style || (*c_.scatter_style != "none" && *c_.scatter_style != "marker");
      const bool lines = style_lines && !s.no_line;
      if (!s.no_marker) {
        for (const auto& run : runs) {
          for (const auto& [x, y] : run) circle(x, y, std::max(0.3 * L_, 2.5), colour);
        }
      }
      if (lines) {
        for (const auto& run : runs) {
          if (!run.empty()) stroke(run);
        }
      }
      return;
    }
    const double base = Y(0);
    for (const auto& run : runs) {
      if (run.empty()) continue;
      if (c_.kind == "area") {
        emit(out_, "<path d=\"M", Number{run.front().first}, ",", Number{base}, " L");
        joined(run, " L");
        emit(out_, " L", Number{run.back().first}, ",", Number{base}, " Z\" fill=\"", Escaped{colour},
             "\" fill-opacity=\"0.6\"/>");
      }
      stroke(run);
    }
  }

  const Chart& c_;
  double W_, H_;
  const std::vector<std::string>& palette_;
  std::string out_;
  double L_ = 10, top_ = 0;
  size_t n_ = 1;
  bool horizontal_ = false, numeric_x_ = false;
  std::vector<std::optional<double>> xs_;
  double lo_ = 0, hi_ = 1, xlo_ = 0, xhi_ = 1;
  Plot p_;
};

}  // namespace

std::atomic<uint64_t>& plot_clip_counter() {
  static std::atomic<uint64_t> counter{0};
  return counter;
}

std::string escape_chart_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text);
  return out;
}

double estimate_label_width(std::string_view name, double size) {
  return size * 2.2 + static_cast<double>(char_count(name)) * size * 0.55;
}

std::string render_chart_svg(const Chart& chart, double width, double height, const std::vector<std::string>& palette) {
  if (chart.series.empty()) {
    Chart empty = chart;
    empty.series.push_back({});
    return Picture(empty, width, height, palette).draw();
  }
  return Picture(chart, width, height, palette).draw();
}

}  // namespace ovra::chart
