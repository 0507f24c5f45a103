// Slide list commands and the preview copy on package decks.
//
// `add_slide`, `reorder_slides` and `delete_slide` (of a slide with an id,
// so every other slide is read for links to it) on decks of 100 and 1,000
// slides with header and footer fields on and 100 MB of pictures: each
// renumbers every slide's fields and rewrites the package once. The floor
// is `cp` of the same package followed by `sync`, in the same run; the goal
// is within 2x. Beside it, `cp` followed by an fsync of that one copy
// (`fsync_floor_ms`, `fsync_ratio`): the program flushes the one file it
// writes, where `sync` flushes every other writer's files too.
//
// `inline_slide_images` of a slide naming 20 pictures of 1 MiB in a
// package, beside `unzip -p` of the same pictures through `base64 -w0`; the
// goal is within 1.5x. `peak_rss_mb` is the process's peak resident size
// after the run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "ovra/deck_open.h"
#include "ovra/deck_package.h"
#include "ovra/slide_commands.h"
#include "ovra/slide_list_commands.h"
#include "lib/copy_floor.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string work_folder() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/ovra-bench-slides-XXXXXX";
    std::string d = ::mkdtemp(tmpl);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(work_folder(), ec);
    });
    return d;
  }();
  return dir;
}

std::string noise(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::string out(n, '\0');
  for (size_t k = 0; k + 8 <= n; k += 8) {
    uint64_t v = rng();
    std::memcpy(&out[k], &v, 8);
  }
  return out;
}

std::string slide_html(int i) {
  return "<!DOCTYPE html><html><head><style>h1{font-size:5vmin}</style></head><body><h1>Slide " +
         std::to_string(i) + "</h1><a data-od-action=\"slide:id" + std::to_string((i + 1) % 1000) +
         "\">next</a></body></html>";
}

// A package of `slides` slides, each with an id, fields on, and `mb`
// pictures of 1 MiB.
std::string make_deck(int slides, int mb) {
  std::string path = work_folder() + "/deck-" + std::to_string(slides) + ".ovdk";
  if (!std::filesystem::exists(path)) {
    ovra::DeckArchive deck{path, {}, nullptr};
    for (int i = 0; i < mb; ++i) deck.entries.emplace("images/p" + std::to_string(i) + ".png", noise(1 << 20, i));
    std::string m = R"({"title":"Bench","fields":{"footer":"Bench","show_slide_number":true},"slides":[)";
    for (int i = 0; i < slides; ++i) {
      if (i) m += ',';
      m += R"({"file":"s)" + std::to_string(i) + R"(.html","title":"S","id":"id)" + std::to_string(i) + "\"}";
      deck.entries.emplace("s" + std::to_string(i) + ".html", slide_html(i));
    }
    deck.entries.emplace("manifest.json", m + "]}");
    if (!ovra::write_deck_archive(path, deck).ok()) std::abort();
  }
  return path;
}

double shell_ms(const std::string& command) {
  auto t0 = Clock::now();
  if (std::system(command.c_str()) != 0) std::abort();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}


// A fresh copy of the deck, open.
void open_copy(ovra::AppStateLock& state, const std::string& source, const std::string& name) {
  const std::string path = work_folder() + "/" + name;
  std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
  if (!ovra::grant_chosen_path(state, path).ok() || !ovra::load_presentation(path, state).ok()) std::abort();
}

std::string open_path(ovra::AppStateLock& state) {
  auto guard = state.lock();
  return (*guard)->store.archive()->path;
}

template <class Command>
void run_command(benchmark::State& state, Command&& command) {
  const std::string source = make_deck(static_cast<int>(state.range(0)), 100);
  ovra::AppStateLock deck;
  open_copy(deck, source, "open.ovdk");
  const std::string path = open_path(deck);
  double spent = 0, floor = 0, fsync_floor = 0;
  int runs = 0;
  const std::string copy = work_folder() + "/copy.ovdk";
  for (auto _ : state) {
    state.PauseTiming();
    floor += ovra::bench::copy_ms(path, copy, ovra::bench::Flush::machine);
    fsync_floor += ovra::bench::copy_ms(path, copy, ovra::bench::Flush::file);
    state.ResumeTiming();
    auto t0 = Clock::now();
    if (!command(deck)) std::abort();
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    state.SetIterationTime(ms / 1000);
    spent += ms;
    ++runs;
  }
  state.counters["command_ms"] = spent / runs;
  state.counters["floor_ms"] = floor / runs;
  state.counters["ratio"] = floor > 0 ? spent / floor : 0;
  state.counters["fsync_floor_ms"] = fsync_floor / runs;
  state.counters["fsync_ratio"] = fsync_floor > 0 ? spent / fsync_floor : 0;
}

void BM_AddSlide(benchmark::State& state) {
  run_command(state, [](ovra::AppStateLock& deck) {
    return ovra::add_slide(3, "<!DOCTYPE html><html><head><style></style></head><body></body></html>", "New", deck).ok();
  });
}

void BM_ReorderSlides(benchmark::State& state) {
  const auto n = static_cast<uint64_t>(state.range(0));
  run_command(state, [n](ovra::AppStateLock& deck) {
    uint64_t count = 0;
    {
      auto guard = deck.lock();
      count = (*guard)->manifest->slides.size();
    }
    std::vector<uint64_t> order{count - 1};
    for (uint64_t i = 0; i + 1 < count; ++i) order.push_back(i);
    (void)n;
    return ovra::reorder_slides(order, deck).ok();
  });
}

void BM_DeleteSlideWithId(benchmark::State& state) {
  run_command(state, [](ovra::AppStateLock& deck) { return ovra::delete_slide(1, deck).ok(); });
}

void BM_InlineSlideImages(benchmark::State& state) {
  const std::string path = work_folder() + "/pictures.ovdk";
  std::string html = "<!DOCTYPE html><html><body>";
  std::string names;
  if (!std::filesystem::exists(path)) {
    ovra::DeckArchive d{path, {}, nullptr};
    for (int i = 0; i < 20; ++i) d.entries.emplace("images/p" + std::to_string(i) + ".png", noise(1 << 20, 50 + i));
    d.entries.emplace("manifest.json", R"({"title":"P","slides":[{"file":"s.html","title":"S"}]})");
    d.entries.emplace("s.html", "<p></p>");
    if (!ovra::write_deck_archive(path, d).ok()) std::abort();
  }
  for (int i = 0; i < 20; ++i) {
    html += "<img src=\"./images/p" + std::to_string(i) + ".png\">";
    names += " images/p" + std::to_string(i) + ".png";
  }
  html += "</body></html>";
  ovra::AppStateLock deck;
  if (!ovra::grant_chosen_path(deck, path).ok() || !ovra::load_presentation(path, deck).ok()) std::abort();
  double spent = 0, floor = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    floor += shell_ms("unzip -p '" + path + "'" + names + " | base64 -w0 > /dev/null");
    state.ResumeTiming();
    auto t0 = Clock::now();
    auto copy = ovra::inline_slide_images(html, 0, deck);
    if (!copy) std::abort();
    benchmark::DoNotOptimize(copy->size());
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    state.SetIterationTime(ms / 1000);
    spent += ms;
    ++runs;
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["command_ms"] = spent / runs;
  state.counters["floor_ms"] = floor / runs;
  state.counters["ratio"] = floor > 0 ? spent / floor : 0;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

}  // namespace

BENCHMARK(BM_AddSlide)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReorderSlides)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteSlideWithId)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InlineSlideImages)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
