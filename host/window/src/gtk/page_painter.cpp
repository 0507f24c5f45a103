// Pages drawn by the engine itself, off screen: the PDF export's page
// pictures. Each view draws one page at a time, from markup that the page
// has already cleaned, with scripts off and no channel to the host, under
// the markup's own policy, on the program's origin so that the deck's
// pictures load by address; the picture is the view's own snapshot.
//
// The page is laid out at its own size and drawn larger by a transform of
// the frame that holds it, as the export's drawer did: the engine's page
// zoom lays it out larger instead, and counts a font size given in
// viewport units twice.
#include <array>
#include <charconv>
#include <deque>
#include <memory>
#include <utility>

#include "ovra/window/slide_frames.h"
#include "shell_state.h"

namespace ovra::window::gtk {

namespace {

// Views drawing side by side, each in a web process of its own.
constexpr size_t kPainters = 2;
// A page that has not loaded by then is given up on and its view made anew.
constexpr guint kPageSeconds = 20;
// Views with nothing to draw for this long are let go.
constexpr guint kIdleSeconds = 10;
constexpr const char* kBase = "ovra-app://localhost/";

struct Job {
  PageDrawing request;
  std::function<void(Result<DrawnPage>)> done;
};

struct Painter;

void finished_loading(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
gboolean failed_loading(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data);
gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data);
void process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data);

}  // namespace

class PagePainter {
 public:
  explicit PagePainter(Shell& shell) : shell_(shell) {}
  ~PagePainter() {
    if (release_) g_source_remove(release_);
    abandon();
  }

  void submit(Job job) {
    if (release_) g_source_remove(release_);
    release_ = 0;
    waiting_.push_back(std::move(job));
    pump();
  }

  void abandon();

  // Called by a view when its page is done, well or not.
  void settle(Painter& painter, Result<DrawnPage> result);

 private:
  friend struct Painter;
  void pump();
  void rest();
  Painter* idle_for(const PageDrawing& request);

  Shell& shell_;
  guint release_ = 0;
  std::deque<Job> waiting_;
  std::array<std::unique_ptr<Painter>, kPainters> painters_;
};

namespace {

struct Painter {
  PagePainter* owner = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  int width = 0;
  int height = 0;
  double scale = 0;
  std::optional<Job> job;
  guint timer = 0;
  // The snapshot on its way belongs to this page; a late one is dropped.
  uint64_t page = 0;
  // Gone once the painter is: a snapshot that comes later finds no one.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  Painter(PagePainter* o, Shell& shell, const PageDrawing& r)
      : owner(o), width(static_cast<int>(r.width * r.scale + 0.5)), height(static_cast<int>(r.height * r.scale + 0.5)),
        scale(r.scale) {
    WebKitSettings* settings = webkit_settings_new();
    // Nothing in the page runs: the markup is a snapshot, cleaned already,
    // and its policy refuses script as well.
    // (Turning off the markup's scripts as well stops the frame that holds
    // the slide from loading at all.)
    webkit_settings_set_enable_javascript(settings, FALSE);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, FALSE);
    webkit_settings_set_enable_webaudio(settings, FALSE);
    webkit_settings_set_enable_media(settings, FALSE);
    webkit_settings_set_enable_html5_local_storage(settings, FALSE);
    webkit_settings_set_enable_html5_database(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    set_features(settings, kSpeculativeFeatures, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Its own content manager: none of the page scripts, the channel or the
    // canvas bridge our pages and slide frames get.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context, "settings", settings,
                                        "user-content-manager", content, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    // Where the slide paints nothing the picture is clear, as a canvas the
    // slide was drawn on is.
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
    g_signal_connect(view, "load-changed", G_CALLBACK(finished_loading), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(failed_loading), this);
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(process_ended), this);
    window = gtk_offscreen_window_new();
    gtk_widget_set_size_request(GTK_WIDGET(view), width, height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
  }

  ~Painter() {
    if (timer) g_source_remove(timer);
    g_signal_handlers_disconnect_by_data(view, this);
    gtk_widget_destroy(window);
  }

  bool fits(const PageDrawing& r) const {
    return width == static_cast<int>(r.width * r.scale + 0.5) && height == static_cast<int>(r.height * r.scale + 0.5) &&
           scale == r.scale;
  }

  void start(Job next) {
    job = std::move(next);
    page += 1;
    timer = g_timeout_add_seconds(
        kPageSeconds,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<Painter*>(data);
          self->timer = 0;
          self->end(fail("The page picture was not drawn in time"));
          return G_SOURCE_REMOVE;
        },
        this);
    webkit_web_view_load_html(view, framed(job->request).c_str(), kBase);
  }

  // The page in a frame of its own size, scaled to the view's. The frame's
  // document carries the page's policy; this one loads nothing of its own.
  static std::string framed(const PageDrawing& r) {
    std::string out =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>html, body { margin: 0; width: 100%; "
        "height: 100%; overflow: hidden; background: transparent } iframe { display: block; border: 0; width: " +
        std::to_string(r.width) + "px; height: " + std::to_string(r.height) + "px; transform: scale(" +
        number_text(r.scale) + "); transform-origin: 0 0 }</style></head><body><iframe srcdoc=\"";
    out.reserve(out.size() + r.html.size() + r.html.size() / 8 + 32);
    for (char c : r.html) {
      if (c == '&') out += "&amp;";
      else if (c == '"') out += "&quot;";
      else out += c;
    }
    out += "\"></iframe></body></html>";
    return out;
  }

  static std::string number_text(double v) {
    char buf[32];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    return std::string(buf, end);
  }

  void snapshot() {
    struct Taken {
      Painter* painter;
      uint64_t page;
      std::weak_ptr<bool> alive;
    };
    auto* taken = new Taken{this, page, alive};
    webkit_web_view_get_snapshot(
        view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Taken> t(static_cast<Taken*>(data));
          GError* error = nullptr;
          cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
          std::string why = error ? error->message : "the engine gave no picture";
          if (error) g_error_free(error);
          // The painter may have ended its page, or been made anew, meanwhile.
          if (t->alive.expired() || t->painter->page != t->page || !t->painter->job) {
            if (surface) cairo_surface_destroy(surface);
            return;
          }
          if (!surface) return t->painter->end(fail("The page picture was not drawn: " + why));
          t->painter->end(pixels_of(surface));
        },
        taken);
  }

  static Result<DrawnPage> pixels_of(cairo_surface_t* surface) {
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
      cairo_surface_destroy(surface);
      return fail("The page picture was not drawn: the engine gave an unexpected kind of picture");
    }
    cairo_surface_flush(surface);
    DrawnPage out;
    out.width = cairo_image_surface_get_width(surface);
    out.height = cairo_image_surface_get_height(surface);
    out.stride = cairo_image_surface_get_stride(surface);
    // Handed on without a copy; the last holder lets the surface go.
    out.pixels = std::shared_ptr<const uint8_t>(cairo_image_surface_get_data(surface),
                                                [surface](const uint8_t*) { cairo_surface_destroy(surface); });
    return out;
  }

  void end(Result<DrawnPage> result) {
    if (!job) return;
    if (timer) g_source_remove(timer);
    timer = 0;
    owner->settle(*this, std::move(result));
  }
};

void finished_loading(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* painter = static_cast<Painter*>(data);
  if (event == WEBKIT_LOAD_FINISHED && painter->job) painter->snapshot();
}

gboolean failed_loading(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
  auto* painter = static_cast<Painter*>(data);
  painter->end(fail(std::string("The page picture was not drawn: ") + (error ? error->message : "it did not load")));
  return TRUE;
}

// Only the page it is given and the frame holding the slide: no link, form
// or refresh leads anywhere else, and no window opens.
gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && (std::string_view(uri) == kBase || std::string_view(uri) == "about:srcdoc")) return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  static_cast<Painter*>(data)->end(fail("The page picture was not drawn: the engine's process ended"));
}

}  // namespace

void PagePainter::pump() {
  while (!waiting_.empty()) {
    Painter* idle = idle_for(waiting_.front().request);
    if (!idle) return;
    Job next = std::move(waiting_.front());
    waiting_.pop_front();
    idle->start(std::move(next));
  }
}

Painter* PagePainter::idle_for(const PageDrawing& request) {
  for (auto& slot : painters_) {
    if (slot && !slot->job && slot->fits(request)) return slot.get();
  }
  // A free place, or an idle view of another size made anew at this one.
  for (auto& slot : painters_) {
    if (!slot || !slot->job) {
      slot = std::make_unique<Painter>(this, shell_, request);
      return slot.get();
    }
  }
  return nullptr;
}

namespace {

// A view is let go on a later turn of the loop: it may be in the middle
// of one of its own signals.
void retire(std::unique_ptr<Painter> painter) {
  if (!painter) return;
  g_idle_add(
      [](gpointer data) -> gboolean {
        delete static_cast<Painter*>(data);
        return G_SOURCE_REMOVE;
      },
      painter.release());
}

}  // namespace

void PagePainter::settle(Painter& painter, Result<DrawnPage> result) {
  Job job = std::move(*painter.job);
  painter.job.reset();
  // A view whose page failed may hold it still: the next page gets a new one.
  if (!result) {
    for (auto& slot : painters_)
      if (slot.get() == &painter) retire(std::move(slot));
  }
  job.done(std::move(result));
  pump();
  if (waiting_.empty()) rest();
}

// Views left idle are let go after a while: each holds a web process.
void PagePainter::rest() {
  if (release_) g_source_remove(release_);
  release_ = g_timeout_add_seconds(
      kIdleSeconds,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<PagePainter*>(data);
        self->release_ = 0;
        for (auto& slot : self->painters_)
          if (slot && !slot->job) retire(std::move(slot));
        return G_SOURCE_REMOVE;
      },
      this);
}

void PagePainter::abandon() {
  std::deque<Job> left = std::move(waiting_);
  waiting_.clear();
  for (auto& slot : painters_) {
    if (slot && slot->job) left.push_back(std::move(*slot->job));
    if (slot) slot->job.reset();
    retire(std::move(slot));
  }
  for (Job& job : left) job.done(fail("The page picture was not drawn: the application has ended"));
}

void draw_page_off_screen(Shell& shell, const PageDrawing& request, std::function<void(Result<DrawnPage>)> done) {
  if (!shell.painter) shell.painter = std::make_shared<PagePainter>(shell);
  shell.painter->submit(Job{request, std::move(done)});
}

void abandon_page_drawings(Shell& shell) {
  if (shell.painter) shell.painter->abandon();
}

}  // namespace ovra::window::gtk
