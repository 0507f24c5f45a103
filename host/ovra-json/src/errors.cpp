/*
 * Builds the sentences of typed reading and narrows the decoder's wide numbers to the plain C++
 * types. The builders leave the position empty: the text decoder fills it in later, while on the
 * value road the sentence stays bare. The decode overloads for integers ask for a 64-bit number
 * within the target's limits, so the range check and its sentence belong to the decoder and the
 * cast that follows loses nothing.
 */
#include <cstdio>

#include "ovra/json/decode.h"

namespace ovra::json {

std::string Error::text() const {
  if (!position) return message;
  return message + " at line " + std::to_string(position->line) + " column " +
         std::to_string(position->column);
}

Error invalid_type(std::string_view found, std::string_view expected) {
  return Error{"invalid type: " + std::string(found) + ", expected " + std::string(expected), {}};
}

Error invalid_value(std::string_view found, std::string_view expected) {
  return Error{"invalid value: " + std::string(found) + ", expected " + std::string(expected), {}};
}

Error invalid_length(size_t n, std::string_view expected) {
  return Error{"invalid length " + std::to_string(n) + ", expected " + std::string(expected), {}};
}

Error missing_field(std::string_view name) {
  return Error{"missing field `" + std::string(name) + "`", {}};
}

Error duplicate_field(std::string_view name) {
  return Error{"duplicate field `" + std::string(name) + "`", {}};
}

Error unknown_variant(std::string_view found, std::span<const std::string_view> variants) {
  std::string m = "unknown variant `" + std::string(found) + "`, ";
  // The wording follows the number of names: one gives "expected `a`", two give "expected `a` or
  // `b`", three give "expected one of `a`, `b`, `c`".
  if (variants.empty()) {
    m += "there are no variants";
  } else if (variants.size() == 1) {
    m += "expected `" + std::string(variants[0]) + "`";
  } else if (variants.size() == 2) {
    m += "expected `" + std::string(variants[0]) + "` or `" + std::string(variants[1]) + "`";
  } else {
    m += "expected one of ";
    for (size_t k = 0; k < variants.size(); ++k) {
      if (k) m += ", ";
      m += "`" + std::string(variants[k]) + "`";
    }
  }
  return Error{m, {}};
}

Error custom_error(std::string message) { return Error{std::move(message), {}}; }

std::string debug_quoted(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += "\"";
  return out;
}

std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    // The two integer kinds are split because an unsigned value above INT64_MAX cannot be held in
    // int64_t.
    case Value::value_t::number_unsigned: return "integer `" + std::to_string(v.get<uint64_t>()) + "`";
    case Value::value_t::number_integer: return "integer `" + std::to_string(v.get<int64_t>()) + "`";
    case Value::value_t::number_float: return "floating point `" + format_f64(v.get<double>()) + "`";
    case Value::value_t::string: return "string " + debug_quoted(v.get_ref<const std::string&>());
    case Value::value_t::array: return "sequence";
    case Value::value_t::object: return "map";
    // Reached by the library's binary and discarded kinds, which have no JSON form.
    default: return "value";
  }
}

Status decode(Decoder& d, double& out) { return d.read_float(out, "f64"); }

Status decode(Decoder& d, float& out) {
  double v = 0;
  OVRA_JSON_TRY(d.read_float(v, "f32"));
  out = static_cast<float>(v);
  return {};
}

Status decode(Decoder& d, uint8_t& out) {
  uint64_t v = 0;
  // For 256 the decoder refuses with "invalid value: integer `256`, expected u8", so v fits by the
  // time the cast runs.
  OVRA_JSON_TRY(d.read_unsigned(v, UINT8_MAX, "u8"));
  out = static_cast<uint8_t>(v);
  return {};
}

Status decode(Decoder& d, uint32_t& out) {
  uint64_t v = 0;
  OVRA_JSON_TRY(d.read_unsigned(v, UINT32_MAX, "u32"));
  out = static_cast<uint32_t>(v);
  return {};
}

Status decode(Decoder& d, uint64_t& out) { return d.read_unsigned(out, UINT64_MAX, "u64"); }

Status decode(Decoder& d, int32_t& out) {
  int64_t v = 0;
  OVRA_JSON_TRY(d.read_signed(v, INT32_MIN, INT32_MAX, "i32"));
  out = static_cast<int32_t>(v);
  return {};
}

Status decode(Decoder& d, int64_t& out) { return d.read_signed(out, INT64_MIN, INT64_MAX, "i64"); }

}  // namespace ovra::json
