/*
 * Checks how the window layer reads JSON arguments: colours, resize directions, event names and
 * the options of a new webview window. A reader gets a JSON value and returns a result that holds
 * either the value read or an error. Most cases are table rows, and a failing row prints its JSON.
 * The colour and direction tests check only that bad input is refused, while the event and window
 * tests compare the whole error text, so rewording a message there means changing its row too.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ovra/window/window_call.h"

namespace {

using ovra::json::Value;
using ovra::window::Rgba;

// The parse result is unwrapped unchecked, so the text must be well-formed JSON; the refusals
// tested below concern the value's shape, not its syntax.
Value parsed(const std::string& text) { return ovra::json::parse(text).value(); }

TEST(WindowCall, Colours) {
  struct Case {
    const char* json;
    bool ok;
    // Compared only when `ok` is true, so refused rows leave it empty.
    Rgba want;
  };
  // Hex pairs are read in either case: 0a, 1B, 2c give 10, 27, 44. Alpha is 255 when left out, and
  // 80 gives 128. Out-of-range or fractional channels are refused, not clamped or rounded.
  const std::vector<Case> cases = {
      {"[255, 255, 255]", true, {255, 255, 255, 255}},
      {"[1, 2, 3, 4]", true, {1, 2, 3, 4}},
      {"\"#0a1B2c\"", true, {10, 27, 44, 255}},
      {"\"#fff\"", true, {255, 255, 255, 255}},
      {"\"#00000080\"", true, {0, 0, 0, 128}},
      {R"({"red": 9, "green": 8, "blue": 7})", true, {9, 8, 7, 255}},
      {R"({"red": 9, "green": 8, "blue": 7, "alpha": 0})", true, {9, 8, 7, 0}},
      {"[256, 0, 0]", false, {}},
      {"[-1, 0, 0]", false, {}},
      {"[1.5, 0, 0]", false, {}},
      {"[1, 2]", false, {}},
      {"[1, 2, 3, 4, 5]", false, {}},
      {"\"red\"", false, {}},
      {"\"#ffff\"", false, {}},
      {"\"#ggg\"", false, {}},
      {R"({"red": 9, "green": 8})", false, {}},
      {"null", false, {}},
  };
  for (const auto& c : cases) {
    auto got = ovra::window::read_color(parsed(c.json));
    // A mismatch ends the test here, before a failed result could be dereferenced below.
    ASSERT_EQ(got.ok(), c.ok) << c.json;
    if (c.ok) { EXPECT_EQ(*got, c.want) << c.json; }
  }
}

TEST(WindowCall, ResizeDirections) {
  using ovra::window::ResizeEdge;
  EXPECT_EQ(*ovra::window::read_resize_edge(Value("SouthEast")), ResizeEdge::south_east);
  EXPECT_EQ(*ovra::window::read_resize_edge(Value("West")), ResizeEdge::west);
  // Names must match in case. The inner quotes make the first two JSON strings; the others are of
  // the wrong type.
  for (const char* bad : {"\"southeast\"", "\"Up\"", "3", "null"})
    EXPECT_FALSE(ovra::window::read_resize_edge(parsed(bad)).ok()) << bad;
}

TEST(WindowCall, EventNamesPagesMaySend) {
  struct Case {
    const char* args;
    const char* error;  // "" when accepted
  };
  // The shell's own event uses only permitted characters, so it needs a refusal of its own. A
  // number as the name gets the same error as a missing key.
  const std::vector<Case> cases = {
      {R"({"event":"presenter-cmd"})", ""},
      {R"({"event":"a/b:c_d-1"})", ""},
      {R"({"event":"ovra://destroyed"})", "The event ovra://destroyed is the shell's own; pages only hear it"},
      {R"({"event":"two words"})",
       "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`: \"two words\""},
      {R"({"event":""})", "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`: \"\""},
      {R"({"event":3})", "invalid args `event` for command `emit`: missing required key event"},
      {R"({})", "invalid args `event` for command `emit`: missing required key event"},
  };
  for (const auto& c : cases) {
    auto got = ovra::window::page_event_name(parsed(c.args));
    // Tests the text's first character, because comparing the pointer with "" would not compare
    // contents.
    if (*c.error == 0) {
      EXPECT_TRUE(got.ok()) << c.args;
    } else {
      ASSERT_FALSE(got.ok()) << c.args;
      EXPECT_EQ(got.error(), c.error) << c.args;
    }
  }
}

TEST(WindowCall, WebviewWindowsShowOnlyOurPages) {
  auto presenter = ovra::window::read_webview_options(parsed(
      R"({"label":"presenter","url":"presenter.html?slide=2","title":"Deck — Presenter","width":1200,"height":700,"resizable":true,"center":true})"));
  ASSERT_TRUE(presenter.ok()) << presenter.error();
  EXPECT_EQ(presenter->label, "presenter");
  EXPECT_EQ(presenter->address, "ovra-app://localhost/presenter.html?slide=2");
  EXPECT_EQ(presenter->title, "Deck — Presenter");
  EXPECT_EQ(presenter->width, 1200);
  EXPECT_EQ(presenter->height, 700);
  EXPECT_TRUE(presenter->resizable);

  // Only the label is required; this pins the default page and size.
  auto plain = ovra::window::read_webview_options(parsed(R"({"label":"x"})"));
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->address, "ovra-app://localhost/index.html");
  EXPECT_EQ(plain->width, 800);
  EXPECT_EQ(plain->height, 600);

  // A leading slash gives the same address as none, without doubling it.
  EXPECT_EQ(ovra::window::read_webview_options(parsed(R"({"label":"x","url":"/index.html"})"))->address,
            "ovra-app://localhost/index.html");

  struct Refused {
    const char* args;
    const char* error;
  };
  // The script row needs the `j` delimiter because its text contains `)"`, which would end a plain
  // raw string. Wrong types are not converted: 1 is no boolean and "tall" gets the same error as a
  // size out of range.
  const std::vector<Refused> refused = {
      {R"({"label":"x","url":"http://127.0.0.1:8000/p.html"})",
       "A window shows only the program's own pages, not http://127.0.0.1:8000/p.html"},
      {R"({"label":"x","url":"//evil.example/p.html"})",
       "A window shows only the program's own pages, not //evil.example/p.html"},
      {R"j({"label":"x","url":"javascript:alert(1)"})j",
       "A window shows only the program's own pages, not javascript:alert(1)"},
      {R"({"label":"x","url":"ovra-app://elsewhere/index.html"})",
       "A window shows only the program's own pages, not ovra-app://elsewhere/index.html"},
      {R"({"label":"x","url":"\\\\host\\p.html"})", "A window shows only the program's own pages, not \\\\host\\p.html"},
      {R"({"url":"index.html"})", "invalid args `label` for command `create_webview_window`: missing required key label"},
      {R"({"label":"two words"})",
       "Window labels must include only alphanumeric characters, `-`, `/`, `:` and `_`: \"two words\""},
      {R"({"label":"x","width":0})",
       "invalid args `width` for command `create_webview_window`: expected a size from 1 to 16384"},
      {R"({"label":"x","height":"tall"})",
       "invalid args `height` for command `create_webview_window`: expected a size from 1 to 16384"},
      {R"({"label":"x","resizable":1})",
       "invalid args `resizable` for command `create_webview_window`: expected true or false"},
  };
  for (const auto& r : refused) {
    auto got = ovra::window::read_webview_options(parsed(r.args));
    ASSERT_FALSE(got.ok()) << r.args;
    EXPECT_EQ(got.error(), r.error) << r.args;
  }
}

}  // namespace
