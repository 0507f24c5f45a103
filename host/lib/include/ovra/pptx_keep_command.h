// The last step of a PowerPoint export of a deck that keeps its source: the
// page hands over the file it built, with every shape drawn from an
// imported element marked in its name, and the deck positions of the
// slides in it; the answer is the file merged with the stored source, or
// the page's own file without the marks and why the source was not used.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/app_state.h"
#include "ovra/command_args.h"
#include "ovra/command_call.h"
#include "ovra/result.h"

namespace ovra {

// keep_pptx_source {data, slides}: the KeepResult's JSON. Holds the state's
// lock throughout, so nothing changes the deck while the merge runs.
// Errors: "no deck is open", "pptx/index.json: {reader's error}", "no slide
// {n}", a slide file's read error, or a re-pack's error.
Result<JsonText> keep_pptx_source(AppStateLock& state, const Bytes& data, const std::vector<uint64_t>& slides);

// The same, reading the stored source's files with `read` (the deck's own
// reader above), so that what is read can be watched.
using DeckFileReader = std::function<Result<std::string>(const DeckStore&, std::string_view)>;
Result<JsonText> keep_pptx_source_reading(AppStateLock& state, const Bytes& data, const std::vector<uint64_t>& slides,
                                          const DeckFileReader& read);

}  // namespace ovra
