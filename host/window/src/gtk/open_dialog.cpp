// The system's open and save dialogs, shown on the window thread without a
// nested loop, so pages and other commands keep running while the user
// chooses.
#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "ovra/window/dialog_patterns.h"
#include "shell_state.h"

namespace ovra::window::gtk {

namespace {

// One dialog awaiting its answer. It holds the reference that gtk_file_chooser_native_new
// returned, and is freed once, either by finish or by abandon_open_dialogs; both take it out of
// g_pending first.
struct Pending {
  GtkFileChooserNative* dialog = nullptr;
  std::function<void(std::optional<std::string>)> done;
};

std::vector<Pending*> g_pending;

// The callback is moved out because deleting the entry would destroy it, and it runs last: by then
// the entry is off the list and freed, so a callback that opens another dialog or abandons the
// rest cannot meet it.
void finish(Pending* p, std::optional<std::string> chosen) {
  g_pending.erase(std::remove(g_pending.begin(), g_pending.end(), p), g_pending.end());
  auto done = std::move(p->done);
  g_object_unref(p->dialog);
  delete p;
  done(std::move(chosen));
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::optional<std::string> chosen;
  // Any other response, such as cancelling or closing the dialog, leaves the result empty, as does
  // an accepted choice that has no local file name.
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = std::string(name);
      g_free(name);
    }
  }
  finish(static_cast<Pending*>(data), std::move(chosen));
}

}  // namespace

namespace {

// The chooser takes ownership of each filter added, so none is released here. A file matches a
// filter if any one of its patterns fits. The first filter starts out selected; an empty list
// leaves the chooser unfiltered.
void add_filters(GtkFileChooser* chooser, const std::vector<DialogFilter>& filters) {
  GtkFileFilter* first = nullptr;
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
    if (!first) first = filter;
  }
  if (first) gtk_file_chooser_set_filter(chooser, first);
}

// Takes over the caller's reference to the dialog and returns at once; the answer arrives later
// through on_response.
void show(GtkFileChooserNative* dialog, std::function<void(std::optional<std::string>)> done) {
  auto* pending = new Pending{dialog, std::move(done)};
  g_pending.push_back(pending);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void show_open_dialog(const OpenDialogRequest& request, std::function<void(std::optional<std::string>)> done) {
  bool folder = request.pick == OpenDialogRequest::Pick::folder;
  // No owner window, starting folder or file name: the system decides.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      request.title.c_str(), nullptr, folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  add_filters(chooser, request.filters);
  show(dialog, std::move(done));
}

void show_save_dialog(const SaveDialogRequest& request, std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(request.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, request.filters);
  if (request.folder) gtk_file_chooser_set_current_folder(chooser, request.folder->c_str());
  // Only a suggestion in the name field: the file need not exist yet.
  if (request.file_name) gtk_file_chooser_set_current_name(chooser, request.file_name->c_str());
  show(dialog, std::move(done));
}

// Walks a copy of the list, since erasing from g_pending while iterating over it would invalidate
// the loop.
void abandon_open_dialogs() {
  // Dropping the callbacks breaks the waiting commands' channels.
  for (Pending* p : std::vector<Pending*>(g_pending)) {
    g_pending.erase(std::remove(g_pending.begin(), g_pending.end(), p), g_pending.end());
    // Disconnected before the dialog is destroyed, so that no late response reaches on_response
    // with a deleted entry.
    g_signal_handlers_disconnect_by_data(p->dialog, p);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(p->dialog));
    g_object_unref(p->dialog);
    delete p;
  }
}

}  // namespace ovra::window::gtk
