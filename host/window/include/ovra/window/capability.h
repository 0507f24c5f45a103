// Which windows may call which of the shell's own operations. Host commands
// are not governed by this list: every page of ours may call every one.
//
// An operation is named as the page API sends it after "plugin:",
// "{family}|{operation}" ("window|set_title"). A call passes when the
// operation is listed and one of its grants fits: the calling page is one
// of ours (served from the compiled-in files) and the calling window's
// label is exactly one of the grant's labels. Everything else is refused;
// nothing is ever added to the list at run time.
//
// The list holds what the pages use and nothing more: the windows' own
// operations, the events between windows, opening the presenter window,
// the application's facts, the update check and the restart. Reading files
// as pictures, paths, menus, tray icons, the framework's own dialogs and
// the link-scheme operations are not offered to any page.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ovra::window {

struct Grant {
  // Pages served from the program's own files; no remote address is named.
  bool local = true;
  // Exact labels, no wildcard.
  std::vector<std::string> windows;
};

using Capability = std::map<std::string, std::vector<Grant>, std::less<>>;

// The list as built into the program.
const Capability& capability();

// "plugin:window|set_title" -> "window|set_title"; "" when `command` is not
// a plugin call.
std::string_view operation_of(std::string_view command);

// Whether `window_label` may call `operation` from a page that is (`local`)
// or is not one of ours.
bool operation_allowed(const Capability& list, std::string_view operation, std::string_view window_label,
                       bool local);

// The page's refusal: `The window "other" may not call window|set_title`.
std::string refusal_sentence(std::string_view operation, std::string_view window_label);

}  // namespace ovra::window
