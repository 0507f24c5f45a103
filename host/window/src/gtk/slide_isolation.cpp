// Holds every slide frame of every view to what the shell allows it: the
// engine's rule list that blocks each network load below the top page,
// and the canvas bridge and the show's relay each in a script world of
// its own.
#include <filesystem>
#include <iostream>
#include <string>

#include "ovra/window/slide_frames.h"
#include "shell_state.h"

namespace ovra::window::gtk {

namespace {

// Beside the engine's own caches, else a folder made for this run.
std::string rules_folder(bool spare) {
  if (!spare) return (std::filesystem::path(g_get_user_cache_dir()) / kAppIdentifier / "webview" / "content-rules").string();
  gchar* made = g_dir_make_tmp("ovradeck-rules-XXXXXX", nullptr);
  std::string out = made ? made : "";
  g_free(made);
  return out;
}

void compile_rules(Shell& shell, bool spare);

// No page loads before its frames are held to the rules: a slide shown
// before them could reach out.
void rules_ready(Shell& shell) {
  for (auto& [view, address] : shell.awaiting_rules) {
    webkit_user_content_manager_add_filter(view->content, shell.slide_rules);
    webkit_web_view_load_uri(view->view, address.c_str());
  }
  shell.awaiting_rules.clear();
}

void compiled(GObject* store, GAsyncResult* result, gpointer data) {
  auto* compiling = static_cast<std::pair<Shell*, bool>*>(data);
  Shell& shell = *compiling->first;
  const bool spare = compiling->second;
  delete compiling;
  GError* error = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
  g_object_unref(store);
  if (filter) {
    shell.slide_rules = filter;
    rules_ready(shell);
    return;
  }
  std::string why = error ? error->message : "the engine gave no reason";
  if (error) g_error_free(error);
  if (!spare) {
    compile_rules(shell, true);
    return;
  }
  std::cerr << "error while running OvraDeck: the rules that keep slides off the network could not be made: " << why
            << "\n";
  shell.exit_status = 1;
  g_main_loop_quit(shell.loop);
}

void compile_rules(Shell& shell, bool spare) {
  const std::string folder = rules_folder(spare);
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder.c_str());
  const std::string rules = slide_frame_rules();
  GBytes* bytes = g_bytes_new(rules.data(), rules.size());
  webkit_user_content_filter_store_save(store, "slide-frames", bytes, nullptr, compiled,
                                        new std::pair<Shell*, bool>(&shell, spare));
  g_bytes_unref(bytes);
}

}  // namespace

Status prepare_slide_isolation(Shell& shell) {
  auto key = make_invoke_key();
  if (!key) return key.failure();
  shell.canvas_key = std::move(*key);
  auto script = canvas_bridge_script(shell.context.page_files, shell.canvas_key);
  if (!script) return script.failure();
  shell.canvas_script = std::move(*script);
  auto show = show_bridge_script(shell.context.page_files, shell.canvas_key);
  if (!show) return show.failure();
  shell.show_script = std::move(*show);
  compile_rules(shell, false);
  return {};
}

void isolate_and_load(ShellView& view, const std::string& address) {
  Shell& shell = *view.shell;
  // In every frame, from document start: the bridge itself stays silent
  // outside a slide shown by one of our pages.
  WebKitUserScript* bridge =
      webkit_user_script_new_for_world(shell.canvas_script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kCanvasWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(view.content, bridge);
  webkit_user_script_unref(bridge);
  WebKitUserScript* show =
      webkit_user_script_new_for_world(shell.show_script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kShowWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(view.content, show);
  webkit_user_script_unref(show);
  shell.awaiting_rules.emplace_back(&view, address);
  if (shell.slide_rules) rules_ready(shell);
}

}  // namespace ovra::window::gtk
