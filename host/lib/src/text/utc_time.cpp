/*
 * Writes a time point as RFC 3339 text in UTC, with a fraction only when there is one.
 */
#include "ovra/utc_time.h"

#include <charconv>
#include <cstdint>

namespace ovra {

namespace {

void append_padded(std::string& out, int64_t value, int width) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  for (int pad = width - static_cast<int>(r.ptr - buf); pad > 0; --pad) out += '0';
  out.append(buf, r.ptr);
}

}  // namespace

std::string rfc3339_utc(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto ns = time_point_cast<nanoseconds>(t);
  // Rounding down rather than toward zero keeps the time of day non-negative before 1970: one
  // nanosecond before the epoch gives 1969-12-31T23:59:59.999999999+00:00.
  const auto day = floor<days>(ns);
  const year_month_day date{day};
  const auto in_day = ns - day;
  const auto secs = floor<seconds>(in_day);
  const int64_t nanos = (in_day - secs).count();
  const int64_t s = secs.count();

  std::string out;
  // Room for the longest usual form: 19 characters of date and time, 10 of fraction and 6 of
  // offset.
  out.reserve(35);
  append_padded(out, static_cast<int>(date.year()), 4);
  out += '-';
  append_padded(out, static_cast<unsigned>(date.month()), 2);
  out += '-';
  append_padded(out, static_cast<unsigned>(date.day()), 2);
  out += 'T';
  append_padded(out, s / 3600, 2);
  out += ':';
  append_padded(out, s / 60 % 60, 2);
  out += ':';
  append_padded(out, s % 60, 2);
  if (nanos != 0) {
    out += '.';
    // The fraction takes 3, 6 or 9 digits, the fewest that lose nothing: 500000000 ns gives .500,
    // 1500000 ns gives .001500 and 1500 ns gives .000001500.
    if (nanos % 1000000 == 0) {
      append_padded(out, nanos / 1000000, 3);
    } else if (nanos % 1000 == 0) {
      append_padded(out, nanos / 1000, 6);
    } else {
      append_padded(out, nanos, 9);
    }
  }
  out += "+00:00";
  return out;
}

std::string utc_now_text() { return rfc3339_utc(std::chrono::system_clock::now()); }

}  // namespace ovra
