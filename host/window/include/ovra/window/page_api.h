// The page API: the scripts the shell runs at document start in the top
// frame of every page of ours, which make the one global
// `window.__OVRA_SHELL__`, and the message form of the host channel they
// talk through.
//
// The channel is visible to every frame of a page, sandboxed slide frames
// included, so it is not the boundary by itself. A call is accepted only
// when the calling view shows a page of our origin and the message carries
// the per-process invoke key, which only the injected top-frame script
// holds.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ovra/command_call.h"
#include "ovra/result.h"
#include "ovra/window/app_config.h"

namespace ovra::window {

// window.webkit.messageHandlers.<name>
inline constexpr const char* kHostChannelName = "ovra";

struct PageApiSource {
  std::string_view name;
  std::string_view text;
};

// core, deep-link, dialog, process, updater: the order they run in; then
// the test clock, which only a test's windows get.
const std::vector<PageApiSource>& page_api_sources();
inline constexpr std::string_view kTestClockScript = "test-clock";

struct PageApiFacts {
  std::string invoke_key;
  std::string window_label;
  std::string product_name;
  std::string version;
  std::string identifier;
  // What the canvas bridge greets the page with (slide_frames.h).
  std::string canvas_key;
};

// The five scripts ready to inject, in order, with the facts filled in.
std::vector<std::string> page_api_scripts(const PageApiFacts& facts);

// The script that gives a page a clock a test can hold and move, held from
// the start or running, for the windows the test configuration names (see
// test_config.h).
std::string test_clock_script(bool held);

// 32 bytes from the system's random source, as 64 hex digits.
Result<std::string> make_invoke_key();

// One accepted call.
struct HostMessage {
  std::string command;
  std::variant<json::Value, Bytes> args;
  // The argument keys whose values cross as byte buffers beside the text,
  // in the order the buffers come; none of them is among `args`.
  std::vector<std::string> binary;
  // When given, one per `binary` key: the ids the page put each buffer's
  // text under, piece by piece, before this call (byte_pieces.h).
  std::vector<uint64_t> pieces;
};

// The origin ("scheme://host[:port]") of an address; "" when it has none.
std::string origin_of(std::string_view address);

// Checks and reads one message of the channel: the JSON text of the call
// (its byte buffers, when it names any under "binary", come beside it and
// are the shell's to take). `view_address` is the address the calling view
// shows. The failure says why, for the debug log only; the page is never
// told.
Result<HostMessage> read_host_message(std::string_view message, std::string_view view_address,
                                      std::string_view invoke_key);

// Replies as the page script decodes them: "J" + JSON text, "B" + base64,
// "E" + the sentence (and, for files in pieces, "P" and "T": byte_pieces.h).
std::string encode_json_reply(std::string_view json_text);
std::string encode_bytes_reply(const Bytes& bytes);
std::string encode_error_reply(std::string_view sentence);

// JavaScript that hands one event to the page's listeners. `window_label`
// names the window the event concerns or came from ("" for the host).
std::string event_delivery_script(std::string_view event, const json::Value& payload,
                                  std::string_view window_label = {});

}  // namespace ovra::window
