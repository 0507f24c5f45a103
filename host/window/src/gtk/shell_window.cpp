// The shell's windows: each a toplevel holding one web view on the shared
// web context, kept on our pages, with the page API in its top frame.
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>
#include <filesystem>
#include <iostream>

#include "ovra/files.h"
#include "ovra/window/page_api.h"
#include "ovra/window/painting.h"
#include "ovra/window/slide_frames.h"
#include "ovra/window/spell_languages.h"
#include "shell_state.h"

namespace ovra::window::gtk {

namespace {

std::string app_folder(const char* base) { return (std::filesystem::path(base) / kAppIdentifier).string(); }

// Pages of ours only. A test driven through WebDriver may also open pages
// of the loopback address, to show that such a page reaches nothing.
bool may_show(const Shell& shell, const char* uri) {
  if (!uri) return false;
  std::string origin = origin_of(uri);
  if (origin == kAppOrigin) return true;
  return shell.automation && origin.rfind("http://127.0.0.1:", 0) == 0;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* view = static_cast<ShellView*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  if (may_show(*view->shell, uri)) return FALSE;
  std::cerr << "[ovradeck] the window stays on its page instead of showing " << (uri ? uri : "") << "\n";
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A job's pages are the first processes the system ends when memory runs
// out: the program then still writes why the job failed, which it cannot
// once it is ended itself. Raising the score of one's own children needs
// no privilege.
void put_pages_first_when_memory_runs_out() {
  const std::string self = std::to_string(::getpid());
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    auto stat = read_whole_file((entry.path() / "stat").string());
    if (!stat) continue;
    // "pid (name) state ppid ...": the name may hold spaces and brackets.
    const size_t open = stat->find('('), close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    const std::string name = stat->substr(open + 1, close - open - 1);
    std::istringstream rest(stat->substr(close + 1));
    std::string state, parent;
    rest >> state >> parent;
    if (parent != self || !name.starts_with("WebKitWebProces")) continue;
    std::ofstream(entry.path() / "oom_score_adj") << "1000\n";
  }
}

// A new document starts with no listeners and no files in pieces: the old
// page's went with it.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* view = static_cast<ShellView*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  view->listening.clear();
  view->pieces->clear();
  if (view->shell->job) put_pages_first_when_memory_runs_out();
}

// The page went away unasked: what the program can still do about it is
// the host's to decide.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* view = static_cast<ShellView*>(data);
  Shell& shell = *view->shell;
  std::string what;
  if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) what = "its page used more memory than it may";
  else if (memory_kills() > shell.memory_kills_at_start) what = "the computer ran out of memory";
  else what = "its page stopped unexpectedly";
  std::cerr << "[ovradeck] the page of the window \"" << view->label << "\" ended: " << what << "\n";
  if (shell.page_lost) shell.page_lost(what, shell.app);
}

// The engine's own menu never shows, for the page or any frame in it: the
// page draws the program's menus from the document's contextmenu event,
// which still reaches it.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;
}

// Scripts never read the clipboard. Slide frames run in the same view and
// would read it unasked; the page's Paste tells the person to press Ctrl+V,
// which the engine carries out itself.
//
// The microphone is for recording narration on our own page: audio only,
// never a camera or the screen. The engine itself refuses it to sandboxed
// slide frames before asking.
gboolean on_permission_request(WebKitWebView* web_view, WebKitPermissionRequest* request, gpointer) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const char* uri = webkit_web_view_get_uri(web_view);
    const bool ours = uri && origin_of(uri) == kAppOrigin;
    if (ours && webkit_user_media_permission_is_for_audio_device(media) &&
        !webkit_user_media_permission_is_for_video_device(media) &&
        !webkit_user_media_permission_is_for_display_device(media)) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    return TRUE;
  }
  if (!WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return FALSE;
  webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace

void set_features(WebKitSettings* settings, std::span<const char* const> names, gboolean on) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const std::string_view id = webkit_feature_get_identifier(feature);
    for (const char* name : names)
      if (id == name) webkit_settings_set_feature_enabled(settings, feature, on);
  }
  webkit_feature_list_unref(features);
}

namespace {

struct MinSize {
  int width;
  int height;
};

// Without a window manager nobody enforces the size hints, so the window
// grows itself back.
gboolean on_configure_min(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  auto* min = static_cast<const MinSize*>(data);
  if (event->width < min->width || event->height < min->height)
    gtk_window_resize(GTK_WINDOW(widget), std::max(event->width, min->width), std::max(event->height, min->height));
  return FALSE;
}

WebKitWebContext* make_web_context() {
  // Web storage lives under the data folder so page settings survive a
  // restart; the caches go where caches go.
  std::string data = (std::filesystem::path(app_folder(g_get_user_data_dir())) / "webview").string();
  std::string cache = (std::filesystem::path(app_folder(g_get_user_cache_dir())) / "webview").string();
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Speaker notes and comments are prose; the page turns the checking off
  // for the code panes and follows the Review tab's switch.
  std::vector<std::string> names;
  for (const gchar* const* at = g_get_language_names(); at && *at; ++at) names.emplace_back(*at);
  std::vector<std::string> languages = spell_languages(names, system_has_dictionary);
  std::vector<const gchar*> list;
  for (const auto& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  webkit_web_context_set_spell_checking_languages(context, list.data());
  return context;
}

}  // namespace

namespace {

// The number after `key` in a file of "name value" lines, if there is one.
std::optional<uint64_t> counted(const std::string& file, std::string_view key) {
  auto text = read_whole_file(file);
  if (!text) return std::nullopt;
  for (size_t at = 0; at < text->size();) {
    size_t end = text->find('\n', at);
    if (end == std::string::npos) end = text->size();
    std::string_view line(text->data() + at, end - at);
    if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ' ') {
      uint64_t n = 0;
      std::from_chars(line.data() + key.size() + 1, line.data() + line.size(), n);
      return n;
    }
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace

// The count of the memory control group the program runs in, which its
// pages share, when it is one of its own: kills elsewhere on the machine
// are not counted then. Else the whole system's.
uint64_t memory_kills() {
  if (auto groups = read_whole_file("/proc/self/cgroup")) {
    std::istringstream lines(*groups);
    for (std::string line; std::getline(lines, line);) {
      const size_t first = line.find(':'), second = line.find(':', first + 1);
      if (first == std::string::npos || second == std::string::npos) continue;
      const std::string controllers = line.substr(first + 1, second - first - 1);
      const std::string path = line.substr(second + 1);
      if (path == "/" || path.empty()) continue;
      if (controllers == "memory") {
        if (auto n = counted("/sys/fs/cgroup/memory" + path + "/memory.oom_control", "oom_kill")) return *n;
      } else if (controllers.empty()) {
        for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
          if (auto n = counted(root + path + "/memory.events", "oom_kill")) return *n;
        }
      }
    }
  }
  return counted("/proc/vmstat", "oom_kill").value_or(0);
}

void ensure_web_context(Shell& shell) {
  if (!shell.web_context) shell.web_context = make_web_context();
}

ShellView* open_view(Shell& shell, const ViewSpec& spec) {
  auto* view = new ShellView();
  view->shell = &shell;
  view->label = spec.label;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  attach_host_channel(*view, content);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  const char* console = std::getenv(kPageConsoleVariable);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, console && std::string_view(console) == "1");
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  // No view connects or looks a name up for what a slide only might load.
  set_features(settings, kSpeculativeFeatures, FALSE);
  // Narration is recorded in the page.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  // Without a GPU a slide's 2D canvas is drawn on the CPU, as the engine's
  // tiles are (see choose_painting).
  if (system_draws_in_software()) webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
  // A test run has no microphone: under automation, and only when the test
  // asks, the engine's own test device stands in for one.
  static constexpr const char* kTestDevices[] = {"MockCaptureDevices"};
  if (shell.automation && std::getenv(kTestMicrophoneVariable)) set_features(settings, kTestDevices, TRUE);
  // A hidden job's window is never seen: the engine draws it in software,
  // without a 3D context in either process for a page nobody looks at.
  if (!spec.visible) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // The engine's own rule stays: sound starts only after a press. With
  // autoplay allowed, a slide's own autoplaying audio would sound from the
  // canvas, its thumbnail and the side preview at once; a deck whose
  // narration is set to play by itself shows its prompt when the engine
  // refuses.
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND, nullptr);
  view->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context,
                                            "user-content-manager", content, "settings", settings,
                                            "website-policies", policies,
                                            "is-controlled-by-automation", shell.automation ? TRUE : FALSE, nullptr));
  g_object_unref(policies);
  g_object_unref(settings);
  view->content = content;
  g_signal_connect(view->view, "decide-policy", G_CALLBACK(on_decide_policy), view);
  g_signal_connect(view->view, "load-changed", G_CALLBACK(on_load_changed), view);
  g_signal_connect(view->view, "context-menu", G_CALLBACK(on_context_menu), view);
  g_signal_connect(view->view, "permission-request", G_CALLBACK(on_permission_request), view);
  g_signal_connect(view->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), view);

  // A hidden job's page still renders at full size with its timers and
  // animation frames running: an offscreen toplevel has no window on the
  // screen and no taskbar button, yet the view inside it counts as shown.
  GtkWidget* window = spec.visible ? gtk_window_new(GTK_WINDOW_TOPLEVEL) : gtk_offscreen_window_new();
  view->window = window;
  gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), spec.width, spec.height);
  gtk_window_set_resizable(GTK_WINDOW(window), spec.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), spec.decorations);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), spec.skip_taskbar);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window), spec.skip_taskbar);
  gtk_window_set_accept_focus(GTK_WINDOW(window), spec.focus);
  gtk_window_set_focus_on_map(GTK_WINDOW(window), spec.focus);
  if (spec.min_width > 0 || spec.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = spec.min_width;
    hints.min_height = spec.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    auto* min = new MinSize{spec.min_width, spec.min_height};
    g_signal_connect_data(window, "configure-event", G_CALLBACK(on_configure_min), min,
                          [](gpointer data, GClosure*) { delete static_cast<MinSize*>(data); }, GConnectFlags(0));
  }
  if (!spec.visible) gtk_widget_set_size_request(window, spec.width, spec.height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view->view));
  shell.views.push_back(view);
  watch_window(*view);

  isolate_and_load(*view, spec.address);
  gtk_widget_show_all(window);
  if (spec.focus && spec.visible) gtk_widget_grab_focus(GTK_WIDGET(view->view));
  keep_in_sight(*view);
  return view;
}

ShellView* open_main_window(Shell& shell) {
  if (shell.context.config.windows.empty()) return nullptr;
  const WindowSpec& w = shell.context.config.windows.front();
  ViewSpec spec;
  spec.label = w.label;
  spec.address = std::string(kAppOrigin) + "/" + w.page;
  spec.title = w.title;
  spec.width = w.width;
  spec.height = w.height;
  spec.min_width = w.min_width;
  spec.min_height = w.min_height;
  spec.resizable = w.resizable;
  spec.decorations = w.decorations;
  spec.visible = w.visible;
  spec.focus = w.focus;
  spec.skip_taskbar = w.skip_taskbar;
  ShellView* view = open_view(shell, spec);
  if (view) claim_pinch(*view);
  return view;
}

}  // namespace ovra::window::gtk
