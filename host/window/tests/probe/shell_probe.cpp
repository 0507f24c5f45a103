// The real window layer with a handler of its own, so that the end-to-end
// tests can see from outside whether a page call ran: `probe_mark` appends
// a line to the file named by OVRA_PROBE_MARKS. The launch-path and dialog
// commands run their real bodies; grants are only recorded.
//
// Flags besides the program's own: --probe-hidden (a conversion job's
// hidden window), --probe-fail-context (the context thread fails).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ovra/base64.h"
#include "ovra/launch_path.h"
#include "ovra/open_dialogs.h"
#include "ovra/window/shell.h"

namespace {

std::mutex g_mutex;
std::vector<std::string> g_grants;

ovra::Status record_grant(const std::filesystem::path& p) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_grants.push_back(p.string());
  return {};
}

std::string answer_text(const std::optional<std::string>& s) {
  return s ? ovra::json::to_compact(ovra::json::Value(*s)) : "null";
}

void answer(ovra::CommandCall& call, const ovra::Result<std::optional<std::string>>& r) {
  if (r) call.reply->resolve_json(answer_text(*r));
  else call.reply->reject(r.error());
}

const ovra::json::Value& args_of(const ovra::CommandCall& call) {
  static const ovra::json::Value empty = ovra::json::Value::object();
  auto* v = std::get_if<ovra::json::Value>(&call.args);
  return v ? *v : empty;
}

bool handle(ovra::CommandCall&& call, const std::vector<std::string>& process_args) {
  const std::string& name = call.name;
  const auto& args = args_of(call);
  if (name == "probe_echo") {
    ovra::json::Value reply = {{"args", args}, {"window", call.window->label()}};
    if (auto* bytes = std::get_if<ovra::Bytes>(&call.args)) reply["bytes"] = bytes->size();
    call.reply->resolve_json(ovra::json::to_compact(reply));
  } else if (name == "probe_mark") {
    const char* file = std::getenv("OVRA_PROBE_MARKS");
    if (!file) {
      call.reply->reject("OVRA_PROBE_MARKS is not set");
      return true;
    }
    std::ofstream(file, std::ios::app) << ovra::json::to_compact(args) << "\n";
    call.reply->resolve_json("true");
  } else if (name == "probe_emit") {
    // From another thread, the way command tasks and the watcher emit.
    std::string event = args.value("event", "probe-event");
    ovra::json::Value payload = args.contains("payload") ? args["payload"] : ovra::json::Value();
    std::string target = args.value("target", "");
    // Joined before the answer, so the event is on its way first.
    std::thread([app = call.app, event, payload, target] {
      if (target.empty()) app->emit(event, payload);
      else app->emit_to(target, event, payload);
    }).join();
    call.reply->resolve_json("null");
  } else if (name == "probe_bytes") {
    ovra::Bytes out;
    for (int i = 0; i < 256; ++i) out.push_back(static_cast<uint8_t>(i));
    call.reply->resolve_bytes(std::move(out));
  } else if (name == "probe_turn") {
    // {data}: the bytes given, each turned over (255 - b), from a worker,
    // the way the export's passes answer a file.
    std::thread([call = std::move(call)]() mutable {
      std::optional<ovra::Bytes> out;
      for (ovra::ByteArg& arg : call.byte_args) {
        if (arg.key != "data") continue;
        auto decoded = ovra::base64_decode(arg.base64);
        if (decoded) out = ovra::Bytes(decoded->begin(), decoded->end());
      }
      if (!out) return call.reply->reject("probe_turn needs bytes under data");
      for (uint8_t& b : *out) b = static_cast<uint8_t>(255 - b);
      call.reply->resolve_bytes(std::move(*out));
    }).detach();
  } else if (name == "probe_later") {
    // Answers its wait, or a text of `size` letters when asked for one.
    int ms = args.value("ms", 50);
    size_t size = args.value("size", 0);
    std::thread([call = std::move(call), ms, size]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      call.reply->resolve_json(size ? ovra::json::to_compact(ovra::json::Value(std::string(size, 'l'))) : std::to_string(ms));
    }).detach();
  } else if (name == "probe_fail") {
    call.reply->reject("the probe failed on purpose");
  } else if (name == "probe_drop") {
    call.reply.reset();
  } else if (name == "probe_grants") {
    std::lock_guard<std::mutex> lock(g_mutex);
    call.reply->resolve_json(ovra::json::to_compact(ovra::json::Value(g_grants)));
  } else if (name == "get_initial_path") {
    call.reply->resolve_json(answer_text(ovra::get_initial_path(process_args, record_grant)));
  } else if (name == "launch_refusal") {
    call.reply->resolve_json(answer_text(ovra::launch_refusal(process_args)));
  } else if (name == "open_presentation_dialog" || name == "open_folder_dialog") {
    bool file = name == "open_presentation_dialog";
    std::thread([call = std::move(call), file]() mutable {
      auto r = file ? ovra::open_presentation_dialog(*call.app, record_grant)
                    : ovra::open_folder_dialog(*call.app, record_grant);
      answer(call, r);
    }).detach();
  } else if (name == "probe_exit") {
    call.reply->resolve_json("null");
    call.app->exit(args.value("status", 0));
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ovra::window::ShellOptions options;
  options.args.assign(argv, argv + argc);
  std::vector<std::string> process_args = options.args;
  for (const auto& a : options.args) {
    if (a == "--probe-hidden") options.hidden_window = true;
    if (a == "--probe-fail-context")
      options.before_context = [] { throw std::runtime_error("the probe broke the context on purpose"); };
  }
  options.handler = [process_args](ovra::CommandCall&& call) { return handle(std::move(call), process_args); };
  options.setup = [](const std::shared_ptr<ovra::AppHandle>& app) {
    app->emit("probe-setup", ovra::json::Value("done"));
  };
  int status = ovra::window::run_application(std::move(options));
  // Tests started through WebDriver cannot see the exit status otherwise.
  if (const char* file = std::getenv("OVRA_PROBE_STATUS")) std::ofstream(file) << status << "\n";
  return status;
}
