// A build without the window shell (OVRA_BUILD_WINDOW off) keeps the dump
// and the job check; the editor and an accepted job cannot run.
#include <cstdio>

#include "ovra/convert_job.h"

namespace ovra {

int run_window_modes(const std::vector<std::string>& args, ConvertState convert) {
  if (convert.job) {
    fail_job(*convert.result_path, "failed", "this build of Deck has no window to run conversions in");
  }
  std::fputs("error while running OvraDeck: this build has no window shell\n", stderr);
  return 101;
}

}  // namespace ovra
