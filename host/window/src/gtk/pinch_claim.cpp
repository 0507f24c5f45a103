// The main view's touchpad pinch zooms the slide on the canvas, never the
// page: the window takes the gesture before the web view's own zoom hears
// it and hands each step of scale to the page as Ctrl wheels at the
// pointer (see pinch.h).
#include <gtk/gtk.h>

#include <cmath>
#include <memory>

#include "ovra/window/pinch.h"
#include "shell_state.h"

namespace ovra::window::gtk {

namespace {

struct PinchClaim {
  ShellView* view = nullptr;
  // The scale the last step reached; a gesture reports its scale from its start.
  double last = 1.0;
};

// The view's own origin on the screen, for the pointer's place in it.
void view_origin(GtkWidget* widget, int& x, int& y) {
  x = 0;
  y = 0;
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return;
  gdk_window_get_origin(window, &x, &y);
  if (!gtk_widget_get_has_window(widget)) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    x += a.x;
    y += a.y;
  }
}

void hand_to_page(ShellView& view, double root_x, double root_y, double step) {
  const char* uri = webkit_web_view_get_uri(view.view);
  if (!uri || origin_of(uri) != kAppOrigin) return;
  auto deltas = pinch_wheel_deltas(step);
  if (deltas.empty()) return;
  int ox = 0;
  int oy = 0;
  view_origin(GTK_WIDGET(view.view), ox, oy);
  std::string script = pinch_wheel_script(root_x - ox, root_y - oy, deltas);
  webkit_web_view_evaluate_javascript(view.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// The claimed view; touched on the window thread only.
PinchClaim* claimed = nullptr;

bool on_claimed_view(GdkEvent* event) {
  if (!claimed || !event->any.window) return false;
  GdkWindow* top = gtk_widget_get_window(claimed->view->window);
  return top && gdk_window_get_toplevel(event->any.window) == top;
}

void take_pinch(PinchClaim& claim, const GdkEventTouchpadPinch& pinch) {
  switch (pinch.phase) {
    case GDK_TOUCHPAD_GESTURE_PHASE_BEGIN:
      claim.last = 1.0;
      break;
    case GDK_TOUCHPAD_GESTURE_PHASE_UPDATE:
      if (std::isfinite(pinch.scale) && pinch.scale > 0 && claim.last > 0) {
        hand_to_page(*claim.view, pinch.x_root, pinch.y_root, pinch.scale / claim.last);
        claim.last = pinch.scale;
      }
      break;
    default:
      claim.last = 1.0;
      break;
  }
}

// Every event passes here before the toolkit hands it to any widget, so
// the pinch is taken before the web view's own zoom can see it.
void on_any_event(GdkEvent* event, gpointer) {
  if (event->type == GDK_TOUCHPAD_PINCH && on_claimed_view(event)) {
    take_pinch(*claimed, event->touchpad_pinch);
    return;
  }
  gtk_main_do_event(event);
}

}  // namespace

void claim_pinch(ShellView& view) {
  gtk_widget_add_events(GTK_WIDGET(view.view), GDK_TOUCHPAD_GESTURE_MASK);
  delete claimed;
  claimed = new PinchClaim{&view, 1.0};
  // A window that goes takes its claim along; later pinches go their own way.
  g_object_weak_ref(G_OBJECT(view.window), [](gpointer, GObject*) {
    delete claimed;
    claimed = nullptr;
  }, nullptr);
  gdk_event_handler_set(on_any_event, nullptr, nullptr);
}

// A pinch made of the events a touchpad sends, given to the toolkit as if
// it came from the device, so it travels the road a real one does.
Status feed_test_pinch(ShellView& view, double x, double y, const std::vector<double>& scales) {
  GtkWidget* widget = GTK_WIDGET(view.view);
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return fail("The window is not shown");
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  int ox = 0;
  int oy = 0;
  view_origin(widget, ox, oy);
  int wx = 0;
  int wy = 0;
  gdk_window_get_origin(window, &wx, &wy);
  auto send = [&](GdkTouchpadGesturePhase phase, double scale) {
    GdkEvent* e = gdk_event_new(GDK_TOUCHPAD_PINCH);
    e->touchpad_pinch.window = GDK_WINDOW(g_object_ref(window));
    e->touchpad_pinch.send_event = TRUE;
    e->touchpad_pinch.phase = phase;
    e->touchpad_pinch.n_fingers = 2;
    e->touchpad_pinch.time = GDK_CURRENT_TIME;
    e->touchpad_pinch.x_root = ox + x;
    e->touchpad_pinch.y_root = oy + y;
    e->touchpad_pinch.x = ox + x - wx;
    e->touchpad_pinch.y = oy + y - wy;
    e->touchpad_pinch.scale = scale;
    if (pointer) gdk_event_set_device(e, pointer);
    // Queued as the device's own events are, and so taken the same way.
    gdk_event_put(e);
    gdk_event_free(e);
  };
  send(GDK_TOUCHPAD_GESTURE_PHASE_BEGIN, 1.0);
  for (double s : scales) send(GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, s);
  send(GDK_TOUCHPAD_GESTURE_PHASE_END, scales.empty() ? 1.0 : scales.back());
  return Status();
}

}  // namespace ovra::window::gtk
