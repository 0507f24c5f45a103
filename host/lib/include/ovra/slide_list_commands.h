// The commands that change the deck's list of slides or one slide's place
// in it, its review comments and its facilitator page.
//
// Each takes the state lock for its whole run, makes its checks in the
// order the page relies on (the lock, an open deck, its own checks of the
// arguments, then the slide index), and changes the deck through one
// DeckChange: manifest.json and a package are written once, and a refused or
// failed command leaves the deck as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ovra/app_state.h"
#include "ovra/deck_records.h"
#include "ovra/reply_records.h"
#include "ovra/result.h"

namespace ovra {

// ---- Adding, deleting, duplicating, reordering ---------------------------------

// The new slide's index: first for a negative `after`, else after it, at
// the end for an index past the last.
Result<uint64_t> add_slide(AppStateLock& state, int32_t after, const std::string& html, const std::string& title);
// Also deletes the slide's files and takes the links to it off the others.
Status delete_slide(AppStateLock& state, uint64_t index);
// The copy's index.
Result<uint64_t> duplicate_slide(AppStateLock& state, uint64_t index);
Status reorder_slides(AppStateLock& state, const std::vector<uint64_t>& new_order);

// ---- One slide's settings -------------------------------------------------------

Result<bool> set_slide_hidden(AppStateLock& state, uint64_t index, bool hidden);
// The name stored, or none.
Result<std::optional<std::string>> set_slide_section(AppStateLock& state, uint64_t index,
                                                     const std::optional<std::string>& name);
Result<std::string> ensure_slide_id(AppStateLock& state, uint64_t index);

// ---- Comments -----------------------------------------------------------------------

// The slide's comments; none when no deck is open or the index is past the end.
Result<std::vector<Comment>> get_comments(AppStateLock& state, uint64_t index);
Result<Comment> add_comment(AppStateLock& state, uint64_t index, const std::string& author, const std::string& text,
                            const std::optional<std::string>& reply_to);
Status update_comment(AppStateLock& state, uint64_t index, const std::string& id, std::optional<bool> resolved,
                      std::optional<bool> remove);

// ---- Facilitator slides ---------------------------------------------------------

// The page a new facilitator slide starts as, with the title marker "__TITLE__".
extern const char* const kFacilitatorStarter;

Result<std::string> create_facilitator_slide(AppStateLock& state, uint64_t index);
Result<std::optional<SlideRawInfo>> get_facilitator_slide_raw(AppStateLock& state, uint64_t index);
Status save_facilitator_slide(AppStateLock& state, uint64_t index, const std::string& html);
Status remove_facilitator_slide(AppStateLock& state, uint64_t index);
Result<std::optional<std::string>> get_facilitator_slide(AppStateLock& state, uint64_t index);

}  // namespace ovra
