// The editor and conversion modes need the window shell; a build without it
// says so and ends as a failed start-up.
#include <cstdio>

#include "ovra/convert_job.h"

namespace ovra {

int run_window_modes(const std::vector<std::string>& args, ConvertState convert) {
  if (convert.job) {
    // The job was accepted, but nothing here could carry it out: the result
    // must say so rather than leave the converter without one.
    fail_job(*convert.result_path, "failed", "this build of Deck has no window to run conversions in");
  }
  std::fputs("error while running OvraDeck: this build has no window shell\n", stderr);
  return 101;
}

}  // namespace ovra
