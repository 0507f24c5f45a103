// The window module: the editor and conversion modes, with the shared
// states in their order, the command handler, the window shell and its
// event loop. The executable loads it only when a window is needed.
#include <cstdio>

#include "ovra/app_handle_cell.h"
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

  window::ShellOptions options;
  options.args = args;
  options.handler = command_handler(host);
  options.hidden_window = hidden;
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
