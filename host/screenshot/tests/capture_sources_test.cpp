/*
 * Checks which screens and windows are listed, how the listing is serialized, and what capturing a
 * single target answers. Each test that captures sets up a FakeScreenCapture with the lists,
 * pictures and failures it needs. Thumbnails and captures are read back through read_png, so the
 * sizes checked there come from actual PNG bytes.
 */
#include "ovra/capture_sources.h"

#include <gtest/gtest.h>

#include "fake_screen_capture.h"
#include "ovra/base64.h"
#include "png_read.h"

namespace {

using namespace ovra;
using namespace ovra::testing;

constexpr int64_t kOwnPid = 777;

// The text must be at least as long as the prefix, or substr throws. A PNG that does not decode
// becomes an empty picture, so the size checks fail instead of the test crashing.
platform::RgbaImage picture_of(const std::string& data_url) {
  auto png = base64_decode(std::string_view(data_url).substr(std::string_view("data:image/png;base64,").size()));
  if (!png) return {};
  return read_png(*png).value_or(platform::RgbaImage{});
}

// Joining kind and title lets one comparison check both the choice of sources and their order.
std::vector<std::string> listed_titles(const CaptureListing& l) {
  std::vector<std::string> out;
  for (const CaptureSource& s : l.sources) out.push_back(s.kind + ":" + s.title);
  return out;
}

// Three screens and twelve windows go in and five sources come out. Each window differs from a
// plain one in what its title names, so a wrong listing points at the rule that broke.
TEST(CaptureSources, ScreensComeFirstThenOnlyTheWindowsAPersonCanTake) {
  FakeScreenCapture c;
  // Screen 2 has no name and is listed as "Screen"; screen 3 has no picture and is left out.
  c.screen_list = {{1, "HDMI-1"}, {2, std::nullopt, solid_picture(1366, 768)}, {3, "dark", std::nullopt}};
  auto w = [](uint32_t id, std::string title) {
    DesktopWindow f;
    f.id = id;
    f.title = title;
    return f;
  };
  std::vector<DesktopWindow> windows;
  windows.push_back(w(10, "Probe"));
  {
    DesktopWindow f = w(11, "Ours");
    f.pid = kOwnPid;
    windows.push_back(f);
  }
  {
    DesktopWindow f = w(12, "No owner");
    // A missing process id does not count as our own, so this window stays in the list.
    f.pid = std::nullopt;
    windows.push_back(f);
  }
  {
    DesktopWindow f = w(13, "Minimised");
    f.minimised = true;
    windows.push_back(f);
  }
  {
    DesktopWindow f = w(14, "State unknown");
    // An unknown state is treated like a minimised one: the window is left out.
    f.minimised = std::nullopt;
    windows.push_back(f);
  }
  // A title of nothing but blanks counts as no title.
  windows.push_back(w(15, " \t "));
  {
    DesktopWindow f = w(16, "");
    f.title = std::nullopt;
    windows.push_back(f);
  }
  {
    DesktopWindow f = w(17, "Tiny");
    // One pixel too narrow, as the next one is one pixel too low; "Just so" has exactly the
    // smallest size that is listed, 80 by 60.
    f.frame = platform::FrameSize{79, 100};
    windows.push_back(f);
  }
  {
    DesktopWindow f = w(18, "Flat");
    f.frame = platform::FrameSize{300, 59};
    windows.push_back(f);
  }
  {
    DesktopWindow f = w(19, "Just so");
    f.frame = platform::FrameSize{80, 60};
    f.picture = solid_picture(80, 60);
    f.app = std::nullopt;
    windows.push_back(f);
  }
  {
    DesktopWindow f = w(20, "Unmeasured");
    f.frame = std::nullopt;
    windows.push_back(f);
  }
  {
    DesktopWindow f = w(21, "Undrawn");
    // This window passes the other rules but cannot be captured. It drops out alone and the
    // listing still succeeds.
    f.picture = std::nullopt;
    windows.push_back(f);
  }
  c.window_list = windows;

  auto listing = list_capture_sources(c, kOwnPid);
  ASSERT_TRUE(listing) << listing.error();
  EXPECT_EQ(listing->mode, "list");
  EXPECT_EQ(listed_titles(*listing), (std::vector<std::string>{"screen:HDMI-1", "screen:Screen", "window:Probe",
                                                                "window:No owner", "window:Just so"}));
  const CaptureSource& screen = listing->sources[1];
  EXPECT_EQ(screen.id, 2u);
  EXPECT_EQ(screen.app, "");
  EXPECT_EQ(screen.width, 1366u);
  EXPECT_EQ(screen.height, 768u);
  platform::RgbaImage thumb = picture_of(screen.thumb);
  EXPECT_EQ(thumb.width, 320u);
  // 768 * 320 / 1366 is 179.9, and the fraction is cut off.
  EXPECT_EQ(thumb.height, 179u);
  const CaptureSource& just = listing->sources[4];
  EXPECT_EQ(just.app, "");
  EXPECT_EQ(just.width, 80u);
  EXPECT_EQ(just.height, 60u);
  // Already within the thumbnail limits, so it is not enlarged.
  EXPECT_EQ(picture_of(just.thumb).width, 80u);
  EXPECT_EQ(listing->sources[2].app, "notes");
  // A window left out for what it is is never captured.
  for (const char* never : {"capture window 11", "capture window 13", "capture window 17"}) {
    // The titles alone would not show this: a window could be captured, at some cost, and then
    // dropped.
    EXPECT_EQ(std::count(c.asked.begin(), c.asked.end(), never), 0) << never;
  }
}

TEST(CaptureSources, ListingFailuresSayWhichListFailed) {
  FakeScreenCapture no_screens;
  no_screens.screens_fail = "there is no X11 display";
  auto a = list_capture_sources(no_screens, kOwnPid);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), "Could not list the screens: there is no X11 display");

  FakeScreenCapture no_windows;
  // The screens list without trouble here, so the error can only come from the windows.
  no_windows.screen_list = {{1}};
  no_windows.windows_fail = "the tree is gone";
  auto b = list_capture_sources(no_windows, kOwnPid);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error(), "Could not list the windows: the tree is gone");

  FakeScreenCapture empty;
  // Having nothing to list is a success with no sources, not an error.
  auto none = list_capture_sources(empty, kOwnPid);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->sources.empty());
}

TEST(CaptureSources, RecordsAreWrittenInTheirKeyOrder) {
  CaptureListing l;
  // The id is the largest 32-bit value, which would show as -1 if it were written as signed, and
  // the quotes in the title need escaping.
  l.sources.push_back({"window", 4294967295u, "A \"b\"", "app", 80, 60, "data:image/png;base64,AA=="});
  EXPECT_EQ(serialize_capture_listing(l).dump(),
            R"({"mode":"list","sources":[{"kind":"window","id":4294967295,"title":"A \"b\"","app":"app",)"
            R"("width":80,"height":60,"thumb":"data:image/png;base64,AA=="}]})");
  EXPECT_EQ(serialize_capture_listing(CaptureListing{}).dump(), R"({"mode":"list","sources":[]})");
}

TEST(CaptureTarget, AnswersThePictureOrSaysWhatWentWrong) {
  auto desktop = [] {
    FakeScreenCapture c;
    c.screen_list = {{1, "one", solid_picture(64, 48, 9, 9, 9)}, {2, "two", std::nullopt}};
    DesktopWindow probe;
    probe.id = 30;
    probe.picture = solid_picture(200, 100, 250, 10, 10);
    DesktopWindow broken;
    broken.id = 31;
    broken.picture = std::nullopt;
    DesktopWindow empty;
    empty.id = 32;
    // The capture itself succeeds with no pixels, so the failure comes later, from the encoder,
    // and carries a different message.
    empty.picture = platform::RgbaImage{};
    c.window_list = {probe, broken, empty};
    return c;
  };
  // Ids are looked up within their kind: 30 is a window and 1 a screen, and each is missing under
  // the other kind. "portal" and "Screen" get the window message, so a kind must be exactly
  // "screen" to mean one.
  struct Case {
    const char* kind;
    uint32_t id;
    const char* error;  // null: a picture of this size
    uint32_t w = 0, h = 0;
    bool screens_fail = false, windows_fail = false;
  } cases[] = {
      {"screen", 1, nullptr, 64, 48},
      {"window", 30, nullptr, 200, 100},
      {"screen", 999, "That screen is no longer there"},
      {"screen", 30, "That screen is no longer there"},
      {"screen", 2, "Could not take the screen: the screen went dark"},
      {"window", 99, "That window has closed"},
      {"window", 1, "That window has closed"},
      {"portal", 0, "That window has closed"},
      {"Screen", 1, "That window has closed"},
      {"window", 31, "Could not take the window: the window is not drawn"},
      {"window", 32, "Could not encode the screenshot: the picture has no pixels"},
      {"screen", 1, "no display here", 0, 0, true},
      {"window", 30, "no window list", 0, 0, false, true},
  };
  for (const Case& k : cases) {
    // A new fake for each case, so a failure switched on for one does not carry over to the next.
    FakeScreenCapture c = desktop();
    if (k.screens_fail) c.screens_fail = "no display here";
    if (k.windows_fail) c.windows_fail = "no window list";
    auto png = capture_target(c, k.kind, k.id);
    if (k.error) {
      ASSERT_FALSE(png) << k.kind << " " << k.id;
      EXPECT_EQ(png.error(), k.error);
      continue;
    }
    ASSERT_TRUE(png) << png.error();
    auto back = read_png(*png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, k.w);
    EXPECT_EQ(back->height, k.h);
  }
}

}  // namespace
