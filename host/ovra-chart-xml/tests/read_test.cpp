/*
 * Feeds small chart parts to parse_chart_xml and checks the Chart that comes back: kind, series,
 * axis roles, point lists, colours, titles, layout and limits. Most tests go through read(), which
 * supplies a throwaway colour resolver; the colour test keeps its Recorder to see what was asked.
 * The global operator new is replaced for the whole test program, so that one test can measure the
 * largest allocation made during a parse.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "chart_xml.h"
#include "ovra/chart/read.h"

// The largest single allocation while `watching` is on, to show that a part
// refused for its point index never sizes a list from it.
namespace {
// Both are constant-initialised, so operator new can read them even while statics such as kOne are
// still being built at start-up.
std::atomic<bool> watching{false};
std::atomic<size_t> largest{0};
}  // namespace

// The replacement pair below allocates with malloc and frees with free; the
// compiler cannot see that the two belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  // Nothing in this function may allocate through new, as that would call it again. The standard
  // array form of new forwards here too, so arrays are measured as well.
  if (watching && n > largest) largest = n;
  // malloc(0) may return null, which would look like a failure here, so a request for zero bytes
  // asks for one.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The sized form has to be replaced as well, since memory from malloc must go back through free
// whichever form the compiler picks.
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace ovra::chart {
namespace {

using namespace test;

// Holds copies, because the string_views handed to the resolver need not outlive the call.
struct Call {
  std::string name, value;
  std::vector<ColourModifier> mods;
};

struct Recorder {
  std::vector<Call> calls;
  // The lambda captures this, so the Recorder must outlive the resolver it returns. The modifiers
  // are recorded but not applied: accent2 with a lumMod comes back as plain "#accent2".
  ColourResolver resolver() {
    return [this](std::string_view name, std::string_view value, const std::vector<ColourModifier>& mods) {
      calls.push_back({std::string(name), std::string(value), mods});
      return std::optional<std::string>("#" + std::string(value));
    };
  }
};

// Returns nullopt when the part gives no chart. The recorded colour calls are lost with r, so a
// test that needs them calls parse_chart_xml itself.
std::optional<Chart> read(const std::string& text) {
  Recorder r;
  return parse_chart_xml(text, r.resolver());
}

const std::string kOne = ser("S", str_cat({"a"}) + vals({"1"}));

TEST(ChartPartReading, KindsComeFromTheFirstRecognisedPlot) {
  // Two series in a plot type the reader does not recognise. Alone they give no chart, but ahead
  // of a pie they are kept: the kind is pie and the series count is 2 + 1 = 3.
  const std::string radar = "<c:radarChart>" + kOne + kOne + "<c:axId val=\"1\"/></c:radarChart>";
  struct Case {
    const char* what;
    std::string plot;
    std::optional<std::string> kind;
    size_t series;
  } cases[] = {
      {"radar alone", radar, std::nullopt, 0},
      {"bubble alone", "<c:bubbleChart>" + kOne + "</c:bubbleChart>", std::nullopt, 0},
      {"bars across", bar_plot("bar", kOne), "bar", 1},
      {"columns", bar_plot("col", kOne), "column", 1},
      {"line then bars across", "<c:lineChart>" + kOne + "</c:lineChart>" + bar_plot("bar", kOne), "line", 2},
      {"radar then pie", radar + "<c:pieChart>" + kOne + "</c:pieChart>", "pie", 3},
      {"3-D area", "<c:area3DChart>" + kOne + "</c:area3DChart>", "area", 1},
      {"doughnut", "<c:doughnutChart>" + kOne + "</c:doughnutChart>", "donut", 1},
  };
  for (const Case& c : cases) {
    auto chart = read(part(c.plot));
    // Comparing the two has_value results first makes it sound to dereference c.kind below: once
    // chart is set, kind is set too.
    ASSERT_EQ(chart.has_value(), c.kind.has_value()) << c.what;
    if (!chart) continue;
    EXPECT_EQ(chart->kind, *c.kind) << c.what;
    EXPECT_EQ(chart->series.size(), c.series) << c.what;
  }
}

TEST(ChartPartReading, AxisRolesFollowTheOrientationAndOnlyPrimaryAxesCount) {
  // The element names and the positions are set up to be told apart: valAx lies at the bottom and
  // catAx at the left. For bars across, the bottom axis carries the values, so V is the value
  // title; for columns the left axis does, so the same XML gives C.
  const std::string axes = axis("valAx", "2", "b", "V") + axis("catAx", "1", "l", "C");
  auto bar = read(part(bar_plot("bar", kOne) + axes));
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->value_title, "V");
  EXPECT_EQ(bar->category_title, "C");
  auto column = read(part(bar_plot("col", kOne) + axes));
  ASSERT_TRUE(column);
  EXPECT_EQ(column->value_title, "C");
  EXPECT_EQ(column->category_title, "V");

  // A second plot on axes of its own: its value axis stays out.
  auto two = read(part(bar_plot("col", kOne, "12") + "<c:lineChart>" + kOne + "<c:axId val=\"3\"/><c:axId val=\"4\"/></c:lineChart>" +
                       axis("catAx", "1", "b") + axis("valAx", "2", "l", "Left", "<c:max val=\"50\"/>") +
                       axis("valAx", "4", "r", "Right", "<c:min val=\"-9\"/>")));
  // The columns use axes 1 and 2 and the line uses 3 and 4. Were axis 4 counted, its title Right
  // and its minimum of -9 would show up here.
  ASSERT_TRUE(two);
  EXPECT_EQ(two->value_title, "Left");
  EXPECT_EQ(two->value_max, 50);
  EXPECT_EQ(two->value_min, std::nullopt);
}

TEST(ChartPartReading, TheCategoryAxisOrientation) {
  // Swaps the first minMax for maxMin, both six characters long. The text must contain minMax, or
  // replace would throw on the position find returns.
  auto reversed = [](const std::string& a) {
    std::string out = a;
    out.replace(out.find("minMax"), 6, "maxMin");
    return out;
  };
  // Only the category axis decides the flag: reversing the value axis leaves it false, and the
  // rule holds for columns as well as bars.
  struct Case {
    std::string what, plot, axes;
    bool category_reversed;
  } cases[] = {
      {"bars as they come", bar_plot("bar", kOne), axis("valAx", "2", "b") + axis("catAx", "1", "l"), false},
      {"bars from the top", bar_plot("bar", kOne), axis("valAx", "2", "b") + reversed(axis("catAx", "1", "l")), true},
      {"a reversed value axis", bar_plot("bar", kOne), reversed(axis("valAx", "2", "b")) + axis("catAx", "1", "l"), false},
      {"columns from the right", bar_plot("col", kOne), reversed(axis("catAx", "1", "b")) + axis("valAx", "2", "l"), true},
  };
  for (const Case& c : cases) {
    auto chart = read(part(c.plot + c.axes));
    ASSERT_TRUE(chart) << c.what;
    EXPECT_EQ(chart->category_reversed, c.category_reversed) << c.what;
  }
}

TEST(ChartPartReading, PointsAreStoredByIndex) {
  // The series has two c:val elements. The second holds just index 0, so its 7 replaces the 12.5
  // while entries 1 and 2 from the first remain. The empty name makes the reader fall back to
  // "Series 1".
  auto chart = read(part(bar_plot("col", ser("", num_cat({"1", "2"}) + vals({" 12.5 ", "x", "nan"}) + vals({"7"})))));
  ASSERT_TRUE(chart);
  const ChartSeries& s = chart->series[0];
  EXPECT_EQ(s.name, "Series 1");
  EXPECT_EQ(s.categories, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(s.category_numbers, (std::vector<std::optional<double>>{1, 2}));
  EXPECT_EQ(s.category_format, "General");
  ASSERT_EQ(s.values.size(), 3u);
  // A later point with the same index replaces the earlier one.
  EXPECT_EQ(s.values[0], 7);
  // "x" is not a number and leaves an empty entry, whereas "nan" is read as a real NaN. NaN is
  // unequal to itself, hence the isnan check.
  EXPECT_EQ(s.values[1], std::nullopt);
  ASSERT_TRUE(s.values[2]);
  EXPECT_TRUE(std::isnan(*s.values[2]));

  // No point has index 1, so that entry is empty and the 3 still lands at index 2. The point with
  // idx "x" is skipped without ending the read.
  auto gaps = read(part(bar_plot("col", ser("G", str_cat({"Q1"}) + "<c:val><c:numRef><c:numCache>"
                                                 "<c:pt idx=\"0\"><c:v>1</c:v></c:pt><c:pt idx=\"2\"><c:v>3</c:v></c:pt>"
                                                 "<c:pt idx=\"x\"><c:v>9</c:v></c:pt></c:numCache></c:numRef></c:val>"))));
  ASSERT_TRUE(gaps);
  EXPECT_EQ(gaps->series[0].values, (std::vector<std::optional<double>>{1, std::nullopt, 3}));
  // A text category still gets an entry in category_numbers, an empty one, so the two lists stay
  // the same length.
  EXPECT_EQ(gaps->series[0].category_numbers, (std::vector<std::optional<double>>{std::nullopt}));
  EXPECT_EQ(gaps->series[0].categories, (std::vector<std::string>{"Q1"}));
}

TEST(ChartPartReading, NumberTexts) {
  // The whole text must be a number: a leading space, a decimal comma, hex or an exponent without
  // digits gives nullopt. Overflow is not refused, so 1e400 becomes infinity.
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"12.5", 12.5}, {"+3", 3}, {"-1e3", -1000}, {".5", 0.5}, {"5.", 5}, {"1e400", INFINITY},
               {"-Infinity", -INFINITY}, {"1,5", std::nullopt}, {" 1", std::nullopt}, {"0x10", std::nullopt},
               {"nan(1)", std::nullopt}, {"", std::nullopt}, {"e5", std::nullopt}, {"1e", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(chart_number(c.text), c.value) << c.text;
  // Kept out of the table because NaN never compares equal, not even to an expected NaN.
  EXPECT_TRUE(std::isnan(*chart_number("NaN")));
}

TEST(ChartPartReading, TheLimitsRefuseTheWholePartAtOnce) {
  // Builds a part whose only point carries the given index, which alone decides how long the value
  // list would be.
  auto with_index = [](const std::string& idx) {
    return part(bar_plot("col", ser("S", "<c:val><c:numRef><c:numCache><c:pt idx=\"" + idx +
                                             "\"><c:v>1</c:v></c:pt></c:numCache></c:numRef></c:val>")));
  };
  // largest is cleared before watching goes on, and watching goes off before the checks, so
  // allocations made by the test framework are not counted.
  largest = 0;
  watching = true;
  auto refused = read(with_index("1048576"));
  watching = false;
  EXPECT_FALSE(refused);
  // The bound is 1,048,576 bytes. A list reaching the refused index would hold over a million
  // entries of at least eight bytes each, far above it.
  EXPECT_LT(largest.load(), size_t(1) << 20);
  auto last = read(with_index("1048575"));
  ASSERT_TRUE(last);
  // Index 1048575 is the last one accepted; as indexes start at 0, the list then has 1048576
  // entries.
  EXPECT_EQ(last->series[0].values.size(), 1048576u);
  // An index past 64 bits is no index: its point is skipped.
  auto skipped = read(part(bar_plot("col", ser("S", "<c:val><c:numRef><c:numCache><c:pt idx=\"+1\"><c:v>1</c:v></c:pt>"
                                                     "<c:pt idx=\"99999999999999999999999\"><c:v>2</c:v></c:pt>"
                                                     "</c:numCache></c:numRef></c:val>"))));
  ASSERT_TRUE(skipped);
  // "+1" is read as index 1, so entry 0 is left empty. The 2 under the oversized index does not
  // appear.
  EXPECT_EQ(skipped->series[0].values, (std::vector<std::optional<double>>{std::nullopt, 1}));

  // Two series with categories up to the last index add 4,194,304 entries
  // (kept for their values formula); one value more is one too many.
  const std::string far = ser("A", "<c:cat><c:strRef><c:strCache><c:pt idx=\"1048575\"><c:v>z</c:v></c:pt>"
                                   "</c:strCache></c:strRef></c:cat><c:val><c:numRef><c:f>S!B1</c:f></c:numRef></c:val>");
  // Each series fills 1,048,576 category texts and as many category numbers, so two of them make 4
  // x 1,048,576 = 4,194,304, exactly the limit. The single value of series C below would be entry
  // 4,194,305, and the whole part is refused rather than that one series.
  auto within = read(part(bar_plot("col", far + far)));
  ASSERT_TRUE(within);
  EXPECT_EQ(within->series.size(), 2u);
  EXPECT_EQ(within->series[1].categories.size(), 1048576u);
  EXPECT_FALSE(read(part(bar_plot("col", far + far + ser("C", vals({"1"}))))));
}

TEST(ChartPartReading, TheSeriesColourIsTheFirstColourResolved) {
  Recorder r;
  // The fill comes first and the red outline after it. One recorded call shows that the outline
  // colour is not even passed to the resolver once the fill has given a colour.
  const std::string fill = "<c:spPr><a:solidFill><a:schemeClr val=\"accent2\"><a:lumMod val=\"75000\"/></a:schemeClr>"
                           "</a:solidFill><a:ln><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln></c:spPr>";
  auto chart = parse_chart_xml(part(bar_plot("col", ser("S", fill + vals({"1"})))), r.resolver());
  ASSERT_TRUE(chart);
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].name, "schemeClr");
  EXPECT_EQ(r.calls[0].value, "accent2");
  ASSERT_EQ(r.calls[0].mods.size(), 1u);
  EXPECT_EQ(r.calls[0].mods[0].name, "lumMod");
  // The file gives the modifier in thousandths of a percent, so 75000 reaches the resolver as
  // 0.75.
  EXPECT_DOUBLE_EQ(r.calls[0].mods[0].value, 0.75);
  EXPECT_EQ(chart->series[0].colour, "#accent2");

  // A fresh Recorder, so that the count starts from zero. A system colour is passed on by its
  // lastClr, 000000, not by its name windowText, and the marker's own green is not asked for.
  Recorder empty;
  auto direct = parse_chart_xml(
      part(bar_plot("col", ser("S", "<c:spPr><a:solidFill><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:solidFill>"
                                    "</c:spPr><c:marker><c:spPr><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></c:spPr></c:marker>" +
                                    vals({"1"})))),
      empty.resolver());
  ASSERT_EQ(empty.calls.size(), 1u);
  EXPECT_EQ(empty.calls[0].name, "sysClr");
  EXPECT_EQ(empty.calls[0].value, "000000");
  EXPECT_TRUE(empty.calls[0].mods.empty());
}

TEST(ChartPartReading, TitlesSizesLayoutAndFormats) {
  // Two paragraphs with different sizes: their texts are joined with nothing between them, and the
  // first size counts. Sizes are in hundredths of a point, so 1800 gives 18.
  const std::string title =
      "<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:pPr><a:defRPr sz=\"1800\"/></a:pPr><a:r><a:t>Sales</a:t></a:r></a:p>"
      "<a:p><a:pPr><a:defRPr sz=\"900\"/></a:pPr><a:r><a:t>2024 &amp; on</a:t></a:r></a:p></c:rich></c:tx></c:title>";
  // The capital H is no number, so the height is not read. It is also the only H in this text,
  // which lets the second read below swap it for 0.5.
  const std::string layout =
      "<c:layout><c:manualLayout><c:xMode val=\"edge\"/><c:x val=\"0.1\"/><c:y val=\"0.2\"/><c:w val=\"0.7\"/>"
      "<c:h val=\"H\"/></c:manualLayout></c:layout>";
  // The quotes in the format code are escaped as &quot; and must come back as plain quote marks in
  // category_format.
  const std::string cat_axis = "<c:catAx><c:axId val=\"1\"/><c:scaling/><c:axPos val=\"b\"/>"
                               "<c:numFmt formatCode=\"&quot;Q&quot;m yyyy\" sourceLinked=\"0\"/>"
                               "<c:txPr><a:bodyPr/><a:p><a:pPr><a:defRPr sz=\"1200\"/></a:pPr></a:p></c:txPr></c:catAx>";
  auto chart = read(part(layout + bar_plot("col", kOne) + cat_axis, title));
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->title, "Sales2024 & on");
  EXPECT_EQ(chart->title_font_size, 18);
  EXPECT_EQ(chart->label_font_size, 12);
  EXPECT_EQ(chart->category_format, "\"Q\"m yyyy");
  // h never read, so it stays 0 and the layout is dropped.
  EXPECT_FALSE(chart->plot_layout);

  auto laid = read(part(std::string(layout).replace(layout.find("H"), 1, "0.5") + bar_plot("col", kOne)));
  ASSERT_TRUE(laid && laid->plot_layout);
  EXPECT_DOUBLE_EQ(laid->plot_layout->w, 0.7);
  EXPECT_DOUBLE_EQ(laid->plot_layout->h, 0.5);
}

TEST(ChartPartReading, AFaultKeepsWhatWasReadBeforeIt) {
  const std::string whole = part(bar_plot("col", ser("First", vals({"1"})) + ser("Second", vals({"2", "3"}))));
  // Cuts the text in the middle of the second series, after its value 2 has been read. A series
  // counts once its end tag is reached, so Second is dropped whole and First stays.
  const size_t cut = whole.find("<c:v>3");
  auto chart = read(whole.substr(0, cut));
  ASSERT_TRUE(chart);
  ASSERT_EQ(chart->series.size(), 1u);
  EXPECT_EQ(chart->series[0].name, "First");
  // A mismatched end tag stops reading the same way.
  std::string mismatched = whole;
  // Replaces the eight characters of the first </c:ser> with an end tag of the same length that
  // does not match. Reading stops before any series is complete, so no chart comes back at all.
  mismatched.replace(mismatched.find("</c:ser><c:ser>") , 8, "</c:sex>");
  auto stopped = read(mismatched);
  EXPECT_FALSE(stopped);
}

TEST(ChartPartReading, ScatterStyleMarkersAndLines) {
  // The x values of a scatter land in category_numbers and the y values in values. The line width
  // is in EMU, 12700 to the point, so 25400 gives 2; it is read even though noFill also sets
  // no_line.
  auto chart = read(part("<c:scatterChart><c:scatterStyle val=\"lineMarker\"/>" +
                         ser("S", "<c:spPr><a:ln w=\"25400\"><a:noFill/></a:ln></c:spPr><c:marker><c:symbol val=\"none\"/></c:marker>" +
                                      vals({"1", "2"}, "xVal") + vals({"3", "4"}, "yVal")) +
                         "</c:scatterChart>"));
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->scatter_style, "lineMarker");
  const ChartSeries& s = chart->series[0];
  EXPECT_EQ(s.line_width, 2);
  EXPECT_TRUE(s.no_line);
  EXPECT_TRUE(s.no_marker);
  EXPECT_EQ(s.category_numbers, (std::vector<std::optional<double>>{1, 2}));
  EXPECT_EQ(s.values, (std::vector<std::optional<double>>{3, 4}));
}

}  // namespace
}  // namespace ovra::chart
