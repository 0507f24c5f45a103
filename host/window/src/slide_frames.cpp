#include "ovra/window/slide_frames.h"

#include "ovra/json/value.h"
#include "ovra/window/app_config.h"

namespace ovra::window {

std::string slide_frame_rules() {
  // The engine's patterns take no alternation: one rule a scheme pair. Data,
  // blob and our own scheme stay open, for the pictures a deck carries.
  json::OrderedValue rules = json::OrderedValue::array();
  for (const char* pattern : {"^https?:", "^wss?:"}) {
    json::OrderedValue rule = json::OrderedValue::object();
    rule["trigger"]["url-filter"] = pattern;
    rule["trigger"]["load-context"] = json::OrderedValue::array({"child-frame"});
    rule["action"]["type"] = "block";
    rules.push_back(std::move(rule));
  }
  return json::to_compact(rules);
}

Result<std::string> canvas_bridge_script(PageTable page_files, std::string_view canvas_key) {
  const PageFile* file = find_page_file(page_files, "/canvas-bridge.js");
  if (!file) return fail("this build has no canvas bridge (canvas-bridge.js)");
  auto text = decompress_page_file(*file);
  if (!text) return text.failure();
  // The file publishes `CanvasBridge` on the global it runs in: here the
  // world's own, which no page script sees.
  std::string out = std::move(*text);
  out += "\n;window.CanvasBridge(";
  json::append_quoted(out, canvas_key);
  out += ", ";
  json::append_quoted(out, kAppOrigin);
  out += ");\n";
  return out;
}

}  // namespace ovra::window
