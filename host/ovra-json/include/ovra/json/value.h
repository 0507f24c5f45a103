// JSON values and the program's one strict reader and writer.
//
// Reading is strict in the way every stored file and command argument needs:
// errors are the sentences the program shows ("expected value at line 1
// column 1", "invalid type: null, expected a string"), nesting stops at 128
// levels, and a number remembers whether it was written as a whole number.
// Writing follows one layout everywhere: compact for replies, two-space
// indentation for files, the shortest round-trip text for fractions with
// ".0" on whole values.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ovra/result.h"

namespace ovra::json {

// Objects keep their keys in ascending byte order: stored files and the
// generic reader use this.
using Value = nlohmann::json;
// Objects keep the order members were added: replies in declared order.
using OrderedValue = nlohmann::ordered_json;

// An object or list at this nesting level is refused.
inline constexpr int kDepthLimit = 128;

struct Position {
  size_t line = 0;
  size_t column = 0;
};

struct Error {
  std::string message;
  std::optional<Position> position;

  // "message" or "message at line L column C".
  std::string text() const;
};

// Parses one whole document into generic values. A key given twice keeps
// its last value; only white space may follow the value.
Result<Value> parse(std::string_view text);

// Compact text: no white space between tokens.
std::string to_compact(const Value& v);
std::string to_compact(const OrderedValue& v);
// Two spaces of indentation per level, ": " after keys, no final line end.
std::string to_pretty(const Value& v);
std::string to_pretty(const OrderedValue& v);

// The shortest text that reads back to the same double, with ".0" on whole
// values and an exponent only for very large or very small magnitudes
// (5 -> "5.0", 1e16 -> "1e16", 0.0001 -> "0.0001", 1e-7 -> "1e-7").
// Non-finite values have no JSON form and are written "null".
std::string format_f64(double v);

// Appends `s` as a JSON string literal.
void append_quoted(std::string& out, std::string_view s);

}  // namespace ovra::json
