/*
 * Checks how the text of a shape becomes HTML: draw_text_body turns paragraphs into headings,
 * paragraphs, lists and spacers, and returns them with a role, a box style and a fit attribute,
 * while run_html and draw_runs write the runs inside. The small builders at the top make shapes
 * with just the fields a case needs, so the other fields show their defaults. List numbering and
 * spacers depend on the neighbouring paragraphs, which is why those cases compare a whole body and
 * not one paragraph.
 */
#include "ovra/pptx_text_draw.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ovra::pptx;

constexpr double H = 6858000;  // 540 pt

// Without a size the run has no style to write, so its text appears bare, with no span around it.
TextRun run(std::string text, std::optional<double> size = std::nullopt) {
  TextRun r;
  r.text = std::move(text);
  r.size = size;
  return r;
}

// The change is applied before the function returns and is not kept. That is what lets numbered
// pass a lambda that captures its arguments by reference.
Paragraph para(std::vector<TextRun> runs, std::function<void(Paragraph&)> change = nullptr) {
  Paragraph p;
  p.runs = std::move(runs);
  if (change) change(p);
  return p;
}

Paragraph numbered(const std::string& text, uint8_t level, uint32_t start = 1) {
  return para({run(text)}, [&](Paragraph& p) {
    p.has_bullet = true;
    p.auto_number = "arabicPeriod";
    p.level = level;
    p.start_at = start;
  });
}

Shape shape_of(std::vector<Paragraph> paragraphs, std::optional<std::string> placeholder = std::nullopt) {
  Shape s;
  s.paragraphs = std::move(paragraphs);
  s.placeholder_type = std::move(placeholder);
  return s;
}

// Follows one coloured bullet through the whole result. The margin of 342900 EMU is 27 pt, or
// 5.00vmin of a 540 pt slide, and becomes the padding of the list, while level 1 adds 2.5vmin on
// the item. A ::marker colour cannot be set in a style attribute, so it goes into a style element,
// tied to this shape by its pptx_id.
TEST(PptxTextBody, TheWorkedExampleByteForByte) {
  Shape s = shape_of({para({run("Hi", 18)}, [](Paragraph& p) {
                       p.level = 1;
                       p.margin_left = 342900;
                       p.bullet_char = "\xE2\x80\xA2";
                       p.bullet_colour = "#FF0000";
                     })},
                     "body");
  s.pptx_id = "deck1/1/2";
  const TextBodyHtml out = draw_text_body(s, H);
  EXPECT_EQ(out.role, "body");
  EXPECT_EQ(out.content,
            "<ul data-od-role=\"bullets\" style=\"margin: 0; padding-left: 5.00vmin;\"><li class=\"pptx-bu-1\" "
            "data-od-level=\"1\" style=\"margin: 0; margin-left: 2.5vmin;font-size: 3.33vmin;list-style-type: '\xE2\x80\xA2  ';\">"
            "<span style=\"font-size: 3.33vmin;\">Hi</span></li></ul><style data-pptx-style>[data-pptx=\"deck1/1/2\"] "
            "li.pptx-bu-1::marker { color: #FF0000; }</style>");
  EXPECT_EQ(out.box_style, " box-sizing: border-box; padding: 0.67vmin 1.33vmin 0.67vmin 1.33vmin; line-height: normal;");
  EXPECT_EQ(out.fit, "");
}

TEST(PptxTextBody, ParagraphsListsAndMarkers) {
  // The height of an empty line with no size to go by: 18 pt times 1.15 is 20.7 pt, and 20.7 / 540
  // is 3.83vmin.
  const std::string spacer = "<p style=\"margin: 0; height: 3.83vmin;\"></p>";
  auto plain = [](const std::string& text) { return "<p style=\"margin: 0; \">" + text + "</p>"; };
  // Level 0 writes neither the level attribute nor a margin; deeper levels move in by 2.5vmin
  // each. The helper covers levels 0 to 2, which is as deep as these cases go.
  auto item = [](const std::string& text, uint8_t level = 0) {
    return std::string("<li") + (level ? " data-od-level=\"" + std::to_string(level) + "\"" : "") + " style=\"margin: 0; " +
           (level ? "margin-left: " + std::string(level == 1 ? "2.5" : "5") + "vmin;" : "") + "\">" + text + "</li>";
  };
  auto ol = [](int start) {
    return "<ol data-od-role=\"bullets\" data-od-num=\"arabicPeriod\" start=\"" + std::to_string(start) +
           "\" style=\"margin: 0; padding-left: 3.00vmin; list-style-type: decimal;\">";
  };
  auto bullet = [](const std::string& c, std::optional<std::string> font = std::nullopt) {
    return para({run("x")}, [=](Paragraph& p) {
      p.has_bullet = true;
      p.bullet_char = c;
      p.bullet_font = font;
    });
  };
  // The marker is the bullet and two spaces inside a CSS string, which itself sits in an HTML
  // attribute. A bullet character therefore has to be escaped for both: a quote mark becomes
  // &quot; and an apostrophe gets a backslash.
  auto marker_of = [](const std::string& c) {
    return "<ul data-od-role=\"bullets\" style=\"margin: 0; padding-left: 3.00vmin;\"><li style=\"margin: 0; list-style-type: '" +
           c + "  ';\">x</li></ul>";
  };
  struct Case {
    const char* what;
    Shape shape;
    std::string content;
  };
  // Neither the run nor the paragraph has a size, so bold is the one style written. The action
  // span goes outside the sup, and the quotes in the tip are escaped for the attribute.
  Shape raised = shape_of({para({[] {
    TextRun r = run("up");
    r.bold = true;
    r.baseline = 30000;
    r.action = "slide:#2";
    r.link = ClickAction{std::nullopt, std::nullopt, "Go \"on\""};
    return r;
  }()})});
  // Two runs share the largest size, 24 pt, and the first of them gives the paragraph its font.
  // Spacing in proportion to the text is multiplied by 1.2: 1.5 lines become 1.80 and half a line
  // after becomes 0.60em. The 6 pt before leave no trace because this is the first paragraph.
  Shape in_font = shape_of({para({run("small", 12), [] {
                                    TextRun r = run("big", 24);
                                    r.font = "Calibri";
                                    return r;
                                  }(),
                                  run("also big", 24)},
                                 [](Paragraph& p) {
                                   p.align = "ctr";
                                   p.line_spacing_pct = 1.5;
                                   p.space_before = Spacing{true, 6};
                                   p.space_after = Spacing{false, 0.5};
                                 })});
  // Blank paragraphs turn into spacers between words and vanish after the last words. A spacer
  // after 24 pt text is 24 * 1.15 / 540, or 5.11vmin. Lists stay flat: a change of level closes
  // one list and opens another, and the start attribute carries the count, so levels 0, 1, 0 begin
  // at 1, 1 and 2. A spacer closes the list but keeps the count, while a plain paragraph resets
  // it. A leading spacer also counts as content, so the next paragraph keeps its space before.
  const std::vector<Case> cases = {
      {"all blank: nothing at all", shape_of({para({}), para({run("  ")})}), ""},
      {"spacers between words, none after them",
       shape_of({para({run("A")}), para({}), para({}), para({run("B")}), para({}), para({run("\n")})}),
       plain("A") + spacer + spacer + plain("B")},
      {"a leading spacer lets the next space before through",
       shape_of({para({}), para({run("A")}, [](Paragraph& p) { p.space_before = Spacing{true, 6}; })}),
       spacer + "<p style=\"margin: 0; margin-top: 1.11vmin;\">A</p>"},
      {"a spacer takes the last run's size", shape_of({para({run("A", 24)}), para({}), para({run("B")})}),
       "<p style=\"margin: 0; font-size: 4.44vmin;\"><span style=\"font-size: 4.44vmin;\">A</span></p>"
       "<p style=\"margin: 0; height: 5.11vmin;\"></p>" +
           plain("B")},
      {"numbered levels 0, 1, 0 count on across the deeper list",
       shape_of({numbered("one", 0), numbered("deep", 1), numbered("two", 0)}),
       ol(1) + item("one") + "</ol>" + ol(1) + item("deep", 1) + "</ol>" + ol(2) + item("two") + "</ol>"},
      {"a plain paragraph restarts the count", shape_of({numbered("one", 0), para({run("plain")}), numbered("again", 0, 3)}),
       ol(1) + item("one") + "</ol>" + plain("plain") + ol(3) + item("again") + "</ol>"},
      {"a spacer closes the list but the count goes on", shape_of({numbered("one", 0), para({}), numbered("two", 0)}),
       ol(1) + item("one") + "</ol>" + spacer + ol(2) + item("two") + "</ol>"},
      {"body placeholder paragraphs are bullets unless turned off",
       shape_of({para({run("a")}), para({run("b")}, [](Paragraph& p) { p.level = 2; }),
                 para({run("c")}, [](Paragraph& p) { p.no_bullet = true; })},
                "body"),
       "<ul data-od-role=\"bullets\" style=\"margin: 0; padding-left: 3.00vmin;\">" + item("a") + item("b", 2) + "</ul>" +
           plain("c")},
      {"a title writes headings", shape_of({para({run("T")})}, "title"), "<h1 style=\"margin: 0; \">T</h1>"},
      {"the symbol font's private code point", shape_of({bullet("\xEF\x82\xA7")}), marker_of("\xE2\x96\xAA")},
      {"Wingdings' section sign", shape_of({bullet("\xC2\xA7", "Wingdings")}), marker_of("\xE2\x96\xAA")},
      {"a bullet in Arial stays", shape_of({bullet("\xE2\x80\xA2", "Arial")}), marker_of("\xE2\x80\xA2")},
      {"an apostrophe stays inside the string", shape_of({bullet("'")}), marker_of("\\'")},
      {"a backslash stays inside the string", shape_of({bullet("\\")}), marker_of("\\\\")},
      {"a control character is dropped", shape_of({bullet("\x1b")}), marker_of("")},
      {"a quote cannot end the attribute", shape_of({bullet("\"")}), marker_of("&quot;")},
      {"a bold raised run with an action nests action, sup, style",
       raised,
       "<p style=\"margin: 0; \"><span data-od-action=\"slide:#2\" data-od-action-tip=\"Go &quot;on&quot;\"><sup><span "
       "style=\"font-weight: 700;\">up</span></sup></span></p>"},
      {"the paragraph takes its first largest run's size and font",
       in_font,
       "<p style=\"margin: 0; font-size: 4.44vmin;font-family: 'Calibri', 'Carlito', sans-serif;text-align: center;"
       "line-height: 1.80;margin-bottom: 0.60em;\"><span style=\"font-size: 2.22vmin;\">small</span><span style=\"font-size: "
       "4.44vmin;font-family: 'Calibri', 'Carlito', sans-serif;\">big</span><span style=\"font-size: 4.44vmin;\">also "
       "big</span></p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(draw_text_body(c.shape, H).content, c.content);
  }
}

// The margin has an order of precedence. A stated margin comes first, even a zero, which then
// writes nothing at level 3. Next comes the inherited one, 457200 EMU or 6.67vmin, which beats
// level 1. Failing both, each level counts 2.5vmin, so level 3 gives 7.5vmin. line_height is
// written as it stands, whereas 27 pt become a length of 5.00vmin.
TEST(PptxTextBody, LineSpacingMarginsAndIndents) {
  struct Case {
    const char* what;
    std::function<void(Paragraph&)> change;
    std::string style;
  };
  const std::vector<Case> cases = {
      {"a multiple of the text size", [](Paragraph& p) { p.line_height = 2; }, "line-height: 2.00;"},
      {"points as a length", [](Paragraph& p) { p.line_spacing_pts = 27; }, "line-height: 5.00vmin;"},
      {"a stated margin and a hanging indent",
       [](Paragraph& p) {
         p.margin_left = 342900;
         p.indent = -342900;
       },
       "margin-left: 5.00vmin;text-indent: -5.00vmin;"},
      {"an inherited margin", [](Paragraph& p) { p.inherited_margin = 457200; p.level = 1; }, "margin-left: 6.67vmin;"},
      {"no margin at all: by level", [](Paragraph& p) { p.level = 3; }, "margin-left: 7.5vmin;"},
      {"a zero margin writes none", [](Paragraph& p) { p.margin_left = 0; p.level = 3; }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(draw_text_body(shape_of({para({run("w")}, c.change)}), H).content, "<p style=\"margin: 0; " + c.style + "\">w</p>");
  }
}

// Insets are given as left, top, right, bottom but CSS wants top, right, bottom, left, so 127000,
// the first one in, is 1.85vmin and the last one out. Anchoring needs a flex box, and a flex box
// ignores column-count, so it is dropped when there are columns. vert270 is turned with the rotate
// property, not transform, which leaves transform free for the rotation of the shape itself.
TEST(PptxTextBody, BoxStylesAndFit) {
  struct Case {
    const char* what;
    std::function<void(Shape&)> change;
    std::string box, fit;
  };
  // The padding that unset insets lead to, shared by the cases that do not touch them.
  const std::string pad = " box-sizing: border-box; padding: 0.67vmin 1.33vmin 0.67vmin 1.33vmin;";
  const std::vector<Case> cases = {
      {"defaults", [](Shape&) {}, pad + " line-height: normal;", ""},
      {"insets in their order",
       [](Shape& s) { s.insets = {127000, 254000, 381000, 508000}; },
       " box-sizing: border-box; padding: 3.70vmin 5.56vmin 7.41vmin 1.85vmin; line-height: normal;", ""},
      {"no wrap, anchored at the bottom",
       [](Shape& s) {
         s.no_wrap = true;
         s.anchor = "b";
       },
       pad + " white-space: nowrap; line-height: normal; display: flex; flex-direction: column; justify-content: flex-end;", ""},
      {"columns and vert270 together, and no anchoring",
       [](Shape& s) {
         s.columns = Columns{2, 254000};
         s.vert = "vert270";
         s.anchor = "ctr";
       },
       pad + " column-count: 2; column-gap: 3.70vmin; writing-mode: vertical-rl; transform-origin: center; rotate: 180deg;"
             " line-height: normal;",
       ""},
      {"upright east Asian text", [](Shape& s) { s.vert = "eaVert"; },
       pad + " writing-mode: vertical-rl; text-orientation: upright; line-height: normal;", ""},
      {"shrink on overflow", [](Shape& s) { s.autofit = Autofit{0.625, 0.2}; }, pad + " line-height: normal;",
       " data-od-fit=\"62500 20000\""},
      {"shrink with its defaults", [](Shape& s) { s.autofit = Autofit{}; }, pad + " line-height: normal;",
       " data-od-fit=\"100000 0\""},
      {"shrink with no paragraphs writes nothing",
       [](Shape& s) {
         s.autofit = Autofit{};
         s.paragraphs.clear();
       },
       pad + " line-height: normal;", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The paragraph is added before the change runs, so a case can take it away again. The fit
    // attribute depends on that: its scale and reduction are written as 62500 for 0.625 and 20000
    // for 0.2, and left out when there is no text to shrink.
    Shape s = shape_of({para({run("w")})});
    c.change(s);
    const TextBodyHtml out = draw_text_body(s, H);
    EXPECT_EQ(out.box_style, c.box);
    EXPECT_EQ(out.fit, c.fit);
  }
}

// A line break becomes a bare br, whatever size or action it carries, and an empty run writes
// nothing. A tip of blanks is treated as no tip, but the action stays.
TEST(PptxTextBody, RunsOnTheirOwn) {
  TextRun styled_break = run("\n", 18);
  styled_break.action = "next";
  EXPECT_EQ(run_html(styled_break, H), "<br>");
  EXPECT_EQ(run_html(run("a<b"), H), "a&lt;b");
  EXPECT_EQ(draw_runs({run("a"), run(""), run("b")}, H), "ab");

  TextRun spaces = run("go");
  spaces.action = "next";
  spaces.link = ClickAction{std::nullopt, std::nullopt, "   "};
  EXPECT_EQ(run_html(spaces, H), "<span data-od-action=\"next\">go</span>");

  // An equation with nothing in it cannot be converted: its box says so and keeps the markup.
  TextRun eq = run("[equation]");
  // The bold flag set on this run does not show in the result. The run's own text serves as the
  // label in the box.
  eq.math = "<m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"></m:oMath>";
  eq.bold = true;
  EXPECT_EQ(run_html(eq, H),
            "<span data-od-omml=\"&lt;m:oMath xmlns:m=&quot;http://schemas.openxmlformats.org/officeDocument/2006/math&quot;&gt;"
            "&lt;/m:oMath&gt;\" title=\"This equation was not converted\" style=\"display: inline-block; border: 1px dashed "
            "var(--od-muted); padding: 0 0.6vmin; color: var(--od-muted); font-style: normal;\">[equation]</span>");
  // Compared by its beginning, because the MathML that follows is not what this test pins. The
  // source markup is kept in the attribute here too, without the title and the dashed border.
  eq.math = "<m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"><m:r><m:t>x</m:t></m:r></m:oMath>";
  EXPECT_TRUE(run_html(eq, H).starts_with("<span data-od-omml=\"&lt;m:oMath xmlns:m=&quot;http://schemas.openxmlformats.org/"
                                          "officeDocument/2006/math&quot;&gt;&lt;m:r&gt;&lt;m:t&gt;x&lt;/m:t&gt;&lt;/m:r&gt;"
                                          "&lt;/m:oMath&gt;\" style=\"display: inline-block; font-style: normal;\"><math"))
      << run_html(eq, H);

  TextRun lowered = run("2", 12);
  // The sign of the baseline picks the tag, sub below zero and sup above. Sizes are divided by the
  // slide height, so a height of 0 has to leave the size out.
  lowered.baseline = -25000;
  EXPECT_EQ(run_html(lowered, 0), "<sub>2</sub>");  // no slide height: no size
}

}  // namespace
