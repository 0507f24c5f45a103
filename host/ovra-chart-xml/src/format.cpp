// Spreadsheet format codes read only as far as "is it a date", and dates
// printed by the code's y, m and d letters.
#include <charconv>
#include <cmath>

#include "ovra/chart/format.h"

namespace ovra::chart {
namespace {

// Turns a number into label text. format_chart_value asks is_date_format about the code, has
// serial_date work out the day and then fills in the code's letters; without a date code or a
// valid date it falls back to chart_number_text. Nothing is kept between calls.
constexpr const char* kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string two_digits(int64_t v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

// Days past this are no calendar date this reader prints.
constexpr double kFarthestDay = 1e15;

}  // namespace

// Quoted and bracketed parts are skipped, or the "d" of "[Red]0.00" would pass for a day. An "m"
// alone is ambiguous, so a "0" beside it decides against a date: "mmm" is one, "mm:ss.0" is not.
bool is_date_format(std::string_view code) {
  bool quoted = false, bracketed = false, y = false, d = false, m = false, zero = false;
  for (char c : code) {
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == '[') {
      bracketed = true;
      continue;
    }
    if (c == ']') {
      bracketed = false;
      continue;
    }
    if (bracketed) continue;
    c = lower(c);
    y = y || c == 'y';
    d = d || c == 'd';
    m = m || c == 'm';
    zero = zero || c == '0';
  }
  return y || d || (m && !zero);
}

std::optional<CivilDate> serial_date(double serial) {
  double day = std::isnan(serial) ? 0 : std::floor(serial);
  // Stops infinities and huge serials before the cast to int64_t below; NaN has already become day
  // 0.
  if (!(std::fabs(day) <= kFarthestDay)) return std::nullopt;
  // Civil from days, on 400-year eras counted from 1 March of year 0.
  const int64_t z = static_cast<int64_t>(day) + 693899;
  // Subtracting 146096 makes the division round down for negative days: z = -1 gives era -1 and
  // day 146096 within it.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take out leap days so that a leap year's last day stays in its year: day 1460
  // gives 1459 / 365 = 3, not 4.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, which puts the leap day last. Serial 45000 has z = 738899, era
  // 5, doe 8414, yoe 23, doy 14 and mp 0: 15 March 2023.
  const int64_t mp = (5 * doy + 2) / 153;
  CivilDate out;
  out.day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  out.month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year that began in March, so they belong to the next calendar
  // year.
  out.year = yoe + era * 400 + (out.month <= 2 ? 1 : 0);
  return out;
}

std::string chart_number_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<int64_t>(v));
  char buf[400];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
  std::string s(buf, p);
  while (!s.empty() && s.back() == '0') s.pop_back();
  // Four decimals are always printed, so the zero stripping stops at the point at the latest:
  // 100.00001 goes from "100.0000" to "100." to "100".
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative such as -0.00001 rounds to "-0.0000" and is stripped to "-0".
  if (s == "-0") s = "0";
  return s;
}

std::string format_chart_value(double value, const std::optional<std::string>& code) {
  if (!code || !is_date_format(*code)) return chart_number_text(value);
  const std::optional<CivilDate> date = serial_date(value);
  if (!date) return chart_number_text(value);
  std::string prepared;
  for (char c : *code) {
    if (c != '\\' && c != '"') prepared.push_back(lower(c));
  }
  std::string out;
  // Works on runs of one letter, whose length picks the form: 45000 under "d-mmm-yy" gives
  // "15-Mar-23".
  for (size_t i = 0; i < prepared.size();) {
    const char c = prepared[i];
    size_t run = 1;
    while (i + run < prepared.size() && prepared[i + run] == c) ++run;
    if (c == 'y') {
      // Adding 100 keeps the two digits non-negative for years below zero.
      if (run <= 2) out += two_digits(((date->year % 100) + 100) % 100);
      else out += std::to_string(date->year);
    } else if (c == 'd') {
      out += run == 1 ? std::to_string(date->day) : two_digits(date->day);
    } else if (c == 'm') {
      if (run == 1) out += std::to_string(date->month);
      else if (run == 2) out += two_digits(date->month);
      else if (run == 3) out += kShortMonths[date->month - 1];
      else out += kLongMonths[date->month - 1];
    } else {
      out.append(run, c);
    }
    i += run;
  }
  return out;
}

}  // namespace ovra::chart
