// Stand-ins for the desktop's services on a private session bus: the screen
// saver's inhibitor and the file manager, answering as the real ones do and
// keeping every call they were made. They run on a connection and a main
// loop thread of their own, so the code under test reaches them over the
// bus exactly as it reaches the desktop's.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ovra::testing {

// Set the public fields before start(), as the loop thread reads them from then on. start() is
// meant to be called once; after it on_call answers on the loop thread, while calls() may be used
// from the test's thread because mutex_ guards the log.
class FakeDesktopBus {
 public:
  struct Call {
    std::string method;
    std::string args;  // the arguments in GVariant text form
  };

  // What the stand-ins do with the next calls.
  bool refuse_inhibit = false;
  // Goes up with each Inhibit, a refused one too: 41 first, then 42.
  uint32_t next_cookie = 41;

  FakeDesktopBus() = default;
  FakeDesktopBus(const FakeDesktopBus&) = delete;
  FakeDesktopBus& operator=(const FakeDesktopBus&) = delete;
  ~FakeDesktopBus() {
    // The loop is told to quit so that the join can return, and what the thread uses is released
    // only after that. The checks cover a start() that failed partway or was not called.
    if (loop_) g_main_loop_quit(loop_);
    if (thread_.joinable()) thread_.join();
    if (connection_) g_object_unref(connection_);
    if (loop_) g_main_loop_unref(loop_);
    if (context_) g_main_context_unref(context_);
  }

  // Connects to the bus at `address` and takes the names of the services
  // asked for. Empty when all went well, else why not.
  std::string start(const std::string& address, bool screen_saver, bool file_manager) {
    context_ = g_main_context_new();
    // GDBus delivers an object's calls to the context that was the thread's default when the
    // object was registered. Without this push they would go to the global default context, which
    // nothing here runs.
    g_main_context_push_thread_default(context_);
    std::string why = connect(address, screen_saver, file_manager);
    g_main_context_pop_thread_default(context_);
    // No loop or thread exists yet at this point; the destructor releases the context and any
    // connection.
    if (!why.empty()) return why;
    loop_ = g_main_loop_new(context_, FALSE);
    // The names are already taken by now, so a call may have come in; it waits in the context
    // until this loop runs.
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
    return "";
  }

  std::vector<Call> calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  // connect() picks the interfaces by position, 0 for the screen saver and 1 for the file manager,
  // so their order here matters. GDBus turns away calls that do not fit these signatures before
  // they reach on_call.
  static constexpr const char* kXml =
      "<node>"
      "<interface name='org.freedesktop.ScreenSaver'>"
      "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='u' direction='out'/></method>"
      "<method name='UnInhibit'><arg type='u' direction='in'/></method>"
      "</interface>"
      "<interface name='org.freedesktop.FileManager1'>"
      "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
      "</interface>"
      "</node>";

  std::string connect(const std::string& address, bool screen_saver, bool file_manager) {
    GError* err = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &err);
    if (!connection_) return take(err);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, &err);
    if (!node) return take(err);
    static const GDBusInterfaceVTable vtable{&FakeDesktopBus::on_call, nullptr, nullptr, {}};
    struct Want {
      bool on;
      const char* name;
      const char* path;
      int interface;
    };
    const Want wanted[] = {{screen_saver, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", 0},
                           {file_manager, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", 1}};
    std::string why;
    for (const Want& w : wanted) {
      // After a failure the services left are skipped, so `why` keeps the first reason and the
      // node below is still released.
      if (!w.on || !why.empty()) continue;
      // The object is registered before its name is requested, so whoever finds the name on the
      // bus also finds something that answers.
      if (!g_dbus_connection_register_object(connection_, w.path, node->interfaces[w.interface], &vtable, this,
                                             nullptr, &err)) {
        why = take(err);
        continue;
      }
      GVariant* owned = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "RequestName",
                                                    g_variant_new("(su)", w.name, 4u), G_VARIANT_TYPE("(u)"),
                                                    G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &err);
      if (!owned) {
        why = take(err);
        continue;
      }
      uint32_t answer = 0;
      g_variant_get(owned, "(u)", &answer);
      g_variant_unref(owned);
      // The request can get a reply and still not win the name, so any answer but 1 counts as a
      // failure.
      if (answer != 1) why = std::string("could not own ") + w.name;
    }
    // Registered objects hold their own reference to the interface description, so this one can
    // go.
    g_dbus_node_info_unref(node);
    return why;
  }

  // Owns `err` and frees it once the message is copied. A null still gives some text, since an
  // empty string would read as success.
  static std::string take(GError* err) {
    std::string why = err ? err->message : "unknown failure";
    if (err) g_error_free(err);
    return why;
  }

  // Runs on the loop thread for both interfaces. The call is logged before it is answered, so a
  // caller that has its reply will find the call in calls(), refused or not.
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self_ptr) {
    auto* self = static_cast<FakeDesktopBus*>(self_ptr);
    // FALSE leaves out the type names, so a cookie prints as "(41,)" and not "(uint32 41,)".
    gchar* text = g_variant_print(parameters, FALSE);
    std::string method_name = method;
    bool refuse = false;
    uint32_t cookie = 0;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->calls_.push_back({method_name, text});
      refuse = method_name == "Inhibit" && self->refuse_inhibit;
      if (method_name == "Inhibit") cookie = self->next_cookie++;
    }
    g_free(text);
    if (refuse) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                 "inhibiting is not allowed here");
    } else if (method_name == "Inhibit") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", cookie));
    } else {
      // A null value sends an empty reply, which fits UnInhibit and ShowItems because neither
      // declares an out argument.
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Call> calls_;
};

}  // namespace ovra::testing
