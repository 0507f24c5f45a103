// Facilitator slides: a private page paired with one slide, shown only in
// the presenter window. It carries the deck's theme, global style sheet and
// size as its commands last wrote them, never the slide's effects or fields.
#include "ovra/deck_change.h"
#include "ovra/deck_files.h"
#include "ovra/deck_open.h"
#include "ovra/preview_copy.h"
#include "ovra/slide_blocks.h"
#include "ovra/slide_commands.h"
#include "ovra/slide_list_commands.h"

namespace ovra {

// Page text for a new facilitator slide. create_facilitator_slide swaps __TITLE__ for the slide's
// title. The --od- variables have no values here: they come from the theme block that
// apply_slide_css writes into this style element.
const char* const kFacilitatorStarter =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"UTF-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
    "<title>Facilitator</title>\n"
    "<style>\n"
    "*, *::before, *::after { margin: 0; padding: 0; box-sizing: border-box; }\n"
    "html, body { width: 100%; height: 100%; overflow: hidden; background: var(--od-background); }\n"
    ".facilitator { width: 100vw; height: 100vh; padding: 5vmin 6vmin;\n"
    "  overflow: hidden; font-family: 'Segoe UI', system-ui, sans-serif;\n"
    "  color: var(--od-foreground); display: flex; flex-direction: column; gap: 3vmin; }\n"
    ".facilitator h2 { font-size: 3.4vmin; font-weight: 700; }\n"
    ".facilitator .cue { font-size: 1.7vmin; letter-spacing: .12em; text-transform: uppercase;\n"
    "  color: var(--od-muted); margin-bottom: .8vmin; }\n"
    ".facilitator p { font-size: 2.2vmin; line-height: 1.5; }\n"
    ".facilitator .row { display: flex; gap: 6vmin; margin-top: auto; }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<div class=\"facilitator\">\n"
    "  <h2>__TITLE__</h2>\n"
    "  <div><div class=\"cue\">Say</div><p>Click to edit</p></div>\n"
    "  <div class=\"row\">\n"
    "    <div><div class=\"cue\">Timing</div><p>3 min</p></div>\n"
    "    <div><div class=\"cue\">Watch for</div><p>Click to edit</p></div>\n"
    "  </div>\n"
    "</div>\n"
    "</body>\n"
    "</html>\n";

namespace {

// Slides count from zero, so a deck of three accepts 0 to 2. The commands below read the manifest
// without testing it again, so this must pass first, under the same lock.
Status check_index(AppState& s, uint64_t index) {
  auto deck = loaded_deck(s);
  if (!deck) return deck.failure();
  if (index >= deck->manifest.slides.size()) return fail(slide_index_out_of_range(index));
  return {};
}

// The search resumes after the inserted text, so a replacement that itself contains `from` is not
// replaced again and the loop ends. `from` must not be empty.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The form in which file names are compared, so that "./a.html" and "a.html" count as the same
// file.
std::string plain(std::string_view name) { return std::string(strip_dot_slash(name)); }

// The paired file's text, or none with a warning when it cannot be read:
// the readers then answer as for an unpaired slide, and the pairing stays.
std::optional<std::string> read_paired(const DeckStore& store, const std::string& file) {
  auto text = read_in_deck(store, file);
  if (!text) {
    warn("facilitator slide " + file + " is missing: " + text.error());
    return std::nullopt;
  }
  return std::move(*text);
}

}  // namespace

// Pairs the slide with a new page and returns the page's file name. A slide that already has one
// gets that name back and nothing is written.
Result<std::string> create_facilitator_slide(uint64_t index, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  if (Status s = check_index(**guard, index); !s) return s.failure();
  // A second file would orphan the first and whatever was written on it.
  if (const auto& paired = (*guard)->manifest->slides[index].facilitator) return *paired;

  DeckChange change(**guard);
  Manifest& m = change.manifest();
  // The title lands inside an h2, so it is escaped first: "Q&A" goes in as "Q&amp;A".
  std::string text = replace_all(kFacilitatorStarter, "__TITLE__", escape_html(m.slides[index].title));
  const std::string global_css = read_global_css(change.store());
  text = apply_slide_css(text, {.global_css = global_css, .theme = m.theme ? &*m.theme : nullptr, .size = deck_size_css(m)});
  std::string file;
  while (true) {
    // Draws names until one is free. The manifest is searched as well as the store, because an
    // entry may name a file that cannot be read, and that name is still spoken for.
    file = new_slide_file_name();
    bool taken = resolve_in_deck(change.store(), file).ok();
    for (const SlideEntry& e : m.slides) taken = taken || plain(e.file) == file || e.facilitator == file;
    if (!taken) break;
  }
  if (Status s = change.write(file, std::move(text)); !s) return s.failure();
  // Recorded only once the page has been written, so a failed write leaves the entry unpaired.
  m.slides[index].facilitator = file;
  if (Status s = change.commit(); !s) return s.failure();
  return file;
}

// An unpaired slide and an unreadable page both give an empty value, while a bad index or no deck
// is a failure.
Result<std::optional<SlideRawInfo>> get_facilitator_slide_raw(uint64_t index, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  if (Status s = check_index(**guard, index); !s) return s.failure();
  const AppState& s = **guard;
  const SlideEntry& e = s.manifest->slides[index];
  if (!e.facilitator) return std::optional<SlideRawInfo>();
  auto text = read_paired(s.store, *e.facilitator);
  if (!text) return std::optional<SlideRawInfo>();
  // Notes and transitions belong to the audience slide: a facilitator
  // slide is never moved to or presented by itself.
  SlideRawInfo info;
  // The generated blocks come out for editing; save_facilitator_slide puts current ones back
  // through rebuild_slide_text.
  info.html = strip_slide_blocks(*text);
  info.global_css = read_global_css(s.store);
  info.title = e.title;
  info.has_facilitator = true;
  return std::optional<SlideRawInfo>(std::move(info));
}

// Saves over an existing page only; an unpaired slide is refused rather than given a new file.
Status save_facilitator_slide(uint64_t index, const std::string& html, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  if (Status s = check_index(**guard, index); !s) return s;
  if (!(*guard)->manifest->slides[index].facilitator) return fail("This slide has no facilitator slide");

  DeckChange change(**guard);
  // With no effects given, an effects block inside the html is left alone.
  std::string text = rebuild_slide_text(html, change, std::nullopt);
  // Must come before the slide's own write, which moves the text away.
  if (Status s = write_model_files(change, text); !s) return s;
  if (Status s = change.write(*change.manifest().slides[index].facilitator, std::move(text)); !s) return s;
  return change.commit();
}

// Removing from an unpaired slide succeeds and changes nothing, so the call can be repeated.
Status remove_facilitator_slide(uint64_t index, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  if (Status s = check_index(**guard, index); !s) return s;
  if (!(*guard)->manifest->slides[index].facilitator) return {};

  DeckChange change(**guard);
  Manifest& m = change.manifest();
  // A copy, since the reset on the next line destroys the manifest's string.
  const std::string file = *m.slides[index].facilitator;
  // Cleared before the search below, or this pairing would count as a use and the file would stay.
  m.slides[index].facilitator.reset();
  const std::string name = plain(file);
  // The file is kept when it is the manifest itself, a slide's own page or another slide's
  // facilitator. The pairing is dropped in either case.
  bool used = name == "manifest.json";
  for (const SlideEntry& e : m.slides) used = used || plain(e.file) == name || (e.facilitator && plain(*e.facilitator) == name);
  if (used) {
    warn("failed to delete facilitator slide " + file + ": the deck still uses it");
  } else {
    change.remove(file, "failed to delete facilitator slide ");
  }
  return change.commit();
}

// The page as a preview copy, with pictures and models carried inside the text. Empty under the
// same conditions as get_facilitator_slide_raw.
Result<std::optional<std::string>> get_facilitator_slide(uint64_t index, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  if (Status s = check_index(**guard, index); !s) return s.failure();
  const AppState& s = **guard;
  const SlideEntry& e = s.manifest->slides[index];
  if (!e.facilitator) return std::optional<std::string>();
  auto text = read_paired(s.store, *e.facilitator);
  if (!text) return std::optional<std::string>();
  return std::optional<std::string>(inline_assets(*text, s.store));
}

}  // namespace ovra
