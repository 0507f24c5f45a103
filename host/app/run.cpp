#include "run.h"

#include <cstdio>
#include <string>

#include "ovra/convert_job.h"
#include "ovra/deck_dump.h"

namespace ovra {
namespace {

// "--dump" is recognised before anything else; nothing else is started in
// that mode. Answers the exit status, or -1 when the switch is absent.
int dump_mode(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--dump") continue;
    if (i + 1 >= args.size()) {
      std::fputs("usage: ovradeck --dump <deck.odsl|deck-folder>\n", stderr);
      return 2;
    }
    auto report = dump_deck(args[i + 1]);
    if (!report) {
      std::fprintf(stderr, "ovradeck: %s\n", report.error().c_str());
      return 1;
    }
    std::fwrite(report->data(), 1, report->size(), stdout);
    std::fflush(stdout);
    return 0;
  }
  return -1;
}

}  // namespace

std::vector<std::string> collect_args(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

int run_window_modes(const std::vector<std::string>& args, ConvertState convert);

int run(int argc, char** argv) {
  std::vector<std::string> args = collect_args(argc, argv);
  if (int status = dump_mode(args); status >= 0) return status;
  ConvertState convert = conversion_from_args(args);
  return run_window_modes(args, std::move(convert));
}

}  // namespace ovra
