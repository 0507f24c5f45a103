#include "ovra/pptx_import_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "ovra/actions.h"
#include "ovra/deck_files.h"
#include "ovra/deck_open.h"
#include "ovra/files.h"
#include "ovra/io_error.h"
#include "ovra/open_dialogs.h"
#include "ovra/pptx_keep/index.h"
#include "ovra/pptx_source_store.h"
#include "ovra/slide_blocks.h"
#include "ovra/slide_fields.h"
#include "ovra/utc_time.h"
#include "ovra/utf8.h"

namespace ovra {
namespace {

constexpr int kFolderNames = 100;

// A whole file as bytes.
Result<Bytes> read_file_bytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(last_os_error());
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    std::string err = S_ISDIR(st.st_mode) ? os_error_text(EISDIR) : last_os_error();
    ::close(fd);
    return fail(err);
  }
  // Sized once from the file; a file that changes meanwhile still reads
  // whole, as far as it goes.
  Bytes out(st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0);
  size_t have = 0;
  uint8_t more[1 << 16];
  for (;;) {
    const bool full = have == out.size();
    ssize_t n = full ? ::read(fd, more, sizeof more) : ::read(fd, out.data() + have, out.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string err = last_os_error();
      ::close(fd);
      return fail(err);
    }
    if (n == 0) break;
    if (full) out.insert(out.end(), more, more + n);
    have += static_cast<size_t>(n);
  }
  ::close(fd);
  out.resize(have);
  return out;
}

std::string system_temp_folder() {
  for (const char* var : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return "/tmp";
}

// A folder of our own, made fresh (never one that is already there, which
// someone else could have put in place) and for this user only.
Result<std::string> make_import_folder() {
  std::string parent = system_temp_folder();
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) return fail("Failed to create import folder: " + os_error_text(ec.value()));
  if (parent.back() != '/') parent += '/';
  for (int tries = 0; tries < kFolderNames; ++tries) {
    std::string path = parent + "ovradeck-import-" + random_alnum(8);
    if (::mkdir(path.c_str(), 0700) == 0) {
      if (::mkdir((path + "/images").c_str(), 0700) != 0) {
        std::string error = last_os_error();
        std::filesystem::remove_all(path, ec);
        return fail("Failed to create import folder: " + error);
      }
      return path;
    }
    if (errno != EEXIST) return fail("Failed to create import folder: " + last_os_error());
  }
  return fail("Failed to create import folder: " + os_error_text(EEXIST));
}

// A whole EMU count as an integer, anything else as it is.
json::Value emu_value(double emu) {
  if (emu >= 0 && emu <= 9.0e15 && std::floor(emu) == emu) return json::Value(static_cast<int64_t>(emu));
  return json::Value(emu);
}

// The file's own page, so a 4:3 deck stays 4:3 wherever it is shown. A page
// of a known shape takes that preset's size; any other keeps its own at the
// screen's 96 pixels to the inch. The page itself goes with it under
// "pptx_page" (EMU), for a PowerPoint export to declare again: a preset
// stands for one page of its shape, and a 16:9 file may as well be 10 by
// 5.625 inches as 13.333 by 7.5, which the stored slides would not fit.
SlideSize imported_slide_size(double width_emu, double height_emu) {
  struct Preset {
    const char* id;
    double w, h;
  };
  static constexpr Preset kPresets[] = {{"16-9", 1920, 1080}, {"16-10", 1920, 1200}, {"4-3", 1024, 768}};
  SlideSize size;
  size.mode = "fixed";
  const double w = width_emu > 0 ? width_emu : 12192000, h = height_emu > 0 ? height_emu : 6858000;
  size.extra["pptx_page"] = json::Value{{"cx", emu_value(w)}, {"cy", emu_value(h)}};
  for (const Preset& p : kPresets) {
    if (std::abs(w / h - p.w / p.h) <= 0.001 * (p.w / p.h)) {
      size.preset = p.id;
      size.width = p.w;
      size.height = p.h;
      return size;
    }
  }
  size.preset = "custom";
  size.width = std::max(1.0, std::round(w / 9525));
  size.height = std::max(1.0, std::round(h / 9525));
  return size;
}

}  // namespace

json::Value pptx_transition_value(const pptx::PptxTransition& t) {
  json::Value v = json::Value::object();
  v["advanceOnClick"] = t.advance_on_click;
  v["durationMs"] = t.duration_ms ? json::Value(*t.duration_ms) : json::Value(nullptr);
  v["effect"] = t.effect;
  v["rendered"] = t.rendered ? json::Value(*t.rendered) : json::Value(nullptr);
  v["retained"] = t.retained;
  v["speed"] = t.speed;
  v["unsupported"] = t.unsupported;
  return v;
}

std::string imported_title(const std::string& path) {
  std::string name = path;
  if (size_t slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
  if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  if (name.empty() || !is_valid_utf8(name)) return "Imported presentation";
  return name;
}

Result<Manifest> write_imported_deck(DeckStore& store, const pptx::ImportedDeck& deck, const std::string& title) {
  const std::string now = utc_now_text();
  Manifest m;
  m.version = "1.0.0";
  m.title = title;
  m.author.name = "Unknown";
  m.created = now;
  m.modified = now;
  m.description = "Imported from " + title;
  m.aspect_ratio = "auto";
  m.theme = default_theme();
  m.slide_size = imported_slide_size(deck.slide_width, deck.slide_height);
  if (deck.footer_text || deck.show_slide_number || deck.show_date) {
    DeckFields f;
    f.footer = deck.footer_text;
    f.show_slide_number = deck.show_slide_number;
    f.show_date = deck.show_date;
    if (deck.show_date) f.date_mode = deck.date_is_today ? "today" : "fixed";
    f.fixed_date = deck.date_text;
    f.skip_first_slide = deck.skip_title_slide;
    f.number_only = deck.show_slide_number;
    m.fields = std::move(f);
  }
  for (const pptx::DeckFile& file : deck.media) {
    if (Status s = validate_file_name(file.name); !s) return s.failure();
    if (Status s = write_in_new_deck(store, file.name, file.bytes); !s) return s.failure();
    m.images.push_back(file.name);
  }
  for (const pptx::DeckFile& file : deck.chart_data) {
    if (Status s = validate_file_name(file.name); !s) return s.failure();
    if (Status s = write_in_new_deck(store, file.name, file.bytes); !s) return s.failure();
    m.data.push_back(file.name);
  }
  // Links name the file's slides by number; the deck names them by id.
  std::vector<std::string> pages;
  pages.reserve(deck.slides.size());
  for (const pptx::ImportedSlide& s : deck.slides) pages.push_back(s.html);
  auto [link_ids, removed] = actions::strip_actions_not_in(pages, [] { return random_alnum(8); });
  if (removed) warn("import: " + std::to_string(removed) + " link(s) to a slide that is not in the file were left out");
  const uint64_t count = deck.slides.size();
  for (uint64_t i = 0; i < count; ++i) {
    const pptx::ImportedSlide& slide = deck.slides[i];
    const std::string file = new_slide_file_name();
    std::string page = apply_slide_css(pages[i], {.theme = &*m.theme, .effects = std::string()});
    page = inject_fields(page, slide.hide_fields || !m.fields ? nullptr : &*m.fields, i, count);
    if (Status s = write_in_new_deck(store, file, std::move(page)); !s) return s.failure();
    SlideEntry e;
    e.index = i;
    e.file = file;
    e.title = slide.title;
    e.notes = slide.notes;
    e.transition = slide.transition;
    e.section = slide.section;
    e.hidden = slide.hidden;
    e.hide_fields = slide.hide_fields;
    e.id = link_ids[i];
    if (slide.advance_after) e.advance = SlideAdvance{"after", *slide.advance_after, {}};
    if (slide.pptx_transition) e.extra["pptxTransition"] = pptx_transition_value(*slide.pptx_transition);
    for (const pptx::ImportedComment& c : slide.comments) {
      Comment comment;
      comment.id = c.id;
      comment.author = c.author;
      comment.text = c.text;
      comment.created = c.created;
      comment.reply_to = c.reply_to;
      comment.resolved = c.resolved;
      e.comments.push_back(std::move(comment));
    }
    m.slides.push_back(std::move(e));
  }
  if (!deck.kept_parts.empty()) {
    if (Status s = store_pptx_source(store, deck, m); !s) return s.failure();
  }
  auto text = manifest_to_json(m);
  if (!text) return text.failure();
  if (Status s = write_in_new_deck(store, "manifest.json", std::move(*text)); !s) return s.failure();
  return m;
}

Result<ImportReport> import_pptx_file(AppStateLock& state, const std::string& path) {
  std::string canonical;
  {
    auto guard = state.lock();
    if (!guard) return guard.failure();
    auto granted = require_granted(**guard, path);
    if (!granted) return granted.failure();
    canonical = std::move(*granted);
  }
  // The checked canonical path is what is read, so a link swapped in after
  // the check cannot send the read elsewhere. The bytes are read once, into
  // the form the state keeps them in: a large file is not held twice.
  Result<Bytes> bytes = fail("");
  try {
    bytes = read_file_bytes(canonical);
  } catch (const std::bad_alloc&) {
    bytes = fail("out of memory");
  }
  if (!bytes) return fail("Could not read that file: " + bytes.error());

  auto folder = make_import_folder();
  if (!folder) return folder.failure();
  DeckStore store;
  store.where = DeckFolder{*folder};
  auto remove_folder = [&] {
    std::error_code ec;
    std::filesystem::remove_all(*folder, ec);
  };
  ImportReport report;
  Result<Manifest> manifest = fail("");
  {
    // The read deck holds a copy of every picture: it goes once they are
    // written into the deck's folder.
    auto deck = pptx::read_presentation(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!deck) {
      remove_folder();
      return deck.failure();
    }
    manifest = write_imported_deck(store, *deck, imported_title(path));
    if (!manifest) {
      remove_folder();
      return manifest.failure();
    }
    report.slides = deck->slides.size();
    report.images = deck->media.size();
    report.skipped = deck->skipped;
  }
  report.info = presentation_info(*manifest);

  auto guard = state.lock();
  if (!guard) {
    remove_folder();
    return guard.failure();
  }
  AppState& s = **guard;
  s.store = std::move(store);
  s.manifest = std::move(*manifest);
  s.scratch = true;
  s.import_source = std::move(*bytes);
  s.pptx_origin = canonical;
  return report;
}

Result<std::optional<JsonText>> import_pptx(AppHandle& app, AppStateLock& state,
                                            const std::optional<std::string>& path) {
  std::string chosen;
  if (path) {
    chosen = *path;
  } else {
    OpenDialogRequest request;
    request.pick = OpenDialogRequest::Pick::file;
    request.title = "Import PowerPoint";
    request.filters = {{"PowerPoint", {"pptx"}}};
    auto answer = ask_open_dialog(app, request);
    if (!answer) return answer.failure();
    if (!*answer) return std::optional<JsonText>();
    chosen = **answer;
    auto guard = state.lock();
    if (!guard) return guard.failure();
    grant_path(**guard, chosen);
  }
  auto report = import_pptx_file(state, chosen);
  if (!report) return report.failure();
  return std::optional<JsonText>(JsonText{write_import_report_reply(*report)});
}

}  // namespace ovra

namespace ovra {

Result<RawBytes> import_source_bytes(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  if (!(*guard)->import_source) return fail("There is no imported file to read");
  return RawBytes{*(*guard)->import_source};
}

Status clear_import_source(AppStateLock& state) {
  auto guard = state.lock();
  if (guard) (*guard)->import_source.reset();
  return {};
}

Result<bool> keeps_pptx_source(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  // Readable is enough: what the index says is read by the export.
  return !s.store.none() && resolve_entry_in_deck(s.store, pptx::kIndexFile).ok();
}

}  // namespace ovra
