// The three commands a conversion job's page uses: it asks for the job,
// saves a deck output through the host, and hands the outcome back, which
// ends the process.
#pragma once

#include <optional>
#include <string>

#include "ovra/app_state.h"
#include "ovra/command_args.h"
#include "ovra/command_call.h"
#include "ovra/convert_job.h"
#include "ovra/shared_state.h"

namespace ovra {

// convert_job: the job as JSON text, or none outside a conversion. Grants
// the input for opening and, for a PowerPoint or PDF output, makes the
// output the one granted export path.
Result<std::optional<JsonText>> convert_job(SharedState<ConvertState>& convert,
                                               SharedState<AppState>& state);

// convert_done: writes the outcome to the result file, removes the folder
// of the scratch deck the job made (an imported file's), and ends the
// process with 0 when `ok`, else 1. Answers only when it cannot: "this is
// not a conversion", or the failed write's sentence (the process then ends
// with 1 all the same, since a hidden window would leave nothing else to
// end it).
Status convert_done(AppHandle& app, SharedState<ConvertState>& convert, SharedState<AppState>& state,
                    const Outcome& outcome);

// Ends a job its page can no longer end (the page stopped, or the window
// was closed first): unless an outcome was written already, writes a
// failed one, "Deck could not finish converting {input}: {what}" with code
// "failed", removes the job's scratch folder when nothing holds the deck
// state, and asks `app` (when given) to end with 1. Never waits for a lock.
void end_unfinished_job(AppHandle* app, SharedState<ConvertState>& convert, SharedState<AppState>& state,
                        const std::string& what);

// Whether the job's outcome has been written (true outside a job).
bool job_answered(SharedState<ConvertState>& convert);

// convert_save_deck: writes the open deck as a deck package at the job's
// output and answers the path.
Result<std::optional<std::string>> convert_save_deck(SharedState<ConvertState>& convert,
                                                     SharedState<AppState>& state);

}  // namespace ovra
