// Saving a deck back into the PowerPoint file it was imported from: before
// the first such save overwrites the user's file, a copy of it as it was is
// kept beside it, "{stem}.original.{extension}", and only then may the
// page's exporter write the file, once.
#pragma once

#include <string>
#include <string_view>

#include "ovra/app_state.h"
#include "ovra/reply_records.h"
#include "ovra/result.h"

namespace ovra {

// "Q3.pptx" -> "Q3.original.pptx", "Deck" -> "Deck.original"; a path with
// no file stem gives "presentation.original". Bytes that are not UTF-8
// become U+FFFD.
std::string origin_copy_name(std::string_view origin);

// prepare_origin_save: makes the copy when none is there yet (the origin
// still existing), then grants the origin as the one export path. A failed
// copy grants nothing: "could not keep a copy of the original beside it, so
// nothing was written: {error}".
Result<OriginSave> prepare_origin_save(AppStateLock& state);

}  // namespace ovra
