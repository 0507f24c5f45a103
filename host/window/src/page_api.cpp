/*
 * Carries the host's half of the talk between page and program: it prepares the scripts for a
 * page, checks and unpacks the messages that come back, and encodes replies and events. The invoke
 * key in the facts is written into the scripts, and read_host_message demands the same key from
 * each message, so both must be given one value. The functions keep no state between calls; what
 * they share is the key, the app origin and the one-letter reply tags.
 */
#include "ovra/window/page_api.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>

#include "ovra/base64.h"
#include "ovra/window/byte_pieces.h"
#include "ovra/io_error.h"

namespace ovra::window {

namespace {

// Takes as long for a wrong first byte as for a wrong last one.
bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // ORing keeps every differing bit, so diff ends at zero only if all bytes match. Leaving the
  // loop at the first mismatch would make the time depend on its place.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

// Fills the facts, as one compact JSON text, into each source and keeps the sources' order. The
// test clock is left out here because test_clock_script fills in a different mark.
std::vector<std::string> page_api_scripts(const PageApiFacts& facts) {
  json::OrderedValue f = json::OrderedValue::object();
  f["key"] = facts.invoke_key;
  f["label"] = facts.window_label;
  f["name"] = facts.product_name;
  f["version"] = facts.version;
  f["identifier"] = facts.identifier;
  f["origin"] = kAppOrigin;
  f["channel"] = kHostChannelName;
  f["canvasKey"] = facts.canvas_key;
  f["pieceChars"] = kPieceChars;
  const std::string facts_text = json::to_compact(f);
  std::vector<std::string> out;
  for (const auto& source : page_api_sources()) {
    if (std::string_view(source.name) == kTestClockScript) continue;
    std::string text(source.text);
    const std::string_view mark = "__OVRA_FACTS__";
    size_t at = text.find(mark);
    // Only the first mark is replaced; a source without one goes out unchanged.
    if (at != std::string::npos) text.replace(at, mark.size(), facts_text);
    out.push_back(std::move(text));
  }
  return out;
}

// Answers an empty string if no source bears the clock's name, so a caller can tell that there is
// nothing to run.
std::string test_clock_script(bool held) {
  for (const auto& source : page_api_sources()) {
    if (std::string_view(source.name) != kTestClockScript) continue;
    std::string text(source.text);
    const std::string_view mark = "__OVRA_CLOCK_HELD__";
    // The search runs from the end: of several marks only the last is filled in.
    if (size_t at = text.rfind(mark); at != std::string::npos) text.replace(at, mark.size(), held ? "true" : "false");
    return text;
  }
  return std::string();
}

Result<std::string> make_invoke_key() {
  uint8_t bytes[32];
  size_t got = 0;
  // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // behind the bytes it already has.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("The invoke key could not be made: " + last_os_error());
    }
    got += static_cast<size_t>(n);
  }
  static const char hex[] = "0123456789abcdef";
  std::string key;
  // Two digits a byte, high half first: 0x3f becomes "3f", and 32 bytes make 64 characters.
  for (uint8_t b : bytes) {
    key.push_back(hex[b >> 4]);
    key.push_back(hex[b & 15]);
  }
  return key;
}

std::string origin_of(std::string_view address) {
  size_t scheme = address.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return "";
  size_t end = address.find_first_of("/?#", scheme + 3);
  return std::string(address.substr(0, end));
}

Result<HostMessage> read_host_message(std::string_view message, std::string_view view_address,
                                      std::string_view invoke_key) {
  // The origin is checked before the text is parsed, and the key before the command is read, so a
  // message from elsewhere gets no further.
  if (origin_of(view_address) != kAppOrigin)
    return fail("the calling page is not one of ours: " + std::string(view_address));
  auto parsed = json::parse(message);
  if (!parsed || !parsed->is_object()) return fail("the message is not a call");
  const json::Value& m = *parsed;
  auto key = m.find("key");
  if (key == m.end() || !key->is_string() || !same_secret(key->get_ref<const std::string&>(), invoke_key))
    return fail("the message does not carry the invoke key");
  auto cmd = m.find("cmd");
  if (cmd == m.end() || !cmd->is_string()) return fail("the message names no command");
  HostMessage out;
  out.command = cmd->get<std::string>();
  auto bytes = m.find("bytes");
  // `bytes` wins over `args`: if a message has both, `args` is not looked at.
  if (bytes != m.end()) {
    if (!bytes->is_string()) return fail("the byte payload is not text");
    auto decoded = base64_decode(bytes->get_ref<const std::string&>());
    if (!decoded) return fail("the byte payload is not base64 text");
    out.args = Bytes(decoded->begin(), decoded->end());
  } else {
    auto args = m.find("args");
    // Missing arguments become an empty object, while any other JSON value is passed on as it is.
    out.args = args == m.end() ? json::Value::object() : *args;
  }
  if (auto binary = m.find("binary"); binary != m.end()) {
    // get_if gives null when the arguments are raw bytes, so a message cannot have both `bytes`
    // and `binary`.
    const json::Value* args = std::get_if<json::Value>(&out.args);
    if (!args || !args->is_object() || !binary->is_array())
      return fail("the byte fields are not a list of argument keys");
    for (const json::Value& field : *binary) {
      if (!field.is_string()) return fail("the byte fields are not a list of argument keys");
      const std::string& name = field.get_ref<const std::string&>();
      // A byte field may not share its name with an argument or an earlier byte field: with the
      // argument "a", the list ["a"] is refused, and so is ["b","b"] at its second entry.
      if (name.empty() || args->contains(name) ||
          std::find(out.binary.begin(), out.binary.end(), name) != out.binary.end())
        return fail("the byte field " + name + " is given twice");
      out.binary.push_back(name);
    }
  }
  if (auto pieces = m.find("pieces"); pieces != m.end()) {
    // The count must match the byte fields and may not be zero: two fields with one id fail.
    if (!pieces->is_array() || pieces->size() != out.binary.size() || out.binary.empty())
      return fail("the pieces do not name one put for each byte field");
    for (const json::Value& id : *pieces) {
      if (!id.is_number_unsigned()) return fail("the pieces do not name one put for each byte field");
      out.pieces.push_back(id.get<uint64_t>());
    }
  }
  return out;
}

// The first character tells the receiver what follows: J for JSON text, B for base64, E for an
// error sentence.
std::string encode_json_reply(std::string_view json_text) { return "J" + std::string(json_text); }

std::string encode_bytes_reply(const Bytes& bytes) {
  // Written once into its place: a package's worth of text is not copied.
  std::string out;
  out.reserve(1 + base64_size(bytes.size()));
  out += 'B';
  base64_append(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return out;
}

std::string encode_error_reply(std::string_view sentence) { return "E" + std::string(sentence); }

std::string event_delivery_script(std::string_view event, const json::Value& payload,
                                  std::string_view window_label) {
  std::string js = "(function(s){if(s&&s.__deliver)s.__deliver(";
  json::append_quoted(js, event);
  js += ",";
  // The payload is serialised and then quoted, so the script hands over JSON text as a string, not
  // an object.
  json::append_quoted(js, json::to_compact(payload));
  js += ",";
  // An empty label turns into a bare null, which the receiver can tell from a quoted label.
  if (window_label.empty()) js += "null";
  else json::append_quoted(js, window_label);
  js += ");})(window.__OVRA_SHELL__);";
  return js;
}

}  // namespace ovra::window
