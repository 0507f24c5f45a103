/*
 * Takes a command call to its answer. The row found for the name decides where the handler runs:
 * as a task on the runtime, as a job on the deck lane, or at once on the calling thread. The three
 * ways meet in `run_handler`, which turns an exception into a rejection and sends the reply. Tasks
 * and lane jobs own their call and a copy of the host value, since they may run after the caller
 * has returned.
 */
#include "ovra/dispatch.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ovra {

namespace {

class CommandTask final : public TaskRuntime::Task {
 public:
  CommandTask(CommandCall call, const CommandHost& host, HandlerFn handler)
      : call_(std::move(call)), host_(host), handler_(handler) {}
  void run(uint64_t id) override { run_handler(handler_, call_, host_, id); }
  void cancel(uint64_t id) override {
    if (call_.reply) call_.reply->reject(task_cancelled_text(id));
  }

 private:
  CommandCall call_;
  // A copy: the task may outlive the caller's host value.
  CommandHost host_;
  HandlerFn handler_;
};

class LaneCommand final : public DeckLane::Job {
 public:
  LaneCommand(CommandCall call, const CommandHost& host, HandlerFn handler)
      : call_(std::move(call)), host_(host), handler_(handler) {}
  // The task id 0 means no task, so a failure is reported under the command's name.
  void run() override { run_handler(handler_, call_, host_, 0); }

 private:
  CommandCall call_;
  CommandHost host_;
  HandlerFn handler_;
};

}  // namespace

void run_handler(HandlerFn handler, CommandCall& call, const CommandHost& host, uint64_t task_id) {
  std::optional<Reply> reply;
  std::string what;
  try {
    Invocation in{call, host, task_id};
    reply = handler(in);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "not a standard exception";
  }
  if (!reply) {
    // The body's lock guard has unwound by now and marked its state.
    std::string sentence = task_id ? task_panicked_text(task_id) : "command " + call.name + " panicked";
    // Logged before `sentence` is moved away; the exception's own text goes only to the log.
    std::fprintf(stderr, "[ovradeck:warn] %s (%s): %s\n", sentence.c_str(), call.name.c_str(), what.c_str());
    reply = Reply::reject(std::move(sentence));
  }
  // Outside the try: a channel that throws must not be answered twice.
  if (call.reply) std::move(*reply).send(*call.reply);
}

void spawn_command_task(CommandCall&& call, const CommandHost& host, HandlerFn handler) {
  if (!host.runtime) {
    if (call.reply) {
      call.reply->reject("the async runtime is not running, so command " + call.name + " could not start");
    }
    return;
  }
  host.runtime->spawn(std::make_unique<CommandTask>(std::move(call), host, handler));
}

bool dispatch_command(CommandCall&& call, const CommandHost& host) {
  const CommandRow* command = find_command(call.name);
  // Nothing has been moved yet, so the caller still has the whole call, reply channel included.
  if (!command) return false;
  if (command->runs == CommandRuns::async) {
    spawn_command_task(std::move(call), host, command->run);
  } else if (command->locks_deck && host.lane) {
    host.lane->push(std::make_unique<LaneCommand>(std::move(call), host, command->run));
  } else {
    run_handler(command->run, call, host, 0);
  }
  return true;
}

CommandHandler command_handler(const CommandHost& host) {
  // Holds a reference, so `host` must outlive the returned handler.
  return [&host](CommandCall&& call) { return dispatch_command(std::move(call), host); };
}

}  // namespace ovra
