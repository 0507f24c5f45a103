// One page call as the command layer receives it from the window shell, and
// the handles the shell supplies with it. The shell (GTK/WebKitGTK here)
// implements these interfaces; the command layer and its bodies use them and
// know nothing of the toolkit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ovra/json/value.h"
#include "ovra/result.h"

namespace ovra {

using Bytes = std::vector<uint8_t>;

// The one-shot answer route of a call. Implementations are safe to answer
// from any thread (asynchronous commands answer from a worker of the
// command layer's runtime); the answer reaches the page on the window
// thread. A channel destroyed unanswered has been given up: only a body that
// ends the process does that.
class ReplyChannel {
 public:
  virtual ~ReplyChannel() = default;
  // The page's promise resolves with the parsed value.
  virtual void resolve_json(std::string json_text) = 0;
  // The page's promise resolves with a byte buffer.
  virtual void resolve_bytes(Bytes bytes) = 0;
  // The page's promise rejects with the bare sentence (a string).
  virtual void reject(std::string sentence) = 0;
};

// The window whose page made the call. Asynchronous commands hold it on a
// worker thread, so every operation must be callable from any thread.
class WindowHandle {
 public:
  virtual ~WindowHandle() = default;
  // "main" or "presenter".
  virtual std::string label() const = 0;
  // Takes the page's own caption in place of the system's title bar: the
  // window loses its frame and keeps a resize border on every edge and
  // corner. Again on the same window changes nothing. Refused with the
  // shell's sentence where the window cannot.
  virtual Status install_caption() { return fail("This window cannot draw its own title bar"); }
  // Device pixels per CSS pixel of the window's page.
  virtual double scale_factor() const { return 1.0; }
  // Minimises the window, shows it again from there, and gives it the
  // focus (a screen capture keeps the window out of its picture). Refused
  // with the shell's sentence where the window cannot.
  virtual Status minimise() { return fail("This window cannot be minimised"); }
  virtual Status restore() { return fail("This window cannot be shown again"); }
  virtual Status focus() { return fail("This window cannot take the focus"); }
};

// One filter of an open dialog: its name and the extensions it shows
// ("ovdk", no dot); letter case never matters.
struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// The system's open dialog, as a command asks for it.
struct OpenDialogRequest {
  enum class Pick { file, folder };
  Pick pick = Pick::file;
  std::string title;
  // The first one is selected when the dialog opens.
  std::vector<DialogFilter> filters;
};

// The system's save dialog. It asks before it lets the user choose a file
// that exists.
struct SaveDialogRequest {
  std::string title;
  // The first one is selected when the dialog opens.
  std::vector<DialogFilter> filters;
  // The name the dialog proposes, if any.
  std::optional<std::string> file_name;
  // The folder it starts in, if any; otherwise the system decides.
  std::optional<std::string> folder;
};

// A whole document for the web engine to draw off screen, with its scripts
// off: `width` by `height` CSS pixels, `scale` device pixels to one.
struct PageDrawing {
  std::string html;
  int width = 0;
  int height = 0;
  double scale = 1;
};

// What it drew: `height` rows of `stride` bytes, each pixel blue, green,
// red and alpha (premultiplied), `width` pixels a row.
struct DrawnPage {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::shared_ptr<const uint8_t> pixels;
};

// The running application, as command bodies need it.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Sends an event to every window's page. Safe from any thread; never
  // waits for the window thread, so no lock is ever held across it.
  virtual void emit(const std::string& event, const json::Value& payload) = 0;
  // Sends an event to the windows with this label.
  virtual void emit_to(const std::string& label, const std::string& event,
                       const json::Value& payload) = 0;
  // Runs `task` on the window thread (dialogs must); returns at once.
  virtual void run_on_window_thread(std::function<void()> task) = 0;
  // Ends the process with this status once pending output is flushed.
  virtual void exit(int status) = 0;
  // The application's version, from its built-in configuration.
  virtual std::string app_version() const { return ""; }
  // The version of the window shell the application runs on.
  virtual std::string shell_version() const { return ""; }
  // Shows the open dialog on the window thread and waits for the user: the
  // chosen path (the system's bytes), nothing when cancelled, or the
  // sentence "Dialog channel error: {reason}" when no answer can come.
  // Call it from a task, never from the window thread.
  virtual Result<std::optional<std::string>> pick_path(const OpenDialogRequest& request) {
    return fail("Dialog channel error: this application has no dialog service");
  }
  // The same for the save dialog: the path the user chose to write.
  virtual Result<std::optional<std::string>> save_path(const SaveDialogRequest& request) {
    return fail("Dialog channel error: this application has no dialog service");
  }
  // Draws the page on the window thread and waits here for its pixels, or
  // the sentence saying why there are none. Call it from a task.
  virtual Result<DrawnPage> draw_page(const PageDrawing& request) {
    return fail("This application cannot draw pages");
  }
};

// An argument that crossed as bytes beside the JSON text of the others,
// under its key: base64 text, decoded by the command's byte-list decoder
// on the thread the command runs on.
struct ByteArg {
  std::string key;
  std::string base64;
};

// Moved, never shared: from the shell to `dispatch_command`, and for an
// asynchronous command on into its task on a worker thread.
struct CommandCall {
  std::string name;
  // A JSON value (normally an object) or raw bytes.
  std::variant<json::Value, Bytes> args;
  // Byte arguments by key, none of them a key of `args`. A byte-list
  // decoder takes its key's text out (mutable: decoders see the call as
  // read-only, and the text, often a whole file, is moved, not copied).
  mutable std::vector<ByteArg> byte_args;
  std::shared_ptr<WindowHandle> window;
  std::shared_ptr<AppHandle> app;
  std::unique_ptr<ReplyChannel> reply;
};

// The shell's one command handler: true when the name is a host command (the
// call then belongs to it and is answered exactly once), false when it is not
// (the shell answers "Command {name} not found").
using CommandHandler = std::function<bool(CommandCall&&)>;

}  // namespace ovra
