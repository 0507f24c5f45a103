// Storing an imported PowerPoint file's own parts with its new deck: every
// part the safety scan kept under "pptx/", then the index that ties each
// deck slide to its source slide, with the fingerprints a later export
// compares, as "pptx/index.json", last.
#pragma once

#include "ovra/app_state.h"
#include "ovra/manifest.h"
#include "ovra/pptx_reader.h"
#include "ovra/result.h"

namespace ovra {

// Runs after the slide files are written and before manifest.json, for a
// deck that keeps at least one part. A part whose name the deck refuses is
// passed over (it stays listed in the index); any other failed write or
// read ends the import with its sentence.
Status store_pptx_source(DeckStore& store, const pptx::ImportedDeck& deck, const Manifest& manifest);

}  // namespace ovra
