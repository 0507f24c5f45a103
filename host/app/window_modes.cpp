// The window module: the editor and conversion modes, with the shared
// states in their order, the command handler, the window shell and its
// event loop. The executable loads it only when a window is needed.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include "ovra/app_handle_cell.h"
#include "ovra/convert_commands.h"
#include "ovra/convert_job.h"
#include "ovra/deck_lane.h"
#include "ovra/dispatch.h"
#include "ovra/family_prefs.h"
#include "ovra/file_watch.h"
#include "ovra/host_states.h"
#include "ovra/manifest.h"
#include "ovra/package_managed.h"
#include "ovra/settings.h"
#include "ovra/task_runtime.h"
#include "ovra/window/app_config.h"
#include "ovra/window/painting.h"
#include "ovra/window/shell.h"
#include "window_entry.h"

namespace ovra {
namespace {

int run_window_modes(const std::vector<std::string>& args, ConvertState convert) {
  // An import or an export passes hundreds of megabytes of pictures through
  // the host. Blocks of a quarter megabyte and more are the system's own
  // and go back to it once freed, instead of staying in the allocator's
  // free lists for as long as the program runs.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  // The module holds its own copy of the host's state; the executable's
  // record of an accepted job does not reach it, so it is set again here.
  if (convert.job) set_conversion_flag();
  const bool hidden = convert.job && convert.job->hidden_window;
  // Before the states below start their threads.
  window::choose_painting();

  // The states live until the process ends; commands reach them through the
  // handler, each behind its own lock.
  static SharedState<AppState> app_state;
  static SharedState<PendingSignIn> pending_sign_in;
  static SharedState<ConvertState> convert_state(std::move(convert));
  static SharedState<StayAwake> stay_awake;
  static TaskRuntime runtime;
  static DeckLane lane;
  static const CommandHost host{
      HostStates{&app_state, &pending_sign_in, &convert_state, &stay_awake}, &runtime, &lane};

  const bool job = convert_state.lock_even_if_poisoned()->job.has_value();
  window::ShellOptions options;
  options.args = args;
  options.handler = command_handler(host);
  options.hidden_window = hidden;
  options.job = job;
  options.page_lost = [](const std::string& what, const std::shared_ptr<AppHandle>& app) {
    // A job whose page is gone can only say so; an editor keeps its window.
    end_unfinished_job(app.get(), convert_state, app_state, what);
  };
  options.account_site = [] {
    auto site = get_setting("accountSite");
    return site ? *site : json::Value();
  };
  options.package_managed = [] { return package_managed(); };
  options.setup = [](const std::shared_ptr<AppHandle>& app) {
    store_app_handle(app);
    // Every save from now on carries the generator text and the saver's name.
    set_document_identity_source([] { return name_for_documents("Deck", window::kVersionText); });
    start_file_watcher(app);
  };
  int status = window::run_application(std::move(options));
  if (job) {
    // The job's result is written before anything else happens, and then
    // the process ends at once: nothing of a shutdown (a command still
    // running, the web engine's own ending) can fail the job or keep its
    // caller waiting once it has its answer.
    if (!job_answered(convert_state)) {
      end_unfinished_job(nullptr, convert_state, app_state, "its window was closed before the job was done");
      status = 1;
    }
    std::fflush(nullptr);
    std::_Exit(status);
  }
  // What the page asked to save before its window closed is written first.
  lane.finish();
  runtime.shutdown();
  return status;
}

}  // namespace
}  // namespace ovra

extern "C" {

const char ovradeck_window_build[] = OVRA_WINDOW_MODULE_BUILD;

int ovradeck_window_main(ovra::WindowStart* start) {
  return ovra::run_window_modes(*start->args, std::move(*start->convert));
}
}
