// The commands that move one slide between the deck and the page, and those
// that spread a deck-wide setting into every slide file: header and footer
// fields, the slide size and the global style sheet.
//
// Each takes the state lock for its whole run. A changing command works
// through one DeckChange, so it writes manifest.json and a package once, and
// a refused or failed command leaves the deck as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ovra/app_state.h"
#include "ovra/command_args.h"
#include "ovra/deck_change.h"
#include "ovra/deck_records.h"
#include "ovra/reply_records.h"
#include "ovra/result.h"

namespace ovra {

// The editor's copy of a slide: the text without its six generated blocks,
// taken out in the order GLOBAL CSS, THEME, EFFECTS, MODEL VIEWER, SIZE,
// FIELDS. Every save writes them again.
std::string strip_slide_blocks(std::string_view text);

// "Slide index {index} out of range".
std::string slide_index_out_of_range(uint64_t index);

// The SIZE block's content every slide carries: the stored size's css when
// there is one that is not blank, as stored; else none.
std::optional<std::string> deck_size_css(const Manifest& manifest);

// Rewrites the FIELDS block of every slide file of the change, writing only
// the files whose text changes; nothing when the deck has no fields. The
// first read or write failure is the answer.
Status refresh_all_fields(DeckChange& change);

// Drops the list marker rules of imported bullets whose list is gone, then
// puts the four style blocks and the model viewer block back: what every
// saver of a slide does with the editor's text before the fields.
std::string rebuild_slide_text(const std::string& html, const DeckChange& change,
                               const std::optional<std::string>& effects_css);

// Before a slide text that shows models is written: the deck's copy of the
// viewer, every time, and a sidecar for each model that has none.
Status write_model_files(DeckChange& change, const std::string& text);

// ---- Reading and saving one slide -------------------------------------------

Result<std::string> get_slide(uint64_t index, AppStateLock& state);
Result<SlideRawInfo> get_slide_raw(uint64_t index, AppStateLock& state);

// get_export_slide: the slide as get_slide answers it, its pictures named
// by address instead of carried (linked_assets): the export reads a deck's
// pictures once each, as bytes, instead of as address text in every step.
// The addresses hold this run's picture key, and only `read_deck_picture`
// answers them.
Result<std::string> get_export_slide(uint64_t index, AppStateLock& state);

// read_deck_picture: the bytes of the picture an export copy names, given
// its address's path ("/.deck/{key}/{name}", the name percent-encoded). A
// path with another key, or a name outside the deck's "images/" folder, is
// "No such picture: {path}"; a picture the deck does not hold answers
// read_in_deck's sentence.
Result<RawBytes> read_deck_picture(const std::string& path, AppStateLock& state);

struct SlideSave {
  uint64_t index = 0;
  std::string html;
  std::string title;
  std::optional<std::string> notes;
  std::optional<std::string> transition;
  std::optional<std::string> effects_css;
  bool transition_edited = false;
};
Status save_slide(const SlideSave& save, AppStateLock& state);

Result<std::string> inline_slide_images(const std::string& html,
                                        std::optional<uint64_t> index, AppStateLock& state);

// ---- Header and footer fields --------------------------------------------------

// The record, or the all-off record when no deck is open or it has none.
Result<DeckFields> get_deck_fields(AppStateLock& state);
Status set_deck_fields(const DeckFields& fields, AppStateLock& state);
Result<bool> get_slide_hide_fields(uint64_t index, AppStateLock& state);
Result<bool> set_slide_hide_fields(uint64_t index, bool hide, AppStateLock& state);

// ---- Slide size and global style sheet ---------------------------------------

// The stored size, or none.
Result<std::optional<SlideSize>> get_slide_size(AppStateLock& state);
Status set_slide_size(const SlideSize& size, AppStateLock& state);
Result<std::string> get_global_css(AppStateLock& state);
Status save_global_css(const std::string& css, AppStateLock& state);

}  // namespace ovra
