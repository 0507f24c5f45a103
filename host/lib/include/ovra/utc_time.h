// The time stamps the host writes into decks and lists: UTC in RFC 3339
// form, "2026-01-05T09:30:12.125+00:00", with no fraction, or 3, 6 or 9
// fraction digits, the fewest that show the time exactly.
#pragma once

#include <chrono>
#include <string>

namespace ovra {

std::string rfc3339_utc(std::chrono::system_clock::time_point t);

// The current time as above.
std::string utc_now_text();

}  // namespace ovra
