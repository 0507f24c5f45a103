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

namespace {

// A page file's served text, for a script the shell runs itself.
Result<std::string> page_text(PageTable page_files, std::string_view name, std::string_view what) {
  const PageFile* file = find_page_file(page_files, name);
  if (!file) return fail("this build has no " + std::string(what) + " (" + std::string(name.substr(1)) + ")");
  return decompress_page_file(*file);
}

}  // namespace

Result<std::string> canvas_bridge_script(PageTable page_files, std::string_view canvas_key) {
  auto text = page_text(page_files, "/canvas-bridge.js", "canvas bridge");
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

Result<std::string> show_bridge_script(PageTable page_files, std::string_view bridge_key) {
  auto effects = page_text(page_files, "/stream-effects.js", "effects scan");
  if (!effects) return effects.failure();
  auto bridge = page_text(page_files, "/show-bridge.js", "show bridge");
  if (!bridge) return bridge.failure();
  // Both publish their global on the world's own window.
  std::string out = std::move(*effects);
  out += "\n;";
  out += *bridge;
  out += "\n;window.ShowBridge(";
  json::append_quoted(out, bridge_key);
  out += ", ";
  json::append_quoted(out, kAppOrigin);
  out += ", function () { return window.StreamEffects; });\n";
  return out;
}

}  // namespace ovra::window
