// A process-wide cell holding the application handle, set once by the setup
// hook, for code that is not handed one (the manifest writer's identity, the
// watcher's events). The first value stored stays; until then callers use
// their own defaults.
#pragma once

#include <memory>

#include "ovra/command_call.h"

namespace ovra {

// Stores the handle unless one is stored already; answers whether it did.
bool store_app_handle(std::shared_ptr<AppHandle> app);
// The stored handle, or null before the setup hook ran.
std::shared_ptr<AppHandle> app_handle();

}  // namespace ovra
