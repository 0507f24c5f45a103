// The host's one command handler: the names of the command table, matched
// exactly, each handed to its handler, which answers the call exactly once.
//
// Start-up builds a CommandHost (the registered states and the async
// runtime, all living until the process ends) and gives the shell
// `command_handler(host)` before the window event loop starts. The shell
// delivers every call whose name does not begin "plugin:" on the window
// thread:
//   - false: not a host command; the shell answers "Command {name} not
//     found" and nothing of the host ran;
//   - true: the call now belongs to the command. A synchronous command has
//     been answered before dispatch returns, unless it locks the deck state
//     and the host has a deck lane: then it runs there, after the ones that
//     came before it, and answers from the lane's thread. An asynchronous
//     one answers from a worker thread of the runtime. Hence the shell's
//     ReplyChannel, AppHandle and WindowHandle must be safe to use from any
//     thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "ovra/command_args.h"
#include "ovra/command_call.h"
#include "ovra/command_table.h"
#include "ovra/deck_lane.h"
#include "ovra/host_states.h"
#include "ovra/task_runtime.h"

namespace ovra {

// What start-up hands the command layer.
struct CommandHost {
  HostStates states;
  // Where asynchronous commands run; without it they reject at once.
  TaskRuntime* runtime = nullptr;
  // Where the synchronous commands that lock the deck state run; without it
  // they run on the calling thread.
  DeckLane* lane = nullptr;
};

// What a handler works with while it runs.
struct Invocation {
  CommandCall& call;
  const CommandHost& host;
  // The async task running the command, 0 for a synchronous one.
  uint64_t task_id = 0;
};

bool dispatch_command(CommandCall&& call, const CommandHost& host);

// `dispatch_command` bound to the host, as the shell registers it.
CommandHandler command_handler(const CommandHost& host);

// Moves the call into a new task on the runtime and returns at once; the
// task runs `handler` and answers. Nothing keeps the task's handle.
void spawn_command_task(CommandCall&& call, const CommandHost& host, HandlerFn handler);

// Runs one handler and sends its answer. An exception escaping the handler
// still answers once: "command {name} panicked" for a synchronous command,
// "task {id} panicked" for a task; a state the body held while it threw is
// poisoned by its lock.
void run_handler(HandlerFn handler, CommandCall& call, const CommandHost& host, uint64_t task_id);

}  // namespace ovra
