// The handler of every command, in the order of `command_names()`: a row
// either runs its body or still waits for it. A waiting row decodes its
// parameters all the same (so a malformed call is refused in the right
// words) and then answers that the command is not built yet. The names still
// waiting are listed in host/lib/commands_waiting.txt, which only shrinks: a
// test holds the table to wired + waiting.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ovra/dispatch.h"

namespace ovra {

struct HandlerRow {
  std::string_view name;
  HandlerFn run;
  bool has_body;
};

std::span<const HandlerRow> handler_rows();

// The answer of a command whose body is not built yet.
std::string waiting_sentence(std::string_view command);

}  // namespace ovra
