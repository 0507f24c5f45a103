// The start of the process: the entry point only calls `run`.
#pragma once

#include <string>
#include <vector>

namespace ovra {

// The process arguments, the program's own path first.
std::vector<std::string> collect_args(int argc, char** argv);

// Chooses the run mode from the command line and runs it; the value is the
// exit status (dump: 0, 1 or 2; editor and conversion: 0, 1 or 101).
int run(int argc, char** argv);

}  // namespace ovra
