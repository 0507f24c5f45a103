// The one table of host commands: each row names a command, says whether it
// runs on the window thread or as a task, and holds its handler, which
// decodes the call's parameters and runs the command's body. The build
// writes the names, one a line, to command_names.txt for the page tests.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ovra/command_args.h"

namespace ovra {

struct Invocation;

// A command's handler: decodes, runs the body, gives the answer.
using HandlerFn = Reply (*)(Invocation&);

// Asynchronous commands show a dialog, wait for the network or the sign-in
// listener, or capture the screen.
enum class CommandRuns { sync, async };

struct CommandRow {
  std::string_view name;
  CommandRuns runs;
  HandlerFn run;
  // The body locks the deck state: a synchronous one runs on the deck lane
  // where there is one (ovra/deck_lane.h).
  bool locks_deck = false;
};

// Every command, in ascending byte order of its name, each once.
std::span<const CommandRow> command_rows();
// The command of exactly this name, or null. Allocates nothing.
const CommandRow* find_command(std::string_view name);

}  // namespace ovra
