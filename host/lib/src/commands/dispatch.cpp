#include "ovra/dispatch.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ovra/command_table.h"

namespace ovra {

namespace {

constexpr CommandRuns S = CommandRuns::sync;
constexpr CommandRuns A = CommandRuns::async;

// Every host command, in ascending byte order for the lookup. Asynchronous
// ones show a dialog, wait for the network or the sign-in listener, or
// capture the screen.
constexpr std::array<CommandName, 125> kCommands = {{
    {"about_info", S},
    {"account_destinations", A},
    {"account_exchange", A},
    {"account_sign_out", A},
    {"account_signed_in", S},
    {"account_whoami", A},
    {"add_comment", S},
    {"add_library_model", S},
    {"add_pdf_presentation_features", S},
    {"add_pptx_comments", S},
    {"add_pptx_transitions", S},
    {"add_recent_file", S},
    {"add_slide", S},
    {"await_sign_in", A},
    {"begin_sign_in", A},
    {"cache_platform_templates", S},
    {"cached_platform_templates", S},
    {"can_update_in_place", S},
    {"cancel_sign_in", S},
    {"choose_export_folder", A},
    {"cleanup_scratch", S},
    {"clear_import_source", S},
    {"clear_macos_quarantine", S},
    {"clear_narration", S},
    {"convert_done", S},
    {"convert_job", S},
    {"convert_save_deck", S},
    {"create_facilitator_slide", S},
    {"create_scratch_presentation", S},
    {"deck_file", S},
    {"deck_origin", S},
    {"delete_slide", S},
    {"delete_user_template", S},
    {"duplicate_slide", S},
    {"ensure_slide_id", S},
    {"export_narration", A},
    {"export_to_folder", S},
    {"file_check", S},
    {"file_keep", S},
    {"file_unwatch", S},
    {"file_watch", S},
    {"get_comments", S},
    {"get_deck_fields", S},
    {"get_facilitator_slide", S},
    {"get_facilitator_slide_raw", S},
    {"get_global_css", S},
    {"get_initial_path", S},
    {"get_narration", S},
    {"get_recent_files", S},
    {"get_setting", S},
    {"get_show_setup", S},
    {"get_slide", S},
    {"get_slide_hide_fields", S},
    {"get_slide_ids", S},
    {"get_slide_info", S},
    {"get_slide_raw", S},
    {"get_slide_size", S},
    {"get_theme_css", S},
    {"get_total_slides", S},
    {"import_asset", A},
    {"import_csv", A},
    {"import_image", A},
    {"import_pptx", A},
    {"import_source_bytes", S},
    {"inline_slide_images", S},
    {"keep_pptx_source", S},
    {"keeps_pptx_source", S},
    {"launch_refusal", S},
    {"list_assets", S},
    {"list_data_files", S},
    {"list_model_library", S},
    {"list_user_templates", S},
    {"load_presentation", S},
    {"name_in_documents_get", S},
    {"name_in_documents_preview", S},
    {"name_in_documents_set", S},
    {"narration_slide_lengths", S},
    {"open_external", S},
    {"open_folder_dialog", A},
    {"open_in_browser", S},
    {"open_presentation_dialog", A},
    {"open_recent", S},
    {"package_managed", S},
    {"pdf_text_font", S},
    {"prepare_origin_save", S},
    {"read_data_file", S},
    {"read_narration_bytes", S},
    {"remove_facilitator_slide", S},
    {"remove_recent_file", S},
    {"reorder_slides", S},
    {"reveal_in_folder", S},
    {"save_as_odsl", A},
    {"save_export_file", A},
    {"save_facilitator_slide", S},
    {"save_global_css", S},
    {"save_presentation", S},
    {"save_recording", S},
    {"save_screenshot", S},
    {"save_slide", S},
    {"save_user_template", S},
    {"screenshot_sources", A},
    {"screenshot_take", A},
    {"set_deck_fields", S},
    {"set_narration", S},
    {"set_narration_autoplay", S},
    {"set_setting", S},
    {"set_show_setup", S},
    {"set_slide_advance", S},
    {"set_slide_cue", S},
    {"set_slide_cue_end", S},
    {"set_slide_duration", S},
    {"set_slide_hidden", S},
    {"set_slide_hide_fields", S},
    {"set_slide_section", S},
    {"set_slide_size", S},
    {"set_stay_awake", S},
    {"titlebar_appearance", S},
    {"titlebar_default", S},
    {"titlebar_install", S},
    {"titlebar_max_hovered", S},
    {"titlebar_set_max_button", S},
    {"update_comment", S},
    {"update_manifest_metadata", S},
    {"write_data_file", S},
    {"write_granted_export", S},
}};

constexpr bool names_ascend() {
  for (size_t i = 1; i < kCommands.size(); ++i) {
    if (!(kCommands[i - 1].name < kCommands[i].name)) return false;
  }
  return true;
}
static_assert(names_ascend(), "the lookup needs the names in ascending order, each once");
static_assert(std::count_if(kCommands.begin(), kCommands.end(),
                            [](const CommandName& c) { return c.runs == CommandRuns::async; }) == 18);

class CommandTask final : public TaskRuntime::Task {
 public:
  CommandTask(CommandCall call, const CommandHost& host, HandlerFn handler)
      : call_(std::move(call)), host_(host), handler_(handler) {}
  void run(uint64_t id) override { run_handler(handler_, call_, host_, id); }
  void cancel(uint64_t id) override {
    if (call_.reply) call_.reply->reject(task_cancelled_text(id));
  }

 private:
  CommandCall call_;
  // A copy: the task may outlive the caller's host value.
  CommandHost host_;
  HandlerFn handler_;
};

}  // namespace

std::span<const CommandName> command_names() { return kCommands; }

const CommandName* find_command(std::string_view name) {
  auto it = std::lower_bound(kCommands.begin(), kCommands.end(), name,
                             [](const CommandName& c, std::string_view n) { return c.name < n; });
  if (it == kCommands.end() || it->name != name) return nullptr;
  return &*it;
}

void run_handler(HandlerFn handler, CommandCall& call, const CommandHost& host, uint64_t task_id) {
  std::optional<Reply> reply;
  std::string what;
  try {
    Invocation in{call, host, task_id};
    reply = handler(in);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "not a standard exception";
  }
  if (!reply) {
    // The body's lock guard has unwound by now and marked its state.
    std::string sentence = task_id ? task_panicked_text(task_id) : "command " + call.name + " panicked";
    std::fprintf(stderr, "[ovradeck:warn] %s (%s): %s\n", sentence.c_str(), call.name.c_str(), what.c_str());
    reply = Reply::reject(std::move(sentence));
  }
  // Outside the try: a channel that throws must not be answered twice.
  if (call.reply) std::move(*reply).send(*call.reply);
}

void spawn_command_task(CommandCall&& call, const CommandHost& host, HandlerFn handler) {
  if (!host.runtime) {
    if (call.reply) {
      call.reply->reject("the async runtime is not running, so command " + call.name + " could not start");
    }
    return;
  }
  host.runtime->spawn(std::make_unique<CommandTask>(std::move(call), host, handler));
}

bool dispatch_command(CommandCall&& call, const CommandHost& host) {
  const CommandName* command = find_command(call.name);
  if (!command) return false;
  const HandlerRow& row = handler_rows()[static_cast<size_t>(command - kCommands.data())];
  assert(row.name == command->name);
  if (command->runs == CommandRuns::async) {
    spawn_command_task(std::move(call), host, row.run);
  } else {
    run_handler(row.run, call, host, 0);
  }
  return true;
}

CommandHandler command_handler(const CommandHost& host) {
  return [&host](CommandCall&& call) { return dispatch_command(std::move(call), host); };
}

}  // namespace ovra
