// The chart part reader: one pass over the part's events, with the local
// names of the open elements at hand, filling a Chart as the elements end.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ovra/chart/read.h"
#include "ovra/unicode_space.h"
#include "ovra/xml/attributes.h"
#include "ovra/xml/names.h"
#include "ovra/xml/reader.h"
#include "ovra/xml/text.h"

namespace ovra::chart {
namespace {

// Only ASCII capitals in `text` are folded, independent of locale. `lower` is compared as it
// stands, so callers must pass it already in lower case.
bool equals_lower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the whole text is digits with an optional fraction (one digit at
// least) and an optional exponent, after an optional sign.
bool is_decimal_literal(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and a
  // lone sign do not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == s.size();
}

// Gathered while an axis element is open and folded into the chart only at its end, because the
// role of the axis depends on its position and id, which are known for certain only by then.
struct Axis {
  std::optional<double> min, max;
  std::string position;
  bool reversed = false;  // orientation maxMin
  std::optional<std::string> title;
  std::optional<std::string> format;
  std::string id;
};

// A colour element that has children. It waits for its end tag so that its modifiers can be
// gathered in document order and handed to the resolver together.
struct PendingColour {
  std::string name;
  std::string value;
  std::vector<ColourModifier> mods;
};

bool is_plot(std::string_view l) {
  return l == "barChart" || l == "bar3DChart" || l == "lineChart" || l == "line3DChart" || l == "areaChart" ||
         l == "area3DChart" || l == "pieChart" || l == "pie3DChart" || l == "doughnutChart" || l == "scatterChart";
}

// Expects a name that is_plot accepts, since whatever is left over reads as "scatter". Bar plots
// start as "column"; a barDir element may turn that into "bar" later.
std::string_view plot_kind(std::string_view l) {
  if (l == "barChart" || l == "bar3DChart") return "column";
  if (l == "lineChart" || l == "line3DChart") return "line";
  if (l == "areaChart" || l == "area3DChart") return "area";
  if (l == "pieChart" || l == "pie3DChart") return "pie";
  if (l == "doughnutChart") return "donut";
  return "scatter";
}

bool is_axis(std::string_view l) { return l == "catAx" || l == "valAx" || l == "dateAx" || l == "serAx"; }
bool is_colour(std::string_view l) { return l == "srgbClr" || l == "schemeClr" || l == "sysClr"; }
bool is_modifier(std::string_view l) {
  return l == "tint" || l == "shade" || l == "alpha" || l == "lumMod" || l == "lumOff";
}

// An unsigned decimal index with an optional "+", within 64 bits.
std::optional<uint64_t> point_index(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    // Tests before multiplying, so v * 10 + digit cannot wrap. With v at 1844674407370955161 a
    // next digit of 5 gives exactly the 64-bit maximum and passes, while a 6 is refused.
    if (v > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(c - '0')) / 10) return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

// Attribute values with the predefined and numeric references replaced;
// any other reference adds nothing.
std::string decode_value(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out.push_back(raw[i]);
      continue;
    }
    const size_t semi = raw.find(';', i + 1);
    // An ampersand with no semicolon after it starts no reference, so the rest of the value is
    // kept literally.
    if (semi == std::string_view::npos) {
      out.append(raw.substr(i));
      break;
    }
    if (auto r = xml::resolve_reference(raw.substr(i + 1, semi - i - 1))) out += *r;
    i = semi;
  }
  return out;
}

// Whether an element's start (or end) can do anything, by its name: most
// elements of a chart part are only pushed and popped.
bool counts_at_start(std::string_view l) {
  // This is a gate in front of start(): a name handled there but absent here is never acted on, so
  // both must change together. Names such as "title" or "spPr" are left out because they matter
  // only as open ancestors on the stack. Switching on the length first keeps the comparisons few.
  switch (l.size()) {
    case 1: return l == "f" || l == "t" || l == "v" || l == "x" || l == "y" || l == "w" || l == "h";
    case 2: return l == "pt" || l == "ln";
    case 3: return l == "ser" || l == "min" || l == "max";
    case 4: return l == "axId" || l == "tint";
    case 5: return l == "catAx" || l == "valAx" || l == "serAx" || l == "axPos" || l == "shade" || l == "alpha";
    case 6: return l == "barDir" || l == "dateAx" || l == "numFmt" || l == "defRPr" || l == "noFill" || l == "symbol" ||
                   l == "sysClr" || l == "lumMod" || l == "lumOff";
    case 7: return l == "srgbClr";
    case 8: return l == "barChart" || l == "pieChart";
    case 9: return l == "lineChart" || l == "areaChart" || l == "schemeClr";
    case 10: return l == "bar3DChart" || l == "pie3DChart" || l == "formatCode";
    case 11: return l == "line3DChart" || l == "area3DChart" || l == "orientation";
    case 12: return l == "scatterStyle" || l == "scatterChart" || l == "manualLayout";
    case 13: return l == "doughnutChart";
    default: return false;
  }
}

// The same gate for end(), and it must list each name that end() handles.
bool counts_at_end(std::string_view l) {
  switch (l.size()) {
    case 1: return l == "f" || l == "t" || l == "v";
    case 2: return l == "pt";
    case 3: return l == "ser";
    case 5: return l == "catAx" || l == "valAx" || l == "serAx";
    case 6: return l == "dateAx" || l == "sysClr";
    case 7: return l == "srgbClr";
    case 9: return l == "schemeClr";
    case 10: return l == "formatCode";
    default: return false;
  }
}

// Good for one run, since run() moves the chart out and nothing resets the state. The resolver is
// held by reference and must outlive the reader.
class PartReader {
 public:
  PartReader(std::string_view text, const ColourResolver& resolve) : text_(text), resolve_(resolve) {}

  std::optional<Chart> run() {
    xml::Reader reader(text_);
    xml::Event e;
    while (reader.next(e) && e.kind != xml::Kind::end) {
      switch (e.kind) {
        case xml::Kind::start_tag:
        case xml::Kind::empty_tag: {
          const std::string_view local = xml::local_after_first(e.name);
          // attr() reads from this event, which the next call to reader.next() overwrites. So
          // attributes may be read only during start(), and end() has to rely on what start()
          // saved.
          tag_ = &e;
          if (counts_at_start(local)) start(local, e.kind == xml::Kind::empty_tag);
          if (refused_) return std::nullopt;
          // Pushed after start() has run, just as an end tag is popped before end() runs. In both
          // handlers inside() therefore sees only the ancestors, not the element itself. Empty
          // tags are not pushed.
          if (e.kind == xml::Kind::start_tag) stack_.push_back(local);
          break;
        }
        case xml::Kind::end_tag: {
          if (!stack_.empty()) stack_.pop_back();
          const std::string_view local = xml::local_after_first(e.name);
          if (counts_at_end(local)) end(local);
          if (refused_) return std::nullopt;
          break;
        }
        // Text counts only between the start and end of the elements
        // whose end reads it (f, t, v, formatCode), and each start clears it.
        case xml::Kind::text:
          if (text_open_) buffer_.append(e.body);
          break;
        case xml::Kind::reference:
          if (text_open_) {
            if (auto r = xml::resolve_reference(e.name)) buffer_ += *r;
          }
          break;
        default:
          break;
      }
    }
    // 7. Whatever was still open when reading stopped is dropped.
    if (chart_.plot_layout && (!(chart_.plot_layout->w > 0) || !(chart_.plot_layout->h > 0))) chart_.plot_layout.reset();
    // A result needs at least one plot element and one series that finish_series() kept.
    if (chart_.kind.empty() || chart_.series.empty()) return std::nullopt;
    return std::move(chart_);
  }

 private:
  bool inside(std::string_view l) const {
    for (std::string_view s : stack_) {
      if (s == l) return true;
    }
    return false;
  }
  bool inside_plot() const {
    for (std::string_view s : stack_) {
      if (is_plot(s)) return true;
    }
    return false;
  }
  // Matches by local name, whatever the prefix, and the first match wins. An absent attribute
  // gives nullopt, while one that is present but empty gives an empty string.
  std::optional<std::string> attr(std::string_view local) const {
    xml::Attributes walk(text_, *tag_);
    xml::Attribute a;
    while (walk.next(a)) {
      if (xml::local_after_first(a.name) == local) return decode_value(a.value);
    }
    return std::nullopt;
  }
  std::optional<double> number_attr(std::string_view local) const {
    auto v = attr(local);
    return v ? chart_number(*v) : std::nullopt;
  }

  // The same local name means different things in different places, so most branches also test the
  // open ancestors or whether an axis, series or colour is being gathered. `empty` marks a tag
  // that will not reach end().
  void start(std::string_view l, bool empty) {
    if (is_plot(l)) {
      plot_ids_.emplace_back();
      // The first plot decides the kind of the whole chart: a bar plot followed by a line plot
      // stays "column", though the series of both are collected.
      if (chart_.kind.empty()) chart_.kind = std::string(plot_kind(l));
    } else if (l == "barDir") {
      // The size test limits this to the first plot, so a later bar plot cannot turn the chart on
      // its side.
      if (attr("val") == std::optional<std::string>("bar") && chart_.kind == "column" && plot_ids_.size() == 1) {
        chart_.kind = "bar";
      }
    } else if (l == "scatterStyle") {
      chart_.scatter_style = attr("val");
    } else if (l == "axId") {
      // Inside an axis this is the axis's own id; inside a plot it names an axis the plot uses.
      // fold_axis() matches the two.
      if (axis_) {
        axis_->id = attr("val").value_or("");
      } else if (inside_plot() && !inside("ser") && !plot_ids_.empty()) {
        plot_ids_.back().push_back(attr("val").value_or(""));
      }
    } else if (is_axis(l)) {
      axis_ = Axis{};
    } else if ((l == "min" || l == "max") && inside("scaling") && axis_) {
      (l == "min" ? axis_->min : axis_->max) = number_attr("val");
    } else if (l == "orientation" && inside("scaling") && axis_) {
      axis_->reversed = attr("val") == std::optional<std::string>("maxMin");
    } else if (l == "axPos" && axis_) {
      axis_->position = attr("val").value_or("");
    } else if (l == "numFmt" && axis_ && !inside("title")) {
      axis_->format = attr("formatCode");
    } else if (l == "manualLayout" && inside("plotArea") && !inside("title")) {
      // Filled in by the x, y, w and h elements below it. run() drops the layout at the end unless
      // both w and h are above zero.
      chart_.plot_layout = PlotLayout{};
    } else if ((l == "x" || l == "y" || l == "w" || l == "h") && inside("manualLayout") && inside("plotArea") &&
               !inside("title") && !axis_ && chart_.plot_layout) {
      if (auto v = number_attr("val")) {
        PlotLayout& p = *chart_.plot_layout;
        (l == "x" ? p.x : l == "y" ? p.y : l == "w" ? p.w : p.h) = *v;
      }
    } else if (l == "ser") {
      series_ = ChartSeries{};
      formula_ = false;
    } else if (l == "pt") {
      // Cleared first, so that a point whose idx is missing or unreadable cannot store its value
      // under the previous point's index.
      collecting_ = false;
      auto idx = attr("idx");
      auto i = idx ? point_index(*idx) : std::nullopt;
      if (!i) return;
      // The index sets how far the vectors are resized, so one huge idx in a tiny part could
      // demand a vast allocation. The whole part is refused instead.
      if (*i >= kPointIndexLimit) {
        refused_ = true;
        return;
      }
      collecting_ = true;
      index_ = static_cast<size_t>(*i);
    } else if (l == "f" || l == "t" || l == "v" || l == "formatCode") {
      buffer_.clear();
      // An empty tag has no end to count back down, so counting it would leave text collection
      // switched on.
      if (!empty) ++text_open_;
    } else if (l == "defRPr") {
      std::optional<double> size = number_attr("sz");
      // The attribute is in hundredths of a point: 1400 becomes 14.
      if (size) *size /= 100;
      if (inside("title") && !inside("valAx") && !inside("catAx") && !inside("dateAx")) {
        if (!chart_.title_font_size) chart_.title_font_size = size;
      } else if (axis_ && inside("txPr") && !inside("title")) {
        if (!chart_.label_font_size) chart_.label_font_size = size;
      }
    } else if (l == "ln") {
      if (series_ && inside("spPr") && !inside("marker") && !inside("dPt")) {
        auto w = number_attr("w");
        // Line widths are in EMUs, 12700 to the point, so 28575 becomes 2.25. A line without a
        // readable width clears any earlier one.
        series_->line_width = w ? std::optional<double>(*w / 12700) : std::nullopt;
      }
    } else if (l == "noFill") {
      // Counts only within a line element; a shape whose area has no fill keeps its line.
      if (series_ && inside("ln") && inside("spPr") && !inside("marker") && !inside("dPt")) series_->no_line = true;
    } else if (l == "symbol") {
      if (series_ && inside("marker") && !inside("dPt")) series_->no_marker = attr("val") == std::optional<std::string>("none");
    } else if (is_colour(l)) {
      if (series_ && inside("spPr") && inside("solidFill") && !inside("marker") && !inside("dPt")) {
        std::string value = attr(l == "sysClr" ? "lastClr" : "val").value_or("");
        // With no end tag to come there can be no modifiers, so the colour is resolved at once.
        // Here and in end() the first colour found for a series is kept.
        if (empty) {
          if (!series_->colour) series_->colour = resolve_(l, value, {});
        } else {
          pending_ = PendingColour{std::string(l), std::move(value), {}};
        }
      }
    } else if (is_modifier(l)) {
      if (pending_) {
        // Modifiers are in thousandths of a percent and passed on as fractions: 75000 becomes
        // 0.75.
        if (auto v = number_attr("val")) pending_->mods.push_back({std::string(l), *v / 100000});
      }
    }
  }

  void end(std::string_view l) {
    if ((l == "f" || l == "t" || l == "v" || l == "formatCode") && text_open_) --text_open_;
    if (l == "t") {
      if (inside("title")) {
        std::optional<std::string>& title = axis_ ? axis_->title : chart_.title;
        // A title may be split into several text runs, so each one is appended: "Sales " and "by
        // year" give "Sales by year".
        if (title) *title += buffer_;
        else title = buffer_;
      }
    } else if (l == "v") {
      if (!series_) return;
      const std::string_view text = detail::trim_unicode_space(buffer_);
      if (collecting_) {
        if (inside("tx")) series_->name = std::string(text);
        else if (inside("cat") || inside("xVal")) store_category(text);
        else if (inside("val") || inside("yVal")) store_value(text);
      } else if (inside("tx") && !inside("title")) {
        // A series name may also be written directly as a value, without any point around it.
        series_->name = std::string(text);
      }
    } else if (l == "f") {
      // Notes that the values refer to a formula, which lets finish_series() keep a series that
      // has no cached number.
      if (series_ && !inside("title") && !inside("tx") && !inside("cat") && !inside("xVal") &&
          (inside("val") || inside("yVal"))) {
        formula_ = true;
      }
    } else if (l == "formatCode") {
      if (series_ && (inside("cat") || inside("xVal"))) series_->category_format = buffer_;
    } else if (l == "pt") {
      collecting_ = false;
    } else if (is_colour(l)) {
      if (!pending_) return;
      PendingColour p = std::move(*pending_);
      pending_.reset();
      if (series_ && !series_->colour) series_->colour = resolve_(p.name, p.value, p.mods);
    } else if (is_axis(l)) {
      if (axis_) fold_axis();
      axis_.reset();
    } else if (l == "ser") {
      if (series_) finish_series();
      series_.reset();
    }
  }

  // Adds `added` entries to the count; false once the chart asks for more
  // than the limit, which refuses the whole part.
  bool grow(size_t added) {
    // The total runs over all series of the chart, and callers ask before resizing, so the limit
    // bounds memory and not just the result.
    growth_ += added;
    if (growth_ > kChartEntryLimit) {
      refused_ = true;
      return false;
    }
    return true;
  }

  void store_category(std::string_view text) {
    const size_t n = series_->categories.size();
    if (index_ + 1 > n) {
      // Doubled because two vectors grow in step. For an empty series, index 4 asks for 10
      // entries; the skipped places stay empty. A repeated index overwrites the earlier entry.
      if (!grow(2 * (index_ + 1 - n))) return;
      series_->categories.resize(index_ + 1);
      series_->category_numbers.resize(index_ + 1);
    }
    series_->category_numbers[index_] =
        (inside("strCache") || inside("strLit")) ? std::nullopt : chart_number(text);
    series_->categories[index_] = std::string(text);
  }

  void store_value(std::string_view text) {
    const size_t n = series_->values.size();
    if (index_ + 1 > n) {
      if (!grow(index_ + 1 - n)) return;
      series_->values.resize(index_ + 1);
    }
    // Text that is no number, such as "#N/A", leaves a gap at its index.
    series_->values[index_] = chart_number(text);
  }

  void fold_axis() {
    const bool horizontal = axis_->position == "b" || axis_->position == "t";
    // The role comes from the position and the chart kind, not from the element's name. An axis at
    // "l" carries values in a column chart but categories in a "bar" chart. This reads the kind as
    // known so far, so the plot must come before its axes.
    const bool value_role = chart_.kind == "bar" ? horizontal : !horizontal;
    // Axes of the first plot only; the others belong to secondary plots.
    const bool primary = plot_ids_.empty() || axis_->id.empty() ||
                         std::find(plot_ids_.front().begin(), plot_ids_.front().end(), axis_->id) != plot_ids_.front().end();
    // An axis without an id, or one met before any plot, counts as primary.
    if (!primary) return;
    if (value_role) {
      chart_.value_title = axis_->title;
      chart_.value_min = axis_->min;
      chart_.value_max = axis_->max;
    } else {
      chart_.category_title = axis_->title;
      chart_.category_min = axis_->min;
      chart_.category_max = axis_->max;
      chart_.category_format = axis_->format;
      chart_.category_reversed = axis_->reversed;
    }
  }

  void finish_series() {
    // Numbered by the series already kept, so a dropped one leaves no gap: after two kept series
    // the next unnamed one is "Series 3".
    if (series_->name.empty()) series_->name = "Series " + std::to_string(chart_.series.size() + 1);
    bool has_number = false;
    for (const auto& v : series_->values) has_number = has_number || v.has_value();
    if (!has_number && !formula_) return;
    chart_.series.push_back(std::move(*series_));
  }

  std::string_view text_;
  const ColourResolver& resolve_;
  const xml::Event* tag_ = nullptr;
  std::vector<std::string_view> stack_;
  std::string buffer_;
  Chart chart_;
  std::vector<std::vector<std::string>> plot_ids_;
  std::optional<ChartSeries> series_;
  bool formula_ = false;
  bool collecting_ = false;
  size_t index_ = 0;
  std::optional<Axis> axis_;
  std::optional<PendingColour> pending_;
  size_t growth_ = 0;
  size_t text_open_ = 0;
  bool refused_ = false;
};

}  // namespace

std::optional<double> chart_number(std::string_view s) {
  std::string_view body = s;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equals_lower(body, "inf") || equals_lower(body, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (equals_lower(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  // Checks `s` with its sign, not `body`, so a doubled sign such as "+-5" is refused here before
  // from_chars could accept the minus. The sign was stripped because from_chars takes no leading
  // plus.
  if (!is_decimal_literal(s)) return std::nullopt;
  double v = 0;
  auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Too large reads as infinity, too small as zero, as decimal reading does.
    const size_t e = body.find_first_of("eE");
    // The sign of the exponent tells the two cases apart: "1e-400" gives 0 and "1e400" gives
    // infinity.
    const bool tiny = e != std::string_view::npos && e + 1 < body.size() && body[e + 1] == '-';
    v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc() || p != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

// Gives nullopt when a limit was exceeded, or when no plot or no usable series was found.
std::optional<Chart> parse_chart_xml(std::string_view text, const ColourResolver& resolve) {
  return PartReader(text, resolve).run();
}

}  // namespace ovra::chart
