// Saving one slide of a package deck: the slide file and manifest.json go
// into the entry map and the whole package is rewritten, as every change to
// a package deck does. Measured on decks of about 10, 100 and 500 MB of
// pictures (random bytes, which do not compress, like real media), first
// right after the deck was opened and then save after save, beside the
// floor: `cp` of the same package file followed by an fsync of the copy
// (the program flushes the one file it writes), and beside `cp` followed by
// `sync`, the floor these saves were first held to, which flushes every
// other writer's files as well.
//
// `BM_SaveSlideCommand` runs the real `save_slide` command on a deck with a
// theme and header and footer fields, so the generated blocks are built and
// the slide's entry and manifest.json change as the editor's saves change
// them.
//
// Counters: `floor_ms` is the cp + fsync time of the same file in the same
// run, `ratio` the save's time over it (the goal is within 1.5x);
// `sync_floor_ms` and `sync_ratio` the same for cp + sync.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "ovra/deck_files.h"
#include "ovra/deck_open.h"
#include "ovra/deck_package.h"
#include "ovra/slide_commands.h"
#include "lib/copy_floor.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kPicture = 1 << 20;
constexpr int kSlides = 200;

std::string work_folder() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/ovra-bench-save-XXXXXX";
    std::string d = ::mkdtemp(tmpl);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(work_folder(), ec);
    });
    return d;
  }();
  return dir;
}

std::string slide_html(int i, int edit) {
  return "<!DOCTYPE html><html><head><style>h1{font-size:5vmin}</style></head><body><h1>Slide " +
         std::to_string(i) + "</h1><p>Edit " + std::to_string(edit) + " of a paragraph of slide text.</p></body></html>";
}

std::string manifest_json(int edit) {
  std::string m = R"({"title":"Bench )" + std::to_string(edit) +
                  R"(","theme":{"background":"#ffffff","foreground":"#16181d","accent":"#c23049","secondary":"#5b3fa8"},)"
                  R"("fields":{"footer":"Bench","show_slide_number":true},"slides":[)";
  for (int i = 0; i < kSlides; ++i) {
    if (i) m += ',';
    m += R"({"file":"s)" + std::to_string(i) + R"(.html","title":"Slide )" + std::to_string(i) + "\"}";
  }
  return m + "]}";
}

// A package of `mb` one-MiB pictures and the slides, written once per size.
std::string make_package(int mb) {
  std::string path = work_folder() + "/deck-" + std::to_string(mb) + ".ovdk";
  if (std::filesystem::exists(path)) return path;
  ovra::DeckArchive deck{path, {}, nullptr};
  std::mt19937_64 rng(static_cast<uint64_t>(mb));
  for (int i = 0; i < mb; ++i) {
    std::string picture(kPicture, '\0');
    for (size_t k = 0; k + 8 <= picture.size(); k += 8) {
      uint64_t v = rng();
      std::memcpy(&picture[k], &v, 8);
    }
    deck.entries.emplace("images/picture" + std::to_string(i) + ".png", std::move(picture));
  }
  for (int i = 0; i < kSlides; ++i) deck.entries.emplace("s" + std::to_string(i) + ".html", slide_html(i, 0));
  deck.entries.emplace("manifest.json", manifest_json(0));
  if (!ovra::write_deck_archive(path, deck).ok()) std::abort();
  return path;
}

// The two floors of one save, on the same file.
struct Floors {
  double sync = 0;
  double fsync = 0;
  void add(const std::string& path) {
    const std::string copy = work_folder() + "/copy.ovdk";
    sync += ovra::bench::copy_ms(path, copy, ovra::bench::Flush::machine);
    fsync += ovra::bench::copy_ms(path, copy, ovra::bench::Flush::file);
  }
};

double save_one_slide_ms(ovra::DeckStore& store, int edit) {
  auto t0 = Clock::now();
  if (!ovra::write_in_deck(store, "s7.html", slide_html(7, edit)).ok()) std::abort();
  if (!ovra::write_in_deck(store, "manifest.json", manifest_json(edit)).ok()) std::abort();
  ovra::DeckArchive& a = *store.archive();
  if (!ovra::rebuild_odsl(a.path, a).ok()) std::abort();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void report(benchmark::State& state, double save_ms, const Floors& floor, int runs) {
  state.counters["save_ms"] = save_ms / runs;
  state.counters["floor_ms"] = floor.fsync / runs;
  state.counters["ratio"] = floor.fsync > 0 ? save_ms / floor.fsync : 0;
  state.counters["sync_floor_ms"] = floor.sync / runs;
  state.counters["sync_ratio"] = floor.sync > 0 ? save_ms / floor.sync : 0;
}

// The first save after opening copies from the package that was read.
void BM_FirstSaveAfterOpening(benchmark::State& state) {
  const std::string path = make_package(static_cast<int>(state.range(0)));
  double save = 0;
  Floors floor;
  int runs = 0, edit = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto opened = ovra::read_deck_archive(path);
    if (!opened) std::abort();
    ovra::DeckStore store{std::move(*opened)};
    floor.add(path);
    state.ResumeTiming();
    double ms = save_one_slide_ms(store, ++edit);
    state.SetIterationTime(ms / 1000);
    save += ms;
    ++runs;
  }
  report(state, save, floor, runs);
}

// Every later save copies from the package the save before it wrote.
void BM_SaveAfterSave(benchmark::State& state) {
  const std::string path = make_package(static_cast<int>(state.range(0)));
  auto opened = ovra::read_deck_archive(path);
  if (!opened) std::abort();
  ovra::DeckStore store{std::move(*opened)};
  int edit = 0;
  save_one_slide_ms(store, ++edit);
  double save = 0;
  Floors floor;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    floor.add(path);
    state.ResumeTiming();
    double ms = save_one_slide_ms(store, ++edit);
    state.SetIterationTime(ms / 1000);
    save += ms;
    ++runs;
  }
  report(state, save, floor, runs);
}

// The save_slide command itself, deck after deck save, on the open deck.
void BM_SaveSlideCommand(benchmark::State& state) {
  const std::string source = make_package(static_cast<int>(state.range(0)));
  const std::string path = work_folder() + "/command-" + std::to_string(state.range(0)) + ".ovdk";
  std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
  ovra::AppStateLock deck;
  if (!ovra::grant_chosen_path(deck, path).ok() || !ovra::load_presentation(path, deck).ok()) std::abort();
  int edit = 0;
  double save = 0;
  Floors floor;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    floor.add(path);
    ovra::SlideSave s;
    s.index = 7;
    s.html = slide_html(7, ++edit);
    s.title = "Slide 7";
    s.effects_css = ".od-t-fade { opacity: 1; }";
    state.ResumeTiming();
    auto t0 = Clock::now();
    if (!ovra::save_slide(s, deck).ok()) std::abort();
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    state.SetIterationTime(ms / 1000);
    save += ms;
    ++runs;
  }
  report(state, save, floor, runs);
}

}  // namespace

BENCHMARK(BM_SaveSlideCommand)->Arg(10)->Arg(100)->Arg(500)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSaveAfterOpening)->Arg(10)->Arg(100)->Arg(500)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAfterSave)->Arg(10)->Arg(100)->Arg(500)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
