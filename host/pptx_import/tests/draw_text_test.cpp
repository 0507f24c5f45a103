/*
 * Checks the CSS text made from a font name, from the fields of a run and from a slide background.
 * The inputs come out of a presentation, so the tables mix ordinary values with ones that would
 * end a quoted string or a declaration early. Expected strings are compared whole, which also
 * fixes the order of the declarations.
 */
#include "ovra/pptx_draw.h"

#include <gtest/gtest.h>

namespace {

using namespace ovra::pptx;

TEST(PptxDrawText, FontStacks) {
  struct Case {
    std::string face, stack;
  };
  for (const auto& c : std::vector<Case>{
           {"Calibri", "'Calibri', 'Carlito', sans-serif"},
           {"Times New Roman", "'Times New Roman', 'Liberation Serif', 'Tinos', serif"},
           {"Cambria", "'Cambria', 'Caladea', serif"},
           {"Courier New", "'Courier New', 'Liberation Mono', 'Cousine', monospace"},
           {"Arial", "'Arial', 'Liberation Sans', 'Arimo', sans-serif"},
           {"Calibri Light", "'Calibri Light', sans-serif"},
           {"Microsoft Sans Serif", "'Microsoft Sans Serif', sans-serif"},
           {"Century Gothic", "'Century Gothic', serif"},
           {"Monotype Corsiva", "'Monotype Corsiva', monospace"},
           {"Foo\";Bar'", "'FooBar', sans-serif"},
           {"');}*{x:url(a)", "'xurla', sans-serif"},
           {"!!", "'', sans-serif"},
           {"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91", "'\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91', sans-serif"},
       }) {
    EXPECT_EQ(font_stack(c.face), c.stack) << c.face;
  }
}

TEST(PptxDrawText, RunStyles) {
  auto with = [](auto change) {
    TextRun r;
    r.text = "x";
    change(r);
    return r;
  };
  struct Case {
    const char* what;
    TextRun run;
    double height;
    std::string css;
  };
  // Lengths are in points over the slide height: 18 / 540 is 3.33vmin, and a letter spacing of 1.5
  // is 0.278vmin, with three decimals because it is so small. A height of 0 drops both. A colour
  // with anything extra in it is dropped whole, not cut down to its valid part.
  const std::vector<Case> cases = {
      {"nothing", with([](TextRun&) {}), 6858000, ""},
      {"18 pt on a 540 pt slide", with([](TextRun& r) { r.size = 18; }), 6858000, "font-size: 3.33vmin;"},
      {"no height, no size", with([](TextRun& r) { r.size = 18; r.spacing = 2; }), 0, ""},
      {"in order", with([](TextRun& r) {
         r.size = 18;
         r.bold = true;
         r.font = "Calibri";
         r.colour = "#FF0000";
         r.italic = true;
       }),
       6858000, "font-size: 3.33vmin;font-family: 'Calibri', 'Carlito', sans-serif;font-weight: 700;font-style: italic;color: #FF0000;"},
      {"both lines", with([](TextRun& r) { r.underline = r.strike = true; }), 6858000, "text-decoration: underline line-through;"},
      {"caps and spacing", with([](TextRun& r) { r.caps = "small"; r.spacing = 1.5; }), 6858000,
       "font-variant: small-caps;letter-spacing: 0.278vmin;"},
      {"a generated colour", with([](TextRun& r) { r.colour = "rgba(68, 114, 196, 0.50)"; }), 6858000,
       "color: rgba(68, 114, 196, 0.50);"},
      {"a colour that is not one", with([](TextRun& r) { r.colour = "red; background: url(x)"; }), 6858000, ""},
      {"a colour text that breaks out", with([](TextRun& r) { r.colour = "#FF0000\" onclick=\"x"; }), 6858000, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(run_css(c.run, c.height), c.css) << c.what;
}

// A rule is written when the background is dark and the text colour is light or unset, with white
// for the unset case. A text colour that cannot be read gives no rule, not white.
TEST(PptxDrawText, ForegroundOverADarkBackground) {
  // With stops given, the shape has both a fill and a gradient. The black and white case shows
  // that the gradient decides, since the black fill alone would call for a rule.
  auto bg = [](std::optional<std::string> fill, std::optional<std::string> text, std::vector<std::string> stops = {}) {
    Shape s;
    s.id = "bg";
    s.background = true;
    s.fill = std::move(fill);
    s.text_colour = std::move(text);
    if (!stops.empty()) {
      Gradient g;
      for (size_t i = 0; i < stops.size(); ++i) g.stops.push_back({static_cast<double>(i), stops[i]});
      s.gradient = g;
    }
    return std::vector<Shape>{s};
  };
  // Sets the variable as well as the colour, because lines without a colour of their own are
  // stroked with --od-foreground.
  auto rule = [](const std::string& c) { return "\n         .slide { --od-foreground: " + c + "; color: " + c + "; }"; };
  struct Case {
    const char* what;
    std::vector<Shape> shapes;
    std::string want;
  };
  // 0.4 exactly: a grey of that luminance is not dark.
  const std::vector<Case> cases = {
      {"black, no text colour", bg("#000000", std::nullopt), rule("#FFFFFF")},
      {"black with a light text colour", bg("#000000", "#F2F2F2"), rule("#F2F2F2")},
      {"black with a dark text colour", bg("#000000", "#1F1F1F"), ""},
      {"black with a text colour that is no colour", bg("#000000", "#F2F2F2;x"), ""},
      {"a light background", bg("#FFFFFF", std::nullopt), ""},
      {"black and white stops average 0.5", bg("#000000", std::nullopt, {"#000000", "#FFFFFF"}), ""},
      {"two dark stops", bg("#000000", std::nullopt, {"#000000", "#202020"}), rule("#FFFFFF")},
      {"a half-clear black over white", bg("rgba(0, 0, 0, 0.50)", std::nullopt), ""},
      {"no background", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(foreground_rule(c.shapes), c.want) << c.what;
}

}  // namespace
