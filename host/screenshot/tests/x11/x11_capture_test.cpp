// The X11 capture and the source list over a real X server: an Xvfb of the
// test's own, with openbox for the cases a window manager decides, and the
// helper's windows to find.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ovra/base64.h"
#include "ovra/capture_sources.h"
#include "ovra/platform/screen_capture.h"
#include "png_read.h"

// Last: Xlib defines Status, None and Bool as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Passed to posix_spawnp, so a child started while an XServer runs inherits the DISPLAY it set.
extern char** environ;

namespace {

using namespace ovra;
using namespace std::chrono_literals;

// Waits for `ready` to hold, looking again every few milliseconds, for at
// most `limit`.
bool eventually(const std::function<bool()>& ready, std::chrono::milliseconds limit = 20s) {
  // A steady clock, so a change of the system time cannot stretch or cut the wait. The limit is
  // looked at only after a failed check, so `ready` is asked at least once.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A child process with its standard input and output on pipes.
class Child {
 public:
  Child(std::vector<std::string> argv) {
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting the original pipe ends; the copies made by
    // dup2 on 0 and 1 stay open. Otherwise the child would hold the writing end of its own input
    // and never see that input end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> args;
    // These pointers reach into `argv`, which lives until the constructor returns, and the array
    // must end in a null.
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here too. If this process kept out[1] open, line() would not see
    // the end of output when the child dies and would wait out its timeout.
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Child() {
    // Closing the input first lets a child that reads to its end finish by itself; SIGTERM ends
    // the others, and waitpid leaves no zombie behind.
    if (to_ >= 0) close(to_);
    // A failed start leaves 0 here, and kill with 0 would signal this process's whole group.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0) close(from_);
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  void say(const std::string& line) {
    std::string l = line + "\n";
    (void)!write(to_, l.data(), l.size());
  }
  // One line of its output, or "" when none comes in time.
  std::string line(int timeout_ms = 30000) {
    std::string got;
    for (;;) {
      pollfd p{from_, POLLIN, 0};
      // The timeout runs anew for each byte, not for the line as a whole.
      if (poll(&p, 1, timeout_ms) <= 0) return "";
      char c;
      // Reads one byte at a time because nothing is buffered between calls: a larger read could
      // swallow the start of the next line. At the end of output, an unfinished line is dropped
      // and "" returned.
      if (read(from_, &c, 1) != 1) return "";
      if (c == '\n') return got;
      got += c;
    }
  }
  int output_fd() const { return from_; }

 private:
  pid_t pid_ = 0;
  int to_ = -1;
  int from_ = -1;
};

// An Xvfb of the test's own; DISPLAY points at it while it runs.
class XServer {
 public:
  // With -displayfd 1 the server picks a free display number and writes it to its output once it
  // is ready, so reading that line is also the wait for startup.
  XServer() : server_({"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}) {
    std::string number = server_.line();
    if (number.empty()) return;
    display_ = ":" + number;
    const char* old = std::getenv("DISPLAY");
    saved_ = old ? old : "";
    had_ = old != nullptr;
    ::setenv("DISPLAY", display_.c_str(), 1);
  }
  ~XServer() {
    if (had_) ::setenv("DISPLAY", saved_.c_str(), 1);
    else ::unsetenv("DISPLAY");
  }
  bool running() const { return !display_.empty(); }

 private:
  Child server_;
  std::string display_, saved_;
  bool had_ = false;
};

// Our own look at the server, for what the capture does not say.
struct Peek {
  // Connects to whatever DISPLAY names at construction, so it has to be made after the XServer.
  Display* d = XOpenDisplay(nullptr);
  ~Peek() {
    if (d) XCloseDisplay(d);
  }
  // Openbox names its check window before it takes requests; the client
  // list comes once it manages windows.
  bool has_window_manager() {
    Atom list = XInternAtom(d, "_NET_CLIENT_LIST", False);
    Atom type = 0;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    // The call also succeeds when the property is missing, and then reports no type; the type
    // check is what tells the two apart. A client list with no windows in it still counts.
    bool found = XGetWindowProperty(d, DefaultRootWindow(d), list, 0, 1, False, XA_WINDOW, &type, &format, &n,
                                    &after, &data) == Success &&
                 type == XA_WINDOW;
    if (data) XFree(data);
    return found;
  }
};

// Runs the window helper and keeps the ids it prints, in the order of the specs and with unmapped
// windows included, so ids[4] belongs to the fifth spec. Without a "ready" line `ids` stays empty,
// which the tests catch by its size.
struct Helper {
  Child child;
  std::vector<uint32_t> ids;
  explicit Helper(std::vector<std::string> specs) : child([&] {
    specs.insert(specs.begin(), OVRA_TEST_WINDOWS);
    return specs;
  }()) {
    std::istringstream ready(child.line());
    std::string word;
    ready >> word;
    if (word != "ready") return;
    for (unsigned long id; ready >> id;) ids.push_back(static_cast<uint32_t>(id));
  }
  // The helper syncs with the server before it answers, so on "done" the server has processed the
  // request; a window manager may still have to act on it.
  bool ask(const std::string& line) {
    child.say(line);
    return child.line() == "done";
  }
};

// A list that cannot be read counts as not listed.
bool listed(platform::ScreenCapture& c, uint32_t id) {
  auto w = c.windows();
  return w && std::find(w->begin(), w->end(), id) != w->end();
}

// The colour of a picture's middle pixel.
std::vector<uint8_t> middle(const platform::RgbaImage& p) {
  // For a 200x100 picture this is row 50, column 100: (50 * 200 + 100) * 4 = 40400. The picture
  // must have at least one pixel.
  size_t at = (size_t(p.height / 2) * p.width + p.width / 2) * 4;
  return {p.pixels[at], p.pixels[at + 1], p.pixels[at + 2], p.pixels[at + 3]};
}

platform::RgbaImage picture_of_url(const std::string& url) {
  // 22 is the length of "data:image/png;base64,"; substr throws on a shorter text.
  auto png = base64_decode(std::string_view(url).substr(22));
  return png ? ovra::testing::read_png(*png).value_or(platform::RgbaImage{}) : platform::RgbaImage{};
}

std::vector<std::string> window_titles(const CaptureListing& l) {
  std::vector<std::string> out;
  for (const CaptureSource& s : l.sources) {
    if (s.kind == "window") out.push_back(s.title);
  }
  return out;
}

// Each window probes one rule of the listing: Tiny is one pixel narrower than the 80 that "Just
// so" shows to be enough, one title is only spaces, and one window is never mapped. Only Probe and
// "Just so" are expected to be listed.
const std::vector<std::string> kDesktop = {
    "Probe:200x100:250,20,20",   "Tiny:79x100:20,250,20",      "   :200x100:20,20,250",
    "Just so:80x60:200,200,20",  "Hidden:150x90:20,200,200:unmapped",
};

TEST(X11Capture, WithoutAWindowManagerTheRootsMappedChildrenAreListedAndTaken) {
  // Comes first so that the helper inherits its DISPLAY, and, as locals go in reverse order, so
  // that the server outlives its clients.
  XServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  // The window claims this test's own process id, the one later given to list_capture_sources, so
  // it must be missing from the listing.
  const std::string ours = "Ours:150x90:9,9,9:pid=" + std::to_string(getpid());
  std::vector<std::string> specs = kDesktop;
  specs.push_back(ours);
  specs.push_back("Café:120x80:30,30,30:plain");
  Helper h(specs);
  ASSERT_EQ(h.ids.size(), 7u);
  const uint32_t probe = h.ids[0], hidden = h.ids[4], old_style = h.ids[6];

  auto c = platform::system_screen_capture();
  auto screens = c->screens();
  ASSERT_TRUE(screens) << screens.error();
  ASSERT_EQ(screens->size(), 1u);
  auto screen = c->capture_screen((*screens)[0]);
  ASSERT_TRUE(screen) << screen.error();
  EXPECT_EQ(screen->width, 1024u);
  EXPECT_EQ(screen->height, 768u);
  EXPECT_TRUE(c->screen_name((*screens)[0]));

  EXPECT_EQ(*c->window_title(probe), "Probe");
  // Only WM_NAME, in Latin-1: the title still comes as UTF-8.
  EXPECT_EQ(*c->window_title(old_style), "Café");
  EXPECT_EQ(*c->window_app(probe), "OvraTestWindows");
  EXPECT_EQ(*c->window_pid(probe), h.child.pid());
  EXPECT_EQ(c->window_frame_size(probe)->width, 200u);
  EXPECT_FALSE(*c->window_minimised(probe));
  // No window manager says so: an unmapped window is out of sight.
  EXPECT_TRUE(*c->window_minimised(hidden));
  auto picture = c->capture_window(probe);
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(picture->width, 200u);
  EXPECT_EQ(picture->height, 100u);
  EXPECT_EQ(middle(*picture), (std::vector<uint8_t>{250, 20, 20, 255}));

  auto listing = list_capture_sources(*c, getpid());
  ASSERT_TRUE(listing) << listing.error();
  ASSERT_FALSE(listing->sources.empty());
  EXPECT_EQ(listing->sources[0].kind, "screen");
  const platform::RgbaImage thumb = picture_of_url(listing->sources[0].thumb);
  // 1024x768 brought to a height of 200 is 266.67 wide; the fraction is dropped, not rounded.
  EXPECT_EQ(thumb.width, 266u);
  EXPECT_EQ(thumb.height, 200u);
  // The listing asks about every window at once; its answers are the same.
  EXPECT_EQ(window_titles(*listing), (std::vector<std::string>{"Probe", "Just so", "Café"}));
  for (const CaptureSource& s : listing->sources) {
    if (s.kind == "window") { EXPECT_EQ(s.app, "OvraTestWindows") << s.title; }
    if (s.title == "Probe") { EXPECT_EQ(middle(picture_of_url(s.thumb)), (std::vector<uint8_t>{250, 20, 20, 255})); }
  }

  ASSERT_TRUE(h.ask("close " + std::to_string(probe)));
  // No waiting is needed: without a window manager the window is gone once the helper says "done".
  EXPECT_FALSE(listed(*c, probe));
  // A question about a window that has gone fails; nothing ends the process.
  EXPECT_FALSE(c->capture_window(probe));
  EXPECT_FALSE(c->window_title(probe));
  auto closed = capture_target(*c, "window", probe);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), "That window has closed");
}

TEST(X11Capture, UnderAWindowManagerItsClientListAndHiddenStateCount) {
  XServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  Child wm({"openbox", "--sm-disable"});
  ASSERT_TRUE(wm.started());
  Peek peek;
  ASSERT_TRUE(peek.d);
  // A successful spawn does not mean openbox manages the screen yet, so the helper's windows are
  // opened only after its client list appears.
  ASSERT_TRUE(eventually([&] { return peek.has_window_manager(); })) << "openbox did not take the screen";
  Helper h(kDesktop);
  ASSERT_EQ(h.ids.size(), 5u);
  const uint32_t probe = h.ids[0], tiny = h.ids[1], just = h.ids[3];

  auto c = platform::system_screen_capture();
  // The helper's "ready" speaks of mapped windows only; the manager adds them to its client list
  // in its own time.
  ASSERT_TRUE(eventually([&] { return listed(*c, probe) && listed(*c, just); }));
  // Reparented into the manager's frame, the window is still itself.
  EXPECT_EQ(c->window_frame_size(probe)->width, 200u);
  EXPECT_EQ(c->window_frame_size(probe)->height, 100u);
  auto png = capture_target(*c, "window", probe);
  ASSERT_TRUE(png) << png.error();
  // capture_target gives an encoded PNG, unlike capture_window, so it is decoded before its pixels
  // are compared.
  auto picture = ovra::testing::read_png(*png);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 200u);
  EXPECT_EQ(picture->height, 100u);
  EXPECT_EQ(middle(*picture), (std::vector<uint8_t>{250, 20, 20, 255}));

  auto listing = list_capture_sources(*c, getpid());
  ASSERT_TRUE(listing) << listing.error();
  EXPECT_EQ(window_titles(*listing), (std::vector<std::string>{"Probe", "Just so"}));
  for (const CaptureSource& s : listing->sources) {
    if (s.kind == "window") {
      EXPECT_EQ(s.app, "OvraTestWindows");
    }
  }

  ASSERT_TRUE(h.ask("iconify " + std::to_string(just)));
  // Iconifying is a request to the window manager, so "done" does not mean it has happened. A
  // failed answer counts as not yet.
  EXPECT_TRUE(eventually([&] {
    auto m = c->window_minimised(just);
    return m && *m;
  }));
  EXPECT_FALSE(*c->window_minimised(probe));
  EXPECT_FALSE(*c->window_minimised(tiny));
  auto later = list_capture_sources(*c, getpid());
  ASSERT_TRUE(later);
  EXPECT_EQ(window_titles(*later), (std::vector<std::string>{"Probe"}));

  auto gone = capture_target(*c, "screen", 999);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "That screen is no longer there");
}

TEST(X11Capture, WithoutADisplayEveryListSaysWhy) {
  const char* old = std::getenv("DISPLAY");
  const std::string saved = old ? old : "";
  ::unsetenv("DISPLAY");
  auto c = platform::system_screen_capture();
  auto listing = list_capture_sources(*c, getpid());
  // Put back before the assertions, since a failing ASSERT returns at once and would leave later
  // tests without a display.
  if (old) ::setenv("DISPLAY", saved.c_str(), 1);
  ASSERT_FALSE(listing);
  EXPECT_EQ(listing.error(),
            "Could not list the screens: there is no X11 display (DISPLAY is not set), and screenshots need an X11 "
            "desktop");
}

}  // namespace
