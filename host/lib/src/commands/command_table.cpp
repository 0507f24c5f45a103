// The row of every command, in ascending order of the names. A new command
// is one row here, in its place by name. To wire a body that has landed:
// turn its row from `waiting<...>` into `wired<body, ...>` with the same
// parameters, the body taking them in the row's order, and delete its name
// from host/lib/commands_waiting.txt.
#include <algorithm>
#include <iterator>
#include <vector>

#include "command_params.h"
#include "ovra/about_info.h"
#include "ovra/actions.h"
#include "ovra/app_state.h"
#include "ovra/asset_import.h"
#include "ovra/command_table.h"
#include "ovra/convert_commands.h"
#include "ovra/convert_job.h"
#include "ovra/deck_data.h"
#include "ovra/deck_file.h"
#include "ovra/deck_metadata.h"
#include "ovra/deck_open.h"
#include "ovra/deck_records.h"
#include "ovra/export_save.h"
#include "ovra/family_prefs.h"
#include "ovra/file_watch.h"
#include "ovra/kept_account.h"
#include "ovra/launch_path.h"
#include "ovra/library_model.h"
#include "ovra/narration_commands.h"
#include "ovra/open_address.h"
#include "ovra/open_dialogs.h"
#include "ovra/origin_copy.h"
#include "ovra/package_managed.h"
#include "ovra/pptx_import_command.h"
#include "ovra/platform/keep_awake.h"
#include "ovra/platform/opener.h"
#include "ovra/recent_files.h"
#include "ovra/save_as.h"
#include "ovra/screenshot_commands.h"
#include "ovra/settings.h"
#include "ovra/slide_commands.h"
#include "ovra/slide_list_commands.h"
#include "ovra/show_setup.h"
#include "ovra/sign_in_commands.h"
#include "ovra/stay_awake.h"
#include "ovra/titlebar.h"
#include "ovra/user_press.h"
#include "ovra/user_templates.h"

namespace ovra {

namespace {

using namespace params;

constexpr CommandRuns S = CommandRuns::sync;
constexpr CommandRuns A = CommandRuns::async;

// One list of comments per slide of the exported file, in slide order.
using CommentLists = std::vector<std::vector<Out>>;

// ---- Answers that need no body of another subsystem ------------------------

// can_update_in_place and titlebar_default.
bool always_true() { return true; }

// There is no quarantine mark to clear outside macOS.
std::string quarantine_answer(AppHandle&) { return "not macOS"; }

// The same record on every call. No button pictures are supplied here, so
// an integrated caption draws its own, in the usual order.
json::OrderedValue titlebar_appearance_record() {
  json::OrderedValue r = json::OrderedValue::object();
  r["platform"] = "linux";
  r["style"] = "system";
  r["layout"] = ":minimize,maximize,close";
  r["icons"] = json::OrderedValue::object();
  r["cornerRadius"] = 0u;
  return r;
}

// ---- Bodies whose signatures differ from their rows ------------------------

// The settings store is process-wide, so the application handle carries
// nothing it needs.
Result<json::Value> get_setting_body(AppHandle&, std::string key) { return get_setting(key); }

Result<json::Value> set_setting_body(AppHandle&, std::string key, json::Value value) {
  return set_setting(key, value);
}

Result<json::Value> name_in_documents_preview_body(AppHandle&) { return name_in_documents_preview(); }

std::optional<std::string> launch_refusal_body() { return launch_refusal(collect_args()); }

// The bodies below have two forms each; these pick the one that grants in
// the application state.
std::optional<std::string> get_initial_path_body(AppStateLock& state) {
  return get_initial_path(collect_args(), state);
}

Result<std::optional<std::string>> open_presentation_dialog_body(AppHandle& app, AppStateLock& state) {
  return open_presentation_dialog(app, state);
}

Result<std::optional<std::string>> open_folder_dialog_body(AppHandle& app, AppStateLock& state) {
  return open_folder_dialog(app, state);
}

// The deck bodies take the state first and answer the deck's summary.
Result<JsonText> load_presentation_body(std::string folder, AppStateLock& state) {
  auto info = load_presentation(state, folder);
  if (!info) return info.failure();
  return JsonText{write_presentation_info_reply(*info)};
}

Result<JsonText> create_scratch_presentation_body(std::optional<std::string> title, AppStateLock& state) {
  auto info = create_scratch_presentation(state, title);
  if (!info) return info.failure();
  return JsonText{write_presentation_info_reply(*info)};
}

// Deck metadata, slide information and data files.
Status update_manifest_metadata_body(std::optional<std::string> title, std::optional<std::string> description,
                                     std::optional<std::string> author_name,
                                     std::optional<std::vector<std::string>> tags, std::optional<Theme> theme,
                                     AppStateLock& state) {
  return update_manifest_metadata(
      state, {std::move(title), std::move(description), std::move(author_name), std::move(tags), std::move(theme)});
}

Result<JsonText> get_show_setup_body(AppStateLock& state) {
  auto reply = get_show_setup(state);
  if (!reply) return reply.failure();
  return JsonText{std::move(*reply)};
}

// Show timing and narration: the bodies take the state first.
Status set_slide_cue_body(uint64_t index, std::optional<double> seconds, AppStateLock& state) {
  return set_slide_cue(state, index, seconds);
}
Status set_slide_cue_end_body(uint64_t index, std::optional<double> seconds, AppStateLock& state) {
  return set_slide_cue_end(state, index, seconds);
}
Status set_slide_advance_body(uint64_t index, std::optional<std::string> mode, std::optional<double> seconds,
                              AppStateLock& state) {
  return set_slide_advance(state, index, mode, seconds);
}
Status set_slide_duration_body(uint64_t index, double seconds, AppStateLock& state) {
  return set_slide_duration(state, index, seconds);
}
Status set_show_setup_body(bool loop_show, std::string advance, std::optional<double> advance_seconds,
                           AppStateLock& state) {
  return set_show_setup(state, loop_show, advance, advance_seconds);
}
Result<JsonText> get_narration_body(AppStateLock& state) {
  auto reply = get_narration(state);
  if (!reply) return reply.failure();
  return JsonText{std::move(*reply)};
}
Status set_narration_body(std::string file, std::optional<double> duration_seconds, AppStateLock& state) {
  return set_narration(state, file, duration_seconds);
}
Status set_narration_autoplay_body(bool autoplay, AppStateLock& state) {
  return set_narration_autoplay(state, autoplay);
}
Result<std::string> save_recording_body(Bytes bytes, std::string ext, AppStateLock& state) {
  return save_recording(state, bytes, ext);
}
Result<std::vector<std::optional<uint32_t>>> narration_slide_lengths_body(AppStateLock& state) {
  return narration_slide_lengths(state);
}

Result<JsonText> get_slide_info_body(uint64_t index, AppStateLock& state) {
  auto info = get_slide_info(state, index);
  if (!info) return info.failure();
  return JsonText{write_slide_info_reply(*info)};
}

Result<std::vector<std::string>> list_assets_body(std::string kind, AppStateLock& state) {
  return list_assets(state, kind);
}

Result<std::string> read_data_file_body(std::string name, AppStateLock& state) {
  return read_data_file(state, name);
}

Result<std::string> write_data_file_body(std::optional<std::string> name, std::string text, AppStateLock& state) {
  return write_data_file(state, name, text);
}

// The conversion bodies answer JSON text they built themselves.
Result<std::optional<JsonText>> convert_job_body(SharedState<ConvertState>& convert, AppStateLock& state) {
  auto job = convert_job(convert, state);
  if (!job) return job.failure();
  if (!*job) return std::optional<JsonText>();
  return std::optional<JsonText>(JsonText{std::move(**job)});
}

Status convert_done_body(AppHandle& app, SharedState<ConvertState>& convert, Outcome outcome) {
  return convert_done(app, convert, outcome);
}

// The recent and template lists live in the user's data folder, not in the
// application handle; their replies are the list records' own JSON.
Status add_recent_file_body(AppHandle&, AppStateLock& state, std::string path, std::string title) {
  return add_recent_file(state, path, title);
}

JsonText get_recent_files_body(AppHandle&) { return JsonText{write_recent_entries_json(get_recent_files())}; }

Status open_recent_body(AppHandle&, AppStateLock& state, std::string path) { return open_recent(state, path); }

Status remove_recent_file_body(AppHandle&, std::string path) { return remove_recent_file(path); }

JsonText list_user_templates_body(AppHandle&) { return JsonText{write_user_templates_json(list_user_templates())}; }

Result<JsonText> save_user_template_body(AppHandle&, std::string name, std::string html) {
  auto made = save_user_template(name, html);
  if (!made) return made.failure();
  return JsonText{write_user_template_json(*made)};
}

Status delete_user_template_body(AppHandle&, std::string id) { return delete_user_template(id); }

Status cache_platform_templates_body(AppHandle&, std::string payload) { return cache_platform_templates(payload); }

std::optional<std::string> cached_platform_templates_body(AppHandle&) { return cached_platform_templates(); }

Result<JsonText> prepare_origin_save_body(AppStateLock& state) {
  auto made = prepare_origin_save(state);
  if (!made) return made.failure();
  return JsonText{write_origin_save_reply(*made)};
}

// The watch commands act on the process-wide watcher once start-up runs it.
Status file_watch_body(AppStateLock& state, std::string id) { return file_watch(running_file_watcher(), state, id); }
Status file_unwatch_body(std::string id) { return file_unwatch(running_file_watcher(), id); }
Status file_check_body(std::string id) { return file_check(running_file_watcher(), id); }
Status file_keep_body(std::string id) { return file_keep(running_file_watcher(), id); }

// The system's services: the desktop's opener and its keep-awake request.
// A slide's link opens only after a real press in the window (the
// window layer notes it); a slide's own script cannot make one.
Status open_external_body(std::string url) {
  if (!actions::is_valid("url:" + url)) return fail("That address is not one a link may open");
  if (!user_press_gate().take(UserPressGate::Clock::now()))
    return fail("A link opens only when it is clicked in the slide");
  return open_external(platform::system_opener(), url);
}
Status open_in_browser_body(std::string url) { return open_in_browser(platform::system_opener(), url); }
Status reveal_in_folder_body(AppStateLock& state) { return reveal_in_folder(state, platform::system_opener()); }
Result<bool> set_stay_awake_body(bool on, SharedState<StayAwake>& state) {
  return set_stay_awake(state, platform::system_keep_awake(), on);
}

// Screenshots: the desktop's own capture, the clock's own time.
Result<json::OrderedValue> screenshot_sources_body(TaskRuntime& runtime) {
  return screenshot_sources(runtime, platform::system_screen_capture);
}
Result<std::string> screenshot_take_body(WindowHandle& window, std::string kind, uint32_t id, TaskRuntime& runtime) {
  return screenshot_take(runtime, window, kind, id, platform::system_screen_capture, kScreenSettle);
}
Result<std::string> save_screenshot_body(AppHandle&, AppStateLock& state, std::string data_url) {
  return save_screenshot(state, data_url, std::chrono::system_clock::now());
}

json::OrderedValue about_info_body(AppHandle& app) {
  return about_info_reply(about_info("Deck", app.app_version(), app.shell_version()));
}

// Slide documents: the records answer in their reply forms.
Result<JsonText> get_slide_raw_body(uint64_t index, AppStateLock& state) {
  auto info = get_slide_raw(state, index);
  if (!info) return info.failure();
  return JsonText{write_slide_raw_info_reply(*info)};
}

Status save_slide_body(uint64_t index, std::string html, std::string title, std::optional<std::string> notes,
                       std::optional<std::string> transition, std::optional<std::string> effects_css,
                       std::optional<bool> transition_edited, AppStateLock& state) {
  return save_slide(state, {index, std::move(html), std::move(title), std::move(notes), std::move(transition),
                            std::move(effects_css), transition_edited.value_or(false)});
}

Result<std::string> inline_slide_images_body(std::string html, std::optional<uint64_t> index, AppStateLock& state) {
  return inline_slide_images(state, html, index);
}

Result<JsonText> get_deck_fields_body(AppStateLock& state) {
  auto fields = get_deck_fields(state);
  if (!fields) return fields.failure();
  return JsonText{write_deck_fields_json(*fields)};
}

Status set_deck_fields_body(DeckFields fields, AppStateLock& state) { return set_deck_fields(state, fields); }

Result<std::optional<JsonText>> get_slide_size_body(AppStateLock& state) {
  auto size = get_slide_size(state);
  if (!size) return size.failure();
  if (!*size) return std::optional<JsonText>();
  return std::optional<JsonText>(JsonText{write_slide_size_json(**size)});
}

Status set_slide_size_body(SlideSize size, AppStateLock& state) { return set_slide_size(state, size); }

Result<std::string> get_slide_body(uint64_t index, AppStateLock& state) { return get_slide(state, index); }

Result<bool> get_slide_hide_fields_body(uint64_t index, AppStateLock& state) {
  return get_slide_hide_fields(state, index);
}

Result<bool> set_slide_hide_fields_body(uint64_t index, bool hide, AppStateLock& state) {
  return set_slide_hide_fields(state, index, hide);
}

Status save_global_css_body(std::string css, AppStateLock& state) { return save_global_css(state, css); }

// Slide list, comments and facilitator slides.
Result<uint64_t> add_slide_body(int32_t after, std::string html, std::string title, AppStateLock& state) {
  return add_slide(state, after, html, title);
}
Status delete_slide_body(uint64_t index, AppStateLock& state) { return delete_slide(state, index); }
Result<uint64_t> duplicate_slide_body(uint64_t index, AppStateLock& state) { return duplicate_slide(state, index); }
Status reorder_slides_body(std::vector<uint64_t> order, AppStateLock& state) { return reorder_slides(state, order); }
Result<bool> set_slide_hidden_body(uint64_t index, bool hidden, AppStateLock& state) {
  return set_slide_hidden(state, index, hidden);
}
Result<std::optional<std::string>> set_slide_section_body(uint64_t index, std::optional<std::string> name,
                                                          AppStateLock& state) {
  return set_slide_section(state, index, name);
}
Result<std::string> ensure_slide_id_body(uint64_t index, AppStateLock& state) { return ensure_slide_id(state, index); }

Result<JsonText> get_comments_body(uint64_t index, AppStateLock& state) {
  auto comments = get_comments(state, index);
  if (!comments) return comments.failure();
  std::string out = "[";
  for (size_t i = 0; i < comments->size(); ++i) {
    if (i) out += ',';
    serialize_comment((*comments)[i], out);
  }
  return JsonText{out + "]"};
}

Result<JsonText> add_comment_body(uint64_t index, std::string author, std::string text,
                                  std::optional<std::string> reply_to, AppStateLock& state) {
  auto made = add_comment(state, index, author, text, reply_to);
  if (!made) return made.failure();
  return JsonText{write_comment_reply(*made)};
}

Status update_comment_body(uint64_t index, std::string id, std::optional<bool> resolved, std::optional<bool> remove,
                           AppStateLock& state) {
  return update_comment(state, index, id, resolved, remove);
}

Result<std::string> create_facilitator_slide_body(uint64_t index, AppStateLock& state) {
  return create_facilitator_slide(state, index);
}

Result<std::optional<JsonText>> get_facilitator_slide_raw_body(uint64_t index, AppStateLock& state) {
  auto info = get_facilitator_slide_raw(state, index);
  if (!info) return info.failure();
  if (!*info) return std::optional<JsonText>();
  return std::optional<JsonText>(JsonText{write_slide_raw_info_reply(**info)});
}

Status save_facilitator_slide_body(uint64_t index, std::string html, AppStateLock& state) {
  return save_facilitator_slide(state, index, html);
}

Status remove_facilitator_slide_body(uint64_t index, AppStateLock& state) {
  return remove_facilitator_slide(state, index);
}

Result<std::optional<std::string>> get_facilitator_slide_body(uint64_t index, AppStateLock& state) {
  return get_facilitator_slide(state, index);
}

// ---- The rows -----------------------------------------------------------------

constexpr CommandRow kRows[] = {
    wired<about_info_body, App>("about_info", S),
    wired<account_destinations, Runtime>("account_destinations", A),
    wired<account_exchange, Runtime, Text<"code">, Text<"verifier">>("account_exchange", A),
    wired<account_sign_out, Runtime>("account_sign_out", A),
    wired<account_signed_in>("account_signed_in", S),
    wired<account_whoami, Runtime>("account_whoami", A),
    wired<add_comment_body, Index<"index">, Text<"author">, Text<"text">, OptionalText<"replyTo">, Deck>("add_comment", S),
    wired<add_library_model, Text<"id">, Deck>("add_library_model", S),
    waiting<ByteList<"data">, OptionalF32<"autoAdvanceSeconds">, Deck>("add_pdf_presentation_features", S),
    waiting<ByteList<"data">, Record<"comments", CommentLists>>("add_pptx_comments", S),
    waiting<ByteList<"data">, OptionalTextEntries<"transitions">, OptionalSmallEntries<"advanceMs">>("add_pptx_transitions", S),
    wired<add_recent_file_body, App, Deck, Text<"path">, Text<"title">>("add_recent_file", S),
    wired<add_slide_body, Signed<"afterIndex">, Text<"html">, Text<"title">, Deck>("add_slide", S),
    wired<await_sign_in, SignIn, Runtime>("await_sign_in", A),
    wired<begin_sign_in, SignIn>("begin_sign_in", A),
    wired<cache_platform_templates_body, App, Text<"payload">>("cache_platform_templates", S),
    wired<cached_platform_templates_body, App>("cached_platform_templates", S),
    wired<always_true>("can_update_in_place", S),
    wired<cancel_sign_in, SignIn>("cancel_sign_in", S),
    waiting<App, Deck>("choose_export_folder", A),
    wired<cleanup_scratch, Deck>("cleanup_scratch", S),
    wired<clear_import_source, Deck>("clear_import_source", S),
    wired<quarantine_answer, App>("clear_macos_quarantine", S),
    wired<clear_narration, Deck>("clear_narration", S),
    wired<convert_done_body, App, Convert, Record<"outcome", Outcome>>("convert_done", S),
    wired<convert_job_body, Convert, Deck>("convert_job", S),
    wired<convert_save_deck, Convert, Deck>("convert_save_deck", S),
    wired<create_facilitator_slide_body, Index<"index">, Deck>("create_facilitator_slide", S),
    wired<create_scratch_presentation_body, OptionalText<"title">, Deck>("create_scratch_presentation", S),
    wired<deck_file, Deck>("deck_file", S),
    wired<deck_origin, Deck>("deck_origin", S),
    wired<delete_slide_body, Index<"index">, Deck>("delete_slide", S),
    wired<delete_user_template_body, App, Text<"id">>("delete_user_template", S),
    wired<duplicate_slide_body, Index<"index">, Deck>("duplicate_slide", S),
    wired<ensure_slide_id_body, Index<"index">, Deck>("ensure_slide_id", S),
    waiting<App, Deck>("export_narration", A),
    waiting<Text<"destination">, Deck>("export_to_folder", S),
    wired<file_check_body, Text<"id">>("file_check", S),
    wired<file_keep_body, Text<"id">>("file_keep", S),
    wired<file_unwatch_body, Text<"id">>("file_unwatch", S),
    wired<file_watch_body, Deck, Text<"id">>("file_watch", S),
    wired<get_comments_body, Index<"index">, Deck>("get_comments", S),
    wired<get_deck_fields_body, Deck>("get_deck_fields", S),
    wired<get_facilitator_slide_body, Index<"index">, Deck>("get_facilitator_slide", S),
    wired<get_facilitator_slide_raw_body, Index<"index">, Deck>("get_facilitator_slide_raw", S),
    wired<get_global_css, Deck>("get_global_css", S),
    wired<get_initial_path_body, Deck>("get_initial_path", S),
    wired<get_narration_body, Deck>("get_narration", S),
    wired<get_recent_files_body, App>("get_recent_files", S),
    wired<get_setting_body, App, Text<"key">>("get_setting", S),
    wired<get_show_setup_body, Deck>("get_show_setup", S),
    wired<get_slide_body, Index<"index">, Deck>("get_slide", S),
    wired<get_slide_hide_fields_body, Index<"index">, Deck>("get_slide_hide_fields", S),
    wired<get_slide_ids, Deck>("get_slide_ids", S),
    wired<get_slide_info_body, Index<"index">, Deck>("get_slide_info", S),
    wired<get_slide_raw_body, Index<"index">, Deck>("get_slide_raw", S),
    wired<get_slide_size_body, Deck>("get_slide_size", S),
    wired<get_theme_css, Deck>("get_theme_css", S),
    wired<get_total_slides, Deck>("get_total_slides", S),
    wired<import_asset, App, Text<"kind">, Deck>("import_asset", A),
    wired<import_csv, App, Deck>("import_csv", A),
    wired<import_image, App, Deck>("import_image", A),
    wired<import_pptx, App, Deck, OptionalText<"path">>("import_pptx", A),
    wired<import_source_bytes, Deck>("import_source_bytes", S),
    wired<inline_slide_images_body, Text<"html">, OptionalIndex<"index">, Deck>("inline_slide_images", S),
    waiting<Deck, ByteList<"data">, IndexList<"slides">>("keep_pptx_source", S),
    wired<keeps_pptx_source, Deck>("keeps_pptx_source", S),
    wired<launch_refusal_body>("launch_refusal", S),
    wired<list_assets_body, Text<"kind">, Deck>("list_assets", S),
    wired<list_data_files, Deck>("list_data_files", S),
    wired<list_model_library>("list_model_library", S),
    wired<list_user_templates_body, App>("list_user_templates", S),
    wired<load_presentation_body, Text<"folder">, Deck>("load_presentation", S),
    wired<name_in_documents_get>("name_in_documents_get", S),
    wired<name_in_documents_preview_body, App>("name_in_documents_preview", S),
    wired<name_in_documents_set, Flag<"on">>("name_in_documents_set", S),
    wired<narration_slide_lengths_body, Deck>("narration_slide_lengths", S),
    wired<open_external_body, Text<"url">>("open_external", S),
    wired<open_folder_dialog_body, App, Deck>("open_folder_dialog", A),
    wired<open_in_browser_body, Text<"url">>("open_in_browser", S),
    wired<open_presentation_dialog_body, App, Deck>("open_presentation_dialog", A),
    wired<open_recent_body, App, Deck, Text<"path">>("open_recent", S),
    wired<static_cast<bool (*)()>(package_managed)>("package_managed", S),
    waiting<>("pdf_text_font", S),
    wired<prepare_origin_save_body, Deck>("prepare_origin_save", S),
    wired<read_data_file_body, Text<"name">, Deck>("read_data_file", S),
    wired<read_narration_bytes, Deck>("read_narration_bytes", S),
    wired<remove_facilitator_slide_body, Index<"index">, Deck>("remove_facilitator_slide", S),
    wired<remove_recent_file_body, App, Text<"path">>("remove_recent_file", S),
    wired<reorder_slides_body, IndexList<"newOrder">, Deck>("reorder_slides", S),
    wired<reveal_in_folder_body, Deck>("reveal_in_folder", S),
    wired<save_as_odsl, App, Deck>("save_as_odsl", A),
    wired<save_export_file, App, ByteList<"data">, Text<"defaultName">, Text<"filterName">, TextList<"filterExt">>(
        "save_export_file", A),
    wired<save_facilitator_slide_body, Index<"index">, Text<"html">, Deck>("save_facilitator_slide", S),
    wired<save_global_css_body, Text<"css">, Deck>("save_global_css", S),
    wired<save_presentation, Deck>("save_presentation", S),
    wired<save_recording_body, ByteList<"bytes">, Text<"ext">, Deck>("save_recording", S),
    wired<save_screenshot_body, App, Deck, Text<"dataUrl">>("save_screenshot", S),
    wired<save_slide_body, Index<"index">, Text<"html">, Text<"title">, OptionalText<"notes">, OptionalText<"transition">, OptionalText<"effectsCss">, OptionalFlag<"transitionEdited">, Deck>("save_slide", S),
    wired<save_user_template_body, App, Text<"name">, Text<"html">>("save_user_template", S),
    wired<screenshot_sources_body, Runtime>("screenshot_sources", A),
    wired<screenshot_take_body, Window, Text<"kind">, Small<"id">, Runtime>("screenshot_take", A),
    wired<set_deck_fields_body, Record<"fields", DeckFields>, Deck>("set_deck_fields", S),
    wired<set_narration_body, Text<"file">, OptionalNumber<"durationSeconds">, Deck>("set_narration", S),
    wired<set_narration_autoplay_body, Flag<"autoplay">, Deck>("set_narration_autoplay", S),
    wired<set_setting_body, App, Text<"key">, AnyValue<"value">>("set_setting", S),
    wired<set_show_setup_body, Flag<"loopShow">, Text<"advance">, OptionalNumber<"advanceSeconds">, Deck>("set_show_setup", S),
    wired<set_slide_advance_body, Index<"index">, OptionalText<"mode">, OptionalNumber<"seconds">, Deck>("set_slide_advance", S),
    wired<set_slide_cue_body, Index<"index">, OptionalNumber<"seconds">, Deck>("set_slide_cue", S),
    wired<set_slide_cue_end_body, Index<"index">, OptionalNumber<"seconds">, Deck>("set_slide_cue_end", S),
    wired<set_slide_duration_body, Index<"index">, Number<"seconds">, Deck>("set_slide_duration", S),
    wired<set_slide_hidden_body, Index<"index">, Flag<"hidden">, Deck>("set_slide_hidden", S),
    wired<set_slide_hide_fields_body, Index<"index">, Flag<"hide">, Deck>("set_slide_hide_fields", S),
    wired<set_slide_section_body, Index<"index">, OptionalText<"name">, Deck>("set_slide_section", S),
    wired<set_slide_size_body, Record<"size", SlideSize>, Deck>("set_slide_size", S),
    wired<set_stay_awake_body, Flag<"on">, KeepAwake>("set_stay_awake", S),
    wired<titlebar_appearance_record>("titlebar_appearance", S),
    wired<always_true>("titlebar_default", S),
    wired<titlebar_install, Window>("titlebar_install", S),
    wired<titlebar_max_hovered>("titlebar_max_hovered", S),
    wired<titlebar_set_max_button, Window, Number<"x">, Number<"y">, Number<"width">, Number<"height">>(
        "titlebar_set_max_button", S),
    wired<update_comment_body, Index<"index">, Text<"id">, OptionalFlag<"resolved">, OptionalFlag<"delete">, Deck>("update_comment", S),
    wired<update_manifest_metadata_body, OptionalText<"title">, OptionalText<"description">, OptionalText<"authorName">, OptionalTextList<"tags">, OptionalRecord<"theme", Theme>, Deck>("update_manifest_metadata", S),
    wired<write_data_file_body, OptionalText<"name">, Text<"text">, Deck>("write_data_file", S),
    waiting<Deck, Text<"path">, ByteList<"data">>("write_granted_export", S),
};

constexpr bool names_ascend() {
  for (size_t i = 1; i < std::size(kRows); ++i) {
    if (!(kRows[i - 1].name < kRows[i].name)) return false;
  }
  return true;
}
static_assert(names_ascend(), "the lookup needs the names in ascending order, each once");

}  // namespace

std::span<const CommandRow> command_rows() { return kRows; }

const CommandRow* find_command(std::string_view name) {
  auto it = std::lower_bound(std::begin(kRows), std::end(kRows), name,
                             [](const CommandRow& c, std::string_view n) { return c.name < n; });
  if (it == std::end(kRows) || it->name != name) return nullptr;
  return &*it;
}

std::string waiting_sentence(std::string_view command) {
  return "The command " + std::string(command) + " is not built into this version of OvraDeck yet.";
}

std::string params::not_managed(const Invocation& in, std::string_view field) {
  return "state not managed for field `" + std::string(field) + "` on command `" + in.call.name +
         "`. Register the state in the HostStates handed to the command layer at start-up, "
         "before the window event loop runs.";
}

Result<AppHandle*> params::App::take(Invocation& in) {
  if (!in.call.app) return fail("the shell supplied no application handle for command `" + in.call.name + "`");
  return in.call.app.get();
}

Result<TaskRuntime*> params::Runtime::take(Invocation& in) {
  if (!in.host.runtime) return fail("the async runtime is not running for command `" + in.call.name + "`");
  return in.host.runtime;
}

Result<WindowHandle*> params::Window::take(Invocation& in) {
  if (!in.call.window) return fail("the shell supplied no calling window for command `" + in.call.name + "`");
  return in.call.window.get();
}

}  // namespace ovra
