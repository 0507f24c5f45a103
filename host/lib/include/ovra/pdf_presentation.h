// The command that makes an exported PDF present itself in any ordinary
// viewer: it opens full screen, a page whose slide has a transition gets
// the nearest PDF page transition, and a page whose slide is timed gets a
// display duration after which the viewer moves on. The timings follow the
// show's own rules: a dwell is a length from the slide's arrival, a cue a
// place on the show clock, which becomes a length by taking away the
// slide's own start.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ovra/app_state.h"
#include "ovra/command_call.h"
#include "ovra/manifest.h"
#include "ovra/pdf_stamp.h"
#include "ovra/result.h"

namespace ovra {

// Where each slide starts on the show clock, hidden ones included (a hidden
// slide takes no time).
std::vector<double> show_clock_starts(const Manifest& manifest);

// The slide's own dwell in seconds: a cue less its start, an authored
// dwell, the rehearsed length, the deck default; none when the slide waits
// for a click or its cue is not after its start.
std::optional<double> slide_advance_seconds(const SlideEntry& slide, double start,
                                            std::optional<double> deck_default);

// The deck transition's PDF page transition ("Push-Left", " zoom " and the
// older names as the show reads them); none for "none" and unknown names.
std::optional<PdfTransition> pdf_transition_for(const std::optional<std::string>& name);

// One page's plan: its slide's transition, and its dwell (narrowed to a
// 32-bit float) or else `auto_advance`.
PdfPagePlan pdf_page_plan(const SlideEntry& slide, std::optional<double> dwell, std::optional<float> auto_advance);

// add_pdf_presentation_features {data, autoAdvanceSeconds, slides}: the file
// rewritten. Without `slides` the pages are paired with the slides by
// position; with it, `slides[i]` is the deck position of page i, so a slide
// the export left out costs no later page its plan. Holds the state's lock
// for the whole run. "No presentation loaded", "Not a readable PDF: …",
// "PDF has no catalog: …", "Failed to write PDF: …".
Result<Bytes> add_pdf_presentation_features(Bytes data, std::optional<float> auto_advance,
                                            std::optional<std::vector<uint64_t>> slides, AppStateLock& state);

}  // namespace ovra
