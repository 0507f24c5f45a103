/*
 * Starts the application on the calling thread, which becomes the window thread, and runs the GTK
 * loop there until it is told to quit. Other threads reach the loop by posting closures. Calls
 * that need an answer, the file dialogs and page drawing, post their work and block their own
 * thread on a future. Once the loop ends, the handle is marked stopped and waiting work is
 * abandoned, so that blocked threads wake with an error.
 */
#include <glib.h>
#include <gtk/gtk.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <thread>

#include "ovra/files.h"
#include "ovra/window/page_api.h"
#include "ovra/window/painting.h"
#include "shell_state.h"

namespace ovra::window::gtk {

namespace {

// Written once at the start of run_application and only read afterwards, so it has no lock; it
// must be set before other threads ask.
std::thread::id g_window_thread;

gboolean run_posted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  // Removing the source makes the task run once; GLib then calls free_posted, which deletes it
  // with all it captured.
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// The running program with its links resolved: an update replaces the
// copy this file belongs to.
std::string running_program() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An unreadable link gives an empty path, not an exception.
  return ec ? std::string() : path.string();
}

std::unique_ptr<Updater> make_updater(const Shell& shell, const ShellOptions& options) {
  const UpdaterSettings& configured = shell.context.config.updater;
  UpdaterSetup setup;
  // Only the first configured endpoint is used, and an empty list gives an empty address.
  setup.endpoint = configured.endpoints.empty() ? std::string() : configured.endpoints.front();
  setup.public_key = shell.test.update_key.value_or(configured.public_key);
  setup.https.ca_file = shell.test.ca_file;
  setup.copy = this_copy();
  setup.program_path = running_program();
  setup.account_site = options.account_site;
  setup.package_managed = options.package_managed;
  return std::make_unique<Updater>(std::move(setup));
}

// Returns the exit status, so that run_application can report and leave in one statement.
int startup_failed(const std::string& message) {
  std::cerr << message << "\n";
  std::cerr.flush();
  return 101;
}

}  // namespace

void post_to_window_thread(std::function<void()> task) {
  // Default priority, not idle priority, puts tasks level with ordinary events and ahead of GTK's
  // redraws, so a busy window does not hold them back.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(task)), free_posted);
}

// False on every thread until run_application has recorded the id, as a default id matches no
// running thread.
bool on_window_thread() { return std::this_thread::get_id() == g_window_thread; }

void GtkAppHandle::emit(const std::string& event, const json::Value& payload) {
  deliver_event(*shell_, "", event, payload, "");
}

void GtkAppHandle::emit_to(const std::string& label, const std::string& event, const json::Value& payload) {
  // An empty label would mean every window.
  if (label.empty()) return;
  // The empty source marks the event as coming from the host and not from a window.
  deliver_event(*shell_, label, event, payload, "");
}

void GtkAppHandle::run_on_window_thread(std::function<void()> task) { post_to_window_thread(std::move(task)); }

std::string GtkAppHandle::app_version() const { return shell_->context.config.version; }

std::string GtkAppHandle::shell_version() const {
  std::string out;
  for (guint part : {webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version()}) {
    // Sixteen characters hold any 32-bit number, which has ten digits at most, so the conversion
    // cannot run out of room. Parts 2, 40 and 1 give "2.40.1".
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, part).ptr;
    if (!out.empty()) out += '.';
    out.append(digits, end);
  }
  return out;
}

void GtkAppHandle::exit(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  Shell* shell = shell_;
  // Returns at once; the loop ends on a later turn. The status is stored on the window thread
  // before the quit, so run_application reads it after the loop.
  post_to_window_thread([shell, status] {
    shell->exit_status = status;
    if (shell->loop) g_main_loop_quit(shell->loop);
  });
}

namespace {

// Hands `start` the one call that answers, on the window thread, and waits
// here for that answer; an answer that can never come is `lost`'s.
template <class T>
T wait_for_window_thread(std::function<void(std::function<void(T)>)> start, std::function<T(const std::string&)> lost) {
  // Shared because std::function needs captures it can copy. When the last copy goes without an
  // answer, the promise breaks and the waiting get() throws, which leads to `lost`.
  auto promise = std::make_shared<std::promise<T>>();
  auto answer = promise->get_future();
  post_to_window_thread([start = std::move(start), promise] {
    start([promise](T given) {
      try {
        // A second answer throws here and is swallowed, so the first one stands.
        promise->set_value(std::move(given));
      } catch (const std::future_error&) {
        // Already abandoned at shutdown.
      }
    });
  });
  try {
    return answer.get();
  } catch (const std::future_error& e) {
    return lost(e.what());
  }
}

using Chosen = Result<std::optional<std::string>>;
using ShowDialog = std::function<void(std::function<void(std::optional<std::string>)>)>;

// Shows a dialog on the window thread and waits here for the user.
Chosen wait_for_dialog(bool stopped, ShowDialog show) {
  // Waiting here on the window thread would block the very loop that has to show the dialog.
  if (on_window_thread()) return fail("Dialog channel error: the window thread cannot wait for its own dialog");
  if (stopped) return fail("Dialog channel error: the application has ended");
  return wait_for_window_thread<Chosen>(
      [show = std::move(show)](std::function<void(Chosen)> done) {
        // Whatever the dialog gives counts as success, an empty optional too; errors come only
        // from the channel.
        show([done = std::move(done)](std::optional<std::string> chosen) { done(std::move(chosen)); });
      },
      [](const std::string& why) -> Chosen { return fail("Dialog channel error: " + why); });
}

}  // namespace

Result<std::optional<std::string>> GtkAppHandle::pick_path(const OpenDialogRequest& request) {
  return wait_for_dialog(stopped_, [request](auto done) { show_open_dialog(request, std::move(done)); });
}

Result<std::optional<std::string>> GtkAppHandle::save_path(const SaveDialogRequest& request) {
  return wait_for_dialog(stopped_, [request](auto done) { show_save_dialog(request, std::move(done)); });
}

Result<DrawnPage> GtkAppHandle::draw_page(const PageDrawing& request) {
  // The same two guards as in wait_for_dialog: no waiting on the window thread, and none once the
  // loop has ended.
  if (on_window_thread()) return fail("The page picture was not drawn: the window thread cannot wait for itself");
  if (stopped_) return fail("The page picture was not drawn: the application has ended");
  Shell* shell = shell_;
  return wait_for_window_thread<Result<DrawnPage>>(
      [shell, request](std::function<void(Result<DrawnPage>)> done) { draw_page_off_screen(*shell, request, std::move(done)); },
      [](const std::string& why) -> Result<DrawnPage> { return fail("The page picture was not drawn: " + why); });
}

// Set on the window thread and read by callers on others, hence the atomic.
void GtkAppHandle::stop() { stopped_ = true; }

}  // namespace ovra::window::gtk

namespace ovra::window {

int run_application(ShellOptions options) {
  using namespace gtk;
  g_window_thread = std::this_thread::get_id();
  choose_painting();

  auto context = create_context(page_files(), kContextStackBytes, options.before_context);
  if (!context) return startup_failed(context.error());
  if (options.hidden_window) hide_all_windows(context->config);

  auto key = make_invoke_key();
  if (!key) return startup_failed("error while running OvraDeck: " + key.error());

  // A hidden job's window is drawn in software (see open_view); without
  // this the engine still sets up 3D drawing of its own for the window in
  // this process, with a thread for each core, for nothing anyone sees.
  if (options.hidden_window) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);

  g_set_prgname(kAppIdentifier);
  g_set_application_name(kProductName);
  // GTK is given only the program's name, so its own option parsing cannot take or reject the
  // application's arguments.
  std::vector<std::string> gtk_args = {options.args.empty() ? std::string("ovradeck") : options.args[0]};
  std::vector<char*> argv;
  // These pointers lead into gtk_args, which must not grow or change while GTK reads them.
  for (auto& a : gtk_args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(gtk_args.size());
  char** argvp = argv.data();
  if (!gtk_init_check(&argc, &argvp)) return startup_failed("error while running OvraDeck: cannot open the display");

  auto shell = std::make_unique<Shell>();
  shell->context = std::move(*context);
  shell->handler = std::move(options.handler);
  shell->invoke_key = std::move(*key);
  shell->hidden = options.hidden_window;
  shell->job = options.job;
  shell->page_lost = std::move(options.page_lost);
  shell->memory_kills_at_start = memory_kills();
  shell->args = options.args;
  for (const auto& a : options.args)
    if (a == "--automation") shell->automation = true;
  if (const char* file = std::getenv(kTestConfigVariable); file && shell->automation) {
    auto text = read_whole_file(file);
    // Carries a read failure into the same result type, so one check below covers both an
    // unreadable file and unusable contents.
    auto test = text ? read_test_config(*text) : Result<TestConfig>(text.failure());
    if (!test) return startup_failed("error while running OvraDeck: the test configuration " + std::string(file) +
                                     " cannot be used: " + test.error());
    shell->test = std::move(*test);
  }
  // Comes after the test configuration, because the updater takes its key and CA file from there.
  shell->updater = make_updater(*shell, options);
  shell->app = std::make_shared<GtkAppHandle>(shell.get());
  shell->loop = g_main_loop_new(nullptr, FALSE);

  ensure_web_context(*shell);
  register_page_scheme(*shell);
  if (Status isolated = prepare_slide_isolation(*shell); !isolated)
    return startup_failed("error while running OvraDeck: " + isolated.error());
  if (shell->automation) allow_automation(*shell);
  if (!open_main_window(*shell)) return startup_failed("error while running OvraDeck: the main window could not be made");

  if (options.setup) options.setup(shell->app);
  // With no view left after setup the loop is skipped, and the program goes straight to its
  // ending.
  if (!shell->views.empty()) g_main_loop_run(shell->loop);

  // Stop comes first, so that new requests fail at once; the two calls after it then release the
  // threads already waiting.
  shell->app->stop();
  abandon_open_dialogs();
  abandon_page_drawings(*shell);
  int status = shell->exit_status;
  std::fflush(stdout);
  std::fflush(stderr);
  // The shell stays: command tasks may still hold the application handle
  // and post to it while the process ends.
  shell.release();
  return status;
}

}  // namespace ovra::window
