// The row of every command, in ascending order of the names. A new command
// is one row here, in its place by name: `wired<body, ...>` with its
// parameters, the body taking them in the row's order.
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
#include "ovra/export_folder.h"
#include "ovra/export_save.h"
#include "ovra/pdf_presentation.h"
#include "ovra/pdf_text_font.h"
#include "ovra/family_prefs.h"
#include "ovra/file_watch.h"
#include "ovra/kept_account.h"
#include "ovra/launch_path.h"
#include "ovra/library_model.h"
#include "ovra/narration_commands.h"
#include "ovra/narration_export.h"
#include "ovra/open_address.h"
#include "ovra/open_dialogs.h"
#include "ovra/origin_copy.h"
#include "ovra/package_managed.h"
#include "ovra/page_picture.h"
#include "ovra/pptx_import_command.h"
#include "ovra/pptx_export_passes.h"
#include "ovra/pptx_keep_command.h"
#include "ovra/platform/keep_awake.h"
#include "ovra/platform/opener.h"
#include "ovra/recent_files.h"
#include "ovra/record_replies.h"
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

// An S row runs on the calling thread, unless it takes `Deck` and the host has a deck lane; then
// it queues there behind the deck commands pushed before it.
constexpr CommandRuns S = CommandRuns::sync;
// An A row becomes a task on the runtime, and is rejected when the host has none, even if its
// parameters don't name `Runtime`. This choice comes before the one for the deck lane, so an A row
// that takes `Deck` does not queue there: nothing in the dispatch orders it against the S rows,
// and only the state's own lock stands between them.
constexpr CommandRuns A = CommandRuns::async;

// One list of comments per slide of the exported file, in slide order.
using CommentLists = std::vector<std::vector<Out>>;

// ---- Answers that need no body of another subsystem ------------------------

// This copy replaces its own files when an update is installed.
bool updates_in_place() { return true; }

// The page draws the caption unless installing the integrated title bar is
// refused.
bool integrated_title_bar_by_default() { return true; }

// There is no quarantine mark to clear outside macOS.
std::string quarantine_answer() { return "not macOS"; }

// The same record on every call. No button pictures are supplied here, so
// an integrated caption draws its own, in the usual order.
json::OrderedValue titlebar_appearance_record() {
  json::OrderedValue r = json::OrderedValue::object();
  r["platform"] = "linux";
  r["style"] = "system";
  // Names before the colon belong at the left end of the bar and those after it at the right.
  // Nothing stands before the colon here, so all three buttons go to the right, with close
  // outermost.
  r["layout"] = ":minimize,maximize,close";
  // Present but empty, so a reader of the record finds an object with no entries and not a missing
  // key.
  r["icons"] = json::OrderedValue::object();
  r["cornerRadius"] = 0u;
  return r;
}

// ---- Passes over a whole file -------------------------------------------------
//
// Their answer is a file of many megabytes, handed back as a byte buffer (a
// number list of it is four times as long and must be written and read on
// both sides). The PowerPoint passes run on a worker, taking the deck state
// only to keep their file: a pass over a 50 MB package takes a second or
// more, which the window thread must not spend.

// A pass's file: answered as bytes, or with `hold` kept for the write that
// follows and answered as its length, so that it crosses to the page once.
struct PassedFile {
  // Set when the file itself is the answer. `reply_value` looks at whether this is present and not
  // at its size, so a present buffer of zero length is still answered as bytes.
  std::optional<Bytes> bytes;
  // The length in bytes of the file that was kept, used only when `bytes` is absent. The 0 that
  // goes with a present buffer is never sent.
  uint64_t held = 0;
};

// Taken by value so that the buffer can be moved on into the reply; a copy would double the memory
// of a file of many megabytes.
Reply reply_value(PassedFile v) {
  if (v.bytes) return Reply::bytes(std::move(*v.bytes));
  // The qualified name is needed. Inside this unnamed namespace a plain `reply_value` would find
  // the overload above first, and that hides the ones in `ovra` that accept a number.
  return ovra::reply_value(v.held);
}

// The common end of the three passes. The pass has already run when this is entered, since its
// result is an argument, so a pass that failed is answered with its own message and nothing is
// kept. For a 5,000,000 byte result, `hold` true gives an absent `bytes` and `held` 5000000, while
// `hold` false or absent gives the bytes and `held` 0.
Result<PassedFile> passed(Result<Bytes> done, std::optional<bool> hold, AppStateLock& state) {
  if (!done) return done.failure();
  // A `hold` that was not given counts as false, so a caller that doesn't know of the key gets the
  // file back. The deck state is not touched on this path.
  if (!hold.value_or(false)) return PassedFile{std::move(done).value(), 0};
  // Read before the move on the next line; afterwards `done` holds a moved-from buffer, whose size
  // says nothing about the file.
  const uint64_t size = done->size();
  // A file that could not be kept fails the whole command. Otherwise the page would get a length
  // for a file that the following write can't find.
  if (Status kept = hold_export(state, std::move(done).value()); !kept) return kept.failure();
  return PassedFile{std::nullopt, size};
}

// The parameters stand in the order of the row for `add_pptx_transitions`, and a change to one
// must be made in the other. Both lists hold optional entries, so a gap can be written without
// shifting the entries behind it.
Result<PassedFile> transitions_pass(Bytes data, std::vector<std::optional<std::string>> transitions,
                                    std::vector<std::optional<uint32_t>> advance_ms, std::optional<bool> hold,
                                    AppStateLock& state) {
  return passed(add_pptx_transitions(std::move(data), std::move(transitions), std::move(advance_ms)), hold, state);
}

// `comments` is a nested list, for which there is no parameter kind of its own, so its row decodes
// the whole value as one `Record` of type `CommentLists`. That type and the one taken here must
// stay the same.
Result<PassedFile> comments_pass(Bytes data, CommentLists comments, std::optional<bool> hold, AppStateLock& state) {
  return passed(add_pptx_comments(std::move(data), std::move(comments)), hold, state);
}

// Unlike the PowerPoint passes, this one needs the deck state for the work itself. Its row is S
// and takes `Deck`, so it runs in turn with the other deck commands on the lane when there is one.
Result<PassedFile> pdf_features_pass(Bytes data, std::optional<float> auto_advance,
                                     std::optional<std::vector<uint64_t>> slides, std::optional<bool> hold,
                                     AppStateLock& state) {
  // The state is handed over twice, but the uses follow one another: the inner call has returned
  // before `passed` starts and may hand the same state to `hold_export`.
  return passed(add_pdf_presentation_features(std::move(data), auto_advance, std::move(slides), state), hold, state);
}

// Writes an export to a path named by the page. `export_file_given` settles from `data` and `held`
// which file is meant, and both may be absent in the call. The path is not examined here; it goes
// on together with the state to `write_granted_export`.
Result<std::string> granted_export_write(AppStateLock& state, std::string path, std::optional<Bytes> data,
                                         std::optional<bool> held) {
  // A failure here ends the command before the path is used, so no write is begun without a file
  // to put in it.
  auto file = export_file_given(state, std::move(data), held);
  if (!file) return file.failure();
  return write_granted_export(state, std::move(path), std::move(*file));
}

// The form of the export save that asks for the place in a dialog, so it takes the application
// handle and no path. The three filter and name values are only carried through to the dialog. Its
// row is A, as those of the other dialogs are, which keeps the wait for an answer off the calling
// thread.
Result<std::optional<std::string>> export_dialog_save(AppHandle& app, std::optional<Bytes> data, std::optional<bool> held,
                                                      std::string default_name, std::string filter_name,
                                                      std::vector<std::string> filter_ext, AppStateLock& state) {
  // The file is settled before the dialog is shown, so a request that has no usable file fails at
  // once and the user is not asked for a name in vain.
  auto file = export_file_given(state, std::move(data), held);
  if (!file) return file.failure();
  return save_with_dialog(app, std::move(*file), std::move(default_name), std::move(filter_name), std::move(filter_ext),
                          state);
}

// ---- Bodies with two forms: the one that grants into the deck state --------

using DialogInDeck = Result<std::optional<std::string>> (*)(AppHandle&, AppStateLock&);
using InitialPathInDeck = std::optional<std::string> (*)(const std::vector<std::string>&, AppStateLock&);

// ---- The rows -----------------------------------------------------------------

constexpr CommandRow kRows[] = {
    wired<deck_about_info, App>("about_info", S),
    wired<account_destinations, Runtime>("account_destinations", A),
    wired<account_exchange, Runtime, Text<"code">, Text<"verifier">>("account_exchange", A),
    wired<account_sign_out, Runtime>("account_sign_out", A),
    wired<account_signed_in>("account_signed_in", S),
    wired<account_whoami, Runtime>("account_whoami", A),
    wired<add_comment, Index<"index">, Text<"author">, Text<"text">, OptionalText<"replyTo">, Deck>("add_comment", S),
    wired<add_library_model, Text<"id">, Deck>("add_library_model", S),
    wired<pdf_features_pass, ByteList<"data">, OptionalF32<"autoAdvanceSeconds">, OptionalIndexList<"slides">, OptionalFlag<"hold">, Deck>("add_pdf_presentation_features", S),
    wired<comments_pass, ByteList<"data">, Record<"comments", CommentLists>, OptionalFlag<"hold">, Deck>("add_pptx_comments", A),
    wired<transitions_pass, ByteList<"data">, OptionalTextEntries<"transitions">, OptionalSmallEntries<"advanceMs">, OptionalFlag<"hold">, Deck>("add_pptx_transitions", A),
    wired<add_recent_file, Deck, Text<"path">, Text<"title">>("add_recent_file", S),
    wired<add_slide, Signed<"afterIndex">, Text<"html">, Text<"title">, Deck>("add_slide", S),
    wired<await_sign_in, SignIn, Runtime, Text<"state">>("await_sign_in", A),
    wired<begin_sign_in, SignIn, Text<"state">>("begin_sign_in", A),
    wired<cache_platform_templates, Text<"payload">>("cache_platform_templates", S),
    wired<cached_platform_templates>("cached_platform_templates", S),
    wired<updates_in_place>("can_update_in_place", S),
    wired<cancel_sign_in, SignIn>("cancel_sign_in", S),
    wired<choose_export_folder, App, Deck>("choose_export_folder", A),
    wired<cleanup_scratch, Deck>("cleanup_scratch", S),
    wired<clear_import_source, Deck>("clear_import_source", S),
    wired<quarantine_answer>("clear_macos_quarantine", S),
    wired<clear_narration, Deck>("clear_narration", S),
    wired<convert_done, App, Convert, Deck, Record<"outcome", Outcome>>("convert_done", S),
    wired<convert_job, Convert, Deck>("convert_job", S),
    wired<convert_save_deck, Convert, Deck>("convert_save_deck", S),
    wired<create_facilitator_slide, Index<"index">, Deck>("create_facilitator_slide", S),
    wired<create_scratch_presentation, OptionalText<"title">, Deck>("create_scratch_presentation", S),
    wired<deck_file, Deck>("deck_file", S),
    wired<deck_origin, Deck>("deck_origin", S),
    wired<delete_slide, Index<"index">, Deck>("delete_slide", S),
    wired<delete_user_template, Text<"id">>("delete_user_template", S),
    wired<draw_page_picture, App, Text<"html">, Number<"width">, Number<"height">, Number<"scale">, Number<"quality">>(
        "draw_page_picture", A),
    wired<duplicate_slide, Index<"index">, Deck>("duplicate_slide", S),
    wired<ensure_slide_id, Index<"index">, Deck>("ensure_slide_id", S),
    wired<export_narration, App, Deck>("export_narration", A),
    wired<export_to_folder, Text<"destination">, Deck>("export_to_folder", S),
    wired<file_check, Watcher, Text<"id">>("file_check", S),
    wired<file_keep, Watcher, Text<"id">>("file_keep", S),
    wired<file_unwatch, Watcher, Text<"id">>("file_unwatch", S),
    wired<file_watch, Watcher, Deck, Text<"id">>("file_watch", S),
    wired<get_comments, Index<"index">, Deck>("get_comments", S),
    wired<get_deck_fields, Deck>("get_deck_fields", S),
    wired<get_export_slide, Index<"index">, Deck>("get_export_slide", S),
    wired<get_facilitator_slide, Index<"index">, Deck>("get_facilitator_slide", S),
    wired<get_facilitator_slide_raw, Index<"index">, Deck>("get_facilitator_slide_raw", S),
    wired<get_global_css, Deck>("get_global_css", S),
    wired<static_cast<InitialPathInDeck>(get_initial_path), LaunchArgs, Deck>("get_initial_path", S),
    wired<get_narration, Deck>("get_narration", S),
    wired<get_recent_files>("get_recent_files", S),
    wired<get_setting, Text<"key">>("get_setting", S),
    wired<get_show_setup, Deck>("get_show_setup", S),
    wired<get_slide, Index<"index">, Deck>("get_slide", S),
    wired<get_slide_hide_fields, Index<"index">, Deck>("get_slide_hide_fields", S),
    wired<get_slide_ids, Deck>("get_slide_ids", S),
    wired<get_slide_info, Index<"index">, Deck>("get_slide_info", S),
    wired<get_slide_raw, Index<"index">, Deck>("get_slide_raw", S),
    wired<get_slide_size, Deck>("get_slide_size", S),
    wired<get_theme_css, Deck>("get_theme_css", S),
    wired<get_total_slides, Deck>("get_total_slides", S),
    wired<import_asset, App, Text<"kind">, Deck>("import_asset", A),
    wired<import_csv, App, Deck>("import_csv", A),
    wired<import_image, App, Deck>("import_image", A),
    wired<import_pptx, App, Deck, OptionalText<"path">>("import_pptx", A),
    wired<import_source_bytes, Deck>("import_source_bytes", S),
    wired<inline_slide_images, Text<"html">, OptionalIndex<"index">, Deck>("inline_slide_images", S),
    wired<keep_pptx_source, Deck, ByteList<"data">, IndexList<"slides">>("keep_pptx_source", A),
    wired<keeps_pptx_source, Deck>("keeps_pptx_source", S),
    wired<launch_refusal, LaunchArgs>("launch_refusal", S),
    wired<list_assets, Text<"kind">, Deck>("list_assets", S),
    wired<list_data_files, Deck>("list_data_files", S),
    wired<list_model_library>("list_model_library", S),
    wired<list_user_templates>("list_user_templates", S),
    wired<load_presentation, Text<"folder">, Deck>("load_presentation", S),
    wired<name_in_documents_get>("name_in_documents_get", S),
    wired<name_in_documents_preview, LoginName>("name_in_documents_preview", S),
    wired<name_in_documents_set, Flag<"on">>("name_in_documents_set", S),
    wired<static_cast<Result<std::vector<std::optional<uint32_t>>> (*)(AppStateLock&)>(narration_slide_lengths), Deck>("narration_slide_lengths", S),
    wired<open_external, Opener, PressGate, Text<"url">>("open_external", S),
    wired<static_cast<DialogInDeck>(open_folder_dialog), App, Deck>("open_folder_dialog", A),
    wired<open_in_browser, Opener, Text<"url">>("open_in_browser", A),
    wired<static_cast<DialogInDeck>(open_presentation_dialog), App, Deck>("open_presentation_dialog", A),
    wired<open_recent, Deck, Text<"path">>("open_recent", S),
    wired<static_cast<bool (*)()>(package_managed)>("package_managed", S),
    wired<pdf_text_font>("pdf_text_font", S),
    wired<prepare_origin_save, Deck>("prepare_origin_save", S),
    wired<read_data_file, Text<"name">, Deck>("read_data_file", S),
    wired<read_deck_picture, Text<"path">, Deck>("read_deck_picture", S),
    wired<read_narration_bytes, Deck>("read_narration_bytes", S),
    wired<remove_facilitator_slide, Index<"index">, Deck>("remove_facilitator_slide", S),
    wired<remove_recent_file, Text<"path">>("remove_recent_file", S),
    wired<reorder_slides, IndexList<"newOrder">, Deck>("reorder_slides", S),
    wired<reveal_in_folder, Deck, Opener>("reveal_in_folder", S),
    wired<save_as_odsl, App, Deck>("save_as_odsl", A),
    wired<export_dialog_save, App, OptionalByteList<"data">, OptionalFlag<"held">, Text<"defaultName">, Text<"filterName">, TextList<"filterExt">, Deck>(
        "save_export_file", A),
    wired<save_facilitator_slide, Index<"index">, Text<"html">, Deck>("save_facilitator_slide", S),
    wired<save_global_css, Text<"css">, Deck>("save_global_css", S),
    wired<save_presentation, Deck>("save_presentation", S),
    wired<save_recording, ByteList<"bytes">, Text<"ext">, Deck>("save_recording", S),
    wired<save_screenshot, Deck, Text<"dataUrl">, Now>("save_screenshot", S),
    wired<save_slide, Fields<SlideSave, Index<"index">, Text<"html">, Text<"title">, OptionalText<"notes">, OptionalText<"transition">, OptionalText<"effectsCss">, FlagOr<"transitionEdited", false>>, Deck>("save_slide", S),
    wired<save_user_template, Text<"name">, Text<"html">>("save_user_template", S),
    wired<screenshot_sources, Runtime, Capture>("screenshot_sources", A),
    wired<screenshot_take, Window, Text<"kind">, Small<"id">, Runtime, Capture, Settle>("screenshot_take", A),
    wired<set_deck_fields, Record<"fields", DeckFields>, Deck>("set_deck_fields", S),
    wired<set_narration, Text<"file">, OptionalNumber<"durationSeconds">, Deck>("set_narration", S),
    wired<set_narration_autoplay, Flag<"autoplay">, Deck>("set_narration_autoplay", S),
    wired<set_setting, Text<"key">, AnyValue<"value">>("set_setting", S),
    wired<set_show_setup, Flag<"loopShow">, Text<"advance">, OptionalNumber<"advanceSeconds">, Deck>("set_show_setup", S),
    wired<set_slide_advance, Index<"index">, OptionalText<"mode">, OptionalNumber<"seconds">, Deck>("set_slide_advance", S),
    wired<set_slide_cue, Index<"index">, OptionalNumber<"seconds">, Deck>("set_slide_cue", S),
    wired<set_slide_cue_end, Index<"index">, OptionalNumber<"seconds">, Deck>("set_slide_cue_end", S),
    wired<set_slide_duration, Index<"index">, Number<"seconds">, Deck>("set_slide_duration", S),
    wired<set_slide_hidden, Index<"index">, Flag<"hidden">, Deck>("set_slide_hidden", S),
    wired<set_slide_hide_fields, Index<"index">, Flag<"hide">, Deck>("set_slide_hide_fields", S),
    wired<set_slide_section, Index<"index">, OptionalText<"name">, Deck>("set_slide_section", S),
    wired<set_slide_size, Record<"size", SlideSize>, Deck>("set_slide_size", S),
    wired<set_stay_awake, Flag<"on">, KeepAwake, Awake>("set_stay_awake", S),
    wired<titlebar_appearance_record>("titlebar_appearance", S),
    wired<integrated_title_bar_by_default>("titlebar_default", S),
    wired<titlebar_install, Window>("titlebar_install", S),
    wired<titlebar_max_hovered>("titlebar_max_hovered", S),
    wired<titlebar_set_max_button, Window, Number<"x">, Number<"y">, Number<"width">, Number<"height">>(
        "titlebar_set_max_button", S),
    wired<update_comment, Index<"index">, Text<"id">, OptionalFlag<"resolved">, OptionalFlag<"delete">, Deck>("update_comment", S),
    wired<update_manifest_metadata, Fields<MetadataChange, OptionalText<"title">, OptionalText<"description">, OptionalText<"authorName">, OptionalTextList<"tags">, OptionalRecord<"theme", Theme>>, Deck>("update_manifest_metadata", S),
    wired<write_data_file, OptionalText<"name">, Text<"text">, Deck>("write_data_file", S),
    wired<granted_export_write, Deck, Text<"path">, OptionalByteList<"data">, OptionalFlag<"held">>("write_granted_export", S),
};

// Compares each name with the one before it, which is enough for the whole table because the order
// is transitive. The order is that of the characters, not of words: `keep_pptx_source` stands
// before `keeps_pptx_source` because the underscore sorts before the letter s, and a name that is
// the beginning of another, such as `get_slide` and `get_slide_ids`, comes first.
constexpr bool names_ascend() {
  // Starts at the second row, so that `i - 1` is a valid index from the first round on.
  for (size_t i = 1; i < std::size(kRows); ++i) {
    // Strictly less, so two rows of the same name are refused as well as two in the wrong order.
    if (!(kRows[i - 1].name < kRows[i].name)) return false;
  }
  return true;
}
// Checked while compiling, which is possible because `wired` and the table are constexpr. A
// misplaced row would otherwise show only at run time, when the binary search passes it by and the
// command is taken for unknown.
static_assert(names_ascend(), "the lookup needs the names in ascending order, each once");

}  // namespace

// A view of the table itself. The rows are constants with static storage, so the span and pointers
// into it stay valid as long as the program runs.
std::span<const CommandRow> command_rows() { return kRows; }

// Finds the row by binary search, or gives null for a name that has none; `dispatch_command` turns
// that null into its false. The match is exact, in case too. The pointer leads into the constant
// table, so callers may keep it and must not free it.
const CommandRow* find_command(std::string_view name) {
  // Stops at the first row whose name is not less than the one asked for, which need not be an
  // equal one: `get_slid` stops at `get_slide`.
  auto it = std::lower_bound(std::begin(kRows), std::end(kRows), name,
                             [](const CommandRow& c, std::string_view n) { return c.name < n; });
  // The end has to be tested first, since a name greater than the last row's gives the end
  // iterator, which must not be dereferenced. The comparison then sorts out a near miss such as
  // `get_slid`.
  if (it == std::end(kRows) || it->name != name) return nullptr;
  return &*it;
}

// The rejection for a state whose pointer in `HostStates` is null. It is defined here, out of the
// header, because every `State` instance uses the same text. `field` is the key written in the
// `State` alias and not the member's name: with no convert state, `convert_job` reports the field
// `convert`, while several other states share the field name `state`, so the command's name is
// needed to tell them apart.
std::string params::not_managed(const Invocation& in, std::string_view field) {
  // The view is made into a string first because a `std::string` can't be joined to a
  // `std::string_view` with `+`.
  return "state not managed for field `" + std::string(field) + "` on command `" + in.call.name +
         "`. Register the state in the HostStates handed to the command layer at start-up, "
         "before the window event loop runs.";
}

// Gives a plain pointer and takes no share in the handle, which the call goes on holding while the
// body runs. A body that wants the handle for longer can't rely on the reference it receives.
Result<AppHandle*> params::App::take(Invocation& in) {
  // `pass` later dereferences the pointer without a test of its own, so a null has to be stopped
  // here.
  if (!in.call.app) return fail("the shell supplied no application handle for command `" + in.call.name + "`");
  return in.call.app.get();
}

// The runtime belongs to the host and is only borrowed. The rows that name this parameter are all
// A rows, and `spawn_command_task` has already turned those away when there is no runtime; this
// check covers a handler that is run in some other way.
Result<TaskRuntime*> params::Runtime::take(Invocation& in) {
  if (!in.host.runtime) return fail("the async runtime is not running for command `" + in.call.name + "`");
  return in.host.runtime;
}

// The one host parameter here for which null is a value and not a failure, so a file command
// issued before the watcher runs still reaches its body. The body must test the pointer:
// `Watcher::give` hands it on as it is, where the general `pass` would make a reference out of it.
Result<watch::Watcher*> params::Watcher::take(Invocation&) { return running_file_watcher(); }

// Borrowed from the call in the same way as the application handle. For `screenshot_take`, which
// is an A row, the task owns the call, so the window handle is held until the body has returned.
Result<WindowHandle*> params::Window::take(Invocation& in) {
  if (!in.call.window) return fail("the shell supplied no calling window for command `" + in.call.name + "`");
  return in.call.window.get();
}

}  // namespace ovra
