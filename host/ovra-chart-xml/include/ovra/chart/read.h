// Reading one DrawingML chart part in a single streaming pass.
#pragma once

#include <optional>
#include <string_view>

#include "ovra/chart/model.h"

namespace ovra::chart {

// The chart, or none when the part holds no recognised plot or no usable
// series, or asks for more points than the limits allow. The resolver is
// called only from here, and only for a series still without a colour.
std::optional<Chart> parse_chart_xml(std::string_view text, const ColourResolver& resolve);

// A decimal floating-point literal as a whole, or inf, infinity or nan in
// any case, each with an optional sign; anything else is none.
std::optional<double> chart_number(std::string_view text);

}  // namespace ovra::chart
