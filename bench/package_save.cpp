// One slide of a package deck edited and saved, the way the program saves
// it: the deck opened with `load_presentation` while the file watcher runs,
// its file watched as the editor watches it, and `save_slide` run on slide
// 8, which writes the slide and manifest.json and rewrites the whole
// package. Beside each save, in
// the same run, the floor: `cp` of the same package file followed by an
// fsync of the copy alone (not a machine-wide sync).
//
//   package_save <package> <runs>
//
// Prints one line per run: the save's time, the floor's, the package's size
// before and after, and at the end the process's peak memory.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ovra/app_state.h"
#include "ovra/deck_open.h"
#include "ovra/deck_package.h"
#include "ovra/file_watch.h"
#include "ovra/slide_commands.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

uintmax_t size_of(const std::string& path) { return std::filesystem::file_size(path); }

double cp_fsync_ms(const std::string& path) {
  const std::string copy = path + ".floor-copy";
  const std::string command = "cp '" + path + "' '" + copy + "'";
  auto t0 = Clock::now();
  if (std::system(command.c_str()) != 0) std::abort();
  int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) std::abort();
  ::close(fd);
  double ms = ms_since(t0);
  std::filesystem::remove(copy);
  return ms;
}

long peak_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: package_save <package> <runs>\n");
    return 2;
  }
  const std::string path = std::filesystem::canonical(argv[1]).string();
  const int runs = std::atoi(argv[2]);
  ovra::AppStateLock deck;
  // The program starts its watcher before any deck is opened, so the
  // opening already records the version it read.
  const bool watched = !std::getenv("OVRA_BENCH_UNWATCHED");
  if (watched) ovra::start_file_watcher(nullptr);
  auto t0 = Clock::now();
  if (!ovra::grant_chosen_path(deck, path).ok()) return 1;
  auto opened = ovra::load_presentation(path, deck);
  if (!opened) {
    std::fprintf(stderr, "package_save: %s\n", opened.error().c_str());
    return 1;
  }
  const double open_ms = ms_since(t0);
  if (watched) {
    if (auto s = ovra::file_watch(ovra::running_file_watcher(), deck, path); !s) {
      std::fprintf(stderr, "package_save: %s\n", s.error().c_str());
      return 1;
    }
  }
  std::printf("opened %s in %.0f ms, %ju bytes\n", path.c_str(), open_ms, size_of(path));
  constexpr uint64_t kSlide = 7;
  auto raw = ovra::get_slide_raw(kSlide, deck);
  if (!raw) return 1;
  for (int r = 1; r <= runs; ++r) {
    const uintmax_t before = size_of(path);
    const double floor = cp_fsync_ms(path);
    ovra::SlideSave save;
    save.index = kSlide;
    // A word changed for one of the same length, so the package's size
    // tells whether anything else grew.
    std::string html = raw->html;
    const size_t word = html.find("Some words");
    if (word == std::string::npos) return 1;
    html.replace(word, 10, r % 2 ? "Some WORDS" : "Some words");
    save.html = html;
    save.title = raw->title;
    save.notes = raw->notes;
    save.transition = raw->transition;
    auto t1 = Clock::now();
    if (auto s = ovra::save_slide(save, deck); !s) {
      std::fprintf(stderr, "package_save: %s\n", s.error().c_str());
      return 1;
    }
    const double ms = ms_since(t1);
    // The save leaves closing the package it replaced to a thread of its
    // own; the next floor starts once that is done, so that the two never
    // overlap, and the time is printed.
    const auto t2 = Clock::now();
    ovra::wait_for_released_packages();
    const double closed = ms_since(t2);
    std::printf(
        "run %d: save %.0f ms, floor (cp + fsync) %.0f ms, ratio %.2f, package %ju -> %ju bytes, the replaced file "
        "closed %.0f ms after the save returned\n",
        r, ms, floor, floor > 0 ? ms / floor : 0.0, before, size_of(path), closed);
  }
  std::printf("peak memory %ld MiB\n", peak_kib() / 1024);
  std::fflush(stdout);
  // The watcher's threads run to the end of the process.
  std::_Exit(0);
}
