// The start-up floor the benchmarks compare the program with: a bare GTK
// window whose WebKitGTK view loads one page from a custom scheme, and
// nothing else.
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

const char kPage[] =
    "<!doctype html><meta charset=utf-8><title>Floor</title>"
    "<body style='margin:0;display:grid;place-items:center;height:100vh;background:#f4f2ee;font:30px system-ui'>"
    "<p>One page from a custom scheme</p>";

void answer(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, std::strlen(kPage), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)), "text/html");
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "floor", answer, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://page/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
