/*
 * Carries out the commands that read and change slides, fields, size and the global style sheet of
 * the open deck. Each takes the state lock and checks the deck before touching it. Changing
 * commands gather their writes in a DeckChange, edit its manifest and finish with commit. Slide
 * files carry generated blocks, so a change of theme data, size or fields has to be written into
 * the slides themselves; reading for the editor strips those blocks and saving builds them again.
 */
#include "ovra/slide_commands.h"

#include <charconv>

#include "ovra/deck_files.h"
#include "ovra/deck_open.h"
#include "ovra/deck_pictures.h"
#include "ovra/percent.h"
#include "ovra/model_sidecar.h"
#include "ovra/pptx_marker_rules.h"
#include "ovra/pptx_transition_info.h"
#include "ovra/preview_copy.h"
#include "ovra/slide_blocks.h"
#include "ovra/slide_fields.h"
#include "ovra/slide_models.h"
#include "ovra/unicode_space.h"

namespace ovra {

namespace {

bool blank(std::string_view text) { return detail::trim_unicode_space(text).empty(); }

Status check_index(const Manifest& m, uint64_t index) {
  if (index >= m.slides.size()) return fail(slide_index_out_of_range(index));
  return {};
}

bool starts_pptx(const std::optional<std::string>& name) { return name && name->starts_with("pptx:"); }

// What an edited transition does to the PowerPoint keys an imported slide
// keeps, so that an export gives back the imported transition only while
// the user has not changed it.
void record_transition(SlideEntry& e, const std::optional<std::string>& next, bool edited_flag) {
  const bool edited = edited_flag || e.transition != next;
  if (edited) {
    // Only slides that came with PowerPoint keys or a "pptx:" transition get the mark. The test
    // reads the old transition, so it has to run before the assignment at the end.
    if (e.extra.contains("pptxTransition") || e.extra.contains("pptxTransitionEdited") || starts_pptx(e.transition)) {
      e.extra["pptxTransitionEdited"] = true;
    }
    // With this key gone, pptx_transition_info has nothing to report for the slide.
    e.extra.erase("pptxTransition");
  }
  e.transition = next;
}

}  // namespace

// Leaves only the slide's own markup by removing all six kinds of generated block.
// rebuild_slide_text and inject_fields put them back on saving.
std::string strip_slide_blocks(std::string_view text) {
  std::string out = strip_marked_block(text, blocks::kGlobalCssStart, blocks::kGlobalCssEnd);
  out = strip_marked_block(out, blocks::kThemeStart, blocks::kThemeEnd);
  out = strip_marked_block(out, blocks::kEffectsStart, blocks::kEffectsEnd);
  out = strip_marked_block(out, blocks::kModelViewerStart, blocks::kModelViewerEnd);
  out = strip_marked_block(out, blocks::kSizeStart, blocks::kSizeEnd);
  return strip_marked_block(out, blocks::kFieldsStart, blocks::kFieldsEnd);
}

std::string slide_index_out_of_range(uint64_t index) {
  // The largest 64-bit index has 20 digits, so the buffer always suffices.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  return "Slide index " + std::string(digits, end) + " out of range";
}

// A blank size counts as none. Passed on to apply_slide_css, none keeps a slide's existing size
// block.
std::optional<std::string> deck_size_css(const Manifest& m) {
  if (!m.slide_size || !m.slide_size->css || blank(*m.slide_size->css)) return std::nullopt;
  return *m.slide_size->css;
}

// Visits every slide, since the text injected may depend on a slide's position and on the slide
// count. Does nothing while the deck has no fields, and writes only slides whose text changes.
Status refresh_all_fields(DeckChange& change) {
  const Manifest& m = change.manifest();
  if (!m.fields) return {};
  const uint64_t count = m.slides.size();
  for (uint64_t i = 0; i < count; ++i) {
    const std::string& file = m.slides[i].file;
    auto text = change.read(file);
    if (!text) return text.failure();
    std::string next = inject_fields(*text, fields_for(m, i), i, count);
    if (next == *text) continue;
    if (Status s = change.write(file, std::move(next)); !s) return s;
  }
  return {};
}

// Turns edited html into file text: PowerPoint styles pruned, style blocks renewed, model viewer
// injected. Fields are left to the caller, because facilitator slides do not carry them.
std::string rebuild_slide_text(const std::string& html, const DeckChange& change,
                               const std::optional<std::string>& effects_css) {
  const Manifest& m = change.manifest();
  const std::string global_css = read_global_css(change.store());
  std::string text = prune_pptx_style(html);
  text = apply_slide_css(text, {.global_css = global_css,
                                .theme = m.theme ? &*m.theme : nullptr,
                                .size = deck_size_css(m),
                                .effects = effects_css});
  return inject_model_viewer(text);
}

Status write_model_files(DeckChange& change, const std::string& text) {
  if (!shows_models(text)) return {};
  if (Status s = change.write(kModelViewerFile, std::string(model_viewer_script())); !s) return s;
  for (const std::string& model : model_paths(text)) {
    if (Status s = validate_file_name(model + ".js"); !s) return s;
    auto script = model_sidecar_script(change.store(), model);
    // A model for which no script can be made is passed over and does not stop the save.
    if (!script) continue;
    if (Status s = change.write(model + ".js", std::move(*script)); !s) return s;
  }
  return {};
}

// ---- Reading and saving one slide -------------------------------------------

namespace {

// One slide's file made into a copy by `copy` (text, store).
template <class Copy>
Result<std::string> slide_copy(uint64_t index, AppStateLock& state, Copy&& copy) {
  // Held until the copy is finished, because `copy` reads pictures and models from the store.
  auto guard = state.lock();
  if (!guard) return guard.failure();
  auto deck = loaded_deck(**guard);
  if (!deck) return deck.failure();
  if (Status s = check_index(deck->manifest, index); !s) return s.failure();
  auto text = read_in_deck(deck->store, deck->manifest.slides[index].file);
  if (!text) return text.failure();
  return copy(*text, deck->store);
}

}  // namespace

Result<std::string> get_slide(uint64_t index, AppStateLock& state) {
  return slide_copy(index, state, [](const std::string& text, const DeckStore& store) { return inline_assets(text, store); });
}

namespace {

// Names this run's export copies' pictures: a slide that read one address
// cannot make up another run's, nor read a picture no copy named.
const std::string& picture_key() {
  static const std::string key = random_alnum(32);
  return key;
}

constexpr std::string_view kPictureFolder = "images/";

}  // namespace

// Builds the front of each picture address from the origin, the fixed path and this run's key.
// linked_assets adds the encoded picture name, and read_deck_picture takes the address apart
// again.
Result<std::string> get_export_slide(uint64_t index, AppStateLock& state) {
  std::string head(kDeckPicturesOrigin);
  head.append(kDeckPicturesPath).append(picture_key()).append("/");
  return slide_copy(index, state,
                    [&](const std::string& text, const DeckStore& store) { return linked_assets(text, store, head); });
}

// Answers an address made by get_export_slide, given from kDeckPicturesPath onwards. The form, key
// and folder are checked before the state lock is taken, and all of them refuse with the same
// message.
Result<RawBytes> read_deck_picture(const std::string& path, AppStateLock& state) {
  const std::string refused = "No such picture: " + path;
  std::string_view rest = path;
  if (rest.substr(0, kDeckPicturesPath.size()) != kDeckPicturesPath) return fail(refused);
  rest.remove_prefix(kDeckPicturesPath.size());
  const std::string& key = picture_key();
  // Ensures a slash right after a key of full length, so the comparison below stays within the
  // text.
  if (rest.size() <= key.size() || rest[key.size()] != '/') return fail(refused);
  // Takes as long for a wrong first character as for a wrong last one.
  unsigned char diff = 0;
  for (size_t i = 0; i < key.size(); ++i) diff |= static_cast<unsigned char>(rest[i] ^ key[i]);
  if (diff != 0) return fail(refused);
  // Decoded before the folder test, so the test sees the name that will be looked up:
  // "%69mages/a.png" is tested as "images/a.png".
  const std::string name = percent_decode(rest.substr(key.size() + 1));
  if (name.substr(0, kPictureFolder.size()) != kPictureFolder) return fail(refused);
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  if (s.store.none()) return fail(kNoPresentationLoaded);
  auto bytes = resolve_entry_in_deck(s.store, name);
  if (!bytes) return bytes.failure();
  // Copied out, since the result outlives the lock on the deck.
  return RawBytes{Bytes(bytes->view().begin(), bytes->view().end())};
}

// Unlike the facilitator version, an unreadable slide file is a failure here, not an empty answer.
Result<SlideRawInfo> get_slide_raw(uint64_t index, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  auto deck = loaded_deck(**guard);
  if (!deck) return deck.failure();
  if (Status s = check_index(deck->manifest, index); !s) return s.failure();
  const SlideEntry& e = deck->manifest.slides[index];
  auto text = read_in_deck(deck->store, e.file);
  if (!text) return text.failure();
  SlideRawInfo info;
  info.html = strip_slide_blocks(*text);
  info.global_css = read_global_css(deck->store);
  info.title = e.title;
  info.notes = e.notes;
  info.transition = e.transition;
  info.transition_source = pptx_transition_info(deck->store, deck->manifest, e);
  info.has_facilitator = e.facilitator.has_value();
  return info;
}

Status save_slide(const SlideSave& save, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  auto deck = loaded_deck(**guard);
  if (!deck) return deck.failure();
  if (Status s = check_index(deck->manifest, save.index); !s) return s;

  DeckChange change(**guard);
  const Manifest& m = change.manifest();
  std::string text = rebuild_slide_text(save.html, change, save.effects_css);
  // Only this slide's fields need renewing, as a save changes neither its position nor the slide
  // count.
  text = inject_fields(text, fields_for(m, save.index), save.index, m.slides.size());
  // Reads the text, so it must run before the write below moves it away.
  if (Status s = write_model_files(change, text); !s) return s;
  SlideEntry& e = change.manifest().slides[save.index];
  if (Status s = change.write(e.file, std::move(text)); !s) return s;
  e.title = save.title;
  e.notes = save.notes;
  // Compares against the entry's old transition, so nothing may set e.transition before this call.
  record_transition(e, save.transition, save.transition_edited);
  return change.commit();
}

// Draws html that need not be saved yet. It adds only fields and size, then inlines the pictures
// and models. Without a manifest the assets alone are inlined.
Result<std::string> inline_slide_images(const std::string& html,
                                        std::optional<uint64_t> index, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  if (s.store.none()) return fail(kNoPresentationLoaded);
  std::string text = html;
  if (s.manifest && index) {
    // No range test: a slide past the end still draws the deck's fields.
    text = inject_fields(text, fields_for(*s.manifest, *index), *index, s.manifest->slides.size());
  }
  if (s.manifest) {
    if (auto size = deck_size_css(*s.manifest)) text = append_marked_block(text, *size);
  }
  return inline_assets(text, s.store);
}

// ---- Header and footer fields --------------------------------------------------

Result<DeckFields> get_deck_fields(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  // No deck and no fields set both give the defaults, not a failure.
  if (!s.manifest || !s.manifest->fields) return DeckFields{};
  return *s.manifest->fields;
}

Status set_deck_fields(const DeckFields& fields, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  if (auto deck = loaded_deck(**guard); !deck) return deck.failure();

  DeckChange change(**guard);
  Manifest& m = change.manifest();
  // A header of spaces with both switches off counts as no fields: the record is dropped and the
  // blocks are stripped from the slides.
  const bool on = (fields.header && !blank(*fields.header)) || (fields.footer && !blank(*fields.footer)) ||
                  fields.show_date || fields.show_slide_number;
  if (on) {
    m.fields = fields;
    // Needs m.fields to be set already, since it returns at once without them.
    if (Status s = refresh_all_fields(change); !s) return s;
  } else {
    m.fields.reset();
    for (const SlideEntry& e : m.slides) {
      auto text = change.read(e.file);
      if (!text) return text.failure();
      std::string next = strip_marked_block(*text, blocks::kFieldsStart, blocks::kFieldsEnd);
      if (next == *text) continue;
      if (Status s = change.write(e.file, std::move(next)); !s) return s;
    }
  }
  return change.commit();
}

Result<bool> get_slide_hide_fields(uint64_t index, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  auto deck = loaded_deck(**guard);
  if (!deck) return deck.failure();
  // An index past the end answers false and is not an error.
  return index < deck->manifest.slides.size() && deck->manifest.slides[index].hide_fields;
}

Result<bool> set_slide_hide_fields(uint64_t index, bool hide, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  auto deck = loaded_deck(**guard);
  if (!deck) return deck.failure();
  if (Status s = check_index(deck->manifest, index); !s) return s.failure();
  DeckChange change(**guard);
  change.manifest().slides[index].hide_fields = hide;
  // Run over the whole deck, but slides whose text stays the same are not written.
  if (Status s = refresh_all_fields(change); !s) return s.failure();
  if (Status s = change.commit(); !s) return s.failure();
  return hide;
}

// ---- Slide size and global style sheet ---------------------------------------

Result<std::optional<SlideSize>> get_slide_size(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  if (!s.manifest) return std::optional<SlideSize>();
  return s.manifest->slide_size;
}

Status set_slide_size(const SlideSize& size, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  if (auto deck = loaded_deck(**guard); !deck) return deck.failure();

  DeckChange change(**guard);
  Manifest& m = change.manifest();
  // The responsive default is no record at all.
  if (size.mode == "fixed" || size.preset) {
    m.slide_size = size;
  } else {
    m.slide_size.reset();
  }
  const std::string global_css = read_global_css(change.store());
  // Always given, so an empty one clears the size rules slides still carry.
  const std::string size_text = deck_size_css(m).value_or("");
  // Only the audience slides are rewritten. A facilitator page picks up the new size when it is
  // next saved.
  for (const SlideEntry& e : m.slides) {
    auto text = change.read(e.file);
    if (!text) return text.failure();
    std::string next =
        apply_slide_css(*text, {.global_css = global_css, .theme = m.theme ? &*m.theme : nullptr, .size = size_text});
    if (next == *text) continue;
    if (Status s = change.write(e.file, std::move(next)); !s) return s;
  }
  return change.commit();
}

Result<std::string> get_global_css(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  if (s.store.none()) return fail(kNoPresentationLoaded);
  return read_global_css(s.store);
}

// Writes the sheet, then copies it into every audience slide. A blank sheet still writes
// global.css, but the manifest stops naming it and the slides lose their global block.
Status save_global_css(const std::string& css, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  if (auto deck = loaded_deck(**guard); !deck) return deck.failure();

  DeckChange change(**guard);
  if (Status s = change.write("global.css", css); !s) return s;
  Manifest& m = change.manifest();
  if (blank(css)) {
    m.global_css.reset();
  } else {
    m.global_css = "global.css";
  }
  // Absent, so each slide keeps whatever size block it has.
  const std::optional<std::string> size = deck_size_css(m);
  for (const SlideEntry& e : m.slides) {
    auto text = change.read(e.file);
    if (!text) return text.failure();
    std::string next =
        apply_slide_css(*text, {.global_css = css, .theme = m.theme ? &*m.theme : nullptr, .size = size});
    if (Status s = change.write(e.file, std::move(next)); !s) return s;
  }
  return change.commit();
}

}  // namespace ovra
