// Keeping the display and the machine awake while a slide show runs.
//
// Windows (documented, not built here): SetThreadExecutionState with
// ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED to start the
// request and ES_CONTINUOUS alone to end it, on the calling thread; an
// answer of 0 is a refusal.
//
// Linux: org.freedesktop.ScreenSaver on the session bus, Inhibit to start
// the request (its cookie kept) and UnInhibit with that cookie to end it.
// The bus drops an inhibition when its connection closes, so the request
// never outlives the process.
#pragma once

#include "ovra/result.h"

namespace ovra::platform {

class KeepAwake {
 public:
  virtual ~KeepAwake() = default;
  // Starts (true) or ends (false) the request. The failure is the system's
  // reason; a refused change leaves the earlier request as it was. Callers
  // ask only for a change: never twice the same way in a row.
  virtual Status hold(bool on) = 0;
};

// The system's service, one for the process.
KeepAwake& system_keep_awake();

}  // namespace ovra::platform
