// The file watcher: how long after another program's save the windows hear
// of it, what a watcher costs while nothing happens, and what recording a
// save costs (the whole file is hashed again after every write).
//
// - BM_OutsideSaveToEvent: another writer renames a new file over the
//   watched one; time until the change is announced. The floor is the quiet
//   period (500 ms) plus one settle step (150 ms): `floor_ms`, `ratio`.
// - BM_OutsideSaveToEventPolled: the same without the notifier, seen by the
//   5 s poll; the floor is half a poll interval on average plus the same.
// - BM_Idle: 50 registered files, nothing changes for 10 s; `cpu_ms` is the
//   process's CPU time in that while (every thread), with and without the
//   notifier.
// - BM_RecordVersion: `read_version` of packages of 10 and 100 MB, the cost
//   a save adds; `floor_ms` is reading the same file with `cat` to
//   /dev/null, `ratio` the recording's time over it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "ovra/watch/watcher.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace ovra::watch;

std::string work_folder() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/ovra-bench-watch-XXXXXX";
    std::string d = ::mkdtemp(tmpl);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(work_folder(), ec);
    });
    return d;
  }();
  return dir;
}

void put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Announcements, waited for one by one.
struct Heard {
  std::mutex mutex;
  std::condition_variable arrived;
  size_t count = 0;

  OnChange hook() {
    return [this](const std::string&, Change) {
      std::lock_guard<std::mutex> lock(mutex);
      ++count;
      arrived.notify_all();
    };
  }
  bool wait_past(size_t seen) {
    std::unique_lock<std::mutex> lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(30), [&] { return count > seen; });
  }
};

double cpu_seconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void outside_save_to_event(benchmark::State& state, bool notifier, double floor_ms) {
  Heard heard;
  WatcherOptions options;
  options.use_notifier = notifier;
  auto w = start_watcher(heard.hook(), options);
  if (!w) {
    state.SkipWithError(w.error().c_str());
    return;
  }
  const std::string file = work_folder() + (notifier ? "/notified.ovdk" : "/polled.ovdk");
  put(file, "version 0");
  if (!(*w)->watch_path("id", file).ok()) {
    state.SkipWithError("cannot watch");
    return;
  }
  int version = 0;
  double total = 0;
  // Saves come at any moment of the poll's round, not right after it.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pause_ms(0, notifier ? 0 : 5000);
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
    size_t seen = heard.count;
    put(file + ".new", "version " + std::to_string(++version));
    auto start = Clock::now();
    std::filesystem::rename(file + ".new", file);
    if (!heard.wait_past(seen)) {
      state.SkipWithError("no announcement");
      return;
    }
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    total += s;
    state.SetIterationTime(s);
    // Answered, as the page would, so the next save is news again.
    (*w)->refresh_fingerprint("id");
  }
  double mean_ms = total * 1000 / static_cast<double>(state.iterations());
  state.counters["floor_ms"] = floor_ms;
  state.counters["ratio"] = mean_ms / floor_ms;
}

void BM_OutsideSaveToEvent(benchmark::State& state) { outside_save_to_event(state, true, 650); }
BENCHMARK(BM_OutsideSaveToEvent)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_OutsideSaveToEventPolled(benchmark::State& state) { outside_save_to_event(state, false, 3150); }
BENCHMARK(BM_OutsideSaveToEventPolled)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

void BM_Idle(benchmark::State& state) {
  const bool notifier = state.range(0) != 0;
  WatcherOptions options;
  options.use_notifier = notifier;
  auto w = start_watcher([](const std::string&, Change) {}, options);
  if (!w) {
    state.SkipWithError(w.error().c_str());
    return;
  }
  const std::string folder = work_folder() + (notifier ? "/idle-notified" : "/idle-polled");
  std::filesystem::create_directories(folder);
  for (int i = 0; i < 50; ++i) {
    std::string file = folder + "/deck-" + std::to_string(i) + ".ovdk";
    put(file, std::string(4096, static_cast<char>('a' + i % 26)));
    if (!(*w)->watch_path(file, file).ok()) state.SkipWithError("cannot watch");
  }
  for (auto _ : state) {
    double before = cpu_seconds();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    state.counters["cpu_ms"] = (cpu_seconds() - before) * 1000;
  }
}
BENCHMARK(BM_Idle)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

void BM_RecordVersion(benchmark::State& state) {
  const int mb = static_cast<int>(state.range(0));
  const std::string file = work_folder() + "/record-" + std::to_string(mb) + ".ovdk";
  if (!std::filesystem::exists(file)) {
    std::mt19937_64 random(42);
    std::string bytes(static_cast<size_t>(mb) << 20, '\0');
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      uint64_t v = random();
      std::memcpy(&bytes[i], &v, 8);
    }
    put(file, bytes);
  }
  auto floor_start = Clock::now();
  std::string cat = "cat '" + file + "' > /dev/null";
  if (std::system(cat.c_str()) != 0) state.SkipWithError("cat failed");
  double floor_ms = std::chrono::duration<double, std::milli>(Clock::now() - floor_start).count();
  double total = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto v = read_version(file);
    benchmark::DoNotOptimize(v);
    total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  state.counters["floor_ms"] = floor_ms;
  state.counters["ratio"] = total / static_cast<double>(state.iterations()) / floor_ms;
}
BENCHMARK(BM_RecordVersion)->Arg(10)->Arg(100)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
