// Writes what one X window shows, or the whole screen, to a PNG file.
//
//   ovra-window-shot <out.png> [window id]
//
// The window id is decimal or 0x hex, as xdotool and xwininfo print it.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: ovra-window-shot <out.png> [window id]\n");
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "ovra-window-shot: cannot open the display\n");
    return 1;
  }
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* window = nullptr;
  if (argc == 3) {
    char* end = nullptr;
    unsigned long id = std::strtoul(argv[2], &end, 0);
    if (!end || *end != '\0' || id == 0) {
      std::fprintf(stderr, "ovra-window-shot: not a window id: %s\n", argv[2]);
      return 2;
    }
    window = gdk_x11_window_foreign_new_for_display(display, static_cast<Window>(id));
  } else {
    window = gdk_get_default_root_window();
  }
  if (!window) {
    std::fprintf(stderr, "ovra-window-shot: no such window\n");
    return 1;
  }
  int width = gdk_window_get_width(window);
  int height = gdk_window_get_height(window);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, width, height);
  if (!shot) {
    std::fprintf(stderr, "ovra-window-shot: the window could not be read (is it shown?)\n");
    return 1;
  }
  GError* error = nullptr;
  if (!gdk_pixbuf_save(shot, argv[1], "png", &error, nullptr)) {
    std::fprintf(stderr, "ovra-window-shot: %s\n", error->message);
    return 1;
  }
  std::printf("%s %dx%d\n", argv[1], width, height);
  return 0;
}
