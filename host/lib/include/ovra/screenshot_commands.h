// The three commands behind Insert > Screenshot: what can be taken, taking
// one, and keeping the chosen picture in the open deck. The rules live in
// host/screenshot; these add the runtime's workers, the calling window and
// the deck.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ovra/app_state.h"
#include "ovra/command_call.h"
#include "ovra/json/value.h"
#include "ovra/platform/screen_capture.h"
#include "ovra/result.h"
#include "ovra/task_runtime.h"

namespace ovra {

// A fresh connection to the desktop for each listing or capture.
using CaptureOpener = std::function<std::unique_ptr<platform::ScreenCapture>()>;

// screenshot_sources: {mode: "list", sources}, listed on a blocking worker
// of the runtime; this process's own windows are left out. Takes no lock.
Result<json::OrderedValue> screenshot_sources(TaskRuntime& runtime, const CaptureOpener& open);

// screenshot_take {kind, id}: "data:image/png;base64,…". For kind "screen"
// the calling window is minimised first and, after `settle` and whatever the
// capture's outcome, shown again and given the focus; the window's own
// failures there are ignored. Takes no lock.
Result<std::string> screenshot_take(WindowHandle& window, std::string_view kind, uint32_t id, TaskRuntime& runtime,
                                    const CaptureOpener& open, std::chrono::milliseconds settle);

// How long a minimised window is given to leave the screen.
inline constexpr std::chrono::milliseconds kScreenSettle{450};

// save_screenshot {dataUrl}: "./images/screenshot-{stamp}.{png|jpg}", the
// picture written and listed in the manifest. Checked and stamped before
// the lock is taken. A name the manifest lists, or a file of the deck
// already has, is taken. Neither `modified` nor a package file changes.
Result<std::string> save_screenshot(AppStateLock& state, std::string_view data_url,
                                    std::chrono::system_clock::time_point now);

}  // namespace ovra
