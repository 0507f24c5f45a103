/*
 * Pins down how a number is turned into text: under a date code, under other codes, and with no
 * code at all. A code that counts as a date takes the value as a day serial; otherwise the plain
 * number text is used, so 0.25 under 0.00% stays 0.25.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ovra/chart/format.h"

namespace ovra::chart {
namespace {

TEST(ChartValueFormatting, DatesUnderTheirCodes) {
  // Serials count days from 30/12/1899, so 60 is 28/2/1900 and 61 is 1/3/1900; the time in
  // 41305.75 is dropped. Quote marks vanish but the letters between them are still read as codes:
  // "day" gives 31, a, 13. NaN comes out as day 0.
  struct Case {
    double value;
    const char* code;
    const char* text;
  } cases[] = {
      {41305, "mmm-yy", "Jan-13"},
      {41305, "d/m/yyyy", "31/1/2013"},
      {41305, "dd mmmm yyyy", "31 January 2013"},
      {41305, "yyyy-mm-dd", "2013-01-31"},
      {41305, "mmmmm", "January"},
      {41305, "dddd", "31"},
      {41305.75, "d/m/yyyy", "31/1/2013"},
      {0, "d/m/yyyy", "30/12/1899"},
      {60, "d/m/yyyy", "28/2/1900"},
      {61, "d/m/yyyy", "1/3/1900"},
      {-1, "d/m/yyyy", "29/12/1899"},
      {25569, "yyyy-mm-dd", "1970-01-01"},
      {1887, "yy", "05"},
      {-691981, "yyyy", "5"},
      {41305, "mmm\\-yy", "Jan-13"},
      {41305, "\"Q\"m yyyy", "q1 2013"},
      {41305, "[$-409]mmm-yy", "[$-409]Jan-13"},
      {41305, "d \"day\"", "31 31a13"},
      {41305, "mm0", "41305"},
      {0.25, "0.00%", "0.25"},
      {3, "General", "3"},
      {NAN, "d/m/yyyy", "30/12/1899"},
      {INFINITY, "d/m/yyyy", "inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_chart_value(c.value, c.code), c.text) << c.code << " " << c.value;
  EXPECT_EQ(format_chart_value(2.5, std::nullopt), "2.5");
}

// A 0 placeholder rules out a date even beside m, but the 0 within [$-409] does not.
TEST(ChartValueFormatting, WhichCodesAreDates) {
  for (const char* code : {"mmm-yy", "d/m/yyyy", "[$-409]mmmm", "m", "Y"}) EXPECT_TRUE(is_date_format(code)) << code;
  for (const char* code : {"", "General", "0.00%", "#,##0", "mm0", "0 \"m\"", "[m]0"}) {
    EXPECT_FALSE(is_date_format(code)) << code;
  }
}

// At most four decimals are kept and trailing zeros go; a value that rounds to zero loses its
// minus sign.
TEST(ChartValueFormatting, PlainNumberTexts) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{1200, "1200"}, {-3, "-3"}, {0, "0"}, {-0.0, "0"}, {2.5, "2.5"}, {0.125, "0.125"},
               {1.0 / 3, "0.3333"}, {0.00001, "0"}, {-0.00001, "0"}, {1e15, "1000000000000000"},
               {1e20, "100000000000000000000"}, {NAN, "NaN"}, {INFINITY, "inf"}, {-INFINITY, "-inf"}};
  for (const Case& c : cases) EXPECT_EQ(chart_number_text(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace ovra::chart
