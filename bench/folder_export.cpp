// Saving a deck to a folder and exporting its narration track, on decks
// made here: 100 slides and 100 pictures of 1 MiB each (random bytes, which
// do not compress, as a picture's do not), and one slide with a track of
// 100 MiB.
//
//   folder_export make DIR              writes DIR/deck (a folder) and
//                                       DIR/talk (a folder with the track)
//   folder_export folder DECK DEST      opens DECK (a folder or a package),
//                                       saves it to the empty folder DEST
//   folder_export narration DECK OUT    opens DECK, exports its track to OUT
//
// The last two print "{ms} ms, open {MiB} MiB, peak {MiB} MiB, opened in
// {ms} ms": the time of the export alone, the process's memory once the
// deck is open, its peak, and the time the opening took. Used by
// folder-export.sh, which runs the floors beside them.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "ovra/app_state.h"
#include "ovra/deck_open.h"
#include "ovra/export_folder.h"
#include "ovra/narration_export.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSlides = 100;
constexpr int kPictures = 100;
constexpr size_t kMiB = 1 << 20;
constexpr size_t kTrack = 100 * kMiB;

std::string noise(size_t size, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::string out(size, '\0');
  for (size_t i = 0; i + 8 <= out.size(); i += 8) {
    uint64_t v = rng();
    std::memcpy(&out[i], &v, 8);
  }
  return out;
}

bool put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

std::string slide(int i) {
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Slide " + std::to_string(i) +
         "</title>\n<style>h1 { font-size: 6vmin; }</style>\n</head>\n<body>\n<section class=\"slide\">\n<h1>Slide " +
         std::to_string(i) + "</h1>\n<img src=\"./images/p" + std::to_string(i) +
         ".png\" alt=\"\">\n<p>A paragraph of slide text.</p>\n</section>\n</body>\n</html>\n";
}

int make(const std::string& dir) {
  const std::string deck = dir + "/deck";
  std::filesystem::create_directories(deck + "/images");
  std::filesystem::create_directories(dir + "/talk/audio");
  std::string manifest = R"({"title":"Bench","slides":[)";
  for (int i = 0; i < kSlides; ++i) {
    if (i) manifest += ',';
    manifest += R"({"file":"s)" + std::to_string(i) + R"(.html","title":"Slide )" + std::to_string(i) + "\"}";
    if (!put(deck + "/s" + std::to_string(i) + ".html", slide(i))) return 1;
  }
  if (!put(deck + "/manifest.json", manifest + "]}")) return 1;
  if (!put(deck + "/global.css", "body { margin: 0; }\n")) return 1;
  for (int i = 0; i < kPictures; ++i) {
    if (!put(deck + "/images/p" + std::to_string(i) + ".png", noise(kMiB, static_cast<uint64_t>(i)))) return 1;
  }
  const std::string talk = dir + "/talk";
  if (!put(talk + "/s0.html", slide(0))) return 1;
  if (!put(talk + "/audio/track.webm", noise(kTrack, 7))) return 1;
  if (!put(talk + "/manifest.json",
           R"({"title":"Talk","audio":["audio/track.webm"],"narration":{"file":"audio/track.webm"},)"
           R"("slides":[{"file":"s0.html","title":"Slide 0"}]})")) {
    return 1;
  }
  return 0;
}

long rss_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

long peak_kib() {
  struct rusage use {};
  ::getrusage(RUSAGE_SELF, &use);
  return use.ru_maxrss;
}

bool open(const std::string& deck, ovra::AppStateLock& state) {
  if (!ovra::grant_chosen_path(state, deck).ok()) return false;
  auto info = ovra::load_presentation(deck, state);
  if (!info) std::fprintf(stderr, "bench: %s\n", info.error().c_str());
  return info.ok();
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The save dialog, answered with the one path the script names.
class Answering final : public ovra::AppHandle {
 public:
  explicit Answering(std::string path) : path_(std::move(path)) {}
  void emit(const std::string&, const ovra::json::Value&) override {}
  void emit_to(const std::string&, const std::string&, const ovra::json::Value&) override {}
  void run_on_window_thread(std::function<void()> task) override { task(); }
  void exit(int) override {}
  ovra::Result<std::optional<std::string>> save_path(const ovra::SaveDialogRequest&) override {
    return std::optional<std::string>(path_);
  }

 private:
  std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 3) return make(argv[2]);
  if ((mode != "folder" && mode != "narration") || argc != 4) {
    std::fprintf(stderr, "usage: folder_export make DIR | folder DECK DEST | narration DECK OUT\n");
    return 2;
  }
  ovra::AppStateLock state;
  const auto opening = Clock::now();
  if (!open(argv[2], state)) return 1;
  const double open_ms = ms_since(opening);
  const long open_kib = rss_kib();
  const auto start = Clock::now();
  if (mode == "folder") {
    {
      auto guard = state.lock();
      ovra::grant_export_folder(**guard, argv[3]);
    }
    if (auto s = ovra::export_to_folder(argv[3], state); !s) {
      std::fprintf(stderr, "bench: %s\n", s.error().c_str());
      return 1;
    }
  } else {
    Answering app(argv[3]);
    auto written = ovra::export_narration(app, state);
    if (!written || !*written) {
      std::fprintf(stderr, "bench: %s\n", written ? "cancelled" : written.error().c_str());
      return 1;
    }
  }
  const double export_ms = ms_since(start);
  std::printf("%.1f ms, open %ld MiB, peak %ld MiB, opened in %.1f ms\n", export_ms, open_kib / 1024, peak_kib() / 1024,
              open_ms);
  return 0;
}
