// The shell's own operations as pages call them ("plugin:{family}|{op}"),
// each checked against the grant list by the calling window's label before
// anything runs. The check concerns the calling window, never the window
// an operation acts on: the main window may close the presenter window.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string_view>
#include <thread>

#include "ovra/io_error.h"
#include "ovra/window/capability.h"
#include "shell_state.h"

namespace ovra::window::gtk {

namespace {

// The arguments of one handler call, bundled. The members are references to things run_plugin_call
// and its caller own, so a handler that defers work must copy what it needs instead of keeping the
// PluginCall.
struct PluginCall {
  ShellView& caller;
  std::string_view op;
  const json::Value& args;
  // A reference to the owner itself, so that off_the_window_thread can move the channel out. After
  // that it is null, and answer or refuse would dereference nothing.
  std::unique_ptr<ReplyChannel>& reply;

  Shell& shell() const { return *caller.shell; }
  void answer(const json::Value& value) const { reply->resolve_json(json::to_compact(value)); }
  void refuse(const std::string& sentence) const { reply->reject(sentence); }
  // The part after the bar, for refusal texts: "window|set_title" gives "set_title". With no bar,
  // find gives npos, npos + 1 wraps to 0 and the whole text comes back.
  std::string name() const {
    size_t bar = op.find('|');
    return std::string(op.substr(bar + 1));
  }
  std::string bad_value(const char* expected) const {
    return "invalid args `value` for command `" + name() + "`: expected " + expected;
  }
  // Null only when the key is absent; a `value` given as JSON null comes back as a pointer to that
  // null, so callers still test the type.
  const json::Value* value() const {
    auto at = args.find("value");
    return at == args.end() ? nullptr : &*at;
  }
};

using Handler = void (*)(const PluginCall&);

// ---- application facts ---------------------------------------------------

void app_name(const PluginCall& c) { c.answer(c.shell().context.config.product_name); }
void app_version(const PluginCall& c) { c.answer(c.shell().context.config.version); }
void app_identifier(const PluginCall& c) { c.answer(c.shell().context.config.identifier); }

// ---- events -----------------------------------------------------------------

void event_emit(const PluginCall& c) {
  auto name = page_event_name(c.args);
  if (!name) return c.refuse(name.error());
  json::Value payload = c.args.contains("payload") ? c.args["payload"] : json::Value();
  // The empty label addresses every window that listens, the sender's own included; the caller's
  // label goes along as the source.
  deliver_event(c.shell(), "", *name, payload, c.caller.label);
  c.answer(nullptr);
}

// {event, id}: the page's listener `id` hears `event` from now on.
std::optional<std::pair<std::string, uint64_t>> listener_of(const PluginCall& c, std::string& error) {
  // Checks both arguments before anything is stored, so a bad one leaves the listener set as it
  // was. On failure `error` holds the sentence to refuse with.
  auto event = c.args.find("event");
  auto id = c.args.find("id");
  if (event == c.args.end() || !event->is_string() || !is_event_name(event->get_ref<const std::string&>())) {
    error = "invalid args `event` for command `" + c.name() + "`: expected an event name";
    return std::nullopt;
  }
  // Only a number held as unsigned passes, so -1, 1.5 and "1" are refused and the read as uint64_t
  // below cannot change the value.
  if (id == c.args.end() || !id->is_number_unsigned()) {
    error = "invalid args `id` for command `" + c.name() + "`: expected a listener number";
    return std::nullopt;
  }
  return std::pair{event->get<std::string>(), id->get<uint64_t>()};
}

void event_listen(const PluginCall& c) {
  std::string error;
  auto listener = listener_of(c, error);
  if (!listener) return c.refuse(error);
  // A set of (event, id) pairs: registering the same pair twice keeps one entry, while one id may
  // stand under several events.
  c.caller.listening.insert(*listener);
  c.answer(listener->second);
}

void event_unlisten(const PluginCall& c) {
  std::string error;
  auto listener = listener_of(c, error);
  if (!listener) return c.refuse(error);
  // Erasing a pair that is not there does nothing, so a repeated unlisten still gets its null
  // answer.
  c.caller.listening.erase(*listener);
  c.answer(nullptr);
}

// ---- web-view windows -----------------------------------------------------

void create_webview_window(const PluginCall& c) {
  auto options = read_webview_options(c.args);
  if (!options) return c.refuse(options.error());
  // Later calls find a window by its label alone, so a second window with the same one could not
  // be told apart.
  if (c.shell().find(options->label))
    return c.refuse("a window with the label `" + options->label + "` already exists");
  // What the page cannot choose here, such as minimum size, decorations and taskbar entry, keeps
  // the defaults of ViewSpec.
  ViewSpec spec;
  spec.label = options->label;
  spec.address = options->address;
  spec.title = options->title;
  spec.width = options->width;
  spec.height = options->height;
  spec.resizable = options->resizable;
  open_view(c.shell(), spec);
  c.answer(nullptr);
}

// ---- windows ---------------------------------------------------------------

// The window an operation acts on: the one its `label` names, else the
// caller's own.
ShellView* target_of(const PluginCall& c) {
  // Null means the call has already been refused here, so a handler must then return without
  // answering again. A `label` of JSON null counts as absent and picks the caller's window.
  auto at = c.args.find("label");
  if (at == c.args.end() || at->is_null()) return &c.caller;
  if (!at->is_string()) {
    c.refuse("invalid args `label` for command `" + c.name() + "`: expected a window label");
    return nullptr;
  }
  ShellView* v = c.shell().find(at->get<std::string>());
  if (!v) c.refuse("There is no window labelled \"" + at->get<std::string>() + "\"");
  return v;
}

GtkWindow* gtk_window_of(ShellView* v) { return GTK_WINDOW(v->window); }

void set_title(const PluginCall& c) {
  ShellView* v = target_of(c);
  if (!v) return;
  const json::Value* value = c.value();
  if (!value || !value->is_string()) return c.refuse(c.bad_value("text"));
  gtk_window_set_title(gtk_window_of(v), value->get_ref<const std::string&>().c_str());
  c.answer(nullptr);
}

void is_fullscreen(const PluginCall& c) {
  // Tells the state the window manager last reported, so a question asked right after
  // set_fullscreen may still get the old one.
  if (ShellView* v = target_of(c)) c.answer(v->fullscreen);
}

void set_fullscreen(const PluginCall& c) {
  ShellView* v = target_of(c);
  if (!v) return;
  const json::Value* value = c.value();
  if (!value || !value->is_boolean()) return c.refuse(c.bad_value("true or false"));
  if (value->get<bool>()) gtk_window_fullscreen(gtk_window_of(v));
  else gtk_window_unfullscreen(gtk_window_of(v));
  // The answer says that the request was made; the window manager carries it out later, and the
  // view's flag follows its report.
  c.answer(nullptr);
}

// Answered before the window goes, so that a page closing its own window
// still hears back.
void close_window(const PluginCall& c) {
  ShellView* v = target_of(c);
  if (!v) return;
  c.answer(nullptr);
  // The task keeps the label, not the view's pointer, because the view may be gone before the task
  // runs. Looking it up again then finds nothing and the task does nothing.
  std::string label = v->label;
  Shell* shell = &c.shell();
  post_to_window_thread([shell, label] {
    // Asks as the title bar's close button does, through the window's delete event, so a handler
    // of that event can still step in; destroy_window skips this question.
    if (ShellView* w = shell->find(label)) gtk_window_close(GTK_WINDOW(w->window));
  });
}

void destroy_window(const PluginCall& c) {
  ShellView* v = target_of(c);
  if (!v) return;
  c.answer(nullptr);
  std::string label = v->label;
  Shell* shell = &c.shell();
  post_to_window_thread([shell, label] {
    // Looked up afresh for the same reason as in close_window: two destroy calls in a row post two
    // tasks, and the second must not touch a view already taken down.
    if (ShellView* w = shell->find(label)) destroy_view(*w);
  });
}

void minimize(const PluginCall& c) {
  ShellView* v = target_of(c);
  if (!v) return;
  gtk_window_iconify(gtk_window_of(v));
  c.answer(nullptr);
}

void toggle_maximize(const PluginCall& c) {
  ShellView* v = target_of(c);
  if (!v) return;
  // Chooses by the last reported state, so two toggles sent before the window manager reports back
  // both ask for the same change.
  if (v->maximized) gtk_window_unmaximize(gtk_window_of(v));
  else gtk_window_maximize(gtk_window_of(v));
  c.answer(nullptr);
}

void is_maximized(const PluginCall& c) {
  if (ShellView* v = target_of(c)) c.answer(v->maximized);
}

void start_dragging(const PluginCall& c) {
  ShellView* v = target_of(c);
  if (!v) return;
  // No edge means the window is moved; start_resize_dragging passes the edge to pull. Either drag
  // starts from the view's last recorded button press.
  begin_drag(*v, std::nullopt);
  c.answer(nullptr);
}

void start_resize_dragging(const PluginCall& c) {
  ShellView* v = target_of(c);
  if (!v) return;
  const json::Value* value = c.value();
  // A missing `value` is passed on as JSON null, so the reader alone decides what is acceptable
  // and words the refusal.
  auto edge = read_resize_edge(value ? *value : json::Value());
  if (!edge) return c.refuse(edge.error());
  begin_drag(*v, *edge);
  c.answer(nullptr);
}

void set_background_color(const PluginCall& c) {
  ShellView* v = target_of(c);
  if (!v) return;
  const json::Value* value = c.value();
  auto color = read_color(value ? *value : json::Value());
  if (!color) return c.refuse(color.error());
  set_background(*v, *color);
  c.answer(nullptr);
}

// ---- updates and the restart ----------------------------------------------

// The network calls wait, so they run on a thread of their own; the reply
// channel may be answered from there.
void off_the_window_thread(const PluginCall& c, std::function<void(ReplyChannel&)> work) {
  // Takes the channel away from the call, so every refusal made through `c` must come before this.
  // `work` runs after the handler has returned and may capture copies and the shell's pointer, but
  // not `c`.
  std::shared_ptr<ReplyChannel> reply(std::move(c.reply));
  // Nobody joins the thread, so it may still run while the program ends; run_application leaves
  // the Shell allocated, which keeps the pointers held here valid.
  std::thread([reply, work = std::move(work)] { work(*reply); }).detach();
}

// {version, currentVersion, date, body} of the newer version, or null.
void updater_check(const PluginCall& c) {
  Updater* updater = c.shell().updater.get();
  off_the_window_thread(c, [updater](ReplyChannel& reply) {
    auto found = updater->check();
    // Two layers: the outer result says whether the check worked, the inner optional whether it
    // found a newer version. Finding none is a success answered with null.
    if (!found) return reply.reject(found.error());
    if (!*found) return reply.resolve_json("null");
    const OfferedUpdate& u = **found;
    // The ordered type writes the keys in the order given here.
    json::OrderedValue answer = {
        {"version", u.version}, {"currentVersion", u.current_version}, {"date", u.date}, {"body", u.notes}};
    reply.resolve_json(json::to_compact(answer));
  });
}

// {version}: installs the version the last check offered. The calling page
// hears the download's progress as kUpdateProgressEvent.
void updater_download_and_install(const PluginCall& c) {
  auto version = c.args.find("version");
  if (version == c.args.end() || !version->is_string())
    return c.refuse("invalid args `version` for command `" + c.name() + "`: expected a version");
  Shell* shell = &c.shell();
  // Copied because the window may close during the download; progress is then addressed by label
  // and not through a dangling view.
  std::string label = c.caller.label;
  off_the_window_thread(c, [shell, label, v = version->get<std::string>()](ReplyChannel& reply) {
    auto notice = [shell, label](const UpdateNotice& n) {
      json::Value payload;
      switch (n.kind) {
        case UpdateNotice::Kind::started:
          // The length stays null when the size is not known, so the page can tell an unknown size
          // from a size of zero.
          payload = {{"event", "started"}, {"contentLength", nullptr}};
          if (n.content_length) payload["contentLength"] = *n.content_length;
          break;
        case UpdateNotice::Kind::progress:
          payload = {{"event", "progress"}, {"chunkLength", n.chunk_length}};
          break;
        case UpdateNotice::Kind::finished:
          payload = {{"event", "finished"}};
          break;
      }
      // The label appears twice: first as the only window to hear the event, then as the window it
      // concerns.
      deliver_event(*shell, label, kUpdateProgressEvent, payload, label);
    };
    Status done = shell->updater->download_and_install(v, notice);
    // A failure has no progress event of its own; the page learns of it through this rejection,
    // perhaps after "started" and some "progress" events.
    if (!done) return reply.reject(done.error());
    reply.resolve_json("null");
  });
}

// The same program with the same arguments, in place of this one; once an
// update is in place, the program the update brought.
void restart(const PluginCall& c) {
  // Answered first, because a successful execv never returns and the page could not be answered
  // afterwards.
  c.answer(nullptr);
  std::vector<std::string> args = c.shell().args;
  std::string program = "/proc/self/exe";
  if (auto installed = c.shell().updater->installed_program()) {
    program = *installed;
    // Keeps argv[0] in step with the program being started; the other arguments pass unchanged.
    if (!args.empty()) args[0] = program;
  }
  post_to_window_thread([program, args] {
    // execv replaces the process image without writing out stdio's buffers, so text still held
    // there would be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<char*> argv;
    // The pointers lead into the strings of the captured `args`, which must stay unchanged until
    // execv has read them. The list has to end with a null pointer.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv failed; the present program then simply goes on running.
    std::cerr << "[ovradeck] the restart failed: " << last_os_error() << "\n";
  });
}

// The keys view string literals, which live as long as the program. An operation added here also
// needs a grant, since run_plugin_call demands both.
const std::map<std::string_view, Handler>& handlers() {
  static const std::map<std::string_view, Handler> table = {
      {"app|name", app_name},
      {"app|version", app_version},
      {"app|identifier", app_identifier},
      {"event|emit", event_emit},
      {"event|listen", event_listen},
      {"event|unlisten", event_unlisten},
      {"webview|create_webview_window", create_webview_window},
      {"window|set_title", set_title},
      {"window|is_fullscreen", is_fullscreen},
      {"window|set_fullscreen", set_fullscreen},
      {"window|close", close_window},
      {"window|destroy", destroy_window},
      {"window|minimize", minimize},
      {"window|toggle_maximize", toggle_maximize},
      {"window|is_maximized", is_maximized},
      {"window|start_dragging", start_dragging},
      {"window|start_resize_dragging", start_resize_dragging},
      {"window|set_background_color", set_background_color},
      {"updater|check", updater_check},
      {"updater|download_and_install", updater_download_and_install},
      {"process|restart", restart},
  };
  return table;
}

// {x, y, scales}: a touchpad pinch at that point of the calling view. A
// test run's hook only; any other run refuses it as an unknown operation.
void test_pinch(const PluginCall& c) {
  auto at = [&](const char* key) -> std::optional<double> {
    auto v = c.args.find(key);
    if (v == c.args.end() || !v->is_number()) return std::nullopt;
    return v->get<double>();
  };
  auto x = at("x");
  auto y = at("y");
  auto scales = c.args.find("scales");
  if (!x || !y || scales == c.args.end() || !scales->is_array())
    return c.refuse("invalid args for command `pinch`: expected x, y and a list of scales");
  std::vector<double> list;
  // An empty list is accepted and makes a pinch of only a begin and an end. One entry that is not
  // a number refuses the call before any event is sent.
  for (const auto& s : *scales) {
    if (!s.is_number()) return c.refuse("invalid args `scales` for command `pinch`: expected numbers");
    list.push_back(s.get<double>());
  }
  if (Status fed = feed_test_pinch(c.caller, *x, *y, list); !fed) return c.refuse(fed.error());
  c.answer(nullptr);
}

}  // namespace

void run_plugin_call(ShellView& caller, const HostMessage& message, std::unique_ptr<ReplyChannel> reply) {
  std::string_view op = operation_of(message.command);
  const char* uri = webkit_web_view_get_uri(caller.view);
  // A view with no address yet has a null uri and counts as not local.
  bool local = uri && origin_of(uri) == kAppOrigin;
  // Stands ahead of the grant check and needs both the automation flag and a page of the app's
  // origin. Otherwise the call falls through to the table, which lacks this name, and is refused.
  if (op == "automation|pinch" && caller.shell->automation && local) {
    static const json::Value none = json::Value::object();
    const auto* given = std::get_if<json::Value>(&message.args);
    return test_pinch(PluginCall{caller, op, given && given->is_object() ? *given : none, reply});
  }
  const Capability& list = *caller.shell->context.capability;
  auto handler = handlers().find(op);
  // An operation that does not exist and one that is not granted get the same sentence, so the
  // answer does not tell them apart.
  if (!operation_allowed(list, op, caller.label, local) || handler == handlers().end()) {
    reply->reject(refusal_sentence(op, caller.label));
    return;
  }
  // Static, so that the reference below has something lasting to bind to. Arguments that are not a
  // JSON object are replaced by an empty one, which lets handlers call find without checking.
  static const json::Value no_args = json::Value::object();
  const auto* args = std::get_if<json::Value>(&message.args);
  const json::Value& a = args && args->is_object() ? *args : no_args;
  handler->second(PluginCall{caller, op, a, reply});
}

}  // namespace ovra::window::gtk
