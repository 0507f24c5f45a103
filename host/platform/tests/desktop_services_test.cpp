// The Linux keep-awake request and opener against a desktop of the test's
// own: a private session bus with stand-in services on it, and a private
// set of desktop files whose default browser records how it was started.
// Each case runs in a fresh copy of the test program, which has no bus
// connection and no desktop-file cache yet.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "env_guard.h"
#include "fake_desktop_bus.h"
#include "fresh_process.h"
#include "ovra/platform/keep_awake.h"
#include "ovra/platform/opener.h"
#include "private_session_bus.h"

namespace {

using ovra::platform::system_keep_awake;
using ovra::platform::system_opener;
using ovra::testing::FakeDesktopBus;

std::string bus_or_die() {
  std::string why;
  std::string address = ovra::testing::start_private_session_bus("", &why);
  CHILD_CHECK(!address.empty(), "no private session bus: %s\n", why.c_str());
  return address;
}

// Joins the calls in the order they arrived, so one comparison checks methods, arguments, order
// and count. The arguments bring their own parentheses, as in "UnInhibit(41,);".
std::string calls_text(FakeDesktopBus& fake) {
  std::string out;
  for (const auto& c : fake.calls()) out += c.method + c.args + ";";
  return out;
}

TEST(KeepAwakeOverDBus, InhibitsOnceAndEndsWithItsCookie) {
  IN_FRESH_PROCESS({
    std::string address = bus_or_die();
    FakeDesktopBus fake;
    std::string why = fake.start(address, true, false);
    CHILD_CHECK(why.empty(), "stand-in: %s\n", why.c_str());
    auto& awake = system_keep_awake();
    CHILD_CHECK(awake.hold(true).ok(), "on refused\n");
    CHILD_CHECK(awake.hold(false).ok(), "off refused\n");
    CHILD_CHECK(awake.hold(true).ok(), "on again refused\n");
    std::string said = calls_text(fake);
    CHILD_CHECK(said ==
                    "Inhibit('com.ovraoffice.deck', 'A slide show is running');UnInhibit(41,);"
                    "Inhibit('com.ovraoffice.deck', 'A slide show is running');",
                "calls: %s\n", said.c_str());
  });
}

TEST(KeepAwakeOverDBus, RefusalsAreTheSystemsAndChangeNothing) {
  IN_FRESH_PROCESS({
    std::string address = bus_or_die();
    auto& awake = system_keep_awake();
    // Nobody owns the screen saver's name yet.
    auto nobody = awake.hold(true);
    CHILD_CHECK(!nobody.ok(), "inhibited with no screen saver\n");
    CHILD_CHECK(nobody.error().find("org.freedesktop.ScreenSaver") != std::string::npos, "said: %s\n",
                nobody.error().c_str());

    FakeDesktopBus fake;
    fake.refuse_inhibit = true;
    std::string why = fake.start(address, true, false);
    CHILD_CHECK(why.empty(), "stand-in: %s\n", why.c_str());
    auto refused = awake.hold(true);
    CHILD_CHECK(!refused.ok(), "a refused inhibit succeeded\n");
    CHILD_CHECK(refused.error() == "GDBus.Error:org.freedesktop.DBus.Error.AccessDenied: inhibiting is not allowed here",
                "said: %s\n", refused.error().c_str());
    // Still off: ending it asks nothing.
    CHILD_CHECK(awake.hold(false).ok(), "off after a refusal failed\n");
    std::string said = calls_text(fake);
    CHILD_CHECK(said == "Inhibit('com.ovraoffice.deck', 'A slide show is running');", "calls: %s\n", said.c_str());
  });
}

// The address is set before anything uses the bus, since a connection once made is kept and would
// hide the change. Only the start of GLib's text is compared.
TEST(KeepAwakeOverDBus, NoBusIsARefusal) {
  IN_FRESH_PROCESS({
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ovra-no-bus", 1);
    auto refused = system_keep_awake().hold(true);
    CHILD_CHECK(!refused.ok(), "inhibited without a bus\n");
    CHILD_CHECK(refused.error().rfind("Could not connect: ", 0) == 0, "said: %s\n", refused.error().c_str());
  });
}

TEST(OpenerOverDBus, ShowsTheItemThroughTheFileManager) {
  IN_FRESH_PROCESS({
    std::string address = bus_or_die();
    auto& opener = system_opener();
    CHILD_CHECK(!opener.show_item("file:///tmp/a").ok(), "shown with no file manager\n");
    FakeDesktopBus fake;
    std::string why = fake.start(address, false, true);
    CHILD_CHECK(why.empty(), "stand-in: %s\n", why.c_str());
    auto shown = opener.show_item("file:///tmp/it%27s.ovdk");
    CHILD_CHECK(shown.ok(), "show: %s\n", shown.error().c_str());
    std::string said = calls_text(fake);
    CHILD_CHECK(said == "ShowItems(['file:///tmp/it%27s.ovdk'], '');", "calls: %s\n", said.c_str());
  });
}

// A desktop whose only application is a browser that writes its arguments
// and where its standard streams lead into a file, then that it is done;
// or one that does what `body` says instead.
struct PrivateDesktop {
  std::string dir;
  std::string record;
  // `schemes` is a list of MIME types separated by semicolons, and decides what the browser is
  // registered for. The environment is changed for the whole process and not put back, so make one
  // of these only in a fresh process, before GIO first reads its desktop files.
  explicit PrivateDesktop(const char* schemes, const std::string& body = "") {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/ovra-desktop-XXXXXX";
    dir = ::mkdtemp(tmpl);
    record = dir + "/record";
    std::filesystem::create_directories(dir + "/data/applications");
    std::filesystem::create_directories(dir + "/config");
    const std::string browser = dir + "/browser.sh";
    // The script looks up its streams before the braces send output to the file, or fd1 would show
    // that file. $$ is the main shell even inside $( ), so the links are its own and not the
    // substitution's pipe. Everything goes to record.part and is renamed last, so that once
    // `record` exists it is complete.
    std::ofstream(browser) << "#!/bin/sh\n"
                              "fds=$(for n in 0 1 2; do printf 'fd%s %s\\n' $n \"$(readlink /proc/$$/fd/$n)\"; done)\n"
                              "{ for a in \"$@\"; do printf 'arg %s\\n' \"$a\"; done; printf '%s\\n' \"$fds\"; }"
                              " > \"" + record + ".part\"\n"
                              "mv \"" + record + ".part\" \"" + record + "\"\n";
    // Opening the path again empties it, so `body` replaces the recording script whole.
    if (!body.empty()) std::ofstream(browser) << "#!/bin/sh\n" << body << "\n";
    ::chmod(browser.c_str(), 0755);
    // The %u stands for the one address the application is started with. The file's name is what
    // the lines in mimeapps.list below refer to.
    std::ofstream(dir + "/data/applications/ovra-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << browser << " %u\n"
        << "MimeType=" << schemes << "\n";
    std::ofstream mimeapps(dir + "/config/mimeapps.list");
    mimeapps << "[Default Applications]\n";
    std::string list = schemes;
    // Splits at the semicolons and skips empty pieces. "a;b;" gives a at 0 and b at 2, then `at`
    // is 4 and the loop ends with no line for the trailing semicolon.
    for (size_t at = 0; at < list.size();) {
      size_t semi = list.find(';', at);
      if (semi == std::string::npos) semi = list.size();
      if (semi > at) mimeapps << list.substr(at, semi - at) << "=ovra-test-browser.desktop\n";
      at = semi + 1;
    }
    // The user's folders lead into `dir` and the system's to a folder that is not created, so no
    // application or default installed on the machine can be picked instead.
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (dir + "/none").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir + "/none").c_str(), 1);
    setenv("GIO_USE_VFS", "local", 1);
    // GIO also reads default lists named after the current desktop; without this variable the
    // plain mimeapps.list decides.
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  ~PrivateDesktop() {
    // The error_code form reports a failed removal here instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  // What the browser wrote, once it has; empty when it never ran.
  std::string recorded() const {
    // The browser writes in a process of its own, so this looks up to 100 times, 50 ms apart,
    // about five seconds in all. The first successful open is enough because the file appears by a
    // rename.
    for (int i = 0; i < 100; ++i) {
      std::ifstream in(record);
      if (in) {
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
  }
};

// The address holds a space, quotes, a semicolon and a command substitution. It must arrive as a
// single argument, character for character, which it would not if a shell had read it on the way.
// The three streams must lead to /dev/null and not to those of the test.
TEST(OpenerOnTheDesktop, StartsTheDefaultApplicationWithTheAddressAlone) {
  IN_FRESH_PROCESS({
    PrivateDesktop desktop("x-scheme-handler/https;x-scheme-handler/mailto;");
    const std::string address = "https://example.org/a b?q=\"x\";$(touch /tmp/ovra-never)";
    auto opened = system_opener().open_address(address);
    CHILD_CHECK(opened.ok(), "open: %s\n", opened.error().c_str());
    std::string got = desktop.recorded();
    CHILD_CHECK(got == "arg " + address + "\nfd0 /dev/null\nfd1 /dev/null\nfd2 /dev/null\n", "recorded: %s\n",
                got.c_str());
  });
}

// The only application here handles mailto, so https finds none. The wording is the system's, so
// the test asks only that there is some.
TEST(OpenerOnTheDesktop, NoApplicationForTheAddressIsTheSystemsText) {
  IN_FRESH_PROCESS({
    PrivateDesktop desktop("x-scheme-handler/mailto;");
    auto opened = system_opener().open_address("https://example.org/");
    CHILD_CHECK(!opened.ok(), "opened with no browser\n");
    CHILD_CHECK(!opened.error().empty(), "no reason given\n");
  });
}

// Ends what this process started and still runs (a browser that kept
// running), found by its parent.
void end_children() {
  const std::string me = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Entries with no readable stat, such as /proc/meminfo or a process that has just ended, are
    // passed over.
    if (!std::getline(stat, line)) continue;
    // The command name stands in parentheses and may hold spaces or parentheses itself, so reading
    // starts after the last one. "12 (a b) S 7" leaves the state S and the parent 7.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::string state, parent;
    if (rest >> state >> parent && parent == me) ::kill(std::stoi(entry.path().filename().string()), SIGKILL);
  }
}

// The browser the sign-in starts: one that fails at once says so, one that
// hands the address on or keeps running has opened it.
TEST(OpenerOnTheDesktop, AWebBrowserThatStopsAtOnceIsAFailure) {
  struct Case {
    const char* what;
    const char* body;  // empty: the recording browser
    const char* error;  // empty: opened
  };
  // An exit status and a signal must be told apart in the text; SIGTERM is 15. An exit with 0
  // counts as opened, and so does a sleep that far outlasts the 400 ms given below. `exec` puts
  // the sleep in the shell's own process, so killing that one process ends it.
  const Case cases[] = {
      {"a launcher with no browser behind it", "exit 3", "Test browser stopped at once (status 3)"},
      {"a browser that ends on a signal", "kill -TERM $$", "Test browser stopped at once (signal 15)"},
      {"a launcher that hands the address on", "exit 0", ""},
      {"a browser that keeps running", "exec sleep 600", ""},
      {"the recording browser", "", ""},
  };
  for (const Case& c : cases) {
    IN_FRESH_PROCESS({
      PrivateDesktop desktop("x-scheme-handler/https;", c.body);
      const std::string address = "https://example.org/a b?q=\"x\"";
      auto opened = system_opener().open_web_address(address, std::chrono::milliseconds(400));
      CHILD_CHECK(opened.ok() == (*c.error == '\0'), "%s: %s\n", c.what, opened.ok() ? "opened" : opened.error().c_str());
      if (!opened.ok()) CHILD_CHECK(opened.error() == c.error, "%s: said %s\n", c.what, opened.error().c_str());
      if (*c.body == '\0') {
        // Only the recording browser leaves a file; asking after the others would sit out the
        // whole wait in recorded().
        std::string got = desktop.recorded();
        CHILD_CHECK(got == "arg " + address + "\nfd0 /dev/null\nfd1 /dev/null\nfd2 /dev/null\n", "recorded: %s\n",
                    got.c_str());
      }
      end_children();
    });
  }
}

// The desktop is the same as in the open_address case without a handler, but this refusal has a
// fixed wording and is compared whole.
TEST(OpenerOnTheDesktop, NoWebBrowserIsSaidSo) {
  IN_FRESH_PROCESS({
    PrivateDesktop desktop("x-scheme-handler/mailto;");
    auto opened = system_opener().open_web_address("https://example.org/", std::chrono::milliseconds(400));
    CHILD_CHECK(!opened.ok(), "opened with no browser\n");
    CHILD_CHECK(opened.error() == "there is no web browser set up on this computer", "said: %s\n", opened.error().c_str());
  });
}

}  // namespace
