// Events to pages: only a page that listens for an event is handed it, and
// only pages of ours, so a page elsewhere in a view (an automation test)
// learns nothing.
#include "shell_state.h"

namespace ovra::window::gtk {

bool ShellView::listens(const std::string& event) const {
  auto at = listening.lower_bound({event, 0});
  return at != listening.end() && at->first == event;
}

ShellView* Shell::find(const std::string& label) const {
  for (ShellView* v : views)
    if (v->label == label) return v;
  return nullptr;
}

void deliver_event(Shell& shell, const std::string& only, const std::string& event, const json::Value& payload,
                   const std::string& source) {
  std::string script = event_delivery_script(event, payload, source);
  Shell* s = &shell;
  // Posted even on the window thread, so that events keep the order they
  // were sent in, whichever thread sent them.
  post_to_window_thread([s, only, event, script] {
    for (ShellView* v : s->views) {
      if (!only.empty() && v->label != only) continue;
      if (!v->listens(event)) continue;
      const char* uri = webkit_web_view_get_uri(v->view);
      if (!uri || origin_of(uri) != kAppOrigin) continue;
      webkit_web_view_evaluate_javascript(v->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    }
  });
}

}  // namespace ovra::window::gtk
