/*
 * Reads typed values out of a JSON tree that is already parsed. Each reader checks the kind of the
 * one node it holds, then copies the content out or returns a sentence naming what was found and
 * what was wanted. The container readers wrap every child they pass on in a short-lived decoder of
 * its own, so nesting is followed through the callbacks. A failed check leaves the scalar outputs
 * untouched.
 */
#include "value_decoder.h"

namespace ovra::json {

Status ValueDecoder::read_string(std::string& out) {
  if (!v_.is_string()) return invalid_type(describe(v_), "a string");
  out = v_.get_ref<const std::string&>();
  return {};
}

Status ValueDecoder::read_bool(bool& out) {
  if (!v_.is_boolean()) return invalid_type(describe(v_), "a boolean");
  out = v_.get<bool>();
  return {};
}

Status ValueDecoder::read_unsigned(uint64_t& out, uint64_t max, std::string_view expected) {
  // This test has to come first, because `is_number_integer` is true for unsigned numbers too.
  // What reaches the second test is held as signed, such as -1, and is refused as a bad value,
  // while 1.5 falls through to a bad type.
  if (v_.is_number_unsigned()) {
    uint64_t u = v_.get<uint64_t>();
    if (u > max) return invalid_value(describe(v_), expected);
    out = u;
    return {};
  }
  if (v_.is_number_integer()) return invalid_value(describe(v_), expected);
  return invalid_type(describe(v_), expected);
}

Status ValueDecoder::read_signed(int64_t& out, int64_t min, int64_t max, std::string_view expected) {
  if (v_.is_number_unsigned()) {
    uint64_t u = v_.get<uint64_t>();
    // Compared as unsigned before narrowing, so a number above the int64 range cannot wrap to a
    // negative one. This needs `max` to be zero or more.
    if (u > static_cast<uint64_t>(max)) return invalid_value(describe(v_), expected);
    out = static_cast<int64_t>(u);
    return {};
  }
  if (v_.is_number_integer()) {
    int64_t i = v_.get<int64_t>();
    if (i < min || i > max) return invalid_value(describe(v_), expected);
    out = i;
    return {};
  }
  return invalid_type(describe(v_), expected);
}

Status ValueDecoder::read_float(double& out, std::string_view expected) {
  if (!v_.is_number()) return invalid_type(describe(v_), expected);
  out = v_.get<double>();
  return {};
}

Status ValueDecoder::read_option(bool& present) {
  // Nothing is consumed: the caller can read the same node again for its content.
  present = !v_.is_null();
  return {};
}

Status ValueDecoder::read_value(Value& out) {
  out = v_;
  return {};
}

Status ValueDecoder::read_seq(std::string_view expecting,
                              const std::function<Status(Decoder&)>& element) {
  if (!v_.is_array()) return invalid_type(describe(v_), expecting);
  for (const Value& e : v_) {
    ValueDecoder d(e);
    OVRA_JSON_TRY(element(d));
  }
  return {};
}

Status ValueDecoder::read_map(std::string_view expecting,
                              const std::function<Status(std::string key, Decoder&)>& member) {
  if (!v_.is_object()) return invalid_type(describe(v_), expecting);
  for (auto it = v_.begin(); it != v_.end(); ++it) {
    ValueDecoder d(it.value());
    OVRA_JSON_TRY(member(it.key(), d));
  }
  return {};
}

Status ValueDecoder::read_record(const RecordShape& shape, RecordVisitor& visitor) {
  if (v_.is_object()) {
    std::vector<bool> seen(shape.fields.size(), false);
    // Members are visited in ascending key order, as a parsed object holds them.
    for (auto it = v_.begin(); it != v_.end(); ++it) {
      size_t k = 0;
      while (k < shape.fields.size() && shape.fields[k] != it.key()) ++k;
      if (k < shape.fields.size()) {
        ValueDecoder d(it.value());
        OVRA_JSON_TRY(visitor.field(k, d));
        seen[k] = true;
      } else if (shape.keeps_extra) {
        visitor.extra(it.key(), it.value());
      }
    }
    // Absences are handled after all present members, so for {"title":5} the wrong type of `title`
    // is reported before the missing `version`.
    for (size_t k = 0; k < seen.size(); ++k) {
      if (!seen[k]) OVRA_JSON_TRY(visitor.absent(k));
    }
    return {};
  }
  if (v_.is_array() && shape.accepts_array) {
    size_t n = v_.size();
    for (size_t k = 0; k < shape.fields.size(); ++k) {
      if (k < n) {
        ValueDecoder d(v_[k]);
        OVRA_JSON_TRY(visitor.field(k, d));
      } else {
        OVRA_JSON_TRY(visitor.short_array(k, shape.fields.size()));
      }
    }
    // Checked last, so a bad element within the known fields is reported ahead of the excess
    // length.
    if (n > shape.fields.size()) return invalid_length(n, "fewer elements in array");
    return {};
  }
  return invalid_type(describe(v_), shape.expecting);
}

Status ValueDecoder::read_enum(std::span<const std::string_view> variants, size_t& index) {
  std::string name;
  if (v_.is_string()) {
    name = v_.get_ref<const std::string&>();
  } else if (v_.is_object() && v_.size() == 1 && v_.begin().value().is_null()) {
    name = v_.begin().key();
  } else {
    return invalid_type(describe(v_), "string or map");
  }
  for (size_t k = 0; k < variants.size(); ++k) {
    if (variants[k] == name) {
      index = k;
      return {};
    }
  }
  return unknown_variant(name, variants);
}

}  // namespace ovra::json
