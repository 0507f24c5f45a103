// The user's session bus, connected once and held until the process ends:
// what a service asked of the desktop over it (an inhibition, say) lasts
// only as long as the connection.
#pragma once

#include <gio/gio.h>

#include "ovra/result.h"

namespace ovra::platform {

// The failure is the bus's own text (no address, nothing listening, ...).
// A failed connection is tried again on the next call.
Result<GDBusConnection*> session_bus();

// A method call on the bus that waits at most `timeout_ms` for its answer:
// the reply, or the text of why there is none.
Result<GVariant*> call_on_session_bus(const char* service, const char* path, const char* interface,
                                      const char* method, GVariant* args, const GVariantType* reply_type,
                                      int timeout_ms);

}  // namespace ovra::platform
