/*
 * Pins the exact text of the theme's CSS tokens and of the marked blocks that deck settings add to
 * a slide's style element. A theme is turned into token text, which is then wrapped in its markers
 * and placed beside the global, effects and size blocks. Stripping by the same markers has to give
 * back the slide's own bytes, and applying the same styles twice has to equal applying them once.
 * Small helpers cut out the derived colours or the first style element so that the cases compare
 * short strings.
 */
#include "ovra/slide_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ovra;

namespace {

Theme theme_of(const char* bg, const char* fg, const char* accent) {
  Theme t = default_theme();
  t.background = bg;
  t.foreground = fg;
  t.accent = accent;
  return t;
}

// Lines 6 to 9 of the token text: muted, on-accent, surface, border.
std::vector<std::string> derived(const Theme& t) {
  std::vector<std::string> lines;
  std::string css = theme_css(t);
  size_t at = 0;
  // The bound includes the size itself, so text ending in a line break yields a last empty line;
  // substr accepts a position equal to the size.
  while (at <= css.size()) {
    size_t nl = css.find('\n', at);
    lines.push_back(css.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  std::vector<std::string> values;
  // Index 5 is the sixth line: the selector line comes first, then background, foreground, accent
  // and secondary.
  for (size_t i = 5; i < 9 && i < lines.size(); ++i) {
    std::string l = lines[i];
    // The 3 stands for the colon, the blank and the closing semicolon. For the default muted line
    // of 22 characters the colon is at 12, so 7 characters from 14 are taken: #737477.
    values.push_back(l.substr(l.find(": ") + 2, l.size() - l.find(": ") - 3));
  }
  return values;
}

const char* const kDefaultTokens =
    ":root {\n"
    "  --od-background: #ffffff;\n"
    "  --od-foreground: #16181d;\n"
    "  --od-accent: #c23049;\n"
    "  --od-secondary: #5b3fa8;\n"
    "  --od-muted: #737477;\n"
    "  --od-on-accent: #ffffff;\n"
    "  --od-surface: #f1f1f1;\n"
    "  --od-border: #d0d1d2;\n"
    "}";

TEST(ThemeCss, DefaultThemeGivesItsExactTokenText) {
  EXPECT_EQ(theme_css(default_theme()), kDefaultTokens);
  // An empty record takes every colour's default.
  EXPECT_EQ(theme_css(Theme{}), kDefaultTokens);
}

TEST(ThemeCss, DerivedColoursFollowContrast) {
  struct Case {
    const char* bg;
    const char* fg;
    const char* accent;
    std::vector<std::string> expected;  // muted, on-accent, surface, border
  };
  // The #777 row shows the order of choice for text on the accent: white gives about 4.48, just
  // under 4.5, while pure black gives about 4.69, so black is taken although the soft black
  // #16181d would do worse than white.
  const Case cases[] = {
      {"#000000", "#ffffff", "#ffcc00", {"#808080", "#16181d", "#0f0f0f", "#292929"}},
      {"#0f1115", "#e8e6e3", "#7aa2f7", {"#868686", "#16181d", "#1c1e21", "#323336"}},
      // White beats soft black on #777 but reaches only about 4.48.
      {"#ffffff", "#16181d", "#777", {"#737477", "#000000", "#f1f1f1", "#d0d1d2"}},
      // The foreground itself fails 4.5; no border step reaches 1.3.
      {"#ffffff", "#ffffff", "#c23049", {"#ffffff", "#ffffff", "#ffffff", "#ffffff"}},
      // Colours that do not parse count as their fallbacks.
      {"red", "", "nonsense", {"#737477", "#ffffff", "#f1f1f1", "#d0d1d2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(derived(theme_of(c.bg, c.fg, c.accent)), c.expected) << c.bg << " " << c.fg << " " << c.accent;
  }
}

TEST(ThemeCss, ColoursAreWrittenAsStored) {
  // A colour set to an empty string is written as an empty value, unlike a colour that was never
  // set, which gets its default as the empty record above shows.
  std::string css = theme_css(theme_of("red", "", "#c23049"));
  EXPECT_NE(css.find("  --od-background: red;\n  --od-foreground: ;\n"), std::string::npos);
}

TEST(ThemeCss, ChoicesWriteTableValuesInFixedOrder) {
  // The keys are set as shadow, radius, heading and come out as heading, radius, shadow, so the
  // output does not depend on the order of setting.
  Theme t = theme_of("#0f1115", "#e8e6e3", "#7aa2f7");
  t.extra["shadow"] = "soft";
  t.extra["radius"] = "round";
  t.extra["font_heading"] = "georgia";
  std::string css = theme_css(t);
  const std::string tail =
      "  --od-border: #323336;\n"
      "  --od-font-heading: Georgia, 'Times New Roman', serif;\n"
      "  --od-radius-scale: 1.8;\n"
      "  --od-shadow: 0 0.4vmin 1.2vmin rgba(0, 0, 0, 0.14);\n"
      "}";
  // The sizes are unsigned: without this stop, a shorter text would make the subtraction wrap and
  // substr throw.
  ASSERT_GE(css.size(), tail.size());
  EXPECT_EQ(css.substr(css.size() - tail.size()), tail);

  struct Refused {
    const char* key;
    json::Value value;
  };
  // A wrong letter case, a number, an unknown name and a null: each must leave the whole text at
  // the default, with no line for the refused choice.
  const Refused refused[] = {
      {"font_heading", "Georgia"}, {"radius", 1}, {"shadow", "deep"}, {"font_body", nullptr}};
  for (const Refused& r : refused) {
    Theme u = default_theme();
    u.extra[r.key] = r.value;
    EXPECT_EQ(theme_css(u), kDefaultTokens) << r.key;
  }
}

TEST(ThemeCss, ParseHex) {
  struct Case {
    const char* text;
    bool parses;
  };
  const Case cases[] = {
      {"fff", true},   {"##fff", true},     {" #FFF ", true}, {"#ffffff", true},
      {"#ffff", false}, {"#fffffff", false}, {"#ggg", false}, {"#ff\xC3\xA9", false},
      {"", false},
  };
  for (const Case& c : cases) {
    auto rgb = parse_hex(c.text);
    EXPECT_EQ(rgb.has_value(), c.parses) << c.text;
    if (rgb) {
      // The rows that parse all spell white, so each channel is exactly 1.0 and the sum can be
      // compared without a tolerance.
      EXPECT_EQ(rgb->r + rgb->g + rgb->b, 3.0) << c.text;
    }
  }
  auto one = parse_hex("#a0b");
  ASSERT_TRUE(one);
  // A short digit is doubled, so a becomes aa (170) and b becomes bb (187); the same division on
  // both sides makes exact comparison sound.
  EXPECT_EQ(one->r, 0xaa / 255.0);
  EXPECT_EQ(one->g, 0.0);
  EXPECT_EQ(one->b, 0xbb / 255.0);
}

TEST(EscapeHtml, AmpersandFirstApostropheKept) {
  // An entity already in the text is escaped again as plain text. Were the ampersand replaced
  // after the brackets, the lt and gt entities just made would be escaped a second time.
  EXPECT_EQ(escape_html("a&amp;<\"'>"), "a&amp;amp;&lt;&quot;'&gt;");
  EXPECT_EQ(escape_html(""), "");
}

// ---- Marked blocks ------------------------------------------------------------

std::string first_style(const std::string& html) {
  // Needs a complete style element in the text; without one, substr is given a position past the
  // end and throws. The 8 is the length of the closing tag.
  size_t s = html.find("<style");
  size_t e = html.find("</style>", s);
  return html.substr(s, e + 8 - s);
}

std::string strip_all(std::string html) {
  using namespace blocks;
  html = strip_marked_block(html, kGlobalCssStart, kGlobalCssEnd);
  html = strip_marked_block(html, kThemeStart, kThemeEnd);
  html = strip_marked_block(html, kEffectsStart, kEffectsEnd);
  html = strip_marked_block(html, kModelViewerStart, kModelViewerEnd);
  html = strip_marked_block(html, kSizeStart, kSizeEnd);
  html = strip_marked_block(html, kFieldsStart, kFieldsEnd);
  return html;
}

TEST(ApplySlideCss, AllFourBlocksInTheirOrder) {
  const Theme theme = default_theme();
  const std::string slide = "<head><style>p{}</style></head><body></body>";
  // Theme, global sheet and effects go above the slide's own rules and size goes below them. In
  // CSS the later of two equal rules wins, so the slide can override the first three while the
  // size overrides the slide.
  SlideStyles all{.global_css = "g{}", .theme = &theme, .size = "s{}", .effects = "e{}"};
  std::string once = apply_slide_css(slide, all);
  EXPECT_EQ(first_style(once), std::string("<style>\n/* === OVRADECK THEME === */\n") + kDefaultTokens +
                                   "\n/* === END THEME === */\n"
                                   "\n/* === OVRADECK GLOBAL CSS === */\ng{}\n/* === END GLOBAL CSS === */\n"
                                   "\n/* === OVRADECK EFFECTS === */\ne{}\n/* === END EFFECTS === */\n"
                                   "p{}\n/* === OVRADECK SIZE === */\ns{}\n/* === END SIZE === */\n</style>");
  EXPECT_EQ(apply_slide_css(once, all), once);
  EXPECT_EQ(strip_all(once), slide);

  // Here the slide's own text begins and ends with a line break, next to those the blocks bring
  // along; stripping must take only the latter.
  const std::string tight = "<style>\np{}\n</style>";
  EXPECT_EQ(strip_all(apply_slide_css(tight, all)), tight);
}

TEST(ApplySlideCss, AbsentAndGivenDiffer) {
  const Theme theme = default_theme();
  // Every case starts from a slide holding all four blocks, so a block missing from the result was
  // removed by that call.
  const std::string with_blocks =
      apply_slide_css("<style>p{}</style>", {.global_css = "g{}", .theme = &theme, .size = "s{}", .effects = "e{}"});
  struct Case {
    const char* what;
    SlideStyles styles;
    bool effects;
    bool size;
    bool global;
    bool theme;
  };
  // Size and effects are optional: left out they keep the stored block, given blank they remove
  // it. The global sheet and the theme have no such third state, so an empty sheet or a null theme
  // removes the block.
  const Case cases[] = {
      {"nothing given", {}, true, true, false, false},
      {"blank effects", {.effects = "  "}, false, true, false, false},
      {"blank size", {.size = " \n"}, true, false, false, false},
      {"blank global sheet", {.global_css = " \t", .theme = &theme}, true, true, false, true},
  };
  for (const Case& c : cases) {
    std::string out = apply_slide_css(with_blocks, c.styles);
    EXPECT_EQ(out.find(blocks::kEffectsStart) != std::string::npos, c.effects) << c.what;
    EXPECT_EQ(out.find(blocks::kSizeStart) != std::string::npos, c.size) << c.what;
    EXPECT_EQ(out.find(blocks::kGlobalCssStart) != std::string::npos, c.global) << c.what;
    EXPECT_EQ(out.find(blocks::kThemeStart) != std::string::npos, c.theme) << c.what;
  }
}

TEST(ApplySlideCss, SizeBlockElsewhereMovesToTheEnd) {
  const std::string slide =
      "<style>\n/* === OVRADECK SIZE === */\n  s{}  \n/* === END SIZE === */\np{}</style>";
  // A size block carried over from the slide is trimmed on its way to the end, and a carried block
  // with only blanks is dropped.
  EXPECT_EQ(apply_slide_css(slide, {}),
            "<style>p{}\n/* === OVRADECK SIZE === */\ns{}\n/* === END SIZE === */\n</style>");
  const std::string blank = "<style>p{}\n/* === OVRADECK SIZE === */\n  \n/* === END SIZE === */\n</style>";
  EXPECT_EQ(apply_slide_css(blank, {}), "<style>p{}</style>");
}

TEST(InjectMarkedBlock, FindsTheFirstStyleElementOrMakesOne) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"<style media=\"x\">p{}</style>", "<style media=\"x\">\nS\nc\nE\np{}</style>"},
      {"<styles></styles><style>p{}</style>", "<styles></styles><style>\nS\nc\nE\np{}</style>"},
      {"<head></head><body></body>", "<head><style>\nS\nc\nE\n</style>\n</head><body></body>"},
      {"<body></body>", "<head><style>\nS\nc\nE\n</style></head>\n<body></body>"},
      {"<p>x</p>", "<style>\nS\nc\nE\n</style>\n<p>x</p>"},
      // An opening tag with attributes but no ">" is no usable tag.
      {"<style media", "<style>\nS\nc\nE\n</style>\n<style media"},
      {"x<style", "<style>\nS\nc\nE\n</style>\nx<style"},
  };
  for (const Case& c : cases) {
    // The place is sought in steps: after the opening tag of a style element, else in a new one
    // before the end of the head, else in a new head before the body, else at the very start.
    EXPECT_EQ(inject_marked_block(c.text, "c", "S", "E"), c.expected) << c.text;
  }
  // A later injection goes to the top of the element made by the first.
  std::string twice = inject_marked_block(inject_marked_block("<p>x</p>", "1", "A", "B"), "2", "C", "D");
  EXPECT_EQ(twice, "<style>\nC\n2\nD\n\nA\n1\nB\n</style>\n<p>x</p>");
  // The style element made by the first injection stays behind empty; stripping takes off blocks,
  // not elements.
  EXPECT_EQ(strip_marked_block(strip_marked_block(twice, "C", "D"), "A", "B"), "<style></style>\n<p>x</p>");
}

TEST(AppendMarkedBlock, WithoutClosingTagGoesToTheTop) {
  EXPECT_EQ(append_marked_block("<style>p{}", "s"),
            "<style>\n/* === OVRADECK SIZE === */\ns\n/* === END SIZE === */\np{}");
}

TEST(StripMarkedBlock, UnmatchedMarkers) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Each complete block goes with the line breaks around it. A start marker without an end stays
  // as it is, and an end marker before the first start is not paired with it.
  const Case cases[] = {
      {"a\nS\nx\nE\nb", "ab"},
      {"a\nS\nx", "a\nS\nx"},
      {"E a\nS\nx\nE\n", "E a"},
      {"S1E S2E", " "},
      {"a\nS\n1\nE\nb\nS\n2", "ab\nS\n2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strip_marked_block(c.text, "S", "E"), c.expected) << c.text;
  }
}

}  // namespace
