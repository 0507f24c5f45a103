// The one table of host commands: each row names a command, says whether it
// runs on the window thread or as a task, and holds its handler. A row
// either runs its body or still waits for it; a waiting row decodes its
// parameters all the same (so a malformed call is refused in the right
// words) and then answers that the command is not built yet. The names
// still waiting are listed in host/lib/commands_waiting.txt, which only
// shrinks: a test holds the table to wired + waiting. The build writes the
// names, one a line, to command_names.txt for the page tests.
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
  bool has_body;
  // The body locks the deck state: a synchronous one runs on the deck lane
  // where there is one (ovra/deck_lane.h).
  bool locks_deck = false;
};

// Every command, in ascending byte order of its name, each once.
std::span<const CommandRow> command_rows();
// The command of exactly this name, or null. Allocates nothing.
const CommandRow* find_command(std::string_view name);

// The answer of a command whose body is not built yet.
std::string waiting_sentence(std::string_view command);

}  // namespace ovra
