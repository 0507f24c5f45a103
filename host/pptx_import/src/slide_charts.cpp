// The import's chart step: each chart frame's part read into a chart, drawn
// as a picture at the frame's size, and given its binding, series list and
// data file.
#include "ovra/chart/data.h"
#include "ovra/chart/read.h"
#include "ovra/chart/svg.h"
#include "ovra/pptx_colour.h"
#include "ovra/pptx_frames.h"
#include "ovra/pptx_reader.h"
#include "ovra/utf8.h"

namespace ovra::pptx {

std::string too_many_points_note() {
  return "a chart of more than " + std::to_string(kMostChartPoints) + " points (more than a chart can show)";
}

// A chart that cannot be drawn leaves its shape without a chart_render and adds one note to
// skipped; the loop then goes on to the next shape.
void read_slide_charts(std::vector<Shape>& shapes, const std::map<std::string, std::string>& rels,
                       const std::string& folder, const ColourTable& table, std::vector<DeckFile>& chart_data,
                       std::vector<std::string>& skipped, const PartReader& read_part) {
  const ColourResolver resolve = chart_colour_resolver(table);
  for (Shape& s : shapes) {
    if (!s.chart) continue;
    std::optional<chart::Chart> read;
    // A missing relationship or a part that cannot be read leaves read empty, so both end in the
    // note below.
    if (auto rel = rels.find(*s.chart); rel != rels.end()) {
      if (auto bytes = read_part(resolve_part_path(folder, rel->second))) {
        read = chart::parse_chart_xml(utf8_lossy(*bytes), resolve);
      }
    }
    // The check for an empty read must come first, because remove_empty_series is handed the
    // dereferenced chart.
    if (!read || !chart::remove_empty_series(*read)) {
      skipped.emplace_back("a chart");
      continue;
    }
    // The limit is on the sum over the series, so three series of 200 values count as 600; a total
    // equal to the limit still passes.
    size_t points = 0;
    for (const chart::ChartSeries& series : read->series) points += series.values.size();
    if (points > kMostChartPoints) {
      skipped.push_back(too_many_points_note());
      continue;
    }
    // The number comes from the files already in chart_data, so a skipped chart uses none: with
    // two files there, the next is data/pptx-chart-3.csv.
    std::string name = "data/pptx-chart-" + std::to_string(chart_data.size() + 1) + ".csv";
    const std::vector<std::string> palette = chart::chart_palette(table);
    // 12700 EMU make one point, so a frame 9144000 wide is drawn at 720. The binding needs name,
    // which is moved away only afterwards.
    s.chart_render = ChartRender{chart::render_chart_svg(*read, s.cx / 12700, s.cy / 12700, palette),
                                 chart::chart_binding_json(*read, name).dump(), chart::chart_series_json(*read).dump()};
    chart_data.push_back(DeckFile{std::move(name), chart::chart_data_csv(*read)});
  }
}

}  // namespace ovra::pptx
