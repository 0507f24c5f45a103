// The static picture of an imported chart: a self-contained SVG that takes
// its font and text colour from the page around it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/chart/model.h"

namespace ovra::chart {

inline const std::vector<std::string> kDefaultChartPalette = {"#4472C4", "#ED7D31", "#A5A5A5",
                                                              "#FFC000", "#5B9BD5", "#70AD47"};

// Width and height in points; the palette may be empty.
std::string render_chart_svg(const Chart& chart, double width, double height, const std::vector<std::string>& palette);

// & first, then < > and the double quote.
std::string escape_chart_text(std::string_view text);
double estimate_label_width(std::string_view name, double size);

// The process-wide counter behind the clip ids "od-plot-{k}".
std::atomic<uint64_t>& plot_clip_counter();

}  // namespace ovra::chart
