// A desktop held in memory: screens and windows with every answer set by
// the test, each either a value or the failure text it should give.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ovra/platform/screen_capture.h"

namespace ovra::testing {

// A picture of one colour.
inline platform::RgbaImage solid_picture(uint32_t width, uint32_t height, uint8_t r = 40, uint8_t g = 90,
                                         uint8_t b = 200) {
  platform::RgbaImage p;
  p.width = width;
  p.height = height;
  // Four bytes a pixel, with alpha always opaque: the default 1920x1080 screen holds 8294400
  // bytes. The size_t cast keeps the product from wrapping in 32 bits.
  for (size_t i = 0; i < size_t(width) * height; ++i) p.pixels.insert(p.pixels.end(), {r, g, b, 255});
  return p;
}

// nullopt reads as "that cannot be read".
struct DesktopScreen {
  uint32_t id = 0;
  std::optional<std::string> name = "Screen 1";
  std::optional<platform::RgbaImage> picture = solid_picture(1920, 1080);
};

// The defaults describe an ordinary visible window, so a test sets only what it is about. `frame`
// and `picture` are independent: changing the size of one leaves the other as it was.
struct DesktopWindow {
  uint32_t id = 0;
  std::optional<int64_t> pid = 4242;
  std::optional<bool> minimised = false;
  std::optional<std::string> title = "Notes";
  std::optional<std::string> app = "notes";
  std::optional<platform::FrameSize> frame = platform::FrameSize{200, 100};
  std::optional<platform::RgbaImage> picture = solid_picture(200, 100);
};

class FakeScreenCapture final : public platform::ScreenCapture {
 public:
  // Ids are handed out in list order. Lookups take the first match and ids default to 0, so a test
  // with several entries must number them itself.
  std::vector<DesktopScreen> screen_list;
  std::vector<DesktopWindow> window_list;
  // Fails only the list of screens; names and captures by id still answer from screen_list.
  std::optional<std::string> screens_fail;
  std::optional<std::string> windows_fail;
  // Every question asked, in order, for tests of what is asked at all.
  std::vector<std::string> asked;

  Result<std::vector<uint32_t>> screens() override {
    // Noted before the failure check, so a listing that fails still counts as asked.
    asked.push_back("screens");
    if (screens_fail) return fail(*screens_fail);
    std::vector<uint32_t> ids;
    for (const DesktopScreen& s : screen_list) ids.push_back(s.id);
    return ids;
  }
  Result<std::string> screen_name(uint32_t id) override {
    // An id not in the list and a screen without a name give the same failure.
    return answer(screen(id) ? screen(id)->name : std::nullopt, "no name");
  }
  Result<platform::RgbaImage> capture_screen(uint32_t id) override {
    asked.push_back("capture screen " + std::to_string(id));
    return answer(screen(id) ? screen(id)->picture : std::nullopt, "the screen went dark");
  }

  Result<std::vector<uint32_t>> windows() override {
    asked.push_back("windows");
    if (windows_fail) return fail(*windows_fail);
    std::vector<uint32_t> ids;
    for (const DesktopWindow& w : window_list) ids.push_back(w.id);
    return ids;
  }
  // The questions about one window's properties leave no entry in `asked`; only the two lists and
  // the captures do.
  Result<int64_t> window_pid(uint32_t id) override { return answer(field(id, &DesktopWindow::pid), "no pid"); }
  Result<bool> window_minimised(uint32_t id) override {
    return answer(field(id, &DesktopWindow::minimised), "no state");
  }
  Result<std::string> window_title(uint32_t id) override { return answer(field(id, &DesktopWindow::title), "no title"); }
  Result<std::string> window_app(uint32_t id) override { return answer(field(id, &DesktopWindow::app), "no class"); }
  Result<platform::FrameSize> window_frame_size(uint32_t id) override {
    return answer(field(id, &DesktopWindow::frame), "no frame");
  }
  Result<platform::RgbaImage> capture_window(uint32_t id) override {
    asked.push_back("capture window " + std::to_string(id));
    return answer(field(id, &DesktopWindow::picture), "the window is not drawn");
  }

 private:
  // Turns an optional into the interface's Result: a copy of the value, or `why` as the error.
  template <class T>
  static Result<T> answer(const std::optional<T>& v, const char* why) {
    if (v) return *v;
    return fail(why);
  }
  // Points into screen_list, so the pointer holds only until that list changes; null when no
  // screen has the id.
  const DesktopScreen* screen(uint32_t id) const {
    for (const DesktopScreen& s : screen_list)
      if (s.id == id) return &s;
    return nullptr;
  }
  // One lookup for every window property. T follows from the member passed: &DesktopWindow::pid
  // makes it int64_t. An unknown id and an unset member both come back as nullopt, so both end in
  // the caller's failure text.
  template <class T>
  std::optional<T> field(uint32_t id, std::optional<T> DesktopWindow::*member) const {
    for (const DesktopWindow& w : window_list)
      if (w.id == id) return w.*member;
    return std::nullopt;
  }
};

}  // namespace ovra::testing
