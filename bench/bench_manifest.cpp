// Reading and writing manifest.json for a large deck, beside a generic parse
// of the same text: every deck command rewrites the whole manifest under the
// deck lock, so its cost grows with slides and comments.
#include <benchmark/benchmark.h>

#include <string>

#include "ovra/json/value.h"
#include "ovra/manifest.h"

namespace {

// With two comments on each slide, this size gives 4000 comments in the text that all four
// benchmarks share.
constexpr int kSlides = 2000;

// Every value comes from a constant or the slide's index, with no clock or random source, so each
// run measures the same deck.
ovra::Manifest large_deck() {
  ovra::Manifest m;
  m.title = "Quarterly review";
  m.author.name = "Ana";
  m.created = "2026-01-05T09:30:12.125+00:00";
  m.modified = "2026-01-06T10:00:00+00:00";
  m.theme = ovra::Theme{"#ffffff", "#16181d", "#c23049", "#5b3fa8", {{"radius", "soft"}}};
  m.fields = ovra::DeckFields{};
  m.fields->show_slide_number = true;
  for (int i = 0; i < kSlides; ++i) {
    ovra::SlideEntry e;
    const std::string n = std::to_string(i);
    e.index = static_cast<uint64_t>(i);
    // Pads the number with zeros to seven digits: slide 42 becomes "s0000042". The min keeps the
    // unsigned subtraction from wrapping if a number ever has more than seven digits.
    e.id = "s" + std::string(7 - std::min<size_t>(7, n.size()), '0') + n;
    e.file = "slide-" + n + ".html";
    e.title = "Slide " + n + ": results by region";
    // The quotes and the line break must be escaped in JSON, and the accented letters take several
    // bytes in UTF-8, so strings are not all plain runs of ASCII.
    e.notes = "Speaker notes for slide " + n +
              ". Open with the regional figures, then the \"one number\" to remember;\n"
              "keep it under two minutes and take questions at the end. Überblick, résumé.";
    e.transition = "fade";
    e.duration_seconds = 12.5 + i % 7;
    // Optional parts sit on some slides only: an advance on every third, lasting 8 to 12, and an
    // extra key on every tenth, 200 slides in all.
    if (i % 3 == 0) e.advance = ovra::SlideAdvance{"after", 8.0 + i % 5, {}};
    if (i % 10 == 0) e.extra["pptxTransition"] = ovra::json::Value{{"type", "push"}, {"dir", "l"}, {"dur", 700}};
    for (int k = 0; k < 2; ++k) {
      ovra::Comment c;
      c.id = "c" + n + "-" + std::to_string(k);
      c.author = k ? "Bo" : "Ana";
      c.text = "Check the figure in the second column; it disagrees with the appendix.";
      c.created = "2026-01-05T09:30:12+00:00";
      // The second comment answers the first on the same slide: "c5-1" replies to "c5-0".
      if (k) c.reply_to = "c" + n + "-0";
      e.comments.push_back(std::move(c));
    }
    m.slides.push_back(std::move(e));
  }
  return m;
}

// Built on the first call and kept. Each benchmark calls this before its loop, so building the
// deck is never timed.
const std::string& manifest_text() {
  static const std::string text = *ovra::manifest_to_json(large_deck(), {"OvraOffice Deck 0.8.1", "Ana"});
  return text;
}

// The result lives inside the loop body, so freeing the whole manifest counts towards each
// iteration, as it does in the generic parse.
void BM_ReadManifest(benchmark::State& state) {
  const std::string& text = manifest_text();
  for (auto _ : state) {
    auto m = ovra::read_manifest(text);
    benchmark::DoNotOptimize(m);
    if (!m) state.SkipWithError(m.error().c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_WriteManifest(benchmark::State& state) {
  const std::string& text = manifest_text();
  auto m = ovra::read_manifest(text);
  const ovra::DocumentIdentity who{"OvraOffice Deck 0.8.1", "Ana"};
  for (auto _ : state) {
    auto out = ovra::manifest_to_json(*m, who);
    benchmark::DoNotOptimize(out);
  }
  // The rate counts the bytes of the source text, not of the output, so all four benchmarks divide
  // by the same size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The floor for reading: the same text parsed into generic values.
void BM_GenericParse(benchmark::State& state) {
  const std::string& text = manifest_text();
  for (auto _ : state) {
    auto v = ovra::json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The floor for writing: printing an already built generic value.
void BM_GenericPrint(benchmark::State& state) {
  const auto v = *ovra::json::parse(manifest_text());
  for (auto _ : state) {
    auto out = ovra::json::to_pretty(v);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * manifest_text().size()));
}

BENCHMARK(BM_ReadManifest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteManifest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenericParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenericPrint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
