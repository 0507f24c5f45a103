// The host end of the page channel: checks each message, hands accepted
// calls to the command handler and carries the one answer back.
#include <exception>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ovra/base64.h"
#include "ovra/window/byte_pieces.h"
#include "ovra/window/page_api.h"
#include "shell_state.h"

namespace ovra::window::gtk {

namespace {

// The page is told no more than this; the reason goes to the debug log.
constexpr const char* kRefused = "This page may not call the host";

// The engine reads a reply in the one script context it keeps for the
// page channel, which it lets go after ten seconds without use and makes
// anew on the next message or reply. A reply value made in any other
// context is read across two script engines: its strings land in the
// tables of the one reading it and are freed by the one that made them,
// and that engine crashes later when it ends (a long import under load
// did so every time). So a reply is made in the context of the latest
// message while that context is surely still the engine's; once it may
// have been let go, the view is asked for a value first, whose context is
// the engine's again. Window thread only.
struct ReplyContext {
  JSCContext* context = nullptr;
  gint64 last_use = 0;
};
ReplyContext g_reply_context;

// Well inside the engine's ten seconds.
constexpr gint64 kContextSurelyKept = 8 * G_USEC_PER_SEC;

void note_context(JSCContext* context) {
  if (context != g_reply_context.context) {
    // Held until the next one, so the engine is never ended under a reply.
    if (g_reply_context.context) g_object_unref(g_reply_context.context);
    g_reply_context.context = JSC_CONTEXT(g_object_ref(context));
  }
  g_reply_context.last_use = g_get_monotonic_time();
}

void return_in(JSCContext* context, WebKitScriptMessageReply* reply, const std::string& encoded) {
  // Read before this returns: the text is not copied into the bytes.
  GBytes* bytes = g_bytes_new_static(encoded.data(), encoded.size());
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  g_bytes_unref(bytes);
  g_reply_context.last_use = g_get_monotonic_time();
}

// What an answer the page was never told of leaves behind is let go here.
using Undelivered = std::function<void()>;

struct LateReply {
  WebKitScriptMessageReply* reply;
  std::string encoded;
  Undelivered undelivered;
};

void on_fresh_context(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<LateReply> late(static_cast<LateReply*>(data));
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  if (value) {
    note_context(jsc_value_get_context(value));
    g_object_unref(value);
    return_in(g_reply_context.context, late->reply, late->encoded);
  } else {
    webkit_script_message_reply_return_error_message(late->reply, "The page changed before the host answered");
    if (late->undelivered) late->undelivered();
  }
  webkit_script_message_reply_unref(late->reply);
}

// Answers the page on the window thread, in a context the engine holds.
void answer_page(WebKitScriptMessageReply* reply, GWeakRef* view_ref, std::string encoded,
                 Undelivered undelivered = nullptr) {
  if (g_reply_context.context && g_get_monotonic_time() - g_reply_context.last_use < kContextSurelyKept) {
    return_in(g_reply_context.context, reply, encoded);
    webkit_script_message_reply_unref(reply);
    return;
  }
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(view_ref));
  if (!view) {
    webkit_script_message_reply_return_error_message(reply, "The window closed before the host answered");
    webkit_script_message_reply_unref(reply);
    if (undelivered) undelivered();
    return;
  }
  webkit_web_view_evaluate_javascript(view, "0", -1, nullptr, nullptr, nullptr, on_fresh_context,
                                      new LateReply{reply, std::move(encoded), std::move(undelivered)});
  g_object_unref(view);
}

class ScriptReply final : public ReplyChannel {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, WebKitWebView* view, std::weak_ptr<BytePieces> pieces)
      : reply_(webkit_script_message_reply_ref(reply)), pieces_(std::move(pieces)) {
    view_ = new GWeakRef;
    g_weak_ref_init(view_, view);
  }
  ~ScriptReply() override {
    // A command that dropped its call without answering still settles the
    // page's promise.
    if (!answered_) send(encode_error_reply("The command ended without an answer"));
  }
  void resolve_json(std::string json_text) override { send(encode_json_reply(json_text)); }
  // Base64 text, made on the thread that answers (a worker or the deck
  // lane for the large ones), not on the window thread. An answer longer
  // than a piece is held for the page to take piece by piece.
  void resolve_bytes(Bytes bytes) override {
    std::string text = base64_encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (text.size() <= kPieceChars) {
      send("B" + text);
      return;
    }
    const size_t count = bytes.size();
    Bytes().swap(bytes);
    if (answered_.exchange(true)) {
      g_warning("a command answered its call twice; the second answer is dropped");
      return;
    }
    WebKitScriptMessageReply* reply = reply_;
    GWeakRef* view = view_;
    post_to_window_thread([reply, view, count, pieces = pieces_, text = std::move(text)]() mutable {
      auto held = pieces.lock();
      if (!held) {
        answer_page(reply, view, encode_error_reply("The window closed before the answer came"));
      } else {
        const size_t chars = text.size();
        const uint64_t id = held->hold(std::move(text));
        // An answer the page never hears of is never taken.
        answer_page(reply, view, encode_pieces_reply(id, count, chars), [pieces, id] {
          if (auto still = pieces.lock()) still->drop_held(id);
        });
      }
      g_weak_ref_clear(view);
      delete view;
    });
  }
  void reject(std::string sentence) override { send(encode_error_reply(sentence)); }
  // An answer already in the channel's form.
  void answer_encoded(std::string encoded) { send(std::move(encoded)); }

 private:
  void send(std::string encoded) {
    if (answered_.exchange(true)) {
      g_warning("a command answered its call twice; the second answer is dropped");
      return;
    }
    WebKitScriptMessageReply* reply = reply_;
    GWeakRef* view = view_;
    post_to_window_thread([reply, view, encoded = std::move(encoded)]() mutable {
      answer_page(reply, view, std::move(encoded));
      g_weak_ref_clear(view);
      delete view;
    });
  }

  WebKitScriptMessageReply* reply_;
  GWeakRef* view_;
  std::weak_ptr<BytePieces> pieces_;
  std::atomic<bool> answered_{false};
};

// Runs `work` on the window thread and waits for it; at once when already
// there.
template <class T>
T on_the_window_thread(std::function<T()> work) {
  if (on_window_thread()) return work();
  auto done = std::make_shared<std::promise<T>>();
  auto answer = done->get_future();
  post_to_window_thread([done, work = std::move(work)] { done->set_value(work()); });
  return answer.get();
}

// The calling window, found again by its label each time: a command may
// outlive the window it came from.
class ViewWindow final : public WindowHandle {
 public:
  ViewWindow(Shell* shell, std::string label) : shell_(shell), label_(std::move(label)) {}
  std::string label() const override { return label_; }

  Status install_caption() override {
    return on_the_window_thread<Status>([this]() -> Status {
      ShellView* view = shell_->find(label_);
      if (!view) return fail(kNoOwnCaption);
      return gtk::install_caption(*view);
    });
  }

  double scale_factor() const override {
    return on_the_window_thread<double>([this] {
      ShellView* view = shell_->find(label_);
      return view ? static_cast<double>(gtk_widget_get_scale_factor(view->window)) : 1.0;
    });
  }

  // The window manager carries these out when it can; without one they
  // change nothing, which is no failure.
  Status minimise() override { return on_window(gtk_window_iconify); }
  Status restore() override { return on_window(gtk_window_deiconify); }
  Status focus() override { return on_window(gtk_window_present); }

 private:
  Status on_window(void (*operation)(GtkWindow*)) {
    return on_the_window_thread<Status>([this, operation]() -> Status {
      ShellView* view = shell_->find(label_);
      if (!view) return fail("That window has closed");
      operation(GTK_WINDOW(view->window));
      return {};
    });
  }

  Shell* shell_;
  const std::string label_;
};

bool starts_with(const std::string& s, const char* head) { return s.rfind(head, 0) == 0; }

std::string string_of(JSCValue* value) {
  std::string text;
  if (value && jsc_value_is_string(value)) {
    char* s = jsc_value_to_string(value);
    text = s ? s : "";
    g_free(s);
  }
  return text;
}

// The call's byte fields, one base64 text for each key the call names, in
// order; decoded later, by the command's own decoder on its own thread.
// They were put in pieces beforehand, or come beside the call's text.
Status take_byte_args(JSCValue* value, const HostMessage& message, BytePieces& pieces, std::vector<ByteArg>& into) {
  if (message.binary.empty()) return {};
  if (!message.pieces.empty()) {
    auto texts = pieces.take_puts(message.pieces);
    if (!texts) return texts.failure();
    for (size_t i = 0; i < message.binary.size(); ++i) into.push_back({message.binary[i], std::move((*texts)[i])});
    return {};
  }
  JSCValue* list = jsc_value_object_get_property(value, "bytes");
  Status taken;
  if (!list || !jsc_value_is_array(list)) taken = fail("the byte fields came without their bytes");
  for (size_t i = 0; taken && i < message.binary.size(); ++i) {
    JSCValue* item = jsc_value_object_get_property_at_index(list, static_cast<guint>(i));
    if (item && jsc_value_is_string(item)) into.push_back({message.binary[i], string_of(item)});
    else taken = fail("the byte field " + message.binary[i] + " is not text");
    if (item) g_object_unref(item);
  }
  if (list) g_object_unref(list);
  return taken;
}

// A whole number among a channel request's arguments.
std::optional<uint64_t> number_arg(const HostMessage& message, const char* key) {
  const auto* args = std::get_if<json::Value>(&message.args);
  if (!args || !args->is_object()) return std::nullopt;
  auto at = args->find(key);
  if (at == args->end() || !at->is_number_unsigned()) return std::nullopt;
  return at->template get<uint64_t>();
}

// {id} beside one piece of text: the piece joins what the page puts under id.
void put_piece(ShellView& view, JSCValue* value, const HostMessage& message, ScriptReply& channel) {
  auto id = number_arg(message, "id");
  JSCValue* list = jsc_value_is_object(value) ? jsc_value_object_get_property(value, "bytes") : nullptr;
  JSCValue* piece = list && jsc_value_is_array(list) ? jsc_value_object_get_property_at_index(list, 0) : nullptr;
  if (!id || !piece || !jsc_value_is_string(piece)) {
    channel.reject("A piece came without its id or its text");
  } else if (Status put = view.pieces->put(*id, string_of(piece)); !put) {
    channel.reject(put.error());
  } else {
    channel.resolve_json("null");
  }
  if (piece) g_object_unref(piece);
  if (list) g_object_unref(list);
}

// {id, at}: the piece of a held answer that starts at `at`.
void take_piece(ShellView& view, const HostMessage& message, ScriptReply& channel) {
  auto id = number_arg(message, "id");
  auto at = number_arg(message, "at");
  auto piece = id && at ? view.pieces->take_piece(*id, static_cast<size_t>(*at)) : std::nullopt;
  if (!piece) channel.reject("That answer is not held");
  else channel.answer_encoded(encode_text_reply(*piece));
}

// {puts: [ids]} the page will not call with, {held: id} an answer it will
// not take any further: both given up half way.
void drop_pieces(ShellView& view, const HostMessage& message, ScriptReply& channel) {
  const auto* args = std::get_if<json::Value>(&message.args);
  std::vector<uint64_t> puts;
  if (args && args->is_object()) {
    if (auto list = args->find("puts"); list != args->end() && list->is_array()) {
      for (const json::Value& id : *list) {
        if (id.is_number_unsigned()) puts.push_back(id.get<uint64_t>());
      }
    }
  }
  view.pieces->drop_puts(puts);
  if (auto held = number_arg(message, "held")) view.pieces->drop_held(*held);
  channel.resolve_json("null");
}

// What the view's page has open on the channel, for the checks that a call
// leaves nothing behind.
void count_pieces(ShellView& view, ScriptReply& channel) {
  json::Value counts = {{"putting", view.pieces->putting()}, {"held", view.pieces->held()}};
  channel.resolve_json(json::to_compact(counts));
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto& view = *static_cast<ShellView*>(data);
  Shell& shell = *view.shell;
  note_context(jsc_value_get_context(value));
  auto channel = std::make_unique<ScriptReply>(reply, view.view, view.pieces);

  // A call is its JSON text, or that text beside the byte buffers it names.
  const bool with_bytes = jsc_value_is_object(value) && !jsc_value_is_string(value);
  std::string text;
  if (with_bytes) {
    JSCValue* call_text = jsc_value_object_get_property(value, "call");
    text = string_of(call_text);
    if (call_text) g_object_unref(call_text);
  } else {
    text = string_of(value);
  }
  const char* uri = webkit_web_view_get_uri(view.view);
  auto message = read_host_message(text, uri ? uri : "", shell.invoke_key);
  std::vector<ByteArg> byte_args;
  if (message && !message->binary.empty() && message->pieces.empty() && !with_bytes)
    message = fail("the byte fields came without their bytes");
  if (message && message->command == kPutPiece) {
    put_piece(view, value, *message, *channel);
    return TRUE;
  }
  if (message && message->command == kTakePiece) {
    take_piece(view, *message, *channel);
    return TRUE;
  }
  if (message && message->command == kDropPieces) {
    drop_pieces(view, *message, *channel);
    return TRUE;
  }
  if (message && message->command == kCountPieces && shell.automation) {
    count_pieces(view, *channel);
    return TRUE;
  }
  if (message) {
    if (Status taken = take_byte_args(value, *message, *view.pieces, byte_args); !taken) message = taken.failure();
  }
  if (!message) {
    std::cerr << "[ovradeck] refused a host call: " << message.error() << "\n";
    channel->reject(kRefused);
    return TRUE;
  }

  if (starts_with(message->command, "plugin:")) {
    run_plugin_call(view, *message, std::move(channel));
    return TRUE;
  }

  CommandCall call;
  call.name = message->command;
  call.args = std::move(message->args);
  call.byte_args = std::move(byte_args);
  call.window = view.handle;
  call.app = shell.app;
  call.reply = std::move(channel);
  bool taken = false;
  try {
    taken = shell.handler && shell.handler(std::move(call));
  } catch (const std::exception& e) {
    std::cerr << "[ovradeck] the command handler failed on " << message->command << ": " << e.what() << "\n";
    if (call.reply) call.reply->reject("command " + message->command + " panicked");
    return TRUE;
  }
  // A declined call is still ours; it comes back unanswered.
  if (!taken && call.reply) call.reply->reject("Command " + message->command + " not found");
  return TRUE;
}

}  // namespace

void attach_host_channel(ShellView& view, WebKitUserContentManager* manager) {
  view.handle = std::make_shared<ViewWindow>(view.shell, view.label);
  std::string signal = std::string("script-message-with-reply-received::") + kHostChannelName;
  view.message_handler = g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), &view);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHostChannelName, nullptr);

  PageApiFacts facts{view.shell->invoke_key, view.label, view.shell->context.config.product_name,
                     view.shell->context.config.version, view.shell->context.config.identifier,
                     view.shell->canvas_key};
  const std::string allowed = std::string(kAppOrigin) + "/*";
  const char* allow_list[] = {allowed.c_str(), nullptr};
  std::vector<std::string> sources = page_api_scripts(facts);
  const auto& clocks = view.shell->test.clocks;
  if (auto clock = clocks.find(view.label); view.shell->automation && clock != clocks.end()) {
    sources.insert(sources.begin(), test_clock_script(clock->second));
  }
  for (const std::string& source : sources) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
}

}  // namespace ovra::window::gtk
