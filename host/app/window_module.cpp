// The window modes, loaded from the window module when they are asked for.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ovra/convert_job.h"
#include "ovra/program_files.h"
#include "window_entry.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

// The places the module may stand, in the order they are tried.
std::vector<std::string> module_places() {
  std::error_code ec;
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  fs::path bin = program.parent_path();
  return {(bin / kWindowModuleName).string(), (bin.parent_path() / kWindowModuleInCopy).string()};
}

int cannot_start(const ConvertState& convert, const std::string& why) {
  std::fprintf(stderr, "error while running OvraDeck: %s\n", why.c_str());
  if (convert.job) fail_job(*convert.result_path, "failed", why);
  return 101;
}

}  // namespace

int run_window_modes(const std::vector<std::string>& args, ConvertState convert) {
  std::vector<std::string> places = module_places();
  auto found = std::find_if(places.begin(), places.end(),
                            [](const std::string& p) { return ::access(p.c_str(), R_OK) == 0; });
  if (found == places.end()) {
    std::string looked = places.empty() ? std::string("(the program's own folder is unknown)")
                                        : places.front() + " and " + places.back();
    return cannot_start(convert, "the window module is missing; it was looked for at " + looked +
                                     ". Install Deck again to open its window.");
  }
  // Global, so the toolkit's own plug-ins find the libraries the module
  // brought; never closed, since the toolkit cannot be unloaded.
  void* module = ::dlopen(found->c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!module) return cannot_start(convert, "the window module could not be loaded: " + std::string(::dlerror()));
  auto* build = static_cast<const char*>(::dlsym(module, "ovradeck_window_build"));
  auto* main = reinterpret_cast<int (*)(WindowStart*)>(::dlsym(module, "ovradeck_window_main"));
  if (!build || !main || std::strcmp(build, OVRA_WINDOW_MODULE_BUILD) != 0)
    return cannot_start(convert, "the window module " + *found + " is not from this build of Deck (" +
                                     OVRA_WINDOW_MODULE_BUILD + "). Install Deck again to open its window.");
  WindowStart start{&args, &convert};
  return main(&start);
}

}  // namespace ovra
