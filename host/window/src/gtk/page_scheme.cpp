// Serves the compiled-in page files on the program's own origin.
#include <libsoup/soup.h>

#include <iostream>

#include "ovra/window/page_api.h"
#include "ovra/window/page_request.h"
#include "shell_state.h"

namespace ovra::window::gtk {

namespace {

void debug_log(const std::string& line) { g_debug("%s", line.c_str()); }

void free_body(gpointer data) { delete static_cast<std::string*>(data); }

void answer(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // One origin of ours only: another host on the same scheme would be a
  // second origin with pages of ours on it.
  if (!uri || origin_of(uri) != kAppOrigin) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No page at %s", uri ? uri : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  PageResponse r = answer_page_request(shell->context.page_files, address_path(uri),
                                       shell->context.config.security_policy, debug_log);
  auto* body = new std::string(std::move(r.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(), free_body, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  // Every text file of ours is UTF-8; saying so keeps scripts and style
  // sheets from being read in some other encoding.
  const std::string& type = r.content_type;
  bool text = type.rfind("text/", 0) == 0 || type == "application/json" || type == "image/svg+xml";
  std::string full_type = text ? type + "; charset=utf-8" : type;
  webkit_uri_scheme_response_set_content_type(response, full_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", full_type.c_str());
  if (r.security_policy) soup_message_headers_append(headers, "Content-Security-Policy", r.security_policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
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
