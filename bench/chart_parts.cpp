// Every chart part of the PowerPoint files named on the command line
// through the whole chart path (reading, picture, binding, series list,
// data file), beside the floor: the pull reader alone walking the same
// texts, every event and attribute. Both are timed in the same run, over
// the same texts already in memory, and printed in charts per second.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ovra/chart/data.h"
#include "ovra/chart/read.h"
#include "ovra/chart/svg.h"
#include "ovra/files.h"
#include "ovra/utf8.h"
#include "ovra/xml/attributes.h"
#include "ovra/xml/reader.h"
#include "ovra/zip_read.h"

namespace {

using Clock = std::chrono::steady_clock;

std::optional<std::string> resolve(std::string_view, std::string_view value, const std::vector<ovra::chart::ColourModifier>&) {
  return "#" + std::string(value);
}

size_t walk(const std::string& text) {
  ovra::xml::Reader reader(text);
  ovra::xml::Event e;
  size_t seen = 0;
  while (reader.next(e) && e.kind != ovra::xml::Kind::end) {
    ++seen;
    if (e.is_tag()) {
      ovra::xml::Attributes attrs(text, e);
      ovra::xml::Attribute a;
      while (attrs.next(a)) ++seen;
    }
  }
  return seen;
}

size_t through(const std::string& text, const std::vector<std::string>& palette) {
  auto chart = ovra::chart::parse_chart_xml(text, resolve);
  if (!chart || !ovra::chart::remove_empty_series(*chart)) return 0;
  size_t bytes = ovra::chart::render_chart_svg(*chart, 432, 252, palette).size();
  bytes += ovra::chart::chart_binding_json(*chart, "data/pptx-chart-1.csv").dump().size();
  bytes += ovra::chart::chart_series_json(*chart).dump().size();
  bytes += ovra::chart::chart_data_csv(*chart).size();
  return bytes;
}

template <class F>
double best_seconds(int runs, F&& f) {
  double best = 1e300;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> parts;
  for (int i = 1; i < argc; ++i) {
    auto bytes = ovra::read_whole_file(argv[i]);
    if (!bytes) continue;
    auto zip = ovra::ZipArchive::open_memory(*bytes);
    if (!zip) continue;
    for (uint64_t k = 0; k < zip->count(); ++k) {
      const std::string name = zip->name(k);
      if (!name.starts_with("ppt/charts/chart") || !name.ends_with(".xml")) continue;
      if (auto text = zip->read(k, 64u << 20)) parts.push_back(ovra::utf8_lossy(*text));
    }
  }
  if (parts.empty()) {
    std::fprintf(stderr, "bench: no chart parts in the files given\n");
    return 1;
  }
  const std::vector<std::string> palette = {"#4472C4", "#ED7D31", "#A5A5A5", "#FFC000", "#5B9BD5", "#70AD47"};
  // Enough rounds over the corpus that one timing lasts a good part of a second.
  const int rounds = 100, runs = 15;
  size_t sink = 0, drawn = 0;
  for (const std::string& p : parts) drawn += through(p, palette) ? 1 : 0;
  // The floor and the chart path take turns, so a busy machine slows both
  // alike; the best run of each counts.
  double floor_s = 1e300, chart_s = 1e300;
  for (int k = 0; k < runs; ++k) {
    floor_s = std::min(floor_s, best_seconds(1, [&] {
      for (int r = 0; r < rounds; ++r)
        for (const std::string& p : parts) sink += walk(p);
    }));
    chart_s = std::min(chart_s, best_seconds(1, [&] {
      for (int r = 0; r < rounds; ++r)
        for (const std::string& p : parts) sink += through(p, palette);
    }));
  }
  // Where the time goes: each step alone over the charts already read.
  std::vector<ovra::chart::Chart> charts;
  for (const std::string& p : parts) {
    if (auto c = ovra::chart::parse_chart_xml(p, resolve); c && ovra::chart::remove_empty_series(*c)) charts.push_back(*c);
  }
  const double read_s = best_seconds(runs, [&] {
    for (int r = 0; r < rounds; ++r)
      for (const std::string& p : parts) sink += ovra::chart::parse_chart_xml(p, resolve).has_value();
  });
  auto step = [&](auto&& f) {
    return best_seconds(runs, [&] {
      for (int r = 0; r < rounds; ++r)
        for (const auto& c : charts) sink += f(c);
    });
  };
  const double svg_s = step([&](const auto& c) { return ovra::chart::render_chart_svg(c, 432, 252, palette).size(); });
  const double binding_s = step([&](const auto& c) { return ovra::chart::chart_binding_json(c, "d.csv").dump().size(); });
  const double series_s = step([&](const auto& c) { return ovra::chart::chart_series_json(c).dump().size(); });
  const double csv_s = step([&](const auto& c) { return ovra::chart::chart_data_csv(c).size(); });
  const double n = static_cast<double>(parts.size()) * rounds;
  std::printf("chart parts: %zu (%zu drawn), %d rounds, best of %d\n", parts.size(), drawn, rounds, runs);
  std::printf("chart path (read, picture, binding, series, csv): %.0f charts/s\n", n / chart_s);
  std::printf("pull reader alone over the same texts (floor): %.0f charts/s\n", n / floor_s);
  std::printf("ratio: %.2f (goal: within 3)\n", chart_s / floor_s);
  std::printf("of the chart path, ms per round: reading %.2f, picture %.2f, binding %.2f, series %.2f, csv %.2f\n",
              read_s * 1e3 / rounds, svg_s * 1e3 / rounds, binding_s * 1e3 / rounds, series_s * 1e3 / rounds,
              csv_s * 1e3 / rounds);
  std::printf("floor, ms per round: %.2f\n", floor_s * 1e3 / rounds);
  return sink == 0 ? 1 : 0;
}
