// What the tests and the start script need of the X server beyond xdotool:
//
//   ovra-xwindow shot <out.png> [window id]   what one window shows, or the
//                                             whole screen, as a PNG file
//   ovra-xwindow close <window id>            asks the window to close, the
//                                             way a window manager's close
//                                             button does (WM_DELETE_WINDOW)
//   ovra-xwindow painted <window id>          status 0 once the window shows
//                                             more than one colour
//   ovra-xwindow drawn <window id>            the same inside the frame a
//                                             window draws for itself
//   ovra-xwindow caption <window id>          status 0 once a caption row
//                                             is drawn at the top inside
//                                             that frame: words and buttons,
//                                             not one or two plain colours
//   ovra-xwindow pixel <window id> <x> <y>    prints the colour at that point
//                                             of the window as "r g b"
//   ovra-xwindow popups                       prints the ids of the popups on
//                                             the screen (menus, tooltips:
//                                             windows no window manager frames),
//                                             each with its kind: "menu",
//                                             "tooltip", ... (the end of its
//                                             _NET_WM_WINDOW_TYPE), or "popup"
//
// Window ids are decimal or 0x hex, as xdotool and xwininfo print them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool parse_id(const char* text, Window& out) {
  char* end = nullptr;
  unsigned long id = std::strtoul(text, &end, 0);
  if (!end || *end != '\0' || id == 0) {
    std::fprintf(stderr, "ovra-xwindow: not a window id: %s\n", text);
    return false;
  }
  out = static_cast<Window>(id);
  return true;
}

int shot(const char* file, const char* id_text) {
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* window = gdk_get_default_root_window();
  if (id_text) {
    Window id;
    if (!parse_id(id_text, id)) return 2;
    window = gdk_x11_window_foreign_new_for_display(display, id);
  }
  if (!window) {
    std::fprintf(stderr, "ovra-xwindow: no such window\n");
    return 1;
  }
  int width = gdk_window_get_width(window);
  int height = gdk_window_get_height(window);
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(window, 0, 0, width, height);
  if (!picture) {
    std::fprintf(stderr, "ovra-xwindow: the window could not be read (is it shown?)\n");
    return 1;
  }
  GError* error = nullptr;
  if (!gdk_pixbuf_save(picture, file, "png", &error, nullptr)) {
    std::fprintf(stderr, "ovra-xwindow: %s\n", error->message);
    return 1;
  }
  std::printf("%s %dx%d\n", file, width, height);
  return 0;
}

// How many colours the window shows from `left`, `top` on, across to `left`
// short of its right edge and down `height` rows (0: to `top` short of its
// bottom edge), counted up to `enough`; -1 when it cannot be read.
int colours(const char* id_text, int left, int top, int height, int enough) {
  Window id;
  if (!parse_id(id_text, id)) return -1;
  GdkWindow* window = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), id);
  if (!window) return -1;
  int width = gdk_window_get_width(window) - 2 * left;
  if (height == 0) height = gdk_window_get_height(window) - 2 * top;
  if (width <= 0 || height <= 0) return -1;
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(window, left, top, width, height);
  if (!picture) return -1;
  const guchar* pixels = gdk_pixbuf_read_pixels(picture);
  int stride = gdk_pixbuf_get_rowstride(picture);
  int channels = gdk_pixbuf_get_n_channels(picture);
  std::vector<guint32> seen;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      guint32 colour = (guint32{p[0]} << 16) | (guint32{p[1]} << 8) | p[2];
      if (std::find(seen.begin(), seen.end(), colour) != seen.end()) continue;
      seen.push_back(colour);
      if (static_cast<int>(seen.size()) >= enough) {
        g_object_unref(picture);
        return enough;
      }
    }
  }
  g_object_unref(picture);
  return static_cast<int>(seen.size());
}

// More than one colour in the window, or with `inset`, inside the band of
// that many pixels round its edge: a window that draws its own frame shows
// its border before the page inside it has painted anything.
int painted(const char* id_text, int inset) { return colours(id_text, inset, inset, 0, 2) >= 2 ? 0 : 1; }

// The band just inside the frame's top edge, where the page draws its
// caption row. The window taken anew for that row first shows the page as
// it was painted before, with the page's own panes up to the edge: a few
// plain colours there. The row's tab names and window buttons, drawn with
// smoothed edges, give far more.
int caption(const char* id_text) { return colours(id_text, 8, 8, 22, 64) >= 64 ? 0 : 1; }

int pixel(const char* id_text, const char* x_text, const char* y_text) {
  Window id;
  if (!parse_id(id_text, id)) return 2;
  int x = std::atoi(x_text);
  int y = std::atoi(y_text);
  GdkWindow* window = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), id);
  if (!window) return 1;
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(window, x, y, 1, 1);
  if (!picture) {
    std::fprintf(stderr, "ovra-xwindow: the window could not be read at %d,%d\n", x, y);
    return 1;
  }
  const guchar* p = gdk_pixbuf_read_pixels(picture);
  std::printf("%u %u %u\n", p[0], p[1], p[2]);
  return 0;
}

int close_window(const char* id_text) {
  Window id;
  if (!parse_id(id_text, id)) return 2;
  Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, id, False, NoEventMask, &event);
  XSync(x, False);
  return 0;
}

// A popup's kind, from the window type its toolkit gave it: "popup_menu",
// "tooltip", "dropdown_menu", ..., or "popup" when it has none.
std::string kind_of(Display* x, Window w) {
  Atom type_atom = XInternAtom(x, "_NET_WM_WINDOW_TYPE", True);
  if (type_atom == None) return "popup";
  Atom actual = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string kind = "popup";
  if (XGetWindowProperty(x, w, type_atom, 0, 1, False, XA_ATOM, &actual, &format, &items, &after, &data) == Success && data &&
      actual == XA_ATOM && format == 32 && items > 0) {
    char* name = XGetAtomName(x, reinterpret_cast<Atom*>(data)[0]);
    if (name) {
      const std::string full(name);
      const std::string prefix = "_NET_WM_WINDOW_TYPE_";
      kind = full.rfind(prefix, 0) == 0 ? full.substr(prefix.size()) : full;
      for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      XFree(name);
    }
  }
  if (data) XFree(data);
  return kind;
}

int popups() {
  Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 1;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a;
    // Window managers keep helper windows of their own off the screen.
    if (XGetWindowAttributes(x, children[i], &a) && a.override_redirect && a.map_state == IsViewable &&
        a.x + a.width > 0 && a.y + a.height > 0)
      std::printf("0x%lx %s\n", children[i], kind_of(x, children[i]).c_str());
  }
  if (children) XFree(children);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "usage: ovra-xwindow shot <out.png> [window id] | close <window id> | painted <window id> | drawn <window id> | caption <window id> | pixel <window id> <x> "
      "<y> | popups\n";
  if (argc < 2) {
    std::fputs(usage, stderr);
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "ovra-xwindow: cannot open the display\n");
    return 1;
  }
  if (std::strcmp(argv[1], "shot") == 0 && argc >= 3 && argc <= 4) return shot(argv[2], argc == 4 ? argv[3] : nullptr);
  if (std::strcmp(argv[1], "close") == 0 && argc == 3) return close_window(argv[2]);
  if (std::strcmp(argv[1], "painted") == 0 && argc == 3) return painted(argv[2], 0);
  if (std::strcmp(argv[1], "drawn") == 0 && argc == 3) return painted(argv[2], 8);
  if (std::strcmp(argv[1], "caption") == 0 && argc == 3) return caption(argv[2]);
  if (std::strcmp(argv[1], "pixel") == 0 && argc == 5) return pixel(argv[2], argv[3], argv[4]);
  if (std::strcmp(argv[1], "popups") == 0 && argc == 2) return popups();
  std::fputs(usage, stderr);
  return 2;
}
