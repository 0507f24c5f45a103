// What a chart element carries besides its picture: the binding (which data
// file, which columns), the resolved series list, and the CSV data file.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ovra/chart/model.h"

namespace ovra::chart {

// The theme's accent1 to accent6, in that order, skipping absent names.
std::vector<std::string> chart_palette(const std::map<std::string, std::string, std::less<>>& theme_colours);

// Drops every series whose values are all absent; false when none is left.
bool remove_empty_series(Chart& chart);

struct ChartRows {
  std::vector<std::string> labels;
  std::vector<std::optional<double>> numbers;  // one per label
};
ChartRows chart_categories(const Chart& chart);
bool is_numeric_scatter(const Chart& chart);
bool chart_x_is_date(const Chart& chart);
std::string chart_x_name(const Chart& chart);
// One distinct column name per series, none equal to the x name.
std::vector<std::string> chart_column_names(const Chart& chart, const std::string& x_name);

// Keys in byte order, as the JSON writer keeps them.
nlohmann::json chart_binding_json(const Chart& chart, const std::string& source);
nlohmann::json chart_series_json(const Chart& chart);
std::string chart_data_csv(const Chart& chart);
// A text that begins with "=", "+", "-", "@", a tab or a carriage return,
// after any apostrophes of its own, gets an apostrophe in front, so that a spreadsheet shows it as text;
// then quoted when it holds a comma, a double quote, a line feed or a
// carriage return, inner quotes doubled; otherwise unchanged.
std::string csv_field(const std::string& text);
// Whole numbers below 10^15 as integers, others in the shortest decimal
// form that reads back the same, never with an exponent.
std::string csv_value_text(double value);

}  // namespace ovra::chart
