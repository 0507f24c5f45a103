/*
 * Checks how a Chart turns into the binding JSON, the CSV data file and the series JSON, and how
 * rows, palette and empty series are settled on the way. Most tests build the Chart by hand
 * through series(); the last one parses a chart part and follows it to the same outputs. Results
 * are compared as whole strings, so key order, number spelling, quoting and line ends are all part
 * of what is pinned down.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "chart_xml.h"
#include "ovra/chart/data.h"
#include "ovra/chart/read.h"

namespace ovra::chart {
namespace {

ChartSeries series(std::string name, std::vector<std::string> cats, std::vector<std::optional<double>> values,
                   std::optional<std::string> colour = std::nullopt) {
  ChartSeries s;
  s.name = std::move(name);
  // Sized from cats before cats is moved from on the next line. The entries stay nullopt, so
  // categories made here count as words until a test fills in their numbers.
  s.category_numbers.resize(cats.size());
  s.categories = std::move(cats);
  s.values = std::move(values);
  s.colour = std::move(colour);
  return s;
}

// Cost has no colour on purpose: the binding must then hold "" in its place, so that colors stays
// in step with y.
Chart sales_and_cost() {
  Chart c;
  c.kind = "column";
  c.series = {series("Sales", {"Q1", "Q2"}, {10, 20}, "#4472C4"), series("Cost", {"Q1", "Q2"}, {4, 5})};
  return c;
}

TEST(ChartBinding, SalesAndCost) {
  const Chart c = sales_and_cost();
  EXPECT_EQ(chart_binding_json(c, "data/pptx-chart-1.csv").dump(),
            R"({"colors":["#4472C4",""],"source":"data/pptx-chart-1.csv","type":"column","x":"Category","y":["Sales","Cost"]})");
  // The CSV writes whole numbers bare (10), while the series JSON below writes the same values as
  // doubles (10.0).
  EXPECT_EQ(chart_data_csv(c), "Category,Sales,Cost\nQ1,10,4\nQ2,20,5\n");
  EXPECT_EQ(chart_series_json(c).dump(),
            R"([{"labels":["Q1","Q2"],"name":"Sales","values":[10.0,20.0]},{"labels":["Q1","Q2"],"name":"Cost","values":[4.0,5.0]}])");
}

// Categories and series names come from somebody else's file, and the data
// file is opened in spreadsheets: nothing in it may read as a formula.
TEST(ChartData, TextThatBeginsLikeAFormulaStaysText) {
  // The apostrophe goes on before the CSV quoting, so "=a,b" gets the apostrophe first and then
  // quotes for its comma. A text that already begins '= gets a second apostrophe, which keeps it
  // distinct from what "=own" turns into; 'plain has no formula sign behind its apostrophe and
  // stays as it is.
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
      {"+1+1", "'+1+1"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"=a,b", "\"'=a,b\""},
      {"a=b", "a=b"},
      {"'=own", "''=own"},
      {"'plain", "'plain"},
      {"", ""},
  };
  for (const auto& [text, field] : fields) EXPECT_EQ(csv_field(text), field) << text;

  Chart c;
  c.kind = "column";
  // The series name becomes a header cell and "=1+1" a row label, so both places in the file are
  // covered, with the quotes in the name doubled as well.
  c.series = {series("=HYPERLINK(\"x\")", {"=1+1", "Q2"}, {-10, 20})};
  // Numbers stay numbers, the minus of -10 included.
  EXPECT_EQ(chart_data_csv(c), "Category,\"'=HYPERLINK(\"\"x\"\")\"\n'=1+1,-10\nQ2,20\n");
}

TEST(ChartBinding, OneTableOfCharts) {
  // Same data as the column chart, Sales colour included, yet the expected binding for a pie has
  // no colors key.
  Chart pie = sales_and_cost();
  pie.kind = "pie";

  Chart odd;
  odd.kind = "line";
  // Only the first series has categories, and the other two take its labels. The empty third label
  // becomes its row number, "3". A missing value is an empty CSV field and NaN is written out, but
  // both are null in the JSON; series shorter than four rows are filled up the same way. The
  // second Sales becomes "Sales 2", and Category becomes "Category 2" because the first column
  // already has that name; the series JSON keeps the names as they were.
  odd.series = {series("Sales", {"North, East", "say \"hi\"", "", "a\rb"}, {1e20, 0.1 + 0.2, std::nullopt, NAN}, "red"),
                series("Sales", {}, {-3, 0.00000015}, "rgba(1, 2, 3, 0.50)"), series("Category", {}, {1})};

  Chart dates;
  dates.kind = "scatter";
  // The style "marker" is what gives lines false and markers true in the expected binding.
  dates.scatter_style = "marker";
  ChartSeries d = series("Flow", {"41305", "41333"}, {1, 2});
  // With a number for each category and a date format, the x values count as dates: 41305 is
  // 2013-01-31 in the CSV, 1/31/2013 under m/d/yyyy in the labels, and stays 41305.0 in x.
  d.category_numbers = {41305, 41333};
  d.category_format = "m/d/yyyy";
  dates.series = {d};

  Chart words = dates;
  // Without numbers there is no x position to plot at, so the binding falls back to type line and
  // drops the scatter keys, although kind is still "scatter".
  words.series[0].category_numbers = {std::nullopt, std::nullopt};
  words.series[0].categories = {"Jan", "Feb"};

  Chart titled = sales_and_cost();
  titled.category_title = "  ";

  // chart is a reference, so the charts above must outlive the table. A null csv or series skips
  // that comparison for the case.
  struct Case {
    const char* what;
    const Chart& chart;
    const char* binding;
    const char* csv;
    const char* series;
  } cases[] = {
      {"a pie has no colours", pie,
       R"({"source":"s.csv","type":"pie","x":"Category","y":["Sales","Cost"]})", "Category,Sales,Cost\nQ1,10,4\nQ2,20,5\n",
       nullptr},
      {"quoting, numbers, names made distinct", odd,
       R"({"source":"s.csv","type":"line","x":"Category","y":["Sales","Sales 2","Category 2"]})",
       "Category,Sales,Sales 2,Category 2\n\"North, East\",100000000000000000000,-3,1\n\"say \"\"hi\"\"\",0.30000000000000004,0.00000015,\n"
       "3,,,\n\"a\rb\",NaN,,\n",
       R"([{"labels":["North, East","say \"hi\"","3","a\rb"],"name":"Sales","values":[1e+20,0.30000000000000004,null,null]},)"
       R"({"labels":["North, East","say \"hi\"","3","a\rb"],"name":"Sales","values":[-3.0,1.5e-07,null,null]},)"
       R"({"labels":["North, East","say \"hi\"","3","a\rb"],"name":"Category","values":[1.0,null,null,null]}])"},
      {"a date scatter", dates,
       R"({"lines":false,"markers":true,"source":"s.csv","type":"scatter","x":"Category","xDates":true,"xFormat":"m/d/yyyy","y":["Flow"]})",
       "Category,Flow\n2013-01-31,1\n2013-02-28,2\n",
       R"([{"labels":["1/31/2013","2/28/2013"],"name":"Flow","values":[1.0,2.0],"x":[41305.0,41333.0]}])"},
      {"a scatter over words draws as a line", words, R"({"source":"s.csv","type":"line","x":"Category","y":["Flow"]})",
       "Category,Flow\nJan,1\nFeb,2\n", nullptr},
      {"a blank axis title names nothing", titled,
       R"({"colors":["#4472C4",""],"source":"s.csv","type":"column","x":"Category","y":["Sales","Cost"]})", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chart_binding_json(c.chart, "s.csv").dump(), c.binding) << c.what;
    if (c.csv) {
      EXPECT_EQ(chart_data_csv(c.chart), c.csv) << c.what;
    }
    if (c.series) {
      EXPECT_EQ(chart_series_json(c.chart).dump(), c.series) << c.what;
    }
  }
}

TEST(ChartBinding, RowsScatterTestsAndPalette) {
  // Rows come from the series with most entries; unlabelled rows count.
  Chart c;
  c.kind = "scatter";
  // Three values under two categories: A has the most entries, so it sets the three rows. The
  // third has no label and is called "3" after its position, without a number.
  ChartSeries a = series("A", {"1", "2"}, {5, 6, 7});
  a.category_numbers = {1, 2};
  ChartSeries b = series("B", {"1", "3"}, {1});
  b.category_numbers = {1, 3};
  c.series = {a, b};
  const ChartRows rows = chart_categories(c);
  EXPECT_EQ(rows.labels, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(rows.numbers, (std::vector<std::optional<double>>{1, 2, std::nullopt}));
  EXPECT_FALSE(is_numeric_scatter(c));
  // Number and label are added together so that the two lists keep the same length. That completes
  // A, and the copy taken next shows that A alone now passes while the pair still fails.
  c.series[0].category_numbers.push_back(3);
  c.series[0].categories.push_back("3");
  Chart alone = c;
  alone.series.pop_back();
  EXPECT_TRUE(is_numeric_scatter(alone));
  EXPECT_FALSE(is_numeric_scatter(c));  // B's 3 against A's 2 at row 1

  // The missing accent2 leaves no gap in the list, and dk1 is not an accent, so it stays out.
  EXPECT_EQ(chart_palette({{"accent1", "#111111"}, {"accent3", "#333333"}, {"dk1", "#000000"}}),
            (std::vector<std::string>{"#111111", "#333333"}));
  EXPECT_TRUE(chart_palette({}).empty());

  Chart empty;
  empty.kind = "line";
  // A series holding nothing but nullopt is dropped, but NaN counts as a value and keeps its
  // series. The result is true while a series remains and false once the last one has no values.
  empty.series = {series("Empty", {"a"}, {std::nullopt}), series("Nan", {"a"}, {NAN})};
  EXPECT_TRUE(remove_empty_series(empty));
  ASSERT_EQ(empty.series.size(), 1u);
  EXPECT_EQ(empty.series[0].name, "Nan");
  empty.series[0].values = {};
  EXPECT_FALSE(remove_empty_series(empty));
}

TEST(ChartBinding, ARealPartThroughToItsDataFile) {
  using namespace test;
  // Cost has a single point at index 1, with no ptCount, so its Q1 cell must come out empty and
  // the 5 must land in the Q2 row.
  const std::string text = part(
      bar_plot("col", ser("Sales", "<c:spPr><a:solidFill><a:srgbClr val=\"4472C4\"/></a:solidFill></c:spPr>" +
                                       str_cat({"Q1", "Q2"}) + vals({"10", "20"})) +
                          ser("Cost", str_cat({"Q1", "Q2"}) + "<c:val><c:numRef><c:numCache><c:pt idx=\"1\"><c:v>5</c:v>"
                                                              "</c:pt></c:numCache></c:numRef></c:val>")));
  // Stands in for the theme lookup: it ignores the colour's kind and modifiers and puts # before
  // the value, so 4472C4 returns as #4472C4.
  auto chart = parse_chart_xml(text, [](std::string_view, std::string_view v, const std::vector<ColourModifier>&) {
    return std::optional<std::string>("#" + std::string(v));
  });
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart_data_csv(*chart), "Category,Sales,Cost\nQ1,10,\nQ2,20,5\n");
  EXPECT_EQ(chart_binding_json(*chart, "data/pptx-chart-1.csv").dump(),
            R"({"colors":["#4472C4",""],"source":"data/pptx-chart-1.csv","type":"column","x":"Category","y":["Sales","Cost"]})");
}

}  // namespace
}  // namespace ovra::chart
