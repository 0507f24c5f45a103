/*
 * Checks the SVG text that render_chart_svg returns for small charts, most of them built in memory
 * by series() and chart() and some parsed from chart XML. The helpers attrs(), texts() and count()
 * pull attributes, labels and substrings out of that text with plain searches, so the tests depend
 * on the order and the two-decimal form in which the renderer writes attributes. well_formed()
 * runs the same text through the XML reader. Expected positions are worked out by hand from the
 * frame size, mostly 400 by 300. The clip id counter is the one piece of state shared between
 * renders, so its test compares against a value read beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "chart_xml.h"
#include "ovra/chart/read.h"
#include "ovra/chart/svg.h"
#include "ovra/unicode_space.h"
#include "ovra/xml/reader.h"

namespace ovra::chart {
namespace {

ChartSeries series(std::string name, std::vector<std::optional<double>> values, std::vector<std::string> cats = {}) {
  ChartSeries s;
  s.name = std::move(name);
  s.values = std::move(values);
  // Gives every category a default number entry, so both lists have the same length. It must come
  // before the move below, after which the size of cats can no longer be relied on. A test that
  // needs real numbers sets them afterwards.
  s.category_numbers.resize(cats.size());
  s.categories = std::move(cats);
  return s;
}

Chart chart(std::string kind, std::vector<ChartSeries> s) {
  Chart c;
  c.kind = std::move(kind);
  c.series = std::move(s);
  return c;
}

// Every value of attribute `name` on elements `element`, in order.
std::vector<std::string> attrs(const std::string& svg, const std::string& element, const std::string& name) {
  std::vector<std::string> out;
  // The word boundary stops a short element name from matching a longer one that begins with it.
  // The match ends at the first closing bracket, so it covers the opening tag alone.
  const std::regex tag("<" + element + "\\b[^>]*>");
  // The leading white space keeps "width" from matching inside "stroke-width", and "x" from
  // matching inside "rx".
  const std::regex value("\\s" + name + "=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator(); ++it) {
    std::smatch m;
    // The match results point into this string, so it needs a name and must live as long as m is
    // read.
    const std::string t = it->str();
    // An element without the attribute adds nothing, so an index into the result counts the
    // elements that carry it.
    if (std::regex_search(t, m, value)) out.push_back(m[1]);
  }
  return out;
}

std::vector<std::string> texts(const std::string& svg) {
  std::vector<std::string> out;
  // The content is returned as written, with its escapes still in place: an ampersand comes back
  // as its entity.
  const std::regex re("<text[^>]*>([^<]*)</text>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it) out.push_back((*it)[1]);
  return out;
}

size_t count(const std::string& svg, const std::string& needle) {
  size_t n = 0;
  // Moves on by one character after each hit, so overlapping occurrences would count separately.
  for (size_t at = svg.find(needle); at != std::string::npos; at = svg.find(needle, at + 1)) ++n;
  return n;
}

bool well_formed(const std::string& svg) {
  xml::Reader r(svg);
  xml::Event e;
  // Reads until the end event or until next() gives up. The return line then tells the two apart,
  // and a depth of 0 confirms that every opened element was closed.
  while (r.next(e) && e.kind != xml::Kind::end) {
  }
  return !r.failed() && r.depth() == 0;
}

TEST(ChartPicture, OneTableOfFrames) {
  const std::string root =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 400.00 300.00\" width=\"100%\" height=\"100%\" "
      "preserveAspectRatio=\"xMidYMid meet\" font-family=\"inherit\" fill=\"currentColor\">";
  Chart ticks = chart("column", {series("S", {3, 7, 12})});
  Chart negative = chart("line", {series("S", {-5, -1})});
  Chart titled = ticks;
  titled.title = "A & <B> \"q\"";
  Chart blank = ticks;
  blank.title = "  ";
  Chart two = chart("column", {series("A", {1, 2, 3}, {"a", "b", "c"}), series("B", {2, 3, 4})});
  Chart floor5 = chart("column", {series("S", {10, 20})});
  // Only the low end is fixed; the top still comes from the values, so ticks are expected from 5
  // in steps of 5.
  floor5.value_min = 5;
  Chart top50 = chart("column", {series("S", {10, 20})});
  top50.value_max = 50;
  Chart off_step = chart("column", {series("S", {10})});
  // The low end of 3 is no multiple of the step of 2, and the labels are expected to count on from
  // it: 3, 5, 7, 9.
  off_step.value_min = 3;

  struct Case {
    const char* what;
    // A reference, so the charts above must outlive the table.
    const Chart& c;
    std::vector<std::string> first_texts;  // the leading tick labels
    bool legend;
  } cases[] = {
      {"3, 7, 12", ticks, {"0", "2.5", "5", "7.5", "10", "12.5"}, false},
      {"-5, -1", negative, {"-5", "-4", "-3", "-2", "-1"}, false},
      {"a fixed low end", floor5, {"5", "10", "15", "20"}, false},
      {"a fixed top", top50, {"0", "10", "20", "30", "40", "50"}, false},
      {"a fixed low end off the steps", off_step, {"3", "5", "7", "9"}, false},
      {"two series", two, {"0", "1", "2", "3", "4"}, true},
  };
  for (const Case& c : cases) {
    const std::string svg = render_chart_svg(c.c, 400, 300, {});
    EXPECT_TRUE(svg.starts_with(root)) << c.what;
    EXPECT_TRUE(svg.ends_with("</svg>")) << c.what;
    EXPECT_TRUE(well_formed(svg)) << c.what;
    std::vector<std::string> t = texts(svg);
    // Tick labels come first in the picture, and later texts are cut off here. When there are too
    // few labels the list stays short and the comparison fails.
    t.resize(std::min(t.size(), c.first_texts.size()));
    EXPECT_EQ(t, c.first_texts) << c.what;
    // The legend: one swatch per series at H - 0.6 L (L = 10 here).
    EXPECT_EQ(count(svg, "y=\"294.00\" font-size=\"10.00\" fill-opacity=\"0.75\">"), c.legend ? 2u : 0u) << c.what;
  }
  const std::string with_title = render_chart_svg(titled, 400, 300, {});
  EXPECT_TRUE(with_title.starts_with(root + "<text x=\"200.00\" y=\"16.80\" font-size=\"14.00\" text-anchor=\"middle\" "
                                            "fill-opacity=\"0.75\">A &amp; &lt;B&gt; &quot;q&quot;</text>"));
  // A title is centred at x = 200, half the width, so no text may start there when the title is
  // only spaces.
  EXPECT_EQ(render_chart_svg(blank, 400, 300, {}).find("<text x=\"200.00\""), std::string::npos);
}

// Horizontal bars stand as PowerPoint draws them: the first category at the
// bottom, unless the category axis runs from its last one.
TEST(ChartPicture, HorizontalBarsRunFromTheBottom) {
  for (const bool reversed : {false, true}) {
    Chart c = chart("bar", {series("S", {1, 2, 3}, {"a", "b", "c"})});
    c.category_reversed = reversed;
    const std::string svg = render_chart_svg(c, 400, 300, {});
    std::vector<double> label_y, bar_y;
    for (const char* label : {"a", "b", "c"}) {
      std::smatch m;
      // The end anchor picks out the category labels, which stand to the left of the bars.
      ASSERT_TRUE(std::regex_search(svg, m, std::regex("<text x=\"[^\"]*\" y=\"([^\"]*)\"[^>]*text-anchor=\"end\"[^>]*>" +
                                                       std::string(label) + "</text>")))
          << svg;
      label_y.push_back(std::stod(m[1]));
    }
    // Starts at the clipped group, so that rects written before it, like the one that defines the
    // clip, are not taken for bars.
    for (const std::string& y : attrs(svg.substr(svg.find("<g clip-path")), "rect", "y")) bar_y.push_back(std::stod(y));
    ASSERT_EQ(bar_y.size(), 3u);
    const bool downwards = label_y[0] < label_y[1] && label_y[1] < label_y[2];
    const bool upwards = label_y[0] > label_y[1] && label_y[1] > label_y[2];
    // In SVG y grows downwards, so running from the bottom means that "a" has the largest y and
    // "c" the smallest.
    EXPECT_TRUE(reversed ? downwards : upwards) << svg;
    EXPECT_TRUE(reversed ? bar_y[0] < bar_y[1] && bar_y[1] < bar_y[2] : bar_y[0] > bar_y[1] && bar_y[1] > bar_y[2]) << svg;
    // Two series: within a band the first series is nearer the axis's start too.
    c.series.push_back(series("T", {1, 2, 3}));
    const std::string two = render_chart_svg(c, 400, 300, {});
    const size_t group = two.find("<g clip-path");
    // Cut at the group's closing tag as well, so that only bars remain: two series of three make
    // the six asserted below.
    const auto ys = attrs(two.substr(group, two.find("</g>", group) - group), "rect", "y");
    ASSERT_EQ(ys.size(), 6u);
    // Bars are written series by series, so index 0 is the first series in category "a" and index
    // 3 the second series in the same category.
    EXPECT_EQ(std::stod(ys[0]) > std::stod(ys[3]), !reversed) << two;
  }
}

// Every text of a chart whose words are longer than its frame allows stays
// inside the frame, by the picture's own measure of a character; the few
// long category names are all written, cut where they must be.
TEST(ChartPicture, LongWordsStayInsideTheFrame) {
  const std::string longest = "Percent of workers with a bachelor's degree or higher, by industry and year of the survey";
  const std::vector<std::string> names = {"Professional, scientific and technical services",
                                          "Educational services, health care and social assistance",
                                          "Finance, insurance and real estate"};
  std::vector<ChartSeries> many;
  for (int i = 0; i < 6; ++i) many.push_back(series("Survey of the year 20" + std::to_string(10 + i) + " and after", {1.0 + i, 2, 3}, names));
  Chart columns = chart("column", many);
  columns.title = longest;
  columns.category_title = longest;
  columns.value_title = longest;
  columns.title_font_size = 32;
  Chart bars = columns;
  bars.kind = "bar";
  Chart laid = columns;
  laid.plot_layout = PlotLayout{-0.1, 0, 1.2, 1.1};
  Chart pie = chart("pie", {series("S", {1, 2, 3}, names)});
  pie.title = longest;
  // Groups: 1 is x, 2 is y, 3 the font size, 5 the anchor, 6 the rotation if there is one, 7 the
  // words. The pattern relies on the attributes being written in this order.
  const std::regex text_re("<text x=\"([^\"]*)\" y=\"([^\"]*)\" font-size=\"([^\"]*)\"( text-anchor=\"([a-z]*)\")?"
                           "[^>]*?( transform=\"rotate\\(-90[^\"]*\")?>([^<]*)</text>");
  for (const auto& [what, c] : {std::pair<const char*, const Chart&>{"columns", columns}, {"bars", bars},
                                {"a layout past the frame", laid}, {"a pie", pie}}) {
    const double W = 300, H = 200;
    const std::string svg = render_chart_svg(c, W, H, {});
    size_t labels = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text_re); it != std::sregex_iterator(); ++it) {
      const auto& m = *it;
      const double x = std::stod(m[1]), y = std::stod(m[2]), size = std::stod(m[3]);
      std::string words = m[7];
      // Turns each escaped ampersand back into one character; otherwise it would be measured as
      // five.
      for (size_t at; (at = words.find("&amp;")) != std::string::npos;) words.replace(at, 5, "&");
      const std::string anchor = m[5];
      // A legend's names (written without an anchor) go by its own measure.
      const double w = static_cast<double>(ovra::detail::code_point_count(words)) * size * (anchor.empty() ? 0.55 : 0.6);
      // Distance from x to the left edge of the text: half the width back for a centred text, the
      // full width back for one that ends at x.
      const double start = anchor == "middle" ? -w / 2 : anchor == "end" ? -w : 0;
      // A text turned by 90 degrees runs along y, so its estimated width is checked against the
      // frame's height, centred on y.
      if (m[6].matched) {
        EXPECT_GE(y - w / 2, -0.01) << what << ": " << words;
        EXPECT_LE(y + w / 2, H + 0.01) << what << ": " << words;
      } else {
        EXPECT_GE(x + start, -0.01) << what << ": " << words;
        EXPECT_LE(x + start + w, W + 0.01) << what << ": " << words;
        // y is the baseline, so the text reaches up by about its font size. The 0.01 margins here
        // absorb the rounding to two decimals.
        EXPECT_GE(y - size, -0.01) << what << ": " << words;
        EXPECT_LE(y, H + 0.01) << what << ": " << words;
      }
      // Counts a whole name, or the start of one followed by an ellipsis. The ellipsis takes three
      // bytes in UTF-8, which is why 3 is taken off before comparing.
      for (const std::string& n : names) labels += words == n || (words.ends_with("\u2026") && n.starts_with(words.substr(0, words.size() - 3)));
    }
    EXPECT_GE(labels, 3u) << what << ": every category named\n" << svg;
  }
}

TEST(ChartPicture, LabelSizesAreLimited) {
  Chart c = chart("column", {series("S", {1})});
  c.label_font_size = 30;
  // The three results fit a ceiling of one fourteenth of the height and a floor of 5: 336 / 14 =
  // 24 replaces the 30 asked for, 112 / 14 = 8 holds, and 56 / 14 = 4 is raised to 5.
  EXPECT_EQ(attrs(render_chart_svg(c, 400, 336, {}), "text", "font-size").front(), "24.00");
  c.label_font_size.reset();
  EXPECT_EQ(attrs(render_chart_svg(c, 400, 112, {}), "text", "font-size").front(), "8.00");
  EXPECT_EQ(attrs(render_chart_svg(c, 400, 56, {}), "text", "font-size").front(), "5.00");
}

TEST(ChartPicture, ClipIdsCountUpAndPiesTakeNone) {
  const Chart bars = chart("column", {series("S", {1})});
  const Chart pie = chart("pie", {series("S", {1, 2})});
  // The counter runs on across renders in the whole process, so ids are expected relative to its
  // value here. It has to be read before the first render, and nothing else may draw in between.
  const uint64_t k = plot_clip_counter().load();
  const std::string first = render_chart_svg(bars, 400, 300, {});
  const std::string slices = render_chart_svg(pie, 400, 300, {});
  const std::string second = render_chart_svg(bars, 400, 300, {});
  EXPECT_NE(first.find("<clipPath id=\"od-plot-" + std::to_string(k) + "\">"), std::string::npos);
  EXPECT_NE(first.find("clip-path=\"url(#od-plot-" + std::to_string(k) + ")\""), std::string::npos);
  // Only k + 1 although three charts were drawn: the pie between the two column charts used no
  // number.
  EXPECT_NE(second.find("id=\"od-plot-" + std::to_string(k + 1) + "\""), std::string::npos);
  EXPECT_EQ(slices.find("clipPath"), std::string::npos);
}

TEST(ChartPicture, SeriesMarks) {
  // Two series over three categories: bars 0.35 of the band wide, 0.15 free.
  Chart two = chart("column", {series("A", {1, 2, 3}, {"a", "b", "c"}), series("B", {2, 3, 4})});
  const std::string svg = render_chart_svg(two, 400, 300, {});
  // The search starts at the clipped group, since the rect that defines the clip also has a width
  // and an x.
  const std::vector<std::string> widths = attrs(svg.substr(svg.find("<g clip")), "rect", "width");
  const std::vector<std::string> xs = attrs(svg.substr(svg.find("<g clip")), "rect", "x");
  // L = 10, tick labels one character wide: plot x = 6 + 10, w = 400 - 16 - 10.
  const double band = (400 - 16.0 - 10) / 3;
  ASSERT_GE(widths.size(), 6u);
  // The band is 374 / 3 = 124.67, so a bar is 43.633 wide and is written as 43.63; the expected
  // value is rounded the same way.
  EXPECT_DOUBLE_EQ(std::stod(widths[0]), std::round(band * 0.35 * 100) / 100);
  // 16 + 0.15 * 124.67 = 34.70. The tolerance is just over half of the last written decimal.
  EXPECT_NEAR(std::stod(xs[0]), 16 + 0.15 * band, 0.006);
  EXPECT_NEAR(std::stod(xs[1]), 16 + 1.15 * band, 0.006);  // series 0 in the next band

  // A line with one gap: a dot for the lone point, one polyline after it.
  const std::string line = render_chart_svg(chart("line", {series("S", {1, std::nullopt, 3, 4})}), 400, 300, {});
  EXPECT_EQ(count(line, "<circle"), 1u);
  EXPECT_EQ(count(line, "<polyline"), 1u);
  EXPECT_EQ(attrs(line, "circle", "r"), std::vector<std::string>{"3.38"});

  // An area: the filled path, then its outline.
  const std::string area = render_chart_svg(chart("area", {series("S", {1, 2})}), 400, 300, {});
  // SVG paints in document order, so the outline has to follow the fill to lie on top of it.
  EXPECT_LT(area.find("<path d=\"M"), area.find("<polyline"));
  EXPECT_NE(area.find("fill-opacity=\"0.6\""), std::string::npos);

  // Scatter under "marker": circles only, of r = max(0.3 L, 2.5).
  Chart dots = chart("scatter", {series("S", {1, 2, 3}, {"1", "2", "4"})});
  // series() leaves the numbers at their defaults, so the x values are set here, unevenly spaced.
  dots.series[0].category_numbers = {1, 2, 4};
  dots.scatter_style = "marker";
  const std::string marker = render_chart_svg(dots, 400, 300, {});
  EXPECT_EQ(count(marker, "<polyline"), 0u);
  // 0.3 * 10 = 3.00, which is above the lower limit of 2.5.
  EXPECT_EQ(attrs(marker, "circle", "r"), (std::vector<std::string>{"3.00", "3.00", "3.00"}));
  dots.scatter_style = "lineMarker";
  // The series' own flag wins over the chart's style: the line stays and the circles go.
  dots.series[0].no_marker = true;
  const std::string lines = render_chart_svg(dots, 400, 300, {});
  EXPECT_EQ(count(lines, "<circle"), 0u);
  EXPECT_EQ(count(lines, "<polyline"), 1u);
}

TEST(ChartPicture, PiesAndDonuts) {
  const std::string one = render_chart_svg(chart("pie", {series("S", {5}, {"only"})}), 400, 300, {});
  EXPECT_EQ(count(one, "<path"), 1u);
  // In an SVG arc the two flags after the rotation are large-arc and sweep. A sole slice covers
  // more than half the circle, so the first flag must be 1.
  EXPECT_NE(one.find(" 0 1 1 "), std::string::npos);
  EXPECT_EQ(texts(one), std::vector<std::string>{"only"});

  // A zero uses up its colour: the third slice keeps the third colour.
  const std::string zero =
      render_chart_svg(chart("pie", {series("S", {1, 0, 1}, {"a", "b", "c"})}), 400, 300, {"#111111", "#222222", "#333333"});
  EXPECT_EQ(attrs(zero, "path", "fill"), (std::vector<std::string>{"#111111", "#333333"}));

  const std::string none = render_chart_svg(chart("pie", {series("S", {0, -1}, {"a", "b"})}), 400, 300, {});
  EXPECT_EQ(count(none, "<path"), 0u);
  // Zero and negative values give no slice, yet their categories are still named.
  EXPECT_EQ(texts(none), (std::vector<std::string>{"a", "b"}));

  // A donut's inner arc is 0.55 of the outer radius.
  const std::string donut = render_chart_svg(chart("donut", {series("S", {1, 1})}), 400, 300, {});
  std::smatch m;
  // Group 1 is the outer radius and group 2 the inner one. Two equal values make each slice
  // exactly half the ring, so the large-arc flag is 0 in this pattern.
  ASSERT_TRUE(std::regex_search(donut, m, std::regex("A([0-9.]+),[0-9.]+ 0 0 1 [^L]+L[^A]+A([0-9.]+),")));
  EXPECT_NEAR(std::stod(m[2]), 0.55 * std::stod(m[1]), 0.01);
}

TEST(ChartPicture, ValuesThatAreNoNumbersDrawAsMissing) {
  // Only the 3 is finite in the first series and nothing is in the second. The names carry
  // characters that would break the markup if written unescaped.
  Chart bad = chart("line", {series("S <x>", {INFINITY, NAN, 3, -INFINITY}, {"a\"", "<b>", "&c", "d"}),
                             series("T", {NAN})});
  // Would close the attribute and open a new element if it were copied into the picture as it is.
  bad.series[0].colour = "\"><script>";
  bad.value_min = 100;  // above every value, with no top given
  bad.category_title = "x & y";
  bad.value_title = "<v>";
  struct Case {
    const char* kind;
  } kinds[] = {{"line"}, {"column"}, {"bar"}, {"area"}, {"scatter"}, {"pie"}, {"donut"}};
  for (const Case& k : kinds) {
    bad.kind = k.kind;
    const std::string svg = render_chart_svg(bad, 400, 300, {});
    EXPECT_TRUE(well_formed(svg)) << k.kind;
    // A plain search over the whole picture, so no name or title in these charts may itself
    // contain "nan" or "inf".
    EXPECT_EQ(svg.find("nan"), std::string::npos) << k.kind;
    EXPECT_EQ(svg.find("inf"), std::string::npos) << k.kind;
    EXPECT_EQ(svg.find("<script"), std::string::npos) << k.kind;
  }
  // The same from a chart part, its bounds fixed above every value.
  using namespace test;
  for (const char* bounds : {"<c:min val=\"100\"/>", "<c:min val=\"100\"/><c:max val=\"200\"/>", "<c:max val=\"nan\"/>"}) {
    for (const char* plot : {"lineChart", "barChart", "scatterChart", "areaChart"}) {
      auto read = parse_chart_xml(
          part(std::string("<c:") + plot + ">" + ser("S", num_cat({"1", "2", "4"}) + vals({"inf", "nan", "-Infinity"})) +
               ser("T", vals({"3"})) + "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:" + plot + ">" + axis("catAx", "1", "b") +
               axis("valAx", "2", "l", "", bounds)),
          [](std::string_view, std::string_view, const std::vector<ColourModifier>&) { return std::nullopt; });
      // Values and bounds that are no finite numbers must not make the read itself fail; the
      // checks below then look at how they are drawn.
      ASSERT_TRUE(read) << plot;
      const std::string svg = render_chart_svg(*read, 400, 300, {});
      EXPECT_TRUE(well_formed(svg)) << plot << bounds;
      EXPECT_EQ(svg.find("nan"), std::string::npos) << plot << bounds;
      EXPECT_EQ(svg.find("inf"), std::string::npos) << plot << bounds;
    }
  }
  Chart inverted = chart("column", {series("S", {5})});
  inverted.value_min = 10;
  inverted.value_max = 2;
  const std::string svg = render_chart_svg(inverted, 400, 300, {});
  EXPECT_TRUE(well_formed(svg));
  // With a top below the low end, the low end is the one kept: the axis still starts at 10.
  EXPECT_EQ(texts(svg).front(), "10");

  // No finite value at all: the empty frame over 0 to 1.
  const std::string empty = render_chart_svg(chart("column", {series("S", {NAN})}), 400, 300, {});
  std::vector<std::string> t = texts(empty);
  // Drops later texts, or pads with empty strings when there are fewer than six, which then fails
  // the comparison.
  t.resize(6);
  EXPECT_EQ(t, (std::vector<std::string>{"0", "0.2", "0.4", "0.6", "0.8", "1"}));
  EXPECT_EQ(attrs(empty.substr(empty.find("<g clip")), "rect", "x").size(), 0u);
}

}  // namespace
}  // namespace ovra::chart
