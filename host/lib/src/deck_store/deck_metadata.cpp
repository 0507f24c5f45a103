/*
 * Edits the open deck's manifest fields and answers questions about its slides. An edit goes
 * through a DeckChange made under the state lock: fields are set on its manifest, a new theme is
 * also worked into the slide files, and the commit comes last, so an earlier failure returns
 * without reaching it. The queries take the same lock and read the manifest held in the state.
 */
#include "ovra/deck_metadata.h"

#include <charconv>

#include "ovra/deck_change.h"
#include "ovra/deck_files.h"
#include "ovra/deck_package.h"
#include "ovra/manifest.h"
#include "ovra/pptx_transition_info.h"
#include "ovra/slide_blocks.h"
#include "ovra/slide_commands.h"
#include "ovra/slide_list.h"
#include "ovra/unicode_space.h"
#include "ovra/utc_time.h"

namespace ovra {

namespace {

// Every slide file gets the new theme's blocks; its effects stay as they are.
Status rebuild_slide_styles(DeckChange& change) {
  const Manifest& m = change.manifest();
  const std::string global_css = read_global_css(change.store());
  const std::optional<std::string> size = deck_size_css(m);
  // Points into the change's manifest, so that theme must not be replaced while the loop runs;
  // null when the manifest has none.
  const Theme* theme = m.theme ? &*m.theme : nullptr;
  for (const std::string& file : slide_files(m.slides)) {
    auto text = change.read(file);
    if (!text) return text.failure();
    std::string rebuilt = apply_slide_css(*text, {.global_css = global_css, .theme = theme, .size = size});
    if (Status s = change.write(file, std::move(rebuilt)); !s) return s;
  }
  return {};
}

}  // namespace

Status write_manifest(DeckStore& store, const Manifest& manifest) {
  // Serialised before anything is written, so a manifest that can't be turned into JSON leaves the
  // stored one alone.
  auto text = manifest_to_json(manifest);
  if (!text) return text.failure();
  return write_in_deck(store, "manifest.json", std::move(*text));
}

Status update_manifest_metadata(const MetadataChange& change, AppStateLock& state) {
  // The lock covers the whole change, so a theme change reaches every slide
  // file, manifest.json and the package before any other command looks.
  auto guard = state.lock();
  if (!guard) return guard.failure();
  auto deck = loaded_deck(**guard);
  if (!deck) return deck.failure();
  DeckChange deck_change(**guard);
  Manifest& m = deck_change.manifest();

  // An absent field keeps its old value, while a present but empty one overwrites it.
  if (change.title) m.title = *change.title;
  if (change.description) m.description = *change.description;
  if (change.author_name) m.author.name = *change.author_name;
  if (change.tags) m.tags = *change.tags;
  if (change.theme) {
    // Must be set before the rebuild, which takes the theme from this same manifest.
    m.theme = *change.theme;
    if (Status s = rebuild_slide_styles(deck_change); !s) return s;
  }
  return deck_change.commit();
}

Result<SlideInfo> get_slide_info(uint64_t index, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  if (!s.manifest) return fail(kNoPresentationLoaded);
  const Manifest& m = *s.manifest;
  // Indexes start at zero: with three slides, 2 is the last accepted, and an empty deck refuses
  // even 0.
  if (index >= m.slides.size()) {
    char digits[24];
    // to_chars adds no terminator, so the returned end marks the text; the largest 64-bit index
    // needs 20 digits and fits.
    auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    return fail("Slide index " + std::string(digits, end) + " out of range");
  }
  const SlideEntry& e = m.slides[index];
  SlideInfo info;
  info.title = e.title;
  info.notes = e.notes;
  info.transition = e.transition;
  if (!s.store.none()) info.transition_source = pptx_transition_info(s.store, m, e);
  info.has_facilitator = e.facilitator.has_value();
  info.section = e.section;
  return info;
}

Result<std::vector<std::optional<std::string>>> get_slide_ids(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  // No open deck gives an empty list here, where get_total_slides fails instead.
  if (!s.manifest) return std::vector<std::optional<std::string>>{};
  return slide_ids(s.manifest->slides);
}

Result<uint64_t> get_total_slides(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  if (!s.manifest) return fail(kNoPresentationLoaded);
  return static_cast<uint64_t>(s.manifest->slides.size());
}

}  // namespace ovra
