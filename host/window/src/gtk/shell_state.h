// What the GTK side of the window layer shares between its files. Every
// member is touched on the window thread only, except where it says so.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ovra/command_call.h"
#include "ovra/window/app_context.h"
#include "ovra/window/shell.h"

namespace ovra::window::gtk {

// Queues `task` on the window thread's loop; safe from any thread, never
// waits.
void post_to_window_thread(std::function<void()> task);
bool on_window_thread();

struct Shell;

// One toplevel window with its web view.
struct ShellView {
  Shell* shell = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::shared_ptr<WindowHandle> handle;
};

class GtkAppHandle;

struct Shell {
  AppContext context;
  CommandHandler handler;
  std::string invoke_key;
  bool automation = false;
  bool hidden = false;
  WebKitWebContext* web_context = nullptr;
  std::vector<ShellView*> views;
  std::shared_ptr<GtkAppHandle> app;
  GMainLoop* loop = nullptr;
  int exit_status = 0;
};

// The application handle the command layer gets; safe from any thread.
class GtkAppHandle final : public AppHandle {
 public:
  explicit GtkAppHandle(Shell* shell) : shell_(shell) {}
  void emit(const std::string& event, const json::Value& payload) override;
  void emit_to(const std::string& label, const std::string& event, const json::Value& payload) override;
  void run_on_window_thread(std::function<void()> task) override;
  void exit(int status) override;
  Result<std::optional<std::string>> pick_path(const OpenDialogRequest& request) override;

  // The loop has ended: later dialogs fail at once instead of waiting for a
  // window thread that no longer runs.
  void stop();
  bool stopped() const { return stopped_; }

 private:
  Shell* shell_;
  std::atomic<bool> stopped_{false};
};

// main_window.cpp: the one web context every view shares.
void ensure_web_context(Shell& shell);

// page_scheme.cpp
void register_page_scheme(Shell& shell);

// host_channel.cpp: hooks a view's content manager to the command handler.
void attach_host_channel(ShellView& view, WebKitUserContentManager* manager);

// main_window.cpp
ShellView* open_main_window(Shell& shell);

// open_dialog.cpp: shows the dialog; `done` runs once on the window thread.
void show_open_dialog(const OpenDialogRequest& request, std::function<void(std::optional<std::string>)> done);
// Fails every dialog still waiting, when the loop ends.
void abandon_open_dialogs();

// automation.cpp
void allow_automation(Shell& shell);

}  // namespace ovra::window::gtk
