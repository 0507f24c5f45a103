// The door between the ovradeck executable and its window module. The
// executable runs the text modes itself and loads the module, with GTK and
// WebKitGTK behind it, only when a window is needed, so a dump never pays
// for loading the toolkit.
#pragma once

#include <string>
#include <vector>

#include "ovra/convert_job.h"

namespace ovra {

// Both halves must come from one build: they hand each other C++ objects.
#define OVRA_WINDOW_MODULE_BUILD "ovradeck " OVRA_VERSION_TEXT

struct WindowStart {
  const std::vector<std::string>* args;
  ConvertState* convert;
};

}  // namespace ovra

// The module's two names, looked up by the executable; nothing else of it
// is seen from outside.
extern "C" {
__attribute__((visibility("default"))) extern const char ovradeck_window_build[];
__attribute__((visibility("default"))) int ovradeck_window_main(ovra::WindowStart* start);
}
