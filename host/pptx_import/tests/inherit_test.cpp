/*
 * Checks the steps that fill in what a slide's shapes leave unstated, such as sizes, frames, bold,
 * alignment, line height and colour, and the search for slide number, footer and date. Shapes are
 * built directly, and the apply functions change the vector in place. Order counts: list styles go
 * before the presentation's defaults, and size factors come after the placeholder sizes they
 * multiply. An empty optional means that nothing was stated, and a run's stated size is kept over
 * an inherited one.
 */
#include <gtest/gtest.h>

#include "ovra/pptx_shape.h"

namespace {

using namespace ovra::pptx;

using Sizes = std::vector<std::optional<double>>;

TextRun run(std::string text, std::optional<double> size = std::nullopt) {
  TextRun r;
  r.text = std::move(text);
  r.size = size;
  return r;
}

Paragraph para(std::vector<TextRun> runs, uint8_t level = 0) {
  Paragraph p;
  p.runs = std::move(runs);
  p.level = level;
  return p;
}

// Without a type the shape is an ordinary box, not a placeholder, and the inheritance steps treat
// the two differently.
Shape shape(std::optional<std::string> type, std::vector<Paragraph> paragraphs, std::optional<std::string> idx = std::nullopt) {
  Shape s;
  s.placeholder_type = std::move(type);
  s.placeholder_idx = std::move(idx);
  s.paragraphs = std::move(paragraphs);
  return s;
}

// Flattens the sizes in reading order across paragraphs, so one list shows which runs were filled
// in; an empty entry is a run still without a size.
Sizes sizes(const Shape& s) {
  Sizes out;
  for (const auto& p : s.paragraphs) {
    for (const auto& r : p.runs) out.push_back(r.size);
  }
  return out;
}

LayoutPlaceholder placeholder(std::string type, std::optional<std::string> idx = std::nullopt) {
  LayoutPlaceholder p;
  p.type = std::move(type);
  p.idx = std::move(idx);
  return p;
}

TEST(PptxInherit, SizesFromListStylesAndThePresentation) {
  TextRun equation = run("[equation]");
  equation.math = "<m:oMath/>";
  Shape box = shape(std::nullopt, {para({run("a"), run("b", 12), equation}), para({run("c")}, 1), para({run("d")}, 12)});
  Shape styled = box;
  styled.level_sizes[0] = 24;
  Shape title = shape("title", {para({run("t")})});
  std::vector<Shape> shapes{box, styled, title};
  // Has to run before the defaults: it gives the styled box 24 at level 0, and the defaults then
  // fill only runs still empty. In the other order 18 would already be in place.
  apply_list_style_sizes(shapes);
  // 18 pt, and the margins of nine levels, 457200 EMU apart: level 1 gets 457200 and level 8, the
  // last, 8 * 457200 = 3657600.
  TextDefaults defaults{18, {0, 457200, 914400, 1371600, 1828800, 2286000, 2743200, 3200400, 3657600}};
  apply_text_defaults(shapes, defaults);
  EXPECT_EQ(sizes(shapes[0]), (Sizes{18, 12, std::nullopt, 18, 18}));
  EXPECT_EQ(sizes(shapes[1]), (Sizes{24, 12, std::nullopt, 18, 18}));
  EXPECT_EQ(sizes(shapes[2]), (Sizes{std::nullopt}));  // placeholders wait for their layout
  // The margin for level 0 is 0 in the table, and it is left unset rather than stored as 0.
  EXPECT_EQ(shapes[0].paragraphs[0].inherited_margin, std::nullopt);
  EXPECT_EQ(shapes[0].paragraphs[1].inherited_margin, 457200);
  EXPECT_EQ(shapes[0].paragraphs[2].inherited_margin, 3657600);  // level 12 takes the ninth
}

TEST(PptxInherit, PlaceholdersFromLayoutThenMaster) {
  PlaceholderTable layout;
  // The order matters: obj stands before body, so the subTitle, which takes the first placeholder
  // of body kind, lands on obj, while a body without idx finds body by its type.
  layout.placeholders = {placeholder("title"), placeholder("obj", "3"), placeholder("body"), placeholder("dt")};
  layout.placeholders[0].has_frame = true;
  layout.placeholders[0].x = 1, layout.placeholders[0].y = 2, layout.placeholders[0].cx = 3, layout.placeholders[0].cy = 4;
  layout.placeholders[1].size = 40;
  layout.placeholders[1].align = "ctr";
  layout.placeholders[2].bold = Bold::no;
  PlaceholderTable master;
  master.title_size = 44;
  master.body_size = 32;
  master.title_bold = true;
  master.placeholders = {placeholder("title"), placeholder("body")};
  master.placeholders[0].has_frame = true;
  // Differs from the layout's frame, so the result shows which of the two was taken.
  master.placeholders[0].x = 9, master.placeholders[0].cx = 9, master.placeholders[0].cy = 9;
  master.placeholders[1].align = "l";
  master.placeholders[1].bold = Bold::yes;

  TextRun stated_not_bold = run("n");
  stated_not_bold.not_bold = true;
  std::vector<Shape> shapes{
      shape("ctrTitle", {para({run("a"), stated_not_bold})}),           // the layout's title by kind
      shape("body", {para({run("b")}), para({run("c")}, 1)}, "3"),     // idx 3 over type
      shape("subTitle", {para({run("d", 20)})}),                        // the first body-kind placeholder
      shape("dt", {para({run("e")})}),                                  // no size anywhere
      shape("ftr", {para({run("f")})}),                                 // no placeholder at all
      shape("body", {para({run("g")})}),                                // the layout's body by type
  };
  shapes[1].x = 5, shapes[1].cx = 6, shapes[1].cy = 7;
  apply_placeholders(shapes, &layout, &master);

  const Shape& title = shapes[0];
  EXPECT_EQ(std::make_tuple(title.x, title.y, title.cx, title.cy), std::make_tuple(1.0, 2.0, 3.0, 4.0));
  // The layout's title states no size, so the master's title size fills in; shapes[1] gets 40
  // because its layout placeholder has one.
  EXPECT_EQ(sizes(title), (Sizes{44, 44}));
  EXPECT_TRUE(title.paragraphs[0].runs[0].bold);   // the master's title style is bold
  EXPECT_FALSE(title.paragraphs[0].runs[1].bold);  // a run that says not bold stays so

  const Shape& body = shapes[1];
  EXPECT_EQ(std::make_tuple(body.x, body.cx, body.cy), std::make_tuple(5.0, 6.0, 7.0));  // its own frame stays
  EXPECT_EQ(sizes(body), (Sizes{40, 40}));
  EXPECT_EQ(body.paragraphs[0].align, "ctr");
  EXPECT_EQ(body.paragraphs[1].align, std::nullopt);  // deeper levels keep theirs
  EXPECT_TRUE(body.paragraphs[0].runs[0].bold);        // the master's body record says bold

  const Shape& sub = shapes[2];
  EXPECT_EQ(sizes(sub), (Sizes{20}));
  EXPECT_TRUE(sub.paragraphs[0].runs[0].bold);  // the layout's obj states none, the master's body does
  EXPECT_EQ(sub.paragraphs[0].align, "ctr");
  const Shape& plain_body = shapes[5];
  EXPECT_EQ(sizes(plain_body), (Sizes{32}));           // the master's body style
  EXPECT_FALSE(plain_body.paragraphs[0].runs[0].bold);  // the layout says not bold
  EXPECT_EQ(plain_body.paragraphs[0].align, "l");       // the master's body alignment
  EXPECT_EQ(sizes(shapes[3]), (Sizes{std::nullopt}));
  EXPECT_EQ(sizes(shapes[4]), (Sizes{std::nullopt}));
  EXPECT_EQ(shapes[4].cx, 0);

  // Without a layout nothing is inherited, not even the master's sizes.
  std::vector<Shape> alone{shape("title", {para({run("a")})})};
  // The master is reached only through a layout: with a null layout its title size of 44 is not
  // used.
  apply_placeholders(alone, nullptr, &master);
  EXPECT_EQ(sizes(alone[0]), (Sizes{std::nullopt}));
  // Without a master a title takes no size of its own.
  std::vector<Shape> no_master{shape("title", {para({run("a")})})};
  PlaceholderTable bare;
  apply_placeholders(no_master, &bare, nullptr);
  EXPECT_EQ(sizes(no_master[0]), (Sizes{std::nullopt}));
  EXPECT_FALSE(no_master[0].paragraphs[0].runs[0].bold);
}

TEST(PptxInherit, AutofitFactorsAndPointSpacing) {
  Shape fit = shape("body", {para({run("inherited"), run("stated", 16)})});
  fit.autofit = Autofit{0.8, 0};
  fit.paragraphs[0].runs[0].size_scale = 0.8;  // as the reader leaves a run without a size
  PlaceholderTable layout;
  layout.placeholders = {placeholder("body")};
  layout.placeholders[0].size = 40;
  std::vector<Shape> shapes{fit};
  apply_placeholders(shapes, &layout, nullptr);
  // Has to follow apply_placeholders, since the factor needs a size to multiply: 40 * 0.8 = 32.
  // The stated 16 carries no factor and stays, and the used factor is cleared.
  apply_size_factors(shapes);
  EXPECT_EQ(sizes(shapes[0]), (Sizes{32, 16}));
  EXPECT_EQ(shapes[0].paragraphs[0].runs[0].size_scale, std::nullopt);

  struct Case {
    const char* what;
    std::vector<TextRun> runs;
    std::optional<double> scale, height;
  };
  // The line height is the spacing divided by the size of a sized run, times any autofit scale: 36
  // / 18 = 2, and with a scale of 0.5 it is 1. 36 / 6 = 6 is refused and leaves no height.
  for (const auto& c : std::vector<Case>{
           {"36 pt over 18 pt", {run("a"), run("b", 18)}, std::nullopt, 2},
           {"36 pt over 6 pt is too far", {run("a", 6)}, std::nullopt, std::nullopt},
           {"scaled by the autofit", {run("a", 18)}, 0.5, 1},
           {"no sized run", {run("a")}, std::nullopt, std::nullopt},
       }) {
    SCOPED_TRACE(c.what);
    Shape s = shape(std::nullopt, {para(c.runs)});
    s.paragraphs[0].line_spacing_pts = 36;
    if (c.scale) s.autofit = Autofit{*c.scale, 0};
    std::vector<Shape> one{s};
    apply_point_line_spacing(one);
    EXPECT_EQ(one[0].paragraphs[0].line_height, c.height);
    // The point value is removed in each case, also when no line height came of it.
    EXPECT_EQ(one[0].paragraphs[0].line_spacing_pts, std::nullopt);
  }
}

TEST(PptxInherit, SlideFieldShapes) {
  auto field = [](std::string text, std::string type) {
    TextRun r = run(std::move(text));
    r.field = std::move(type);
    return r;
  };
  std::vector<Shape> shapes{
      shape("ftr", {para({run("   ")})}),                                    // 0: a blank footer is none
      shape(std::nullopt, {para({field("3", "slidenum"), run(" ")})}),     // 1: only a number field
      shape(std::nullopt, {para({run("Today "), field("1/2/3", "datetime1")})}),  // 2: words and a date: neither
      shape("ftr", {para({run("Ovra")}), para({run("Deck")})}),             // 3: the footer
      shape("dt", {para({field("1/2/3", "datetime2")})}),                   // 4: an automatic date
      shape("sldNum", {}),                                                   // 5: the number placeholder, later wins
  };
  // Positions are indexes into the vector. The placeholder at 5 replaces the field-only shape at
  // 1, and the blank footer at 0 does not hide the one at 3, whose paragraphs are joined with a
  // space.
  SlideFields f = find_slide_fields(shapes);
  EXPECT_EQ(f.slide_number, 5u);
  ASSERT_TRUE(f.footer);
  EXPECT_EQ(*f.footer, (std::pair<size_t, std::string>{3, "Ovra Deck"}));
  ASSERT_TRUE(f.date);
  EXPECT_EQ(f.date->position, 4u);
  EXPECT_TRUE(f.date->automatic);
  EXPECT_EQ(f.date->text, "1/2/3");

  // The dt shape at 1 holds plain text and no field, so it is the date but not an automatic one.
  SlideFields plain = find_slide_fields({shape(std::nullopt, {para({field("Monday", "datetime")})}),
                                         shape("dt", {para({run("1 May")})})});
  ASSERT_TRUE(plain.date);
  EXPECT_EQ(plain.date->position, 1u);
  EXPECT_FALSE(plain.date->automatic);
}

TEST(PptxInherit, PlaceholderTextColour) {
  struct Case {
    const char* what;
    std::optional<std::string> type;
    ColourTable table;
    std::optional<std::string> style_font;
    std::optional<std::string> want;
  };
  // The lookup goes from narrow to wide: the shape's own type, the other title type, the master's
  // colour for its kind, then the style font. A subTitle is of body kind, so a title colour alone
  // does not help it and it gets #555555. sldNum skips the table even when its own type is listed.
  const std::vector<Case> cases = {
      {"ctrTitle takes title's", "ctrTitle", {{"colour:ph:title", "#111111"}}, {}, "#111111"},
      {"title takes ctrTitle's", "title", {{"colour:ph:ctrTitle", "#222222"}}, {}, "#222222"},
      {"its own type first", "title", {{"colour:ph:title", "#111111"}, {"colour:ph:ctrTitle", "#222222"}}, {}, "#111111"},
      {"the master's title colour", "ctrTitle", {{"colour:title", "#333333"}, {"colour:body", "#444444"}}, {}, "#333333"},
      {"subTitle takes the body colour", "subTitle", {{"colour:body", "#444444"}}, "#555555", "#444444"},
      {"else its style font", "subTitle", {{"colour:title", "#333333"}}, "#555555", "#555555"},
      {"slide numbers never take the table's", "sldNum", {{"colour:ph:sldNum", "#666666"}, {"colour:body", "#444444"}}, "#555555",
       "#555555"},
      {"nor without a style font", "sldNum", {{"colour:ph:sldNum", "#666666"}}, {}, std::nullopt},
      {"not a placeholder", std::nullopt, {{"colour:body", "#444444"}}, "#777777", "#777777"},
      {"an empty table", "body", {}, "#888888", "#888888"},
  };
  for (const auto& c : cases) {
    Shape s = shape(c.type, {});
    s.style_font = c.style_font;
    // Both sides are optionals, so finding no colour has to give an empty result, not an empty
    // string.
    EXPECT_EQ(placeholder_text_colour(c.table, s), c.want) << c.what;
  }
}

}  // namespace
