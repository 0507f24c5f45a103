// The records some deck commands take whole as one argument, read from the
// argument's JSON value: `fields` (DeckFields), `size` (SlideSize), `theme`
// (Theme) and each comment of `comments` (Out). The command layer reads
// them with the same readers before any body runs (`Record<"key", T>`), so
// a refused argument never reaches the deck.
//
// Members are visited in ascending key order; the first one of a wrong kind
// is the refusal and the rest are not looked at; required members are
// looked for afterwards, in declared order. The sentences are the JSON
// layer's, without a position: "invalid type: null, expected a boolean",
// "missing field `width`", "invalid length 3, expected struct Out with 6
// elements".
#pragma once

#include "ovra/deck_records.h"
#include "ovra/json/value.h"
#include "ovra/result.h"

namespace ovra {

Result<DeckFields> deck_fields_from_value(const json::Value& v);
Result<SlideSize> slide_size_from_value(const json::Value& v);
Result<Theme> theme_from_value(const json::Value& v);
Result<Out> comment_from_value(const json::Value& v);

}  // namespace ovra
