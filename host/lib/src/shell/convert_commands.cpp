/*
 * Carries a conversion job from handing it out to ending the application with its outcome written.
 * The job, its result path and the answered flag sit in ConvertState, the deck and its grants in
 * AppState; each has its own lock, and the first is released before the second is taken.
 * convert_done is the regular end and end_unfinished_job the fallback. The answered flag keeps the
 * fallback from writing over an outcome that was already given.
 */
#include "ovra/convert_commands.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "ovra/deck_package.h"

namespace ovra {
namespace {

constexpr const char* kNotAConversion = "this is not a conversion";

// An imported file's deck lives in a scratch folder of the system's
// temporary folder; the job's result is written, so nothing needs it.
void remove_scratch_folder(AppState& s) {
  if (!s.scratch) return;
  const DeckFolder* folder = s.store.folder();
  if (!folder) return;
  std::error_code ec;
  std::filesystem::remove_all(folder->path, ec);
  // The store is emptied with the folder so that it no longer points at removed files. Clearing
  // the flag makes a second call do nothing.
  s.store = DeckStore();
  s.scratch = false;
}

Result<std::optional<Job>> copy_job(SharedState<ConvertState>& convert) {
  auto g = convert.lock();
  if (!g) return g.failure();
  return (*g)->job;
}

}  // namespace

Result<std::optional<JsonText>> convert_job(SharedState<ConvertState>& convert, SharedState<AppState>& state) {
  auto job = copy_job(convert);
  if (!job) return job.failure();
  // Having no job is a success with an empty value here, while convert_save_deck fails in the same
  // case.
  if (!*job) return std::optional<JsonText>();
  const Job& j = **job;
  {
    auto g = state.lock();
    if (!g) return g.failure();
    grant_path(**g, j.input);
    // Only these two formats need the output granted as an export; the deck formats are written by
    // convert_save_deck, which takes the path from the job itself.
    if (j.to == Format::pptx || j.to == Format::pdf) (*g)->granted_export = j.output;
  }
  return std::optional<JsonText>(JsonText{json::to_compact(serialize_job(j))});
}

Status convert_done(AppHandle& app, SharedState<ConvertState>& convert, SharedState<AppState>& state,
                    const Outcome& outcome) {
  std::optional<std::string> result_path;
  {
    auto g = convert.lock();
    if (!g) return g.failure();
    result_path = (*g)->result_path;
    // Set before the outcome is written, so that end_unfinished_job, should it run meanwhile, does
    // not write a second outcome to the same path.
    if (result_path) (*g)->answered = true;
  }
  if (!result_path) return fail(kNotAConversion);
  Status written = write_outcome(*result_path, outcome);
  // The scratch folder goes whether or not the outcome could be written, since both ways lead to
  // an exit.
  if (auto g = state.lock()) remove_scratch_folder(**g);
  if (!written) {
    std::fprintf(stderr, "[ovradeck:warn] %s\n", written.error().c_str());
    app.exit(1);
    return written;
  }
  app.exit(outcome.ok ? 0 : 1);
  return {};
}

void end_unfinished_job(AppHandle* app, SharedState<ConvertState>& convert, SharedState<AppState>& state,
                        const std::string& what) {
  std::optional<Job> job;
  std::optional<std::string> result_path;
  bool answered = true;
  // Does not wait for the lock. If it cannot be had, job stays empty and the function returns
  // below without writing or exiting.
  if (auto g = convert.try_lock()) {
    job = (**g).job;
    result_path = (**g).result_path;
    // Reads the flag and sets it under one lock, so a second call finds the job answered and
    // writes nothing.
    if (job && result_path) answered = std::exchange((**g).answered, true);
  }
  if (!job || !result_path) return;
  if (!answered) {
    Outcome outcome;
    outcome.ok = false;
    outcome.error = "Deck could not finish converting " + job->input + ": " + what;
    outcome.code = "failed";
    if (Status s = write_outcome(*result_path, outcome); !s) std::fprintf(stderr, "[ovradeck:warn] %s\n", s.error().c_str());
  }
  // Reached for an answered job too: only the writing is skipped, the clean-up and the exit with 1
  // still happen.
  if (auto g = state.try_lock()) remove_scratch_folder(**g);
  if (app) app->exit(1);
}

// Having no job counts as answered, because no outcome is owed. The flag is read even from a
// poisoned lock, so a failure elsewhere does not hide the answer.
bool job_answered(SharedState<ConvertState>& convert) {
  auto g = convert.lock_even_if_poisoned();
  return !g->job || g->answered;
}

Result<std::optional<std::string>> convert_save_deck(SharedState<ConvertState>& convert,
                                                     SharedState<AppState>& state) {
  auto job = copy_job(convert);
  if (!job) return job.failure();
  if (!*job) return fail(kNotAConversion);
  const Job& j = **job;
  if (j.to != Format::ovdk && j.to != Format::odsl) {
    return fail("the job does not write an OvraDeck file");
  }
  // Save As would add ".ovdk" to another name, or take a ".pptx" name as an
  // export grant and write nothing: a job must get exactly the file it asked
  // for, or fail.
  if (!is_deck_file(j.output)) {
    return fail("the job's output " + j.output + " does not end in .ovdk or .odsl");
  }
  auto written = write_deck_copy(state, j.output);
  if (!written) return written.failure();
  return std::optional<std::string>(std::move(*written));
}

}  // namespace ovra
