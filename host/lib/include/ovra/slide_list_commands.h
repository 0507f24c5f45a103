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
Result<uint64_t> add_slide(int32_t after, const std::string& html, const std::string& title, AppStateLock& state);
// Also deletes the slide's files and takes the links to it off the others.
Status delete_slide(uint64_t index, AppStateLock& state);
// The copy's index.
Result<uint64_t> duplicate_slide(uint64_t index, AppStateLock& state);
Status reorder_slides(const std::vector<uint64_t>& new_order, AppStateLock& state);

// ---- One slide's settings -------------------------------------------------------

Result<bool> set_slide_hidden(uint64_t index, bool hidden, AppStateLock& state);
// The name stored, or none.
Result<std::optional<std::string>> set_slide_section(uint64_t index,
                                                     const std::optional<std::string>& name, AppStateLock& state);
Result<std::string> ensure_slide_id(uint64_t index, AppStateLock& state);

// ---- Comments -----------------------------------------------------------------------

// The slide's comments; none when no deck is open or the index is past the end.
Result<std::vector<Comment>> get_comments(uint64_t index, AppStateLock& state);
Result<Comment> add_comment(uint64_t index, const std::string& author, const std::string& text,
                            const std::optional<std::string>& reply_to, AppStateLock& state);
Status update_comment(uint64_t index, const std::string& id, std::optional<bool> resolved,
                      std::optional<bool> remove, AppStateLock& state);

// ---- Facilitator slides ---------------------------------------------------------

// The page a new facilitator slide starts as, with the title marker "__TITLE__".
extern const char* const kFacilitatorStarter;

Result<std::string> create_facilitator_slide(uint64_t index, AppStateLock& state);
Result<std::optional<SlideRawInfo>> get_facilitator_slide_raw(uint64_t index, AppStateLock& state);
Status save_facilitator_slide(uint64_t index, const std::string& html, AppStateLock& state);
Status remove_facilitator_slide(uint64_t index, AppStateLock& state);
Result<std::optional<std::string>> get_facilitator_slide(uint64_t index, AppStateLock& state);

}  // namespace ovra
