// Typed reading of records and command arguments.
//
// One set of record readers serves two roads: text (stored files, with
// positions in every error) and an already parsed value (command arguments,
// whose errors carry no position). Both give the same sentences.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ovra/json/value.h"

namespace ovra::json {

// A reader's verdict: nothing, or the error.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error e) : error_(std::move(e)) {}
  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  Error& error() { return *error_; }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

#define OVRA_JSON_TRY(expr)              \
  do {                                   \
    ::ovra::json::Status s_ = (expr);    \
    if (!s_.ok()) return s_;             \
  } while (0)

// The sentences of typed reading.
Error invalid_type(std::string_view found, std::string_view expected);
Error invalid_value(std::string_view found, std::string_view expected);
Error invalid_length(size_t n, std::string_view expected);
Error missing_field(std::string_view name);
Error duplicate_field(std::string_view name);
Error unknown_variant(std::string_view found, std::span<const std::string_view> variants);
Error custom_error(std::string message);

// A text as sentences quote it: between double quotes, with the quote,
// backslash and control characters escaped ("\n", "\0", "\u{1b}").
std::string debug_quoted(std::string_view s);

// What a value is called in an "invalid type" sentence: "null",
// "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"",
// "sequence", "map".
std::string describe(const Value& v);

// The shape of a record, for both of its forms.
struct RecordShape {
  std::string_view expecting;                 // "struct Job"
  std::span<const std::string_view> fields;   // declared order
  // Records that keep extra keys accept only the object form.
  bool accepts_array = true;
  bool keeps_extra = false;
};

class Decoder;

// Receives a record's members as the decoder meets them.
class RecordVisitor {
 public:
  virtual ~RecordVisitor() = default;
  // The value of declared field `index`, read from `d`.
  virtual Status field(size_t index, Decoder& d) = 0;
  // A key the record does not declare (only for records keeping extras);
  // a later equal key replaces an earlier one.
  virtual void extra(std::string key, Value value) {}
  // Field `index` was absent from the object form: give it its default or
  // refuse with "missing field".
  virtual Status absent(size_t index) = 0;
  // The array form ended before field `index`: default or refuse.
  virtual Status short_array(size_t index, size_t declared) = 0;
};

class Decoder {
 public:
  virtual ~Decoder() = default;

  virtual Status read_string(std::string& out) = 0;
  virtual Status read_bool(bool& out) = 0;
  // Whole numbers within [0, max]; `expected` names the kind ("u32").
  virtual Status read_unsigned(uint64_t& out, uint64_t max, std::string_view expected) = 0;
  // Whole numbers within [min, max].
  virtual Status read_signed(int64_t& out, int64_t min, int64_t max, std::string_view expected) = 0;
  // Any number, as a double; `expected` is "f64" or "f32".
  virtual Status read_float(double& out, std::string_view expected) = 0;
  // Consumes a null and sets `present` false; otherwise leaves the value for
  // the caller to read and sets `present` true.
  virtual Status read_option(bool& present) = 0;
  // Any JSON value, whole.
  virtual Status read_value(Value& out) = 0;
  // A list; `element` reads one element from the decoder it is given.
  virtual Status read_seq(std::string_view expecting,
                          const std::function<Status(Decoder&)>& element) = 0;
  // An object of arbitrary keys.
  virtual Status read_map(std::string_view expecting,
                          const std::function<Status(std::string key, Decoder&)>& member) = 0;
  virtual Status read_record(const RecordShape& shape, RecordVisitor& visitor) = 0;
  // A unit enumeration written as its name.
  virtual Status read_enum(std::span<const std::string_view> variants, size_t& index) = 0;
};

// ---- Decoding plain C++ types -------------------------------------------

inline Status decode(Decoder& d, std::string& out) { return d.read_string(out); }
inline Status decode(Decoder& d, bool& out) { return d.read_bool(out); }
inline Status decode(Decoder& d, Value& out) { return d.read_value(out); }
Status decode(Decoder& d, double& out);
Status decode(Decoder& d, float& out);
Status decode(Decoder& d, uint8_t& out);
Status decode(Decoder& d, uint32_t& out);
Status decode(Decoder& d, uint64_t& out);
Status decode(Decoder& d, int32_t& out);
Status decode(Decoder& d, int64_t& out);

template <class T>
Status decode(Decoder& d, std::optional<T>& out) {
  bool present = false;
  OVRA_JSON_TRY(d.read_option(present));
  if (!present) {
    out.reset();
    return {};
  }
  T v{};
  OVRA_JSON_TRY(decode(d, v));
  out = std::move(v);
  return {};
}

template <class T>
Status decode(Decoder& d, std::vector<T>& out) {
  out.clear();
  return d.read_seq("a sequence", [&](Decoder& e) -> Status {
    T v{};
    OVRA_JSON_TRY(decode(e, v));
    out.push_back(std::move(v));
    return {};
  });
}

template <class T>
Status decode(Decoder& d, std::map<std::string, T>& out) {
  out.clear();
  return d.read_map("a map", [&](std::string key, Decoder& e) -> Status {
    T v{};
    OVRA_JSON_TRY(decode(e, v));
    out[std::move(key)] = std::move(v);
    return {};
  });
}

// ---- Records ---------------------------------------------------------------

// One declared field of record T.
template <class T>
struct Field {
  std::string_view name;
  Status (*read)(Decoder&, T&);
  // Default for an absent key; null means the field is required.
  void (*when_absent)(T&) = nullptr;
  // Whether the array form may end before this field (it then takes its
  // default).
  bool may_end_array = false;
};

template <class T>
struct RecordSpec {
  std::string_view name;  // "Job"; the sentences say "struct Job"
  std::vector<Field<T>> fields;
  // Where the record keeps keys it does not declare, or null when it drops
  // them. Records that keep extras accept only the object form.
  std::map<std::string, Value>* (*extra)(T&) = nullptr;
};

namespace detail {

template <class T>
class SpecVisitor final : public RecordVisitor {
 public:
  SpecVisitor(const RecordSpec<T>& spec, T& out) : spec_(spec), out_(out) {}
  Status field(size_t i, Decoder& d) override { return spec_.fields[i].read(d, out_); }
  void extra(std::string key, Value value) override {
    if (spec_.extra) (*spec_.extra(out_))[std::move(key)] = std::move(value);
  }
  Status absent(size_t i) override {
    const Field<T>& f = spec_.fields[i];
    if (!f.when_absent) return missing_field(f.name);
    f.when_absent(out_);
    return {};
  }
  Status short_array(size_t i, size_t declared) override {
    const Field<T>& f = spec_.fields[i];
    if (!f.may_end_array) {
      return invalid_length(i, "struct " + std::string(spec_.name) + " with " +
                                   std::to_string(declared) + " elements");
    }
    if (f.when_absent) f.when_absent(out_);
    return {};
  }

 private:
  const RecordSpec<T>& spec_;
  T& out_;
};

}  // namespace detail

template <class T>
Status read_record(Decoder& d, const RecordSpec<T>& spec, T& out) {
  std::vector<std::string_view> names;
  names.reserve(spec.fields.size());
  for (const auto& f : spec.fields) names.push_back(f.name);
  std::string expecting = "struct " + std::string(spec.name);
  RecordShape shape{expecting, names, spec.extra == nullptr, spec.extra != nullptr};
  detail::SpecVisitor<T> visitor(spec, out);
  return d.read_record(shape, visitor);
}

// A field read by the plain decoder of its member's type.
template <auto Member>
Status read_member(Decoder& d, auto& rec) {
  return decode(d, rec.*Member);
}

// ---- The two roads ---------------------------------------------------------

// Reads typed values from text, with positions in every error.
class TextDecoder;
// Reads typed values from a parsed value; errors carry no position.
class ValueDecoder;

// Runs `read` over the whole text: afterwards only white space may follow.
ovra::Status decode_text(std::string_view text, const std::function<Status(Decoder&)>& read);
ovra::Status decode_value(const Value& v, const std::function<Status(Decoder&)>& read);

template <class T>
Result<T> from_text(std::string_view text) {
  T out{};
  auto r = decode_text(text, [&](Decoder& d) { return decode(d, out); });
  if (!r) return r.failure();
  return out;
}

template <class T>
Result<T> from_value(const Value& v) {
  T out{};
  auto r = decode_value(v, [&](Decoder& d) { return decode(d, out); });
  if (!r) return r.failure();
  return out;
}

}  // namespace ovra::json
