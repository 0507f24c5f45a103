// Replace All on a package deck, as the editor runs it: every slide is read
// with get_slide_raw for the search, then each changed slide is written
// back with save_slide, and each save rewrites the whole package. Measured
// on 100 slides of a deck of about 50 MB of pictures (random bytes, which
// do not compress, like real media), beside the floor of the same run:
// 100 copies of the package file with `cp`, with `cp` and `sync`, and with
// `cp` and an fsync of that one copy (the program flushes the one file it
// writes; `sync` flushes every other writer's files too).
//
// Counters: `replace_ms` is the whole run, `floor_ms` the 100 copies,
// `ratio` the one over the other (the goal is within 2x).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ovra/deck_files.h"
#include "ovra/deck_open.h"
#include "ovra/deck_package.h"
#include "ovra/slide_commands.h"
#include "lib/copy_floor.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kPicture = 1 << 20;
constexpr int kPictures = 50;
constexpr int kSlides = 100;

std::string work_folder() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/ovra-bench-replace-XXXXXX";
    std::string d = ::mkdtemp(tmpl);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(work_folder(), ec);
    });
    return d;
  }();
  return dir;
}

std::string slide_html(int i, const std::string& word) {
  return "<!DOCTYPE html><html><head><style>h1{font-size:5vmin}</style></head><body><div class=\"slide\"><h1>Slide " +
         std::to_string(i) + "</h1><p>The " + word + " is the word every slide holds once.</p></div></body></html>";
}

std::string make_package() {
  const std::string path = work_folder() + "/source.ovdk";
  if (std::filesystem::exists(path)) return path;
  ovra::DeckArchive deck{path, {}, nullptr};
  std::mt19937_64 rng(50);
  for (int i = 0; i < kPictures; ++i) {
    std::string picture(kPicture, '\0');
    for (size_t k = 0; k + 8 <= picture.size(); k += 8) {
      uint64_t v = rng();
      std::memcpy(&picture[k], &v, 8);
    }
    deck.entries.emplace("images/picture" + std::to_string(i) + ".png", std::move(picture));
  }
  std::string manifest = R"({"title":"Bench","slides":[)";
  for (int i = 0; i < kSlides; ++i) {
    deck.entries.emplace("s" + std::to_string(i) + ".html", slide_html(i, "kestrel"));
    if (i) manifest += ',';
    manifest += R"({"file":"s)" + std::to_string(i) + R"(.html","title":"Slide )" + std::to_string(i) + "\"}";
  }
  deck.entries.emplace("manifest.json", manifest + "]}");
  if (!ovra::write_deck_archive(path, deck).ok()) std::abort();
  return path;
}

double copies_ms(const std::string& path, ovra::bench::Flush flush) {
  const std::string copy = work_folder() + "/copy.ovdk";
  double ms = 0;
  for (int i = 0; i < kSlides; ++i) ms += ovra::bench::copy_ms(path, copy, flush);
  return ms;
}

void BM_ReplaceAll(benchmark::State& state) {
  const auto flush = static_cast<ovra::bench::Flush>(state.range(0));
  const std::string source = make_package();
  const std::string path = work_folder() + "/deck.ovdk";
  double replace = 0, floor = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    ovra::AppStateLock deck;
    if (!ovra::grant_chosen_path(deck, path).ok() || !ovra::load_presentation(path, deck).ok()) std::abort();
    floor += copies_ms(path, flush);
    state.ResumeTiming();
    auto t0 = Clock::now();
    std::vector<ovra::SlideRawInfo> read;
    for (int i = 0; i < kSlides; ++i) {
      auto raw = ovra::get_slide_raw(static_cast<uint64_t>(i), deck);
      if (!raw) std::abort();
      read.push_back(std::move(*raw));
    }
    for (int i = 0; i < kSlides; ++i) {
      ovra::SlideSave s;
      s.index = static_cast<uint64_t>(i);
      std::string html = read[static_cast<size_t>(i)].html;
      const size_t at = html.find("kestrel");
      if (at == std::string::npos) std::abort();
      s.html = html.replace(at, 7, "falcon");
      s.title = read[static_cast<size_t>(i)].title;
      if (!ovra::save_slide(s, deck).ok()) std::abort();
    }
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    state.SetIterationTime(ms / 1000);
    replace += ms;
    ++runs;
  }
  state.counters["replace_ms"] = replace / runs;
  state.counters["floor_ms"] = floor / runs;
  state.counters["ratio"] = floor > 0 ? replace / floor : 0;
}

}  // namespace

// Argument 0: the floor is `cp`; 1: `cp` and `sync`; 2: `cp` and an fsync
// of the copy.
BENCHMARK(BM_ReplaceAll)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
