// Opens plain X11 windows for the capture tests, each filled with one
// colour, and obeys a few commands on its standard input.
//
//   ovra-test-windows "Probe:200x100:255,0,0" "Hidden:120x90:0,0,255:unmapped" "Ours:100x100:0,255,0:pid=123"
//
// "plain" gives a window only the old WM_NAME, in Latin-1, as older
// programs do.
//
// Prints "ready {id} {id} ..." once every mapped window is mapped, in the
// order given. Then, per line: "close {id}", "iconify {id}"; each answers
// "done". It ends at the end of its input.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Spec {
  std::string title;
  unsigned width = 100, height = 100;
  unsigned r = 0, g = 0, b = 0;
  bool mapped = true;
  bool plain = false;
  long pid = getpid();
};

// UTF-8 of the first 256 code points to Latin-1.
std::string latin1(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0xC2 && c <= 0xC3 && i + 1 < utf8.size()) {
      out += static_cast<char>((c & 0x03) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

Spec parse(const std::string& text) {
  Spec s;
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, ':')) parts.push_back(part);
  s.title = parts.at(0);
  std::sscanf(parts.at(1).c_str(), "%ux%u", &s.width, &s.height);
  std::sscanf(parts.at(2).c_str(), "%u,%u,%u", &s.r, &s.g, &s.b);
  for (size_t i = 3; i < parts.size(); ++i) {
    if (parts[i] == "unmapped") s.mapped = false;
    if (parts[i] == "plain") s.plain = true;
    if (parts[i].rfind("pid=", 0) == 0) s.pid = std::atol(parts[i].c_str() + 4);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::cerr << "no display\n";
    return 1;
  }
  const int screen = DefaultScreen(d);
  Visual* visual = DefaultVisual(d, screen);
  const Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom net_pid = XInternAtom(d, "_NET_WM_PID", False);

  std::vector<Window> windows;
  std::set<Window> waiting;
  int x = 10;
  for (int i = 1; i < argc; ++i) {
    Spec s = parse(argv[i]);
    XSetWindowAttributes a{};
    a.background_pixel = (s.r * visual->red_mask / 255 & visual->red_mask) |
                         (s.g * visual->green_mask / 255 & visual->green_mask) |
                         (s.b * visual->blue_mask / 255 & visual->blue_mask);
    a.event_mask = StructureNotifyMask | ExposureMask;
    Window w = XCreateWindow(d, RootWindow(d, screen), x, 40, s.width, s.height, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWBackPixel | CWEventMask, &a);
    x += static_cast<int>(s.width) + 30;
    if (s.plain) {
      XStoreName(d, w, latin1(s.title).c_str());
    } else {
      XStoreName(d, w, s.title.c_str());
      XChangeProperty(d, w, net_name, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(s.title.data()), static_cast<int>(s.title.size()));
    }
    XChangeProperty(d, w, net_pid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&s.pid),
                    1);
    XClassHint hint{const_cast<char*>("ovra-test-windows"), const_cast<char*>("OvraTestWindows")};
    XSetClassHint(d, w, &hint);
    // A fixed size, so a window manager keeps the one asked for.
    XSizeHints* size = XAllocSizeHints();
    size->flags = PPosition | PSize | PMinSize | PMaxSize;
    size->min_width = size->max_width = static_cast<int>(s.width);
    size->min_height = size->max_height = static_cast<int>(s.height);
    XSetWMNormalHints(d, w, size);
    XFree(size);
    if (s.mapped) {
      XMapWindow(d, w);
      waiting.insert(w);
    }
    windows.push_back(w);
  }
  XFlush(d);
  // Mapped is painted: the server fills a window's background as it maps
  // it. A window manager's frame may keep the first expose from coming, so
  // either event counts.
  // A window manager still starting may drop a map request it was sent, so
  // a window left unmapped for a while is asked for again.
  while (!waiting.empty()) {
    while (XPending(d) && !waiting.empty()) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == Expose) waiting.erase(e.xexpose.window);
      if (e.type == MapNotify) waiting.erase(e.xmap.window);
    }
    if (waiting.empty()) break;
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    if (poll(&fd, 1, 500) == 0) {
      for (Window w : waiting) XMapWindow(d, w);
      XFlush(d);
    }
  }
  XSync(d, False);
  std::cout << "ready";
  for (Window w : windows) std::cout << " " << w;
  std::cout << std::endl;

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string verb;
    unsigned long id = 0;
    in >> verb >> id;
    if (verb == "close") XDestroyWindow(d, id);
    if (verb == "iconify") XIconifyWindow(d, id, screen);
    XSync(d, False);
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
    std::cout << "done" << std::endl;
  }
  XCloseDisplay(d);
  return 0;
}
