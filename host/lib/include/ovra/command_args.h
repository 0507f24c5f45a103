// The two conversions at a command's edges: its arguments, read by key from
// the call, and the body's result, turned into the one answer of the call.
//
// Keys are the parameters' camelCase names, compared exactly. A decoder
// gives the typed value or the rejection text the page receives:
//   invalid args `{key}` for command `{command}`: {reason}
// where the reason is the missing-key or bytes-payload sentence, or the JSON
// reader's own sentence ("invalid type: null, expected a string",
// "invalid value: integer `-1`, expected usize", a record's "missing field
// `ok`"). Required kinds refuse an absent key; optional kinds read an absent
// key and null alike as none. When the argument value is not an object every
// key is absent; when the call carries raw bytes every key decoder fails.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "ovra/command_call.h"
#include "ovra/json/decode.h"
#include "ovra/json/value.h"
#include "ovra/result.h"

namespace ovra {

namespace args_detail {

// The value under `key`: null when absent; the bytes-payload rejection.
Result<const json::Value*> lookup(const CommandCall& call, std::string_view key);
std::string missing_key(const CommandCall& call, std::string_view key);
std::string invalid_args(const CommandCall& call, std::string_view key, std::string_view reason);

template <class T>
json::Status read_decoded(json::Decoder& d, T& out) {
  using json::decode;
  return decode(d, out);
}

}  // namespace args_detail

// Reads `key` with `read` (a json::Status(json::Decoder&, T&)).
template <class T, class Read>
Result<T> required_arg(const CommandCall& call, std::string_view key, Read read) {
  auto found = args_detail::lookup(call, key);
  if (!found) return found.failure();
  if (*found == nullptr) return fail(args_detail::missing_key(call, key));
  T out{};
  Status st = json::decode_value(**found, [&](json::Decoder& d) { return read(d, out); });
  if (!st) return fail(args_detail::invalid_args(call, key, st.error()));
  return out;
}

template <class T, class Read>
Result<std::optional<T>> optional_arg(const CommandCall& call, std::string_view key, Read read) {
  auto found = args_detail::lookup(call, key);
  if (!found) return found.failure();
  if (*found == nullptr || (*found)->is_null()) return std::optional<T>{};
  T out{};
  Status st = json::decode_value(**found, [&](json::Decoder& d) { return read(d, out); });
  if (!st) return fail(args_detail::invalid_args(call, key, st.error()));
  return std::optional<T>(std::move(out));
}

// ---- The kinds of the command tables ------------------------------------

// text: a JSON string.
Result<std::string> arg_text(const CommandCall& call, std::string_view key);
// flag: true or false.
Result<bool> arg_flag(const CommandCall& call, std::string_view key);
// number: any JSON number, as a 64-bit float.
Result<double> arg_number(const CommandCall& call, std::string_view key);
// index: a whole number from 0 to 2^64-1.
Result<uint64_t> arg_index(const CommandCall& call, std::string_view key);
// signed whole number: -2^31 to 2^31-1.
Result<int32_t> arg_signed(const CommandCall& call, std::string_view key);
// small whole number: 0 to 2^32-1.
Result<uint32_t> arg_small(const CommandCall& call, std::string_view key);
// byte list: whole numbers from 0 to 255.
Result<Bytes> arg_byte_list(const CommandCall& call, std::string_view key);
// The same, or none when the key is absent.
Result<std::optional<Bytes>> arg_optional_byte_list(const CommandCall& call, std::string_view key);
Result<std::vector<std::string>> arg_text_list(const CommandCall& call, std::string_view key);
Result<std::vector<uint64_t>> arg_index_list(const CommandCall& call, std::string_view key);
// A list whose every element is a string or null.
Result<std::vector<std::optional<std::string>>> arg_optional_text_entries(const CommandCall& call,
                                                                          std::string_view key);
// A list whose every element is a small whole number or null.
Result<std::vector<std::optional<uint32_t>>> arg_optional_small_entries(const CommandCall& call,
                                                                        std::string_view key);
// any value: whatever the key holds, null included; only absence fails.
Result<json::Value> arg_any(const CommandCall& call, std::string_view key);

Result<std::optional<std::string>> arg_optional_text(const CommandCall& call, std::string_view key);
Result<std::optional<bool>> arg_optional_flag(const CommandCall& call, std::string_view key);
Result<std::optional<double>> arg_optional_number(const CommandCall& call, std::string_view key);
// optional 32-bit number: rounded to the nearest single-precision value.
Result<std::optional<float>> arg_optional_f32(const CommandCall& call, std::string_view key);
Result<std::optional<uint64_t>> arg_optional_index(const CommandCall& call, std::string_view key);
Result<std::optional<std::vector<std::string>>> arg_optional_text_list(const CommandCall& call,
                                                                       std::string_view key);
Result<std::optional<std::vector<uint64_t>>> arg_optional_index_list(const CommandCall& call,
                                                                    std::string_view key);

// record, and the lists of records: read by the type's own reader
// (`decode(json::Decoder&, T&)`, found by argument lookup).
template <class T>
Result<T> arg_record(const CommandCall& call, std::string_view key) {
  return required_arg<T>(call, key, args_detail::read_decoded<T>);
}

template <class T>
Result<std::optional<T>> arg_optional_record(const CommandCall& call, std::string_view key) {
  return optional_arg<T>(call, key, args_detail::read_decoded<T>);
}

// ---- Replies ----------------------------------------------------------------

// A reply already written as compact JSON text by its record's writer.
struct JsonText {
  std::string text;
};

// Bytes sent as they are (the page receives a byte buffer), not as a byte
// list; only the imported PowerPoint file travels this way.
struct RawBytes {
  Bytes bytes;
};

// The one answer of a call.
class Reply {
 public:
  enum class Kind { json, bytes, reject, none };

  // JSON text; refused when it is not UTF-8, the page could not read it.
  static Reply json(std::string text);
  // JSON text made only of ASCII numbers, null and punctuation, which needs
  // no check (byte lists run to hundreds of megabytes).
  static Reply ascii_json(std::string text);
  static Reply bytes(Bytes bytes);
  static Reply reject(std::string sentence);
  // No answer at all: the body has ended the process.
  static Reply none();

  Reply() : kind_(Kind::json), text_("null") {}
  Kind kind() const { return kind_; }
  // JSON text or the rejection sentence.
  const std::string& text() const { return text_; }
  const Bytes& payload() const { return bytes_; }

  void send(ReplyChannel& channel) &&;

 private:
  Reply(Kind k, std::string text, Bytes bytes) : kind_(k), text_(std::move(text)), bytes_(std::move(bytes)) {}
  Kind kind_;
  std::string text_;
  Bytes bytes_;
};

// ---- How each kind of value is written --------------------------------------

Reply reply_value(bool v);
Reply reply_value(uint64_t v);
Reply reply_value(uint32_t v);
Reply reply_value(uint16_t v);
Reply reply_value(int32_t v);
Reply reply_value(int64_t v);
Reply reply_value(double v);
Reply reply_value(const std::string& v);
Reply reply_value(const std::optional<std::string>& v);
Reply reply_value(const std::vector<std::string>& v);
Reply reply_value(const std::vector<std::optional<std::string>>& v);
Reply reply_value(const std::vector<std::optional<uint32_t>>& v);
Reply reply_value(const std::vector<uint64_t>& v);
// A byte list: a JSON array of numbers, never base64.
Reply reply_value(const Bytes& v);
Reply reply_value(RawBytes v);
// Exactly these two: no other type slips in through their conversions.
template <class J>
  requires std::is_same_v<J, json::Value> || std::is_same_v<J, json::OrderedValue>
Reply reply_value(const J& v) {
  return Reply::json(json::to_compact(v));
}
Reply reply_value(JsonText v);
Reply reply_value(std::optional<JsonText> v);
Reply reply_value(std::nullopt_t);

// A record or none, and a list of records, for every type with a
// `reply_value` of its own (the records of `record_replies.h`).
template <class T>
concept Replied = requires(const T& v) {
  { reply_value(v) } -> std::same_as<Reply>;
};

template <Replied T>
Reply reply_value(const std::optional<T>& v) {
  return v ? reply_value(*v) : reply_value(std::nullopt);
}

template <Replied T>
Reply reply_value(const std::vector<T>& list) {
  std::string out = "[";
  for (const T& item : list) {
    Reply one = reply_value(item);
    if (one.kind() != Reply::Kind::json) return one;
    if (out.size() > 1) out += ',';
    out += one.text();
  }
  return Reply::json(out + "]");
}

namespace args_detail {
template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {};
}  // namespace args_detail

// A body's result as the call's answer: a value resolves the call, nothing
// (an ok Status) resolves it with null, a failure sentence rejects it
// unchanged.
inline Reply to_reply(Reply r) { return r; }
inline Reply to_reply(const Status& s) { return s ? Reply() : Reply::reject(s.error()); }

template <class T>
  requires(!args_detail::IsResult<std::decay_t<T>>::value && !std::is_same_v<std::decay_t<T>, Reply>)
Reply to_reply(T&& value) {
  return reply_value(std::forward<T>(value));
}

template <class T>
Reply to_reply(Result<T> r) {
  if (!r) return Reply::reject(r.error());
  return reply_value(std::move(r).value());
}

// Answers the call's channel with the body's result.
template <class T>
void reply_with(ReplyChannel& channel, T&& result) {
  to_reply(std::forward<T>(result)).send(channel);
}

}  // namespace ovra
