// Feeds arbitrary bytes to the JSON reader on both of its roads. Beyond not
// crashing: a document that parses must write and parse back to the same
// compact text, every refusal must carry a position, and typed reading of
// the parsed value must agree with typed reading of the text on whether the
// record is accepted.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ovra/json/decode.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

struct Record {
  std::string name;
  std::optional<uint32_t> count;
  std::vector<double> values;
  std::map<std::string, ovra::json::Value> extra;
};

ovra::json::Status decode(ovra::json::Decoder& d, Record& r) {
  using namespace ovra::json;
  static const RecordSpec<Record> spec{
      "Record",
      {
          {"name", read_member<&Record::name>, [](Record& x) { x.name.clear(); }},
          {"count", read_member<&Record::count>, [](Record& x) { x.count.reset(); }},
          {"values", read_member<&Record::values>, [](Record& x) { x.values.clear(); }},
      },
      [](Record& r) { return &r.extra; }};
  return read_record(d, spec, r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = ovra::json::parse(text);
  if (!parsed) {
    require(parsed.error().find(" at line ") != std::string::npos);
  } else {
    std::string once = ovra::json::to_compact(*parsed);
    auto again = ovra::json::parse(once);
    require(again.ok());
    require(ovra::json::to_compact(*again) == once);
    (void)ovra::json::to_pretty(*parsed);
  }
  auto typed = ovra::json::from_text<Record>(text);
  if (typed) require(parsed.ok());
  if (parsed) {
    auto from_value = ovra::json::from_value<Record>(*parsed);
    // A repeated declared key is refused in text but not in a parsed value,
    // so only this direction holds.
    if (typed) require(from_value.ok());
  }
  return 0;
}
