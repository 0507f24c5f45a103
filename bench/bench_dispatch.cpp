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

// Byte lists cross the channel as JSON arrays of numbers: the decoding of an
// argument and the writing of a reply, per byte of the file they carry.
json::Value byte_list_args(size_t n) {
  json::Value list = json::Value::array();
  for (size_t i = 0; i < n; ++i) list.push_back(static_cast<uint64_t>((i * 131) & 255));
  json::Value args = json::Value::object();
  args["data"] = std::move(list);
  return args;
}

void BM_ByteListDecode(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  CommandCall call;
  call.name = "add_pptx_comments";
  call.args = byte_list_args(n);
  for (auto _ : state) {
    auto bytes = arg_byte_list(call, "data");
    benchmark::DoNotOptimize(bytes.value().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ByteListDecode)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void BM_ByteListReply(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 131) & 255);
  for (auto _ : state) {
    Reply r = reply_value(bytes);
    benchmark::DoNotOptimize(r.text().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ByteListReply)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
