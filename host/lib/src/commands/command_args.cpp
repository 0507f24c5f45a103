/*
 * Turns the arguments of a command call into typed values, and typed results into replies. An
 * argument is found by its key in the call's JSON object, or for bytes first among the base64
 * texts beside it, then decoded; a refusal names both the key and the command. The reply_value
 * overloads write their JSON text directly and wrap it in a Reply, which send() later hands to the
 * channel. Text that may hold arbitrary strings passes a UTF-8 check on the way, while digits and
 * fixed words skip it.
 */
#include "ovra/command_args.h"

#include <array>
#include <charconv>
#include <cstring>

#include "ovra/base64.h"
#include "ovra/utf8.h"

namespace ovra {

namespace args_detail {

// Has three outcomes: a failure when the call carried a bytes payload, a null pointer when the key
// is absent or the arguments are not an object, and otherwise a pointer to the value. An explicit
// JSON null is a found value, so callers test for it separately. The pointer refers into the
// call's own arguments and must not outlive them.
Result<const json::Value*> lookup(const CommandCall& call, std::string_view key) {
  if (std::holds_alternative<Bytes>(call.args)) {
    return fail(invalid_args(call, key,
                             "command " + call.name + " expected a value for key " + std::string(key) +
                                 " but the IPC call used a bytes payload"));
  }
  const json::Value& args = std::get<json::Value>(call.args);
  if (!args.is_object()) return static_cast<const json::Value*>(nullptr);
  auto it = args.find(key);
  if (it == args.end()) return static_cast<const json::Value*>(nullptr);
  return &*it;
}

// For key id of command delete_user_template the reason part reads: command delete_user_template
// missing required key id.
std::string missing_key(const CommandCall& call, std::string_view key) {
  return invalid_args(call, key, "command " + call.name + " missing required key " + std::string(key));
}

std::string invalid_args(const CommandCall& call, std::string_view key, std::string_view reason) {
  std::string s = "invalid args `";
  s += key;
  s += "` for command `";
  s += call.name;
  s += "`: ";
  s += reason;
  return s;
}

}  // namespace args_detail

namespace {

using json::Decoder;
using JStatus = json::Status;

// An index names a position in memory, so its kind is the machine's size.
JStatus read_index(Decoder& d, uint64_t& out) { return d.read_unsigned(out, UINT64_MAX, "usize"); }

// Clears the target first, so that the result holds this list alone. An entry that is no index
// ends the read with that entry's error.
JStatus read_index_list(Decoder& d, std::vector<uint64_t>& out) {
  out.clear();
  return d.read_seq("a sequence", [&](Decoder& e) -> JStatus {
    uint64_t v = 0;
    OVRA_JSON_TRY(read_index(e, v));
    out.push_back(v);
    return {};
  });
}

}  // namespace

Result<std::string> arg_text(const CommandCall& call, std::string_view key) {
  return arg_record<std::string>(call, key);
}

Result<bool> arg_flag(const CommandCall& call, std::string_view key) { return arg_record<bool>(call, key); }

Result<double> arg_number(const CommandCall& call, std::string_view key) {
  return arg_record<double>(call, key);
}

Result<uint64_t> arg_index(const CommandCall& call, std::string_view key) {
  return required_arg<uint64_t>(call, key, read_index);
}

Result<int32_t> arg_signed(const CommandCall& call, std::string_view key) {
  return arg_record<int32_t>(call, key);
}

Result<uint32_t> arg_small(const CommandCall& call, std::string_view key) {
  return arg_record<uint32_t>(call, key);
}

// Tries three sources in order: base64 text beside the JSON, a plain array of numbers read
// directly, and last the general decoder. The first entry beside the JSON with a matching key
// decides the outcome, even when its text turns out not to be base64.
Result<Bytes> arg_byte_list(const CommandCall& call, std::string_view key) {
  // A whole file is best handed over beside the JSON, as base64 text.
  for (ByteArg& arg : call.byte_args) {
    if (arg.key != key) continue;
    // The text is moved out of the call to avoid copying a large file, so the same key cannot be
    // read this way a second time.
    std::string text = std::move(arg.base64);
    auto decoded = base64_decode(text);
    if (!decoded) return fail(args_detail::invalid_args(call, key, "the bytes are not base64 text"));
    // Swapping with an empty temporary releases the base64 buffer before the decoded bytes are
    // copied, which lowers the peak memory for a large file.
    std::string().swap(text);
    return Bytes(decoded->begin(), decoded->end());
  }
  // A number list of many megabytes is read straight off the array; anything
  // unusual goes to the reader, which words the refusal.
  auto found = args_detail::lookup(call, key);
  // A failed lookup is not returned here; it falls through to arg_record, which reports it.
  if (found.ok() && *found != nullptr && (*found)->is_array()) {
    const json::Value& list = **found;
    Bytes out;
    out.reserve(list.size());
    for (const json::Value& e : list) {
      // Stopping early leaves the output shorter than the list, and that is the signal to fall
      // back. For [1, 300, 2] the loop stops with one byte against three entries, so the decoder
      // gets the whole list. An empty array matches at zero and gives empty bytes.
      if (!e.is_number_unsigned()) break;
      uint64_t b = e.get<uint64_t>();
      if (b > 255) break;
      out.push_back(static_cast<uint8_t>(b));
    }
    if (out.size() == list.size()) return out;
  }
  return arg_record<Bytes>(call, key);
}

// A missing key and an explicit null both give no value, but bytes beside the JSON count as
// present whatever the JSON holds under that key. Once something is present, it must decode, or
// the call fails.
Result<std::optional<Bytes>> arg_optional_byte_list(const CommandCall& call, std::string_view key) {
  bool beside = false;
  for (const ByteArg& arg : call.byte_args) beside = beside || arg.key == key;
  if (!beside) {
    auto found = args_detail::lookup(call, key);
    if (!found) return found.failure();
    if (*found == nullptr || (*found)->is_null()) return std::optional<Bytes>();
  }
  auto bytes = arg_byte_list(call, key);
  if (!bytes) return bytes.failure();
  return std::optional<Bytes>(std::move(*bytes));
}

Result<std::vector<std::string>> arg_text_list(const CommandCall& call, std::string_view key) {
  return arg_record<std::vector<std::string>>(call, key);
}

Result<std::vector<uint64_t>> arg_index_list(const CommandCall& call, std::string_view key) {
  return required_arg<std::vector<uint64_t>>(call, key, read_index_list);
}

Result<std::vector<std::optional<std::string>>> arg_optional_text_entries(const CommandCall& call,
                                                                          std::string_view key) {
  return arg_record<std::vector<std::optional<std::string>>>(call, key);
}

Result<std::vector<std::optional<uint32_t>>> arg_optional_small_entries(const CommandCall& call,
                                                                        std::string_view key) {
  return arg_record<std::vector<std::optional<uint32_t>>>(call, key);
}

Result<json::Value> arg_any(const CommandCall& call, std::string_view key) {
  return arg_record<json::Value>(call, key);
}

Result<std::optional<std::string>> arg_optional_text(const CommandCall& call, std::string_view key) {
  return arg_optional_record<std::string>(call, key);
}

Result<std::optional<bool>> arg_optional_flag(const CommandCall& call, std::string_view key) {
  return arg_optional_record<bool>(call, key);
}

Result<std::optional<double>> arg_optional_number(const CommandCall& call, std::string_view key) {
  return arg_optional_record<double>(call, key);
}

Result<std::optional<float>> arg_optional_f32(const CommandCall& call, std::string_view key) {
  return arg_optional_record<float>(call, key);
}

Result<std::optional<uint64_t>> arg_optional_index(const CommandCall& call, std::string_view key) {
  return optional_arg<uint64_t>(call, key, read_index);
}

Result<std::optional<std::vector<std::string>>> arg_optional_text_list(const CommandCall& call,
                                                                       std::string_view key) {
  return arg_optional_record<std::vector<std::string>>(call, key);
}

Result<std::optional<std::vector<uint64_t>>> arg_optional_index_list(const CommandCall& call,
                                                                    std::string_view key) {
  return optional_arg<std::vector<uint64_t>>(call, key, read_index_list);
}

// ---- Replies ----------------------------------------------------------------

Reply Reply::json(std::string text) {
  // Our writer copies string bytes as they are; a text the page's JSON
  // reader would refuse is a failure of writing, not an answer.
  if (!is_valid_utf8(text)) {
    // The failure is itself a Reply, so the caller sends it like any other and the channel sees a
    // rejection.
    return reject("the reply cannot be written as JSON: it holds text that is not valid UTF-8");
  }
  return Reply(Kind::json, std::move(text), {});
}

// The caller vouches that the text is pure ASCII, which spares a pass over long number lists. Text
// with strings from elsewhere must go through json() instead.
Reply Reply::ascii_json(std::string text) { return Reply(Kind::json, std::move(text), {}); }

Reply Reply::bytes(Bytes bytes) { return Reply(Kind::bytes, {}, std::move(bytes)); }

Reply Reply::reject(std::string sentence) { return Reply(Kind::reject, std::move(sentence), {}); }

Reply Reply::none() { return Reply(Kind::none, {}, {}); }

// Callable only on an expiring Reply, because the payload is moved into the channel; a Reply is
// sent once. The none kind leaves the channel untouched.
void Reply::send(ReplyChannel& channel) && {
  switch (kind_) {
    case Kind::json: channel.resolve_json(std::move(text_)); return;
    case Kind::bytes: channel.resolve_bytes(std::move(bytes_)); return;
    case Kind::reject: channel.reject(std::move(text_)); return;
    case Kind::none: return;
  }
}

namespace {

template <class N>
void append_number(std::string& out, N n) {
  // The longest 64-bit values, such as -9223372036854775808, take 20 characters, so the conversion
  // always fits and its error code needs no check.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

template <class N>
Reply whole_number(N n) {
  std::string s;
  append_number(s, n);
  return Reply::ascii_json(std::move(s));
}

}  // namespace

Reply reply_value(bool v) { return Reply::ascii_json(v ? "true" : "false"); }
Reply reply_value(uint64_t v) { return whole_number(v); }
Reply reply_value(uint32_t v) { return whole_number(v); }
Reply reply_value(uint16_t v) { return whole_number(v); }
Reply reply_value(int32_t v) { return whole_number(v); }
Reply reply_value(int64_t v) { return whole_number(v); }
Reply reply_value(double v) { return Reply::ascii_json(json::format_f64(v)); }

// The two extra bytes are for the quotes; escapes may still make the string grow. Since quoting
// does not check the encoding, the result goes through the checking json().
Reply reply_value(const std::string& v) {
  std::string s;
  s.reserve(v.size() + 2);
  json::append_quoted(s, v);
  return Reply::json(std::move(s));
}

Reply reply_value(const std::optional<std::string>& v) {
  if (!v) return Reply::json("null");
  return reply_value(*v);
}

// A comma is written before each entry but the first, so an empty list gives [] and no trailing
// comma appears.
Reply reply_value(const std::vector<std::string>& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s.push_back(',');
    json::append_quoted(s, v[i]);
  }
  s.push_back(']');
  return Reply::json(std::move(s));
}

Reply reply_value(const std::vector<std::optional<std::string>>& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s.push_back(',');
    if (v[i]) {
      json::append_quoted(s, *v[i]);
    } else {
      s += "null";
    }
  }
  s.push_back(']');
  return Reply::json(std::move(s));
}

// An entry without a value becomes null rather than being left out, so the positions of the others
// hold.
Reply reply_value(const std::vector<std::optional<uint32_t>>& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s.push_back(',');
    if (v[i]) {
      append_number(s, *v[i]);
    } else {
      s += "null";
    }
  }
  s.push_back(']');
  return Reply::ascii_json(std::move(s));
}

Reply reply_value(const std::vector<uint64_t>& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s.push_back(',');
    append_number(s, v[i]);
  }
  s.push_back(']');
  return Reply::ascii_json(std::move(s));
}

// Writes the bytes as a JSON array of numbers, copying ready-made digits from a table. For the
// bytes 7 and 255 the buffer starts at 10 characters; the bracket, then 2 and 4 characters, bring
// the write position to 7, the last comma is stepped back over, and the closing bracket ends
// [7,255] at 7 characters.
Reply reply_value(const Bytes& v) {
  // Each byte's digits and its comma, ready to copy.
  struct Digits {
    char text[4];
    uint8_t size;
  };
  // Built once, on the first call, and shared by later ones; the language makes this
  // initialisation safe across threads.
  static const auto table = [] {
    std::array<Digits, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
      // The limit of three characters holds any value up to 255 and keeps the fourth for the
      // comma. The size counts that comma, so it is 2 for 7 and 4 for 255.
      auto r = std::to_chars(t[b].text, t[b].text + 3, b);
      *r.ptr = ',';
      t[b].size = static_cast<uint8_t>(r.ptr - t[b].text + 1);
    }
    return t;
  }();
  // Worst case: three digits and a comma for each byte, plus the two brackets. The fixed four-byte
  // copies below rely on this room.
  std::string s(v.size() * 4 + 2, '\0');
  char* p = s.data();
  *p++ = '[';
  for (uint8_t b : v) {
    // Copying four bytes every time avoids a variable length; what lies past the entry's size is
    // overwritten by the next write or cut off by the final resize.
    std::memcpy(p, table[b].text, 4);
    p += table[b].size;
  }
  // Without the test an empty list would step back over the opening bracket and come out as a lone
  // closing one.
  if (!v.empty()) --p;  // the last comma
  *p++ = ']';
  s.resize(static_cast<size_t>(p - s.data()));
  return Reply::ascii_json(std::move(s));
}

// Goes out as a bytes payload, unlike the Bytes overload above, which spells its content out as a
// number list.
Reply reply_value(RawBytes v) { return Reply::bytes(std::move(v.bytes)); }
// The text is taken to be JSON already: only its UTF-8 is checked, not its syntax.
Reply reply_value(JsonText v) { return Reply::json(std::move(v.text)); }

Reply reply_value(std::optional<JsonText> v) {
  if (!v) return Reply::json("null");
  return Reply::json(std::move(v->text));
}

Reply reply_value(std::nullopt_t) { return Reply::ascii_json("null"); }

}  // namespace ovra
