/*
 * Turns already parsed JSON values into typed records through json::from_value, so a value that
 * does not fit comes back as a failed Result.
 */
#include "ovra/record_args.h"

#include "ovra/json/decode.h"

namespace ovra {

Result<DeckFields> deck_fields_from_value(const json::Value& v) { return json::from_value<DeckFields>(v); }
Result<SlideSize> slide_size_from_value(const json::Value& v) { return json::from_value<SlideSize>(v); }
Result<Theme> theme_from_value(const json::Value& v) { return json::from_value<Theme>(v); }
Result<Out> comment_from_value(const json::Value& v) { return json::from_value<Out>(v); }

}  // namespace ovra
