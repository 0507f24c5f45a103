// Binding, series list and data file of an imported chart.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <set>

#include "ovra/chart/data.h"
#include "ovra/chart/format.h"
#include "ovra/unicode_space.h"

namespace ovra::chart {
namespace {

using json = nlohmann::json;

// Turns an imported chart into its binding JSON, its series JSON and its CSV text. The binding and
// the CSV header take their column names from the same two functions, so the names in "y" match
// the header. The series JSON and the CSV share the rows of chart_categories, and one test on
// those rows decides whether x is written as numbers or as labels. Only remove_empty_series
// changes the chart; the rest read it.
bool is_hex_colour(const std::string& c) {
  if (c.size() != 7 || c[0] != '#') return false;
  for (size_t i = 1; i < 7; ++i) {
    const char h = c[i];
    if (!((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F'))) return false;
  }
  return true;
}

std::optional<std::string> x_format(const Chart& chart) {
  if (!chart.series.empty() && chart.series.front().category_format) return chart.series.front().category_format;
  return chart.category_format;
}

// JSON has no NaN or infinity, so these become null just as an absent value does.
json number_or_null(const std::optional<double>& v) {
  if (!v || !std::isfinite(*v)) return nullptr;
  return *v;
}

// The time of day is lost, as serial_date takes the floor: 45000.75 gives "2023-03-15". A serial
// with no date is written as a plain number.
std::string iso_date(double serial) {
  const std::optional<CivilDate> d = serial_date(serial);
  if (!d) return csv_value_text(serial);
  std::string year = std::to_string(d->year < 0 ? -d->year : d->year);
  while (year.size() < 4) year.insert(year.begin(), '0');
  if (d->year < 0) year.insert(year.begin(), '-');
  auto two = [](unsigned v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return year + "-" + two(d->month) + "-" + two(d->day);
}

}  // namespace

// An absent accent leaves no gap: without accent2, accent3 becomes the second colour.
std::vector<std::string> chart_palette(const std::map<std::string, std::string, std::less<>>& theme_colours) {
  std::vector<std::string> out;
  for (char digit = '1'; digit <= '6'; ++digit) {
    auto found = theme_colours.find(std::string("accent") + digit);
    if (found != theme_colours.end()) out.push_back(found->second);
  }
  return out;
}

// A series with an empty value list goes too; a NaN counts as a value and keeps its series.
bool remove_empty_series(Chart& chart) {
  std::erase_if(chart.series, [](const ChartSeries& s) {
    for (const auto& v : s.values) {
      if (v) return false;
    }
    return true;
  });
  return !chart.series.empty();
}

// One series supplies the x labels for the whole chart, while the longest value list sets the row
// count. With 3 values and 5 categories in one series and 4 values in another, the first gives the
// labels and there are 4 rows.
ChartRows chart_categories(const Chart& chart) {
  ChartRows rows;
  if (chart.series.empty()) return rows;
  const ChartSeries* rep = &chart.series.front();
  size_t best = 0, count = 0;
  for (const ChartSeries& s : chart.series) {
    const size_t entries = std::max(s.values.size(), s.categories.size());
    // On equal length the later series wins, because of >=.
    if (entries >= best) best = entries, rep = &s;
    count = std::max(count, s.values.size());
  }
  const std::optional<std::string> format = rep->category_format ? rep->category_format : chart.category_format;
  rows.labels.reserve(count);
  rows.numbers.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // A number goes before a text at the same index, and only this branch fills `numbers`; a row
    // labelled by text or position keeps an absent number, which rules out a numeric scatter.
    if (i < rep->category_numbers.size() && rep->category_numbers[i]) {
      rows.labels.push_back(format_chart_value(*rep->category_numbers[i], format));
      rows.numbers.push_back(rep->category_numbers[i]);
    } else if (i < rep->categories.size() && !rep->categories[i].empty()) {
      rows.labels.push_back(rep->categories[i]);
      rows.numbers.emplace_back();
    } else {
      // With neither number nor text, the label is the position counted from 1.
      rows.labels.push_back(std::to_string(i + 1));
      rows.numbers.emplace_back();
    }
  }
  return rows;
}

namespace {

// True only when each row has a number and the series agree on x. Callers pass the rows in so that
// they are not worked out twice.
bool numeric_scatter(const Chart& chart, const ChartRows& rows) {
  if (chart.kind != "scatter" || rows.labels.empty()) return false;
  for (const auto& n : rows.numbers) {
    if (!n) return false;
  }
  for (const ChartSeries& s : chart.series) {
    // A shorter series is compared only as far as it goes, so it may end early but may not differ
    // or have a gap before that.
    const size_t shared = std::min(s.category_numbers.size(), rows.numbers.size());
    for (size_t i = 0; i < shared; ++i) {
      const auto& a = s.category_numbers[i];
      const auto& b = rows.numbers[i];
      if (a.has_value() != b.has_value()) return false;
      // A NaN is unequal even to itself, so a NaN among the x numbers makes this fail.
      if (a && !(*a == *b)) return false;
    }
  }
  return true;
}

}  // namespace

bool is_numeric_scatter(const Chart& chart) { return numeric_scatter(chart, chart_categories(chart)); }

bool chart_x_is_date(const Chart& chart) {
  const std::optional<std::string> code = x_format(chart);
  return code && is_date_format(*code);
}

// Trimming only tests for a blank title; the title itself is returned with its spaces.
std::string chart_x_name(const Chart& chart) {
  if (chart.category_title && !detail::trim_unicode_space(*chart.category_title).empty()) return *chart.category_title;
  return "Category";
}

// The suffix is put on the original name at each try, so three series called "Sales" become
// "Sales", "Sales 2" and "Sales 3". A series named like the x column starts at 2 as well.
std::vector<std::string> chart_column_names(const Chart& chart, const std::string& x_name) {
  std::vector<std::string> names;
  std::set<std::string, std::less<>> taken;
  for (const ChartSeries& s : chart.series) {
    std::string name = s.name;
    for (uint64_t k = 2; taken.count(name) || name == x_name; ++k) name = s.name + " " + std::to_string(k);
    taken.insert(name);
    names.push_back(std::move(name));
  }
  return names;
}

json chart_binding_json(const Chart& chart, const std::string& source) {
  const std::string x = chart_x_name(chart);
  json out = json::object();
  out["source"] = source;
  out["x"] = x;
  out["y"] = chart_column_names(chart, x);
  const bool scatter = chart.kind == "scatter" && is_numeric_scatter(chart);
  if (scatter) {
    out["type"] = "scatter";
    // A scatter without a style counts as one with lines.
    const bool style_lines =
        !chart.scatter_style || (*chart.scatter_style != "none" && *chart.scatter_style != "marker");
    // The flags hold for the whole chart: one series with a line is enough for "lines", one with
    // markers for "markers".
    bool some_line = false, some_marker = false;
    for (const ChartSeries& s : chart.series) {
      some_line = some_line || !s.no_line;
      some_marker = some_marker || !s.no_marker;
    }
    out["lines"] = style_lines && some_line;
    out["markers"] = some_marker;
    if (auto code = x_format(chart)) out["xFormat"] = *code;
    if (chart_x_is_date(chart)) out["xDates"] = true;
  } else {
    // A scatter whose series do not share numeric x values is bound as a line chart over its
    // labels.
    out["type"] = chart.kind == "scatter" ? "line" : chart.kind;
  }
  if (chart.kind != "pie" && chart.kind != "donut") {
    json colours = json::array();
    bool any = false;
    // Each series adds an entry, empty when its colour is not "#" and six hex digits, so that
    // positions match those in "y". The list is left out when no colour qualifies.
    for (const ChartSeries& s : chart.series) {
      const bool good = s.colour && is_hex_colour(*s.colour);
      any = any || good;
      colours.push_back(good ? *s.colour : "");
    }
    if (any) out["colors"] = std::move(colours);
  }
  return out;
}

json chart_series_json(const Chart& chart) {
  const ChartRows rows = chart_categories(chart);
  const bool scatter = numeric_scatter(chart, rows);
  json xs = json::array();
  if (scatter) {
    for (const auto& n : rows.numbers) xs.push_back(number_or_null(n));
  }
  const json labels = rows.labels;
  json out = json::array();
  for (const ChartSeries& s : chart.series) {
    json values = json::array();
    values.get_ref<json::array_t&>().reserve(rows.labels.size());
    for (size_t i = 0; i < rows.labels.size(); ++i) {
      // Pads short series with null, so that each value list is as long as the labels.
      values.push_back(i < s.values.size() ? number_or_null(s.values[i]) : json(nullptr));
    }
    json one = json::object();
    one["labels"] = labels;
    one["name"] = s.name;
    one["values"] = std::move(values);
    if (scatter) one["x"] = xs;
    out.push_back(std::move(one));
  }
  return out;
}

std::string csv_field(const std::string& text) {
  // A spreadsheet that opens the data file runs a cell beginning like a
  // formula; an apostrophe before it makes it text there, and the deck's
  // own reader drops that apostrophe again (one already there counts as
  // part of the text, so it gets one more).
  const size_t lead = text.find_first_not_of('\'');
  const bool formula = lead != std::string::npos && std::string_view("=+-@\t\r").find(text[lead]) != std::string_view::npos;
  // The apostrophe goes in before the quoting and so ends up inside the quotes: =A1,B1 becomes
  // "'=A1,B1".
  const std::string cell = formula ? "'" + text : text;
  if (cell.find_first_of(",\"\n\r") == std::string::npos) return cell;
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"') out += "\"\"";
    else out.push_back(c);
  }
  return out + "\"";
}

std::string csv_value_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // The bound keeps the cast within int64_t; negative zero comes out as "0".
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<int64_t>(v));
  // Fixed notation can be long: 1e300 has 301 digits and 5e-324 has 324 decimals. Both fit here,
  // which is why `ec` is not looked at.
  char buf[400];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, p);
}

std::string chart_data_csv(const Chart& chart) {
  const ChartRows rows = chart_categories(chart);
  const std::string x = chart_x_name(chart);
  const std::vector<std::string> names = chart_column_names(chart, x);
  const bool scatter = numeric_scatter(chart, rows);
  const bool dates = scatter && chart_x_is_date(chart);
  std::string out = csv_field(x);
  for (const std::string& n : names) out += "," + csv_field(n);
  out += "\n";
  for (size_t i = 0; i < rows.labels.size(); ++i) {
    // The numbers can be dereferenced because numeric_scatter has found one in each row.
    if (scatter) out += dates ? iso_date(*rows.numbers[i]) : csv_value_text(*rows.numbers[i]);
    else out += csv_field(rows.labels[i]);
    for (const ChartSeries& s : chart.series) {
      out += ",";
      // An absent value still has its comma, which keeps the columns aligned. Values bypass
      // csv_field, which would put an apostrophe before -5 and make it text.
      if (i < s.values.size() && s.values[i]) out += csv_value_text(*s.values[i]);
    }
    out += "\n";
  }
  return out;
}

}  // namespace ovra::chart
