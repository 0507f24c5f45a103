// Numbers of a chart as text: plain numbers, and day serials printed as
// dates when their spreadsheet format code asks for a date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovra::chart {

// Whether a spreadsheet format code asks for a date.
bool is_date_format(std::string_view code);
// The label of one number under a format code (none: no code known).
std::string format_chart_value(double value, const std::optional<std::string>& code);
// Whole numbers below 10^15 as integers, others with at most four
// decimals; "NaN", "inf" and "-inf" for the rest.
std::string chart_number_text(double value);

struct CivilDate {
  int64_t year = 0;
  unsigned month = 1;  // 1..12
  unsigned day = 1;    // 1..31
};
// The date of a spreadsheet day serial's floor (day 0 is 30 December 1899),
// or none for serials too far out to be a date.
std::optional<CivilDate> serial_date(double serial);

}  // namespace ovra::chart
