// Screens and windows of an X11 desktop: RandR monitors, the window
// manager's client list, the EWMH and ICCCM properties, and pixels straight
// from the window, or from its Composite pixmap where the screen does not
// show all of it.
// Our headers come first: Xlib defines Status, None and Bool as macros.
#include "ovra/platform/screen_capture.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xrandr.h>
#include <xcb/xcb.h>

namespace ovra::platform {

namespace {

// Xlib hands every protocol error to one process-wide handler, and its
// default one ends the process. On our connections an error is ordinary (a
// window closes between two questions) and each call's own answer already
// says it failed, so errors there are only counted; errors on anyone else's
// connection (GDK's) go on to the handler that was there before.
struct ErrorRouter {
  std::mutex mutex;
  std::map<Display*, unsigned long> errors;
  XErrorHandler previous = nullptr;
};

ErrorRouter& router() {
  static ErrorRouter r;
  return r;
}

int route_error(Display* display, XErrorEvent* event) {
  ErrorRouter& r = router();
  XErrorHandler previous;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.errors.find(display);
    if (it != r.errors.end()) {
      ++it->second;
      return 0;
    }
    previous = r.previous;
  }
  return previous ? previous(display, event) : 0;
}

void take_errors_of(Display* display) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    XErrorHandler before = XSetErrorHandler(route_error);
    std::lock_guard<std::mutex> lock(router().mutex);
    router().previous = before;
  });
  std::lock_guard<std::mutex> lock(router().mutex);
  router().errors[display] = 0;
}

void release_errors_of(Display* display) {
  std::lock_guard<std::mutex> lock(router().mutex);
  router().errors.erase(display);
}

unsigned long errors_so_far(Display* display) {
  std::lock_guard<std::mutex> lock(router().mutex);
  auto it = router().errors.find(display);
  return it == router().errors.end() ? 0 : it->second;
}

// One property's items, as Xlib hands them: 32-bit items arrive as longs.
struct Property {
  Atom type = None;
  int format = 0;
  std::vector<unsigned char> bytes;  // format 8
  std::vector<unsigned long> items;  // format 32
};

std::optional<Property> read_property(Display* d, Window w, Atom name, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, name, 0, 1 << 20, False, type, &actual, &format, &count, &after, &data) != Success) {
    return std::nullopt;
  }
  if (actual == None) {
    if (data) XFree(data);
    return std::nullopt;
  }
  Property p;
  p.type = actual;
  p.format = format;
  if (format == 8) {
    p.bytes.assign(data, data + count);
  } else if (format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    p.items.assign(longs, longs + count);
  } else if (format == 16) {
    const auto* shorts = reinterpret_cast<const unsigned short*>(data);
    p.items.assign(shorts, shorts + count);
  }
  if (data) XFree(data);
  return p;
}

// The same, from a reply on the side connection (which may be null).
std::optional<Property> property_of(xcb_get_property_reply_t* reply) {
  if (!reply) return std::nullopt;
  std::optional<Property> out;
  if (reply->type != XCB_ATOM_NONE) {
    Property p;
    p.type = reply->type;
    p.format = reply->format;
    const auto* data = static_cast<const unsigned char*>(xcb_get_property_value(reply));
    const int length = xcb_get_property_value_length(reply);
    if (p.format == 8) {
      p.bytes.assign(data, data + length);
    } else if (p.format == 32) {
      const auto* items = reinterpret_cast<const uint32_t*>(data);
      p.items.assign(items, items + length / 4);
    } else if (p.format == 16) {
      const auto* items = reinterpret_cast<const uint16_t*>(data);
      p.items.assign(items, items + length / 2);
    }
    out = std::move(p);
  }
  std::free(reply);
  return out;
}

int mask_shift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

int mask_bits(unsigned long mask) {
  int n = 0;
  for (; mask; mask >>= 1) n += mask & 1;
  return n;
}

uint8_t channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  unsigned long v = (pixel & mask) >> mask_shift(mask);
  int bits = mask_bits(mask);
  if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
  return static_cast<uint8_t>(v * 255 / ((1ul << bits) - 1));
}

// Screen pictures are opaque, whatever the visual keeps in its spare bits.
RgbaImage to_rgba(XImage* image) {
  RgbaImage out;
  out.width = static_cast<uint32_t>(image->width);
  out.height = static_cast<uint32_t>(image->height);
  out.pixels.resize(size_t(out.width) * out.height * 4);
  const bool plain32 = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                       image->blue_mask == 0xFF && image->byte_order == LSBFirst;
  uint8_t* to = out.pixels.data();
  for (int y = 0; y < image->height; ++y) {
    if (plain32) {
      const auto* row = reinterpret_cast<const uint8_t*>(image->data + size_t(y) * image->bytes_per_line);
      for (int x = 0; x < image->width; ++x, to += 4, row += 4) {
        to[0] = row[2];
        to[1] = row[1];
        to[2] = row[0];
        to[3] = 255;
      }
      continue;
    }
    for (int x = 0; x < image->width; ++x, to += 4) {
      unsigned long p = XGetPixel(image, x, y);
      to[0] = channel(p, image->red_mask);
      to[1] = channel(p, image->green_mask);
      to[2] = channel(p, image->blue_mask);
      to[3] = 255;
    }
  }
  return out;
}

class X11Capture final : public ScreenCapture {
 public:
  ~X11Capture() override {
    if (side_) xcb_disconnect(side_);
    if (display_) {
      release_errors_of(display_);
      XCloseDisplay(display_);
    }
  }

  Result<std::vector<uint32_t>> screens() override {
    auto d = connect();
    if (!d) return d.failure();
    std::vector<uint32_t> ids;
    if (has_monitors_) {
      int n = 0;
      XRRMonitorInfo* monitors = XRRGetMonitors(*d, root_, True, &n);
      for (int i = 0; i < n; ++i) ids.push_back(static_cast<uint32_t>(monitors[i].name));
      if (monitors) XRRFreeMonitors(monitors);
    }
    // Without monitors the root window is the one screen.
    if (ids.empty()) ids.push_back(kWholeRoot);
    return ids;
  }

  Result<std::string> screen_name(uint32_t screen) override {
    auto d = connect();
    if (!d) return d.failure();
    if (screen == kWholeRoot) return fail("the display gives its screen no name");
    char* name = XGetAtomName(*d, static_cast<Atom>(screen));
    if (!name) return fail("the display has no screen " + std::to_string(screen));
    std::string out = name;
    XFree(name);
    return out;
  }

  Result<RgbaImage> capture_screen(uint32_t screen) override {
    auto d = connect();
    if (!d) return d.failure();
    int x = 0, y = 0;
    unsigned w = static_cast<unsigned>(DisplayWidth(*d, DefaultScreen(*d)));
    unsigned h = static_cast<unsigned>(DisplayHeight(*d, DefaultScreen(*d)));
    if (screen != kWholeRoot) {
      bool found = false;
      int n = 0;
      XRRMonitorInfo* monitors = has_monitors_ ? XRRGetMonitors(*d, root_, True, &n) : nullptr;
      for (int i = 0; i < n; ++i) {
        if (static_cast<uint32_t>(monitors[i].name) != screen) continue;
        x = monitors[i].x;
        y = monitors[i].y;
        w = static_cast<unsigned>(monitors[i].width);
        h = static_cast<unsigned>(monitors[i].height);
        found = true;
      }
      if (monitors) XRRFreeMonitors(monitors);
      if (!found) return fail("the display has no screen " + std::to_string(screen));
    }
    XImage* image = XGetImage(*d, root_, x, y, w, h, AllPlanes, ZPixmap);
    if (!image) return fail("the X server gave no picture of the screen");
    RgbaImage out = to_rgba(image);
    XDestroyImage(image);
    return out;
  }

  Result<std::vector<uint32_t>> windows() override {
    auto d = connect();
    if (!d) return d.failure();
    std::vector<uint32_t> ids;
    if (auto list = read_property(*d, root_, atom("_NET_CLIENT_LIST"), XA_WINDOW)) {
      for (unsigned long w : list->items) ids.push_back(static_cast<uint32_t>(w));
      return ids;
    }
    // No window manager keeps a list: the root's children are the
    // top-level windows, bottom to top.
    Window root_back = 0, parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(*d, root_, &root_back, &parent, &children, &n)) {
      return fail("the X server did not list the root window's children");
    }
    for (unsigned i = 0; i < n; ++i) ids.push_back(static_cast<uint32_t>(children[i]));
    if (children) XFree(children);
    return ids;
  }

  Result<int64_t> window_pid(uint32_t window) override {
    auto d = connect();
    if (!d) return d.failure();
    auto pid = property(window, Ask::pid, atom("_NET_WM_PID"), XA_CARDINAL);
    if (!pid || pid->items.empty()) return fail("the window does not name its process");
    return static_cast<int64_t>(pid->items[0]);
  }

  Result<bool> window_minimised(uint32_t window) override {
    auto d = connect();
    if (!d) return d.failure();
    bool told = false;
    if (auto state = property(window, Ask::net_state, atom("_NET_WM_STATE"), XA_ATOM)) {
      told = true;
      for (unsigned long a : state->items) {
        if (a == atom("_NET_WM_STATE_HIDDEN")) return true;
      }
    }
    Atom wm_state = atom("WM_STATE");
    if (auto state = property(window, Ask::wm_state, wm_state, wm_state)) {
      told = true;
      if (!state->items.empty() && state->items[0] == IconicState) return true;
    }
    if (told) return false;
    // Without a window manager, an unmapped window is the one out of sight.
    auto a = attributes(window);
    if (!a) return a.failure();
    return a->map_state != IsViewable;
  }

  Result<std::string> window_title(uint32_t window) override {
    auto d = connect();
    if (!d) return d.failure();
    if (auto name = property(window, Ask::net_name, atom("_NET_WM_NAME"), atom("UTF8_STRING"))) {
      return std::string(name->bytes.begin(), name->bytes.end());
    }
    // WM_NAME in whatever encoding the window gave it.
    auto name = property(window, Ask::wm_name, XA_WM_NAME, AnyPropertyType);
    if (!name || name->format != 8) return fail("the window has no title");
    name->bytes.push_back(0);
    XTextProperty text{name->bytes.data(), name->type, 8, name->bytes.size() - 1};
    std::string out;
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(*d, &text, &list, &count) >= Success && list && count > 0) {
      out = list[0];
    } else {
      out.assign(reinterpret_cast<const char*>(text.value), text.nitems);
    }
    if (list) XFreeStringList(list);
    return out;
  }

  Result<std::string> window_app(uint32_t window) override {
    auto d = connect();
    if (!d) return d.failure();
    // WM_CLASS: the instance's name, a zero byte, the class's name.
    auto hint = property(window, Ask::wm_class, XA_WM_CLASS, XA_STRING);
    if (!hint || hint->type != XA_STRING || hint->format != 8) return fail("the window does not name its program");
    const std::string bytes(hint->bytes.begin(), hint->bytes.end());
    const std::string name = bytes.substr(0, bytes.find('\0'));
    std::string app;
    if (name.size() < bytes.size()) {
      app = bytes.substr(name.size() + 1);
      app = app.substr(0, app.find('\0'));
    }
    return app.empty() ? name : app;
  }

  Result<FrameSize> window_frame_size(uint32_t window) override {
    auto area = visible_area(window);
    if (!area) return area.failure();
    measured_ = {window, *area};
    return FrameSize{area->width, area->height};
  }

  Result<RgbaImage> capture_window(uint32_t window) override {
    // A listing measures a window just before it takes it: that answer
    // saves asking twice. Taken once, so a later capture asks again.
    std::optional<Area> known;
    if (measured_ && measured_->first == window) known = measured_->second;
    measured_.reset();
    auto area = known ? Result<Area>(*known) : visible_area(window);
    if (!area) return area.failure();
    if (area->width == 0 || area->height == 0) return fail("the window shows nothing");
    Display* d = display_;
    // Straight from the window while it is on the screen; a compositing
    // manager's redirection makes that its own drawing even where it is
    // covered.
    XImage* image = XGetImage(d, window, area->x, area->y, area->width, area->height, AllPlanes, ZPixmap);
    // A window reaching past the screen's edge has no picture there; its
    // own pixmap has one.
    if (!image && has_composite_) {
      const unsigned long before = errors_so_far(d);
      XCompositeRedirectWindow(d, window, CompositeRedirectAutomatic);
      Pixmap pixmap = XCompositeNameWindowPixmap(d, window);
      XSync(d, False);
      if (errors_so_far(d) == before) {
        // The pixmap starts at the outer edge of the window's border.
        image = XGetImage(d, pixmap, area->x + area->border, area->y + area->border, area->width, area->height,
                          AllPlanes, ZPixmap);
      }
      XFreePixmap(d, pixmap);
      XCompositeUnredirectWindow(d, window, CompositeRedirectAutomatic);
      XSync(d, False);
    }
    if (!image) return fail("the X server gave no picture of the window");
    RgbaImage out = to_rgba(image);
    XDestroyImage(image);
    return out;
  }

 private:
  static constexpr uint32_t kWholeRoot = 0;

  struct Area {
    int x = 0;
    int y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int border = 0;
  };

  Result<Display*> connect() {
    if (display_) return display_;
    if (!open_error_.empty()) return fail(open_error_);
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
      open_error_ = "there is no X11 display (DISPLAY is not set), and screenshots need an X11 desktop";
      return fail(open_error_);
    }
    Display* d = XOpenDisplay(name);
    if (!d) {
      open_error_ = std::string("the X11 display ") + name + " cannot be opened";
      return fail(open_error_);
    }
    take_errors_of(d);
    display_ = d;
    root_ = DefaultRootWindow(d);
    int event = 0, error = 0, major = 0, minor = 0;
    has_monitors_ = XRRQueryExtension(d, &event, &error) && XRRQueryVersion(d, &major, &minor) &&
                    (major > 1 || (major == 1 && minor >= 5));
    major = minor = 0;
    has_composite_ = XCompositeQueryExtension(d, &event, &error) && XCompositeQueryVersion(d, &major, &minor) &&
                     (major > 0 || minor >= 2);
    return d;
  }

  Atom atom(const char* name) {
    auto it = atoms_.find(name);
    if (it != atoms_.end()) return it->second;
    Atom a = XInternAtom(display_, name, False);
    atoms_.emplace(name, a);
    return a;
  }

  // The window less the invisible border a client-drawn frame keeps for
  // its shadow (_GTK_FRAME_EXTENTS: left, right, top, bottom). The window
  // manager's own frame is another window and is not part of it.
  Result<Area> visible_area(uint32_t window) {
    auto d = connect();
    if (!d) return d.failure();
    auto a = attributes(window);
    if (!a) return a.failure();
    if (a->input_only) return fail("the window draws nothing");
    long left = 0, right = 0, top = 0, bottom = 0;
    if (auto e = property(window, Ask::frame_extents, atom("_GTK_FRAME_EXTENTS"), XA_CARDINAL);
        e && e->items.size() == 4) {
      left = static_cast<long>(e->items[0]);
      right = static_cast<long>(e->items[1]);
      top = static_cast<long>(e->items[2]);
      bottom = static_cast<long>(e->items[3]);
    }
    const long w = long(a->width) - left - right, h = long(a->height) - top - bottom;
    if (w <= 0 || h <= 0 || left < 0 || top < 0) return Area{};
    return Area{static_cast<int>(left), static_cast<int>(top), static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                a->border};
  }

  // What the listing asks of each window, in the order of `Ask`.
  enum class Ask { pid, net_state, wm_state, net_name, wm_name, wm_class, frame_extents, count };

  struct Attributes {
    bool input_only = false;
    int map_state = IsUnmapped;
    uint32_t width = 0;
    uint32_t height = 0;
    int border = 0;
  };

  // Answers read ahead; an attribute left empty means the window had gone.
  struct Ahead {
    std::optional<Property> properties[size_t(Ask::count)];
    std::optional<Attributes> attributes;
  };

  void look_ahead(const std::vector<uint32_t>& windows) override {
    ahead_.clear();
    if (windows.empty() || !connect()) return;
    // Xlib waits for each answer before the next question; the side
    // connection sends every question first and then reads the answers,
    // one wait for the lot.
    if (!side_) {
      side_ = xcb_connect(DisplayString(display_), nullptr);
      if (xcb_connection_has_error(side_)) {
        xcb_disconnect(side_);
        side_ = nullptr;
      }
    }
    if (!side_) return;
    const std::pair<Atom, Atom> asked[] = {
        {atom("_NET_WM_PID"), XA_CARDINAL},   {atom("_NET_WM_STATE"), XA_ATOM},
        {atom("WM_STATE"), atom("WM_STATE")}, {atom("_NET_WM_NAME"), atom("UTF8_STRING")},
        {XA_WM_NAME, AnyPropertyType},        {XA_WM_CLASS, XA_STRING},
        {atom("_GTK_FRAME_EXTENTS"), XA_CARDINAL}};
    struct Cookies {
      xcb_get_property_cookie_t properties[size_t(Ask::count)];
      xcb_get_window_attributes_cookie_t attributes;
      xcb_get_geometry_cookie_t geometry;
    };
    std::vector<Cookies> cookies(windows.size());
    for (size_t i = 0; i < windows.size(); ++i) {
      for (size_t k = 0; k < size_t(Ask::count); ++k) {
        cookies[i].properties[k] = xcb_get_property(side_, 0, windows[i], static_cast<xcb_atom_t>(asked[k].first),
                                                    static_cast<xcb_atom_t>(asked[k].second), 0, 1 << 20);
      }
      cookies[i].attributes = xcb_get_window_attributes(side_, windows[i]);
      cookies[i].geometry = xcb_get_geometry(side_, windows[i]);
    }
    for (size_t i = 0; i < windows.size(); ++i) {
      Ahead answers;
      for (size_t k = 0; k < size_t(Ask::count); ++k) {
        answers.properties[k] = property_of(xcb_get_property_reply(side_, cookies[i].properties[k], nullptr));
      }
      auto* a = xcb_get_window_attributes_reply(side_, cookies[i].attributes, nullptr);
      auto* g = xcb_get_geometry_reply(side_, cookies[i].geometry, nullptr);
      if (a && g) {
        answers.attributes = Attributes{a->_class == XCB_WINDOW_CLASS_INPUT_ONLY, a->map_state, g->width, g->height,
                                        g->border_width};
      }
      std::free(a);
      std::free(g);
      ahead_[windows[i]] = std::move(answers);
    }
  }

  std::optional<Property> property(uint32_t window, Ask ask, Atom name, Atom type) {
    if (auto it = ahead_.find(window); it != ahead_.end()) return it->second.properties[size_t(ask)];
    return read_property(display_, window, name, type);
  }

  Result<Attributes> attributes(uint32_t window) {
    if (auto it = ahead_.find(window); it != ahead_.end()) {
      if (!it->second.attributes) return fail("the window has closed");
      return *it->second.attributes;
    }
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window, &a)) return fail("the window has closed");
    return Attributes{a.c_class == InputOnly, a.map_state, static_cast<uint32_t>(a.width),
                      static_cast<uint32_t>(a.height), a.border_width};
  }

  Display* display_ = nullptr;
  xcb_connection_t* side_ = nullptr;
  std::unordered_map<uint32_t, Ahead> ahead_;
  std::optional<std::pair<uint32_t, Area>> measured_;
  Window root_ = 0;
  std::string open_error_;
  bool has_monitors_ = false;
  bool has_composite_ = false;
  std::map<std::string, Atom> atoms_;
};

}  // namespace

std::unique_ptr<ScreenCapture> system_screen_capture() { return std::make_unique<X11Capture>(); }

}  // namespace ovra::platform
