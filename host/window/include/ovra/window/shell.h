// The window layer's entry point: the editor's GTK window with its web view,
// the page files served on the program's own origin, the host channel that
// carries page calls to the command handler, events to pages and the open
// dialogs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ovra/command_call.h"

namespace ovra::window {

struct ShellOptions {
  // The process arguments, program path first. "--automation" lets
  // WebKitWebDriver drive the main window (tests only).
  std::vector<std::string> args;
  // The application's one command handler. Called on the window thread for
  // every accepted call whose name does not begin "plugin:"; false makes the
  // shell answer "Command {name} not found".
  CommandHandler handler;
  // A conversion job asked for a hidden window: the main window is made but
  // never shown, takes no focus and has no taskbar button.
  bool hidden_window = false;
  // The window runs a conversion job: its pages are the first processes
  // the system ends when memory runs out, so that the program is left to
  // say why the job failed.
  bool job = false;
  // Called on the window thread when the page of a window ends without
  // being asked to (its web process crashed, was killed, or ran out of
  // memory), with what happened as a phrase ("the computer ran out of
  // memory"). The window stays, empty.
  std::function<void(const std::string& what, const std::shared_ptr<AppHandle>&)> page_lost;
  // Called once on the window thread before the event loop runs.
  std::function<void(const std::shared_ptr<AppHandle>&)> setup;
  // Runs on the context thread before the context is built. Tests make it
  // throw to see the start-up fail.
  std::function<void()> before_context;
  // What the update service asks of the host, from any thread: the
  // `accountSite` setting as stored (null when none), and whether a
  // package manager installed this copy. Without them the family's site is
  // asked and the copy counts as one that updates itself.
  std::function<json::Value()> account_site;
  std::function<bool()> package_managed;
};

// Builds the application context on its 8 MiB thread, opens the main window
// on index.html and runs the event loop until the last window has closed or
// AppHandle::exit was called. Answers the process's exit status: 0, the
// status given to exit, or 101 when the start-up itself failed (its one-line
// message is already on standard error).
int run_application(ShellOptions options);

}  // namespace ovra::window
