#include "ovra/window/capability.h"

namespace ovra::window {

namespace {

constexpr std::string_view kPluginHead = "plugin:";

Capability build() {
  // The same grant for every operation: our own pages, in the two show
  // windows. The presenter window gets it through its label alone.
  const Grant both{true, {"main", "presenter"}};
  Capability list;
  for (const char* op : {
           // application facts
           "app|name", "app|version", "app|identifier",
           // events between windows and from the host
           "event|emit", "event|listen", "event|unlisten",
           // the presenter window
           "webview|create_webview_window",
           // the windows themselves
           "window|set_title", "window|is_fullscreen", "window|set_fullscreen", "window|close",
           "window|destroy", "window|minimize", "window|toggle_maximize", "window|is_maximized",
           "window|start_dragging", "window|start_resize_dragging", "window|set_background_color",
           // the update offer and the restart into an update
           "updater|check", "updater|download_and_install", "process|restart"}) {
    list.emplace(op, std::vector<Grant>{both});
  }
  return list;
}

}  // namespace

const Capability& capability() {
  static const Capability list = build();
  return list;
}

std::string_view operation_of(std::string_view command) {
  if (command.substr(0, kPluginHead.size()) != kPluginHead) return {};
  return command.substr(kPluginHead.size());
}

bool operation_allowed(const Capability& list, std::string_view operation, std::string_view window_label,
                       bool local) {
  auto found = list.find(operation);
  if (found == list.end()) return false;
  for (const Grant& g : found->second) {
    if (g.local && !local) continue;
    for (const std::string& w : g.windows)
      if (w == window_label) return true;
  }
  return false;
}

std::string refusal_sentence(std::string_view operation, std::string_view window_label) {
  return "The window \"" + std::string(window_label) + "\" may not call " + std::string(operation);
}

}  // namespace ovra::window
