// What the GTK side of the window layer shares between its files. Every
// member is touched on the window thread only, except where it says so.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ovra/command_call.h"
#include "ovra/window/app_context.h"
#include "ovra/window/byte_pieces.h"
#include "ovra/window/page_api.h"
#include "ovra/window/shell.h"
#include "ovra/window/test_config.h"
#include "ovra/window/updater.h"
#include "ovra/window/window_call.h"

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
  WebKitUserContentManager* content = nullptr;
  gulong message_handler = 0;
  std::shared_ptr<WindowHandle> handle;
  GtkCssProvider* background = nullptr;

  // What the page listens for: (event, listener id). Emptied when the view
  // commits a new document, since the old page's listeners went with it.
  std::set<std::pair<std::string, uint64_t>> listening;
  bool listens(const std::string& event) const;

  // Files the page is putting, and large answers it has yet to take; also
  // emptied when the view commits a new document. Shared with the replies
  // still on their way, which may outlive the view.
  std::shared_ptr<BytePieces> pieces = std::make_shared<BytePieces>();

  // The window's state as the window manager last reported it.
  bool fullscreen = false;
  bool maximized = false;
  bool focused = false;
  int width = 0;
  int height = 0;

  // The last button press on the view: a move or resize drag starts from
  // it, as window managers want.
  struct Press {
    guint button = 0;
    int root_x = 0;
    int root_y = 0;
    guint32 time = 0;
  };
  std::optional<Press> last_press;

  // The page draws the caption (titlebar_install ran).
  bool caption_installed = false;

  // Held above a full-screen window of ours on the same screen.
  bool kept_above = false;
};

class GtkAppHandle;
class PagePainter;

struct Shell {
  AppContext context;
  CommandHandler handler;
  std::string invoke_key;
  // Marks the bridges' greetings to our pages (slide_isolation.cpp).
  std::string canvas_key;
  std::string canvas_script;
  std::string show_script;
  WebKitUserContentFilter* slide_rules = nullptr;
  // Views made before the rules were ready, with the address each loads then.
  std::vector<std::pair<ShellView*, std::string>> awaiting_rules;
  std::vector<std::string> args;
  bool automation = false;
  bool hidden = false;
  // Read only under --automation.
  TestConfig test;
  std::unique_ptr<Updater> updater;
  WebKitWebContext* web_context = nullptr;
  std::vector<ShellView*> views;
  std::shared_ptr<GtkAppHandle> app;
  // Made at the first page an export draws (page_painter.cpp).
  std::shared_ptr<PagePainter> painter;
  GMainLoop* loop = nullptr;
  int exit_status = 0;
  bool job = false;
  std::function<void(const std::string&, const std::shared_ptr<AppHandle>&)> page_lost;
  // The system's count of processes it ended for want of memory, when the
  // shell started.
  uint64_t memory_kills_at_start = 0;

  ShellView* find(const std::string& label) const;
};

// The application handle the command layer gets; safe from any thread.
class GtkAppHandle final : public AppHandle {
 public:
  explicit GtkAppHandle(Shell* shell) : shell_(shell) {}
  void emit(const std::string& event, const json::Value& payload) override;
  void emit_to(const std::string& label, const std::string& event, const json::Value& payload) override;
  void run_on_window_thread(std::function<void()> task) override;
  void exit(int status) override;
  std::string app_version() const override;
  // The shell is this window layer over WebKitGTK; what changes between
  // installations is the WebKitGTK loaded, so its version stands for it.
  std::string shell_version() const override;
  Result<std::optional<std::string>> pick_path(const OpenDialogRequest& request) override;
  Result<std::optional<std::string>> save_path(const SaveDialogRequest& request) override;
  Result<DrawnPage> draw_page(const PageDrawing& request) override;

  // The loop has ended: later dialogs fail at once instead of waiting for a
  // window thread that no longer runs.
  void stop();
  bool stopped() const { return stopped_; }

 private:
  Shell* shell_;
  std::atomic<bool> stopped_{false};
};

// events.cpp: hands an event to the pages that listen for it, on the next
// turn of the loop. `only` limits it to the window of that label; `source`
// is the window the event concerns or came from ("" for the host).
void deliver_event(Shell& shell, const std::string& only, const std::string& event, const json::Value& payload,
                   const std::string& source);

// shell_window.cpp: the one web context every view shares.
void ensure_web_context(Shell& shell);
// Turns the engine's features of these names on or off.
void set_features(WebKitSettings* settings, std::span<const char* const> names, gboolean on);
// How many processes the system has ended for want of memory since it
// started (0 when it does not say).
uint64_t memory_kills();

// page_scheme.cpp
void register_page_scheme(Shell& shell);

// slide_isolation.cpp: the canvas key and the bridge's script, made once
// before any window, and the rules that keep slide frames off the network,
// compiled meanwhile; a view gets both and then loads its address, once
// the rules are in its content manager. Rules that cannot be made end the
// program.
Status prepare_slide_isolation(Shell& shell);
void isolate_and_load(ShellView& view, const std::string& address);

// host_channel.cpp: hooks a view's content manager to the command handler.
void attach_host_channel(ShellView& view, WebKitUserContentManager* manager);

// plugin_calls.cpp: one call of the shell's own operations, after the grant
// check; answers it exactly once.
void run_plugin_call(ShellView& caller, const HostMessage& message, std::unique_ptr<ReplyChannel> reply);

// What a window is made from: the configured main window or one a page
// opened.
struct ViewSpec {
  std::string label;
  std::string address;
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool skip_taskbar = false;
};

// shell_window.cpp
ShellView* open_view(Shell& shell, const ViewSpec& spec);
ShellView* open_main_window(Shell& shell);

// window_ops.cpp: the window's own signals (close request, state, size,
// focus, presses) and the operations pages call on a window.
void watch_window(ShellView& view);
void destroy_view(ShellView& view);
// A window opened while another of ours is full screen is put where it can
// be seen, as the others are when one goes full screen.
void keep_in_sight(ShellView& view);
void set_background(ShellView& view, const Rgba& color);
void begin_drag(ShellView& view, std::optional<ResizeEdge> edge);
// The window takes the page's own caption in place of the system's title
// bar; installing again changes nothing. Refused with kNoOwnCaption for a
// hidden job's window, or when a test asks for the refusal.
inline constexpr const char* kNoOwnCaption = "This window cannot draw its own title bar";
Status install_caption(ShellView& view);

// page_painter.cpp: draws a page off screen in a view of its own, with
// scripts off, nothing to call and no window; `done` runs once on the
// window thread with its pixels or why there are none. Pages queue for a
// few such views, each with a web process of its own, which draw side by
// side. Every page still waiting is failed when the loop ends.
void draw_page_off_screen(Shell& shell, const PageDrawing& request, std::function<void(Result<DrawnPage>)> done);
void abandon_page_drawings(Shell& shell);

// open_dialog.cpp: shows the dialog; `done` runs once on the window thread.
void show_open_dialog(const OpenDialogRequest& request, std::function<void(std::optional<std::string>)> done);
void show_save_dialog(const SaveDialogRequest& request, std::function<void(std::optional<std::string>)> done);
// Fails every dialog still waiting, when the loop ends.
void abandon_open_dialogs();

// automation.cpp
void allow_automation(Shell& shell);

// pinch_claim.cpp: the main view's touchpad pinch reaches the page as Ctrl
// wheels instead of magnifying the page. `feed_test_pinch` sends a pinch
// through the toolkit (begin, one update per cumulative scale, end) at a
// point of the view; only a test run offers it.
void claim_pinch(ShellView& view);
Status feed_test_pinch(ShellView& view, double x, double y, const std::vector<double>& scales);

}  // namespace ovra::window::gtk
