// The application context the window layer starts with: the configuration,
// the package facts, the grant list, the page files and the page-API scripts. Built once,
// on a thread of its own with an 8 MiB stack, before any window exists.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "ovra/result.h"
#include "ovra/window/app_config.h"
#include "ovra/window/capability.h"
#include "ovra/window/page_api.h"
#include "ovra/window/page_files.h"

namespace ovra::window {

inline constexpr size_t kContextStackBytes = 8 * 1024 * 1024;

struct AppContext {
  AppConfig config;
  PackageFacts package;
  // Which windows may call which of the shell's own operations.
  const Capability* capability = nullptr;
  PageTable page_files;
  const std::vector<PageApiSource>* page_api = nullptr;
};

// Puts the context together from constants and the page-file table. Throws
// only when the constants are broken (a version that is no version).
AppContext generate_context(PageTable page_files);

// Runs generate_context on a new thread with a stack of `stack_bytes` and
// waits for it. `before` runs first on that thread (tests make it throw).
// Failures: "unable to create thread with 8MiB stack: {reason}" and
// "the application context failed during its creation: {reason}".
Result<AppContext> create_context(PageTable page_files, size_t stack_bytes = kContextStackBytes,
                                  const std::function<void()>& before = {});

// Makes every window invisible, unfocused and absent from the taskbar.
void hide_all_windows(AppConfig& config);

}  // namespace ovra::window
