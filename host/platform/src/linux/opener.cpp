/*
 * Opens addresses in the user's default applications and shows items in the file manager. Programs
 * described by desktop files are launched through GIO with their standard streams on /dev/null;
 * the file manager is asked over the session bus. Opening a web address goes a step further and
 * watches the launched process for a short while, so that a browser which fails at once is
 * reported instead of passing for a success.
 */
#include "ovra/platform/opener.h"

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "glib_ptr.h"
#include "ovra/io_error.h"
#include "session_bus.h"

namespace ovra::platform {
namespace {

// Showing an item may start the file manager first.
constexpr int kShowItemTimeoutMs = 10000;

// Closes the descriptor when it goes.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// How a launcher that has ended ended, once it has, within `limit`; it is
// reaped either way, now or by the main loop when it ends.
std::optional<int> ended_within(GPid pid, std::chrono::milliseconds limit) {
  int status = 0;
  // A pidfd becomes readable when its process ends, so poll sleeps until then or until the limit.
  // Where none can be had, the wait is skipped and the process is checked just once.
  Fd watch{static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))};
  if (watch.fd >= 0) {
    pollfd p{watch.fd, POLLIN, 0};
    while (::poll(&p, 1, static_cast<int>(limit.count())) < 0 && errno == EINTR) {
    }
  }
  pid_t got;
  while ((got = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (got == pid) return status;
  // Not reaped above, so the main loop is left to do it; without this the ended child would stay a
  // zombie.
  g_child_watch_add(pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
  return std::nullopt;
}

// Takes a raw wait status, not an exit code: a program that exits with 3 gives "status 3", one
// killed by SIGKILL gives "signal 9".
std::string ending_text(int status) {
  if (WIFEXITED(status)) return "status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

class DesktopOpener final : public Opener {
 public:
  Status open_address(const std::string& uri) override {
    ObjectPtr<GFile> file(g_file_new_for_uri(uri.c_str()));
    GError* raw = nullptr;
    ObjectPtr<GAppInfo> app(g_file_query_default_handler(file.get(), nullptr, &raw));
    ErrorPtr err(raw);
    if (!app) return fail(err ? err->message : "no application is registered for " + uri);

    // The address goes to the application as it was given, one argument.
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    gboolean started = FALSE;
    // GLib wants a null error before each call, and err already owns any earlier one.
    raw = nullptr;
    if (G_IS_DESKTOP_APP_INFO(app.get())) {
      // The program must not write into our output, nor keep a pipe of
      // ours open after we have ended.
      Fd null{::open("/dev/null", O_RDWR | O_CLOEXEC)};
      if (null.fd < 0) return fail(last_os_error());
      started = g_desktop_app_info_launch_uris_as_manager_with_fds(
          G_DESKTOP_APP_INFO(app.get()), &uris, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
          null.fd, null.fd, null.fd, &raw);
    } else {
      started = g_app_info_launch_uris(app.get(), &uris, nullptr, &raw);
    }
    err.reset(raw);
    if (!started) return fail(err ? err->message : "the application for " + uri + " did not start");
    return {};
  }

  Status open_web_address(const std::string& uri, std::chrono::milliseconds settle) override {
    // The scheme's own handler: the content type of an address on the web
    // would be asked of the network.
    const std::string scheme = uri.substr(0, uri.find(':'));
    ObjectPtr<GAppInfo> app(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
    if (!app) return fail("there is no web browser set up on this computer");
    // Only a desktop application can report its process id here, so other kinds are started
    // without the watch.
    if (!G_IS_DESKTOP_APP_INFO(app.get())) return open_address(uri);
    const char* name = g_app_info_get_display_name(app.get());
    const std::string browser = name && *name ? name : "the web browser";

    Fd null{::open("/dev/null", O_RDWR | O_CLOEXEC)};
    if (null.fd < 0) return fail(last_os_error());
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    GPid pid = 0;
    auto keep_pid = [](GDesktopAppInfo*, GPid child, gpointer into) { *static_cast<GPid*>(into) = child; };
    GError* raw = nullptr;
    // DO_NOT_REAP_CHILD leaves the exit status for ended_within to collect, and with it the duty
    // to reap. keep_pid stores the process id in pid during the call.
    gboolean started = g_desktop_app_info_launch_uris_as_manager_with_fds(
        G_DESKTOP_APP_INFO(app.get()), &uris, nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, keep_pid, &pid,
        null.fd, null.fd, null.fd, &raw);
    ErrorPtr err(raw);
    if (!started) return fail(err ? err->message : browser + " did not start");
    // pid keeps its 0 when the launch reported no process, so there is nothing to watch.
    if (pid <= 0) return {};
    std::optional<int> status = ended_within(pid, settle);
    // Still running after settle is a success, and so is a quick exit with 0, as when a launcher
    // passes the address to a browser already open. An exit with 1 or a signal is a failure.
    if (!status || (WIFEXITED(*status) && WEXITSTATUS(*status) == 0)) return {};
    return fail(browser + " stopped at once (" + ending_text(*status) + ")");
  }

  Status show_item(const std::string& uri) override {
    const char* items[] = {uri.c_str(), nullptr};
    auto reply = call_on_session_bus("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                     "org.freedesktop.FileManager1", "ShowItems",
                                     g_variant_new("(^ass)", items, ""), nullptr, kShowItemTimeoutMs);
    if (!reply) return reply.failure();
    // The answer carries nothing of use, but it is ours to release.
    g_variant_unref(*reply);
    return {};
  }

  std::string folder_opener_name() override {
    ObjectPtr<GAppInfo> app(g_app_info_get_default_for_type("inode/directory", FALSE));
    const char* exe = app ? g_app_info_get_executable(app.get()) : nullptr;
    if (!exe || !*exe) return "the file manager";
    // Copied because exe belongs to app. "/usr/bin/files" gives "files", and a name without a
    // slash is returned whole.
    std::string name = exe;
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
  }
};

}  // namespace

Opener& system_opener() {
  static DesktopOpener* opener = new DesktopOpener();
  return *opener;
}

}  // namespace ovra::platform
