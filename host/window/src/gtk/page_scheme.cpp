// Serves the compiled-in page files on the program's own origin.
#include <libsoup/soup.h>

#include <iostream>
#include <utility>

#include "ovra/deck_pictures.h"

#include "ovra/window/page_api.h"
#include "ovra/window/page_request.h"
#include "shell_state.h"

namespace ovra::window::gtk {

namespace {

static_assert(std::string_view(kAppOrigin) == kDeckPicturesOrigin, "deck pictures are served on our own origin");

void debug_log(const std::string& line) { g_debug("%s", line.c_str()); }

void free_body(gpointer data) { delete static_cast<std::string*>(data); }

void refuse(WebKitURISchemeRequest* request, const char* uri) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No page at %s", uri ? uri : "");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void finish(WebKitURISchemeRequest* request, PageResponse r);
void finish_with(WebKitURISchemeRequest* request, GBytes* bytes, const std::string& type, int status,
                 const std::optional<std::string>& policy);

// A deck picture an export copy names, answered by the host command that
// made the copy; the request is finished on the window thread whichever
// thread answers.
class PictureReply final : public ReplyChannel {
 public:
  PictureReply(WebKitURISchemeRequest* request, std::string path)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), path_(std::move(path)) {}
  ~PictureReply() override {
    if (request_) reject("no answer");
  }
  void resolve_json(std::string) override { reject("not a picture"); }
  void resolve_bytes(Bytes bytes) override {
    if (!request_) return;
    // The answer's own bytes go to the engine, not a copy of them.
    auto* held = new Bytes(std::move(bytes));
    const std::string type =
        content_type_for(path_, std::string_view(reinterpret_cast<const char*>(held->data()), held->size()));
    GBytes* body = g_bytes_new_with_free_func(held->data(), held->size(),
                                              [](gpointer data) { delete static_cast<Bytes*>(data); }, held);
    hand_over([body, type](WebKitURISchemeRequest* request) {
      finish_with(request, body, type, 200, std::nullopt);
      g_bytes_unref(body);
    });
  }
  void reject(std::string sentence) override {
    debug_log("deck picture " + path_ + ": " + sentence);
    hand_over([](WebKitURISchemeRequest* request) { refuse(request, webkit_uri_scheme_request_get_uri(request)); });
  }

 private:
  void hand_over(std::function<void(WebKitURISchemeRequest*)> done) {
    WebKitURISchemeRequest* request = std::exchange(request_, nullptr);
    if (!request) return;
    post_to_window_thread([request, done = std::move(done)] {
      done(request);
      g_object_unref(request);
    });
  }
  WebKitURISchemeRequest* request_;
  std::string path_;
};

void answer(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // One origin of ours only: another host on the same scheme would be a
  // second origin with pages of ours on it.
  if (!uri || origin_of(uri) != kAppOrigin) return refuse(request, uri);
  const std::string_view path = address_path(uri);
  if (path.substr(0, kDeckPicturesPath.size()) == kDeckPicturesPath) {
    CommandCall call;
    call.name = "read_deck_picture";
    call.args = json::Value{{"path", std::string(path)}};
    call.app = shell->app;
    call.reply = std::make_unique<PictureReply>(request, std::string(path));
    if (!shell->handler || !shell->handler(std::move(call))) refuse(request, uri);
    return;
  }
  finish(request, answer_page_request(shell->context.page_files, path, shell->context.config.security_policy, debug_log));
}

void finish(WebKitURISchemeRequest* request, PageResponse r) {
  auto* body = new std::string(std::move(r.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(), free_body, body);
  finish_with(request, bytes, r.content_type, r.status, r.security_policy);
  g_bytes_unref(bytes);
}

void finish_with(WebKitURISchemeRequest* request, GBytes* bytes, const std::string& type, int status,
                 const std::optional<std::string>& policy) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  // Every text file of ours is UTF-8; saying so keeps scripts and style
  // sheets from being read in some other encoding.
  bool text = type.rfind("text/", 0) == 0 || type == "application/json" || type == "image/svg+xml";
  std::string full_type = text ? type + "; charset=utf-8" : type;
  webkit_uri_scheme_response_set_content_type(response, full_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", full_type.c_str());
  if (policy) soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void register_page_scheme(Shell& shell) {
  webkit_web_context_register_uri_scheme(shell.web_context, kAppScheme, answer, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell.web_context);
  // Secure so that the origin gets web storage and 'self' means something;
  // CORS-enabled so that fetch works on it.
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace ovra::window::gtk
