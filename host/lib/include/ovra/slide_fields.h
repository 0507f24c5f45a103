// The header and footer furniture written into every slide file: one FIELDS
// block of inline-styled markup just before the slide's last "</body>", so
// that a slide opened alone in a browser shows its header, footer, date and
// number, and a slide number is never a stale text the author typed.
//
// The page's host bridge repeats `inject_fields` for its browser-only deck;
// the two must give the same text byte for byte.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "ovra/deck_records.h"
#include "ovra/manifest.h"

namespace ovra {

// The fields the slide at `index` draws: none when that slide hides them,
// else the deck's record (itself none when the fields are off). An index
// past the last slide hides nothing.
const DeckFields* fields_for(const Manifest& manifest, uint64_t index);

// The date a FIELDS block shows when it has no fixed date: the day of `now`
// in UTC as "%-d %B %Y" (for example "14 December 2026").
std::string fields_date_text(std::chrono::system_clock::time_point now);

// The slide with its FIELDS block rewritten for the slide at `index` (from 0)
// of `count`: any old block removed, then a new one written when `fields`
// draws anything on this slide. `now` gives the date when the record has no
// fixed date.
std::string inject_fields(std::string_view slide, const DeckFields* fields, uint64_t index, uint64_t count,
                          std::chrono::system_clock::time_point now);
std::string inject_fields(std::string_view slide, const DeckFields* fields, uint64_t index, uint64_t count);

}  // namespace ovra
