// The parsed-value road of typed reading (command arguments): the same
// sentences as the text road, without positions.
#pragma once

#include "ovra/json/decode.h"

namespace ovra::json {

// Walks a parsed value and answers the typed reads of the decoder interface from it. It has no
// cursor: an instance stands for one node for its whole life, and children are read through
// further instances.
class ValueDecoder final : public Decoder {
 public:
  explicit ValueDecoder(const Value& v) : v_(v) {}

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

 private:
  // Borrowed, not copied, so the value must outlive the decoder and stay unchanged while its
  // members or elements are being visited.
  const Value& v_;
};

}  // namespace ovra::json
