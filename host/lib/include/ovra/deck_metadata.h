// The shape of the open deck as the page reads it (how many slides, one
// slide's facts, every slide's id) and its deck-wide descriptive fields,
// with the one step every deck-changing command stores manifest.json by.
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

// Writes manifest.json into the deck with `write_in_deck`; the manifest
// writer's and the file writer's failures are the answer. A package deck's
// file is not rewritten: the caller runs `rebuild_odsl` after its last
// change. The caller holds the state lock.
Status write_manifest(DeckStore& store, const Manifest& manifest);

// What update_manifest_metadata was given; a field with no value leaves
// the deck's own unchanged (nothing can be cleared this way).
struct MetadataChange {
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> author_name;
  std::optional<std::vector<std::string>> tags;
  std::optional<Theme> theme;
};

// update_manifest_metadata: sets the given fields as given (an empty title
// stays empty, an empty tag list empties the tags), then, when a theme was
// given (even the same one), rebuilds the generated style blocks of every
// slide file in show order, then stamps `modified`, writes manifest.json
// and rewrites a package. The first failure ends it; what was done before
// stays done, and the in-memory manifest keeps the new fields.
Status update_manifest_metadata(const MetadataChange& change, AppStateLock& state);

// get_slide_info {index}: "No presentation loaded", "Slide index {index}
// out of range".
Result<SlideInfo> get_slide_info(uint64_t index, AppStateLock& state);

// get_slide_ids: each slide's id or none; no deck answers an empty list.
Result<std::vector<std::optional<std::string>>> get_slide_ids(AppStateLock& state);

// get_total_slides: "No presentation loaded" without a deck.
Result<uint64_t> get_total_slides(AppStateLock& state);

}  // namespace ovra
