// What the command layer adds to one page call: the name lookup, the
// handler's decoding and the answer, beside the floor of building the call
// the shell hands over (its reply channel is one allocation).
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <benchmark/benchmark.h>

#include "ovra/dispatch.h"

namespace {

using namespace ovra;

class CountingReply final : public ReplyChannel {
 public:
  explicit CountingReply(std::atomic<uint64_t>* answered) : answered_(answered) {}
  void resolve_json(std::string text) override { benchmark::DoNotOptimize(text.data()); answered_->fetch_add(1); }
  void resolve_bytes(Bytes bytes) override { benchmark::DoNotOptimize(bytes.data()); answered_->fetch_add(1); }
  void reject(std::string sentence) override { benchmark::DoNotOptimize(sentence.data()); answered_->fetch_add(1); }

 private:
  std::atomic<uint64_t>* answered_;
};

class BenchWindow final : public WindowHandle {
 public:
  std::string label() const override { return "main"; }
};

CommandCall make(const char* name, const json::Value& args, std::atomic<uint64_t>* answered) {
  CommandCall call;
  call.name = name;
  call.args = args;
  call.reply = std::make_unique<CountingReply>(answered);
  static const auto window = std::make_shared<BenchWindow>();
  call.window = window;
  return call;
}

const json::Value& empty_object() {
  static const json::Value v = json::Value::object();
  return v;
}

void BM_BuildCallOnly(benchmark::State& state) {
  std::atomic<uint64_t> answered{0};
  for (auto _ : state) {
    CommandCall call = make("can_update_in_place", empty_object(), &answered);
    benchmark::DoNotOptimize(call.reply.get());
  }
}
BENCHMARK(BM_BuildCallOnly);

void BM_FindCommand(benchmark::State& state) {
  const char* names[] = {"about_info", "get_slide", "write_granted_export", "Get_setting"};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(find_command(names[i++ & 3]));
  }
}
BENCHMARK(BM_FindCommand);

void BM_DispatchTrivial(benchmark::State& state) {
  CommandHost host;
  std::atomic<uint64_t> answered{0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(dispatch_command(make("can_update_in_place", empty_object(), &answered), host));
  }
  state.counters["answered"] = static_cast<double>(answered.load());
}
BENCHMARK(BM_DispatchTrivial);

void BM_DispatchUnknownName(benchmark::State& state) {
  CommandHost host;
  std::atomic<uint64_t> answered{0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(dispatch_command(make("no_such_command", empty_object(), &answered), host));
  }
}
BENCHMARK(BM_DispatchUnknownName);

// Two keys decoded (an index, then a text that fails), then the refusal.
void BM_DispatchDecodeFailure(benchmark::State& state) {
  CommandHost host;
  std::atomic<uint64_t> answered{0};
  const json::Value args = json::parse(R"({"index":3,"html":5})").value();
  for (auto _ : state) {
    benchmark::DoNotOptimize(dispatch_command(make("save_facilitator_slide", args, &answered), host));
  }
}
BENCHMARK(BM_DispatchDecodeFailure);

// A call to an asynchronous command, from dispatch to its answer on a
// worker thread.
void BM_DispatchAsyncRoundTrip(benchmark::State& state) {
  TaskRuntime runtime(4);
  CommandHost host;
  host.runtime = &runtime;
  std::atomic<uint64_t> answered{0};
  const json::Value args = json::parse(R"({"kind":"screen","id":1})").value();
  uint64_t expected = 0;
  for (auto _ : state) {
    dispatch_command(make("screenshot_take", args, &answered), host);
    ++expected;
    while (answered.load(std::memory_order_acquire) < expected) {
    }
  }
}
BENCHMARK(BM_DispatchAsyncRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
