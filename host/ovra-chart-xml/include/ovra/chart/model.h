// The in-memory form of one imported chart: what a chart part reads into,
// and what its picture, binding, series list and data file are written from.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra::chart {

// The plot area's manual layout, as fractions of the chart area.
struct PlotLayout {
  double x = 0, y = 0, w = 0, h = 0;
};

struct ChartSeries {
  std::string name;
  // By point index; points never given are empty texts / absent.
  std::vector<std::string> categories;
  std::vector<std::optional<double>> category_numbers;  // as long as `categories`
  std::optional<std::string> category_format;
  std::vector<std::optional<double>> values;
  std::optional<std::string> colour;  // CSS colour text, as the resolver gave it
  std::optional<double> line_width;   // points
  bool no_line = false;
  bool no_marker = false;
};

struct Chart {
  std::string kind;  // column, bar, line, area, pie, donut, scatter
  std::vector<ChartSeries> series;
  std::optional<std::string> title;
  std::optional<double> title_font_size;  // points
  std::optional<double> label_font_size;
  std::optional<std::string> category_title;
  std::optional<std::string> category_format;
  std::optional<double> category_min, category_max;
  // The primary category axis runs from its last category (orientation
  // maxMin): a horizontal bar chart then has its first category at the top.
  bool category_reversed = false;
  std::optional<std::string> value_title;
  std::optional<double> value_min, value_max;
  std::optional<PlotLayout> plot_layout;
  std::optional<std::string> scatter_style;
};

// One colour modifier as read: the element's local name and its val / 100000.
struct ColourModifier {
  std::string name;
  double value = 0;
};

// (colour element's local name, its colour value, its modifiers in document
// order) to a CSS colour text, or none.
using ColourResolver = std::function<std::optional<std::string>(std::string_view, std::string_view,
                                                                const std::vector<ColourModifier>&)>;

// How far a chart part may make the reader grow its lists: a point index
// below this, and all series lists of a chart together at most this many.
inline constexpr size_t kPointIndexLimit = 1048576;
inline constexpr size_t kChartEntryLimit = 4194304;

}  // namespace ovra::chart
