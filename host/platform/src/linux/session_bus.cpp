/*
 * Connects to the session bus once, under a lock, and makes blocking calls over that shared
 * connection, turning GLib errors into failures that carry their text.
 */
#include "session_bus.h"

#include <mutex>

#include "glib_ptr.h"

namespace ovra::platform {

Result<GDBusConnection*> session_bus() {
  static std::mutex mutex;
  static GDBusConnection* bus = nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  if (bus) return bus;
  GError* raw = nullptr;
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
  ErrorPtr err(raw);
  if (!bus) return fail(err ? err->message : "there is no session bus");
  return bus;
}

Result<GVariant*> call_on_session_bus(const char* service, const char* path, const char* interface,
                                      const char* method, GVariant* args, const GVariantType* reply_type,
                                      int timeout_ms) {
  auto bus = session_bus();
  if (!bus) {
    // The call below would take over a floating `args`; with no bus it has to be sunk and released
    // here or it would leak. A caller holding its own reference keeps it.
    if (args) g_variant_unref(g_variant_ref_sink(args));
    return bus.failure();
  }
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(*bus, service, path, interface, method, args, reply_type,
                                                G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &raw);
  ErrorPtr err(raw);
  if (!reply) return fail(err ? err->message : std::string(service) + " gave no answer");
  return reply;
}

}  // namespace ovra::platform
