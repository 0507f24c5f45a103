// The text road of typed reading: a pull reader over the bytes of one JSON
// document that reports every error with its line and column.
#pragma once

#include <string>
#include <string_view>

#include "ovra/json/decode.h"

namespace ovra::json {

class TextDecoder final : public Decoder {
 public:
  explicit TextDecoder(std::string_view text) : s_(text) {}

  Status read_string(std::string& out) override;
  Status read_bool(bool& out) override;
  Status read_unsigned(uint64_t& out, uint64_t max, std::string_view expected) override;
  Status read_signed(int64_t& out, int64_t min, int64_t max, std::string_view expected) override;
  Status read_float(double& out, std::string_view expected) override;
  Status read_option(bool& present) override;
  Status read_value(Value& out) override;
  Status read_seq(std::string_view expecting,
                  const std::function<Status(Decoder&)>& element) override;
  Status read_map(std::string_view expecting,
                  const std::function<Status(std::string key, Decoder&)>& member) override;
  Status read_record(const RecordShape& shape, RecordVisitor& visitor) override;
  Status read_enum(std::span<const std::string_view> variants, size_t& index) override;

  // After the value: only white space may follow.
  Status end();

 private:
  struct Number {
    enum Kind { kUnsigned, kSigned, kFloat } kind = kUnsigned;
    uint64_t u = 0;
    int64_t i = 0;
    double f = 0;
  };

  Position position_of(size_t index) const;
  Error error(std::string message) const;
  Error peek_error(std::string message) const;
  // Gives an error raised by a record or value check the position the
  // reader has reached.
  Status fix(Status st) const;

  int peek() const { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1; }
  int skip_whitespace();
  Status enter();
  void leave() { ++depth_; }

  Status parse_value(Value& out);
  Status parse_ident(std::string_view rest);
  Status parse_str(std::string& out);
  Status parse_escape(std::string& out);
  Status parse_hex4(uint32_t& out);
  Status parse_integer(bool positive, size_t start, Number& out);
  // A number where a number is wanted, or the sentence for what stands there.
  Status read_number(Number& out, std::string_view expected);
  Status parse_number_tail(bool positive, uint64_t significand, size_t start, Number& out);
  Status parse_float_text(bool positive, size_t start, Number& out);
  Status next_element(bool& first, bool& has);
  Status end_seq();
  Status next_key(bool& first, bool& has);
  Status parse_colon();
  Status end_map();
  // Reads the value that is not what was wanted, to name it in the sentence.
  Status invalid_type_here(std::string_view expected);

  static std::string describe_number(const Number& n);
  static Value number_value(const Number& n);

  std::string_view s_;
  size_t i_ = 0;
  int depth_ = kDepthLimit;
};

}  // namespace ovra::json
