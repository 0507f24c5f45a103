// The media and data files a deck keeps inside itself, as the manifest
// lists them by kind ("images", "data", "models", "audio"), and the chart
// tables the chart dialog stores as CSV files in the deck's data folder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/app_state.h"
#include "ovra/result.h"

namespace ovra {

// The largest chart table one call stores, in bytes.
inline constexpr size_t kChartDataLimit = 2097152;

// list_assets {kind}: a copy of the manifest's list of that kind (compared
// exactly); an unknown kind, or no deck, answers an empty list.
Result<std::vector<std::string>> list_assets(std::string_view kind, AppStateLock& state);

// list_data_files: the "data" list.
Result<std::vector<std::string>> list_data_files(AppStateLock& state);

// read_data_file {name}: any deck file's text, the name checked exactly as
// given (a leading "./" is refused, not removed).
Result<std::string> read_data_file(const std::string& name, AppStateLock& state);

// write_data_file {name, text}: stores the table under the name, by default
// "data/chart-{n}.csv" with the smallest n from 1 not yet in the "data"
// list, lists it there once, stamps `modified`, writes manifest.json and
// rewrites a package. Answers the name. The size is checked before anything
// else ("Too much data for one chart"), and the name must be a ".csv" below
// "data/" ("Chart data has to be a CSV in the deck's data folder").
Result<std::string> write_data_file(const std::optional<std::string>& name,
                                    const std::string& text, AppStateLock& state);

// The file name an imported picture gets inside the deck: the source's file
// stem with everything but ASCII letters, digits, "_", "-" and "." made "_",
// leading dots and surrounding "_" removed ("image" when nothing is left),
// then "." and the extension as given.
std::string image_file_name(std::string_view source_path, std::string_view extension);

}  // namespace ovra
