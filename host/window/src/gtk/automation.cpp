// Lets WebKitWebDriver drive the main window when the program was started
// with "--automation": the session is told who we are and gets our main
// view, which was made controlled by automation.
#include "shell_state.h"

namespace ovra::window::gtk {

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  return shell->views.empty() ? nullptr : shell->views.front()->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell->context.config.product_name.c_str());
  const SemVer& v = shell->context.package.version;
  webkit_application_info_set_version(info, static_cast<guint64>(v.major), static_cast<guint64>(v.minor),
                                      static_cast<guint64>(v.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), shell);
}

}  // namespace

void allow_automation(Shell& shell) {
  webkit_web_context_set_automation_allowed(shell.web_context, TRUE);
  g_signal_connect(shell.web_context, "automation-started", G_CALLBACK(on_automation_started), &shell);
}

}  // namespace ovra::window::gtk
