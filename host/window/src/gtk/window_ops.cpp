// A window's own signals and the operations pages call on it.
//
// Closing asks the page first: while the page listens for the close
// request, the window's delete event is held and the page is told; the
// page then destroys the window itself, or keeps it (the close guard). A
// page that does not listen lets the window go at once.
#include <gtk/gtk.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "ovra/user_press.h"
#include "shell_state.h"

namespace ovra::window::gtk {

namespace {

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* view = static_cast<ShellView*>(data);
  if (!view->listens(kCloseRequestedEvent)) return FALSE;
  deliver_event(*view->shell, view->label, kCloseRequestedEvent, json::Value(), view->label);
  return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* view = static_cast<ShellView*>(data);
  Shell* shell = view->shell;
  auto& views = shell->views;
  views.erase(std::remove(views.begin(), views.end(), view), views.end());
  std::erase_if(shell->awaiting_rules, [view](const auto& waiting) { return waiting.first == view; });
  if (view->message_handler) g_signal_handler_disconnect(view->content, view->message_handler);
  view->message_handler = 0;
  deliver_event(*shell, "", kDestroyedEvent, json::Value(), view->label);

  // The presenter window is no use without the main window: the program
  // ends with it.
  if (view->label == "main") {
    for (ShellView* other : std::vector<ShellView*>(views)) gtk_widget_destroy(other->window);
  }
  if (views.empty() && shell->loop) g_main_loop_quit(shell->loop);
  // Signals of this destruction may still be on their way to the view.
  post_to_window_thread([view] {
    if (view->background) g_object_unref(view->background);
    g_object_unref(view->content);
    delete view;
  });
}

// A full-screen window covers its screen, and the window manager stacks it
// above every ordinary window there: another window of ours (the presenter
// window beside the audience display) would open or stay underneath it,
// where nobody can see it. With a second screen the other window goes to a
// screen the full-screen one does not cover; on a single screen it is held
// above it until it leaves full screen.
GdkMonitor* monitor_of(GtkWidget* window) {
  GdkWindow* gdk = gtk_widget_get_window(window);
  GdkDisplay* display = gtk_widget_get_display(window);
  return gdk ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display);
}

GdkMonitor* other_monitor(GdkDisplay* display, GdkMonitor* taken) {
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    if (m && m != taken) return m;
  }
  return nullptr;
}

void place_in_sight(ShellView& view, ShellView& full) {
  if (&view == &full || view.fullscreen || !gtk_widget_get_visible(view.window) ||
      GTK_IS_OFFSCREEN_WINDOW(view.window))
    return;
  GtkWindow* window = GTK_WINDOW(view.window);
  GdkMonitor* covered = monitor_of(full.window);
  GdkMonitor* elsewhere = other_monitor(gtk_widget_get_display(view.window), covered);
  if (elsewhere) {
    if (monitor_of(view.window) != covered) return;
    GdkRectangle area;
    gdk_monitor_get_workarea(elsewhere, &area);
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    gtk_window_move(window, area.x + std::max(0, (area.width - width) / 2),
                    area.y + std::max(0, (area.height - height) / 2));
    return;
  }
  gtk_window_set_keep_above(window, TRUE);
  view.kept_above = true;
  gtk_window_present(window);
}

void on_full_screen_changed(ShellView& full) {
  for (ShellView* other : full.shell->views) {
    if (other == &full) continue;
    if (full.fullscreen) {
      place_in_sight(*other, full);
    } else if (other->kept_above) {
      gtk_window_set_keep_above(GTK_WINDOW(other->window), FALSE);
      other->kept_above = false;
    }
  }
}

gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* view = static_cast<ShellView*>(data);
  bool was_full = view->fullscreen;
  view->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  view->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  if (view->fullscreen != was_full) on_full_screen_changed(*view);
  return FALSE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* view = static_cast<ShellView*>(data);
  if (event->width != view->width || event->height != view->height) {
    view->width = event->width;
    view->height = event->height;
    if (view->listens(kResizedEvent))
      deliver_event(*view->shell, view->label, kResizedEvent, json::Value{{"width", event->width}, {"height", event->height}},
                    view->label);
  }
  return FALSE;
}

gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  auto* view = static_cast<ShellView*>(data);
  bool in = event->in != 0;
  if (in != view->focused) {
    view->focused = in;
    if (view->listens(kFocusChangedEvent))
      deliver_event(*view->shell, view->label, kFocusChangedEvent, json::Value(in), view->label);
  }
  return FALSE;
}

gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* view = static_cast<ShellView*>(data);
  if (event->type == GDK_BUTTON_PRESS) {
    view->last_press = ShellView::Press{event->button, static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                                        event->time};
    if (event->button == GDK_BUTTON_PRIMARY) user_press_gate().note(UserPressGate::Clock::now());
  }
  return FALSE;
}

GdkWindowEdge gdk_edge(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::north: return GDK_WINDOW_EDGE_NORTH;
    case ResizeEdge::north_east: return GDK_WINDOW_EDGE_NORTH_EAST;
    case ResizeEdge::east: return GDK_WINDOW_EDGE_EAST;
    case ResizeEdge::south_east: return GDK_WINDOW_EDGE_SOUTH_EAST;
    case ResizeEdge::south: return GDK_WINDOW_EDGE_SOUTH;
    case ResizeEdge::south_west: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case ResizeEdge::west: return GDK_WINDOW_EDGE_WEST;
    case ResizeEdge::north_west: return GDK_WINDOW_EDGE_NORTH_WEST;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

}  // namespace

void watch_window(ShellView& view) {
  GtkWidget* w = view.window;
  g_signal_connect(w, "delete-event", G_CALLBACK(on_delete), &view);
  g_signal_connect(w, "destroy", G_CALLBACK(on_destroy), &view);
  g_signal_connect(w, "window-state-event", G_CALLBACK(on_state), &view);
  g_signal_connect(w, "configure-event", G_CALLBACK(on_configure), &view);
  g_signal_connect(w, "focus-in-event", G_CALLBACK(on_focus), &view);
  g_signal_connect(w, "focus-out-event", G_CALLBACK(on_focus), &view);
  g_signal_connect(view.view, "button-press-event", G_CALLBACK(on_press), &view);
}

void destroy_view(ShellView& view) { gtk_widget_destroy(view.window); }

void keep_in_sight(ShellView& view) {
  for (ShellView* other : view.shell->views) {
    if (other != &view && other->fullscreen) place_in_sight(view, *other);
  }
}

// Where the desktop does not composite, the frame is a thin border; a
// maximised or full-screen window has none.
constexpr const char* kCaptionCss =
    "window.ovra-caption.solid-csd { padding: 3px; box-shadow: none; }"
    "window.ovra-caption.solid-csd decoration { border: 1px solid rgba(0, 0, 0, 0.3); box-shadow: none; }"
    "window.ovra-caption.maximized, window.ovra-caption.fullscreen { padding: 0; }"
    "window.ovra-caption.maximized decoration, window.ovra-caption.fullscreen decoration { border: none; }";

Status install_caption(ShellView& view) {
  if (view.shell->test.refuse_titlebar || GTK_IS_OFFSCREEN_WINDOW(view.window)) return fail(kNoOwnCaption);
  if (view.caption_installed) return {};
  static bool styled = false;
  if (!styled) {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kCaptionCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    styled = true;
  }
  // A title row of our own makes GTK draw the window's frame itself: the
  // window manager's frame goes, and GTK keeps a resize border on every
  // edge and corner (a shadow where the desktop composites, the thin
  // border where it does not). The row stays hidden, taking not even a
  // pixel: the page draws the caption at the top of the view. GTK needs the
  // system window made anew for this; mapping it again keeps its place and
  // size.
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_no_show_all(row, TRUE);
  gtk_style_context_add_class(gtk_widget_get_style_context(view.window), "ovra-caption");
  bool mapped = gtk_widget_get_mapped(view.window);
  gtk_widget_unrealize(view.window);
  gtk_window_set_titlebar(GTK_WINDOW(view.window), row);
  if (mapped) gtk_widget_map(view.window);
  view.caption_installed = true;
  return {};
}

void set_background(ShellView& view, const Rgba& color) {
  GdkRGBA rgba{color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
  webkit_web_view_set_background_color(view.view, &rgba);
  // The window behind the view shows while it grows; it takes the same
  // colour so that no band of another colour flashes up. GTK's CSS reads
  // the alpha as a fraction, written here without the locale.
  char alpha[32];
  auto written = std::to_chars(alpha, alpha + sizeof alpha, color.alpha / 255.0, std::chars_format::fixed, 3);
  std::string css = "window { background-color: rgba(" + std::to_string(color.red) + ", " +
                    std::to_string(color.green) + ", " + std::to_string(color.blue) + ", " +
                    std::string(alpha, written.ptr) + "); }";
  if (!view.background) {
    view.background = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(view.window), GTK_STYLE_PROVIDER(view.background),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  gtk_css_provider_load_from_data(view.background, css.c_str(), -1, nullptr);
}

void begin_drag(ShellView& view, std::optional<ResizeEdge> edge) {
  GtkWindow* window = GTK_WINDOW(view.window);
  ShellView::Press press;
  if (view.last_press) {
    press = *view.last_press;
  } else {
    // No press seen yet: start from where the pointer is.
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view.window));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer) gdk_device_get_position(pointer, nullptr, &press.root_x, &press.root_y);
    press.button = 1;
    press.time = GDK_CURRENT_TIME;
  }
  if (edge)
    gtk_window_begin_resize_drag(window, gdk_edge(*edge), static_cast<gint>(press.button), press.root_x, press.root_y,
                                 press.time);
  else
    gtk_window_begin_move_drag(window, static_cast<gint>(press.button), press.root_x, press.root_y, press.time);
}

}  // namespace ovra::window::gtk
