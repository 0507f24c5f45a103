/*
 * Runs one decoder over a whole input and flattens its error to text; the text road also refuses
 * anything but white space after the value.
 */
#include "text_decoder.h"
#include "value_decoder.h"

namespace ovra::json {

Result<Value> parse(std::string_view text) {
  TextDecoder d(text);
  Value v;
  Status st = d.read_value(v);
  if (st) st = d.end();
  if (!st) return fail(st.error().text());
  return v;
}

ovra::Status decode_text(std::string_view text, const std::function<Status(Decoder&)>& read) {
  TextDecoder d(text);
  Status st = read(d);
  if (st) st = d.end();
  if (!st) return fail(st.error().text());
  return {};
}

ovra::Status decode_value(const Value& v, const std::function<Status(Decoder&)>& read) {
  ValueDecoder d(v);
  Status st = read(d);
  // A parsed value has no tail, so no end() check.
  if (!st) return fail(st.error().text());
  return {};
}

}  // namespace ovra::json
