/*
 * Checks how the page's maximise button is turned into a rectangle in device pixels, and how the
 * title bar commands use it. The first test covers the arithmetic alone. The second sends commands
 * through the dispatcher from a fake window, whose scale shapes the stored rectangle and which
 * accepts or refuses the caption. The stored rectangle is shared by the whole process, so the
 * order of the calls matters.
 */
#include "ovra/titlebar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "command_fakes.h"
#include "ovra/dispatch.h"

namespace {

using ovra::MaxButtonRect;

TEST(Titlebar, TheMaximiseRectangleIsRoundedToDevicePixels) {
  const double nan = std::nan("");
  const double huge = 1e12;
  struct Case {
    const char* what;
    double x, y, width, height, scale;
    // Holds edges, not a size: left, top, right, bottom. At scale 1.5 a button at 100 that is 46
    // wide gives 100 * 1.5 = 150 and 146 * 1.5 = 219. Each edge is rounded on its own, so 0.5 and
    // -0.5 become 1 and -1. With x not a number, both left and right become 0, while the bottom is
    // still 32 * 2 = 64. In the last row the right edge is 2e12, past the 32-bit range, and is
    // held at the maximum.
    MaxButtonRect want;
  } cases[] = {
      {"scale 1.5", 100, 0, 46, 32, 1.5, {150, 0, 219, 48}},
      {"scale 1", 1234, 0, 46, 32, 1, {1234, 0, 1280, 32}},
      {"width 0 clears", 100, 0, 0, 32, 1.5, {}},
      {"height 0 clears", 100, 0, 46, 0, 1.5, {}},
      {"a negative width clears", 100, 0, -46, 32, 1, {}},
      {"a width that is not a number clears", 100, 0, nan, 32, 1, {}},
      {"halves go away from zero", 0.5, -0.5, 1, 1, 1, {1, -1, 2, 1}},
      {"no scale counts as 1", 10, 2, 46, 32, 0, {10, 2, 56, 34}},
      {"a scale that is not a number counts as 1", 10, 2, 46, 32, nan, {10, 2, 56, 34}},
      {"an edge that is not a number is 0", nan, 0, 46, 32, 2, {0, 0, 0, 64}},
      {"edges past 32 bits are clamped", -huge, 0, 3 * huge, 32, 1,
       {std::numeric_limits<int32_t>::min(), 0, std::numeric_limits<int32_t>::max(), 32}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ovra::max_button_rect(c.x, c.y, c.width, c.height, c.scale), c.want) << c.what;
  }
}

// A window at a given scale that takes or refuses the caption.
class CaptionWindow final : public ovra::WindowHandle {
 public:
  CaptionWindow(double scale, bool refuses) : scale_(scale), refuses_(refuses) {}
  std::string label() const override { return "main"; }
  ovra::Status install_caption() override {
    // Counted before the refusal, so an attempt that fails is counted too.
    ++installs;
    if (refuses_) return ovra::fail("This window cannot draw its own title bar");
    return {};
  }
  double scale_factor() const override { return scale_; }
  int installs = 0;

 private:
  double scale_;
  bool refuses_;
};

// One call through the command layer from `window`; the answer's text.
std::string call(const std::string& name, const std::string& args, std::shared_ptr<ovra::WindowHandle> window) {
  auto made = ovra::testing::make_call(name, args);
  // Set after the call is made, so that the command sees this window and its scale.
  made.call.window = std::move(window);
  // Left empty, since these commands need no shared state or runtime from the host.
  ovra::CommandHost host;
  EXPECT_TRUE(ovra::dispatch_command(std::move(made.call), host)) << name;
  ovra::testing::Answer a;
  EXPECT_TRUE(made.answers->wait(a)) << name;
  return (a.kind == ovra::testing::Answer::reject ? "refused: " : "") + a.text;
}

TEST(Titlebar, TheCommandsStoreAtTheCallersScaleAndInstallOnIt) {
  auto window = std::make_shared<CaptionWindow>(1.5, false);
  EXPECT_EQ(call("titlebar_set_max_button", R"({"x":100,"y":0,"width":46,"height":32})", window), "null");
  // Read back without any host or window: each call above builds a new host, yet the rectangle
  // remains.
  EXPECT_EQ(ovra::stored_max_button(), (MaxButtonRect{150, 0, 219, 48}));
  EXPECT_EQ(call("titlebar_max_hovered", "{}", window), "false");
  // A zero width clears the rectangle and also leaves nothing behind for later tests.
  EXPECT_EQ(call("titlebar_set_max_button", R"({"x":100,"y":0,"width":0,"height":32})", window), "null");
  EXPECT_EQ(ovra::stored_max_button(), MaxButtonRect{});
  EXPECT_EQ(call("titlebar_max_hovered", "{}", window), "false");

  EXPECT_EQ(call("titlebar_install", "{}", window), "null");
  EXPECT_EQ(window->installs, 1);
  auto refusing = std::make_shared<CaptionWindow>(1, true);
  EXPECT_EQ(call("titlebar_install", "{}", refusing), "refused: This window cannot draw its own title bar");
  // A shell whose windows know nothing of captions refuses the same way.
  EXPECT_EQ(call("titlebar_install", "{}", std::make_shared<ovra::testing::FakeWindow>()),
            "refused: This window cannot draw its own title bar");
}

}  // namespace
