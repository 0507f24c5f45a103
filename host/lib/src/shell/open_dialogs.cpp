/*
 * Shows the dialogs for opening a presentation file or a folder, and has the chosen path granted
 * before its text is returned. Both go through pick_and_grant and differ only in their request.
 * The overloads that take the application state supply a grant that calls grant_chosen_path, while
 * the others use the one they are given.
 */
#include "ovra/open_dialogs.h"

#include <exception>

#include "ovra/app_state.h"
#include "ovra/utf8.h"

namespace ovra {

namespace {

Result<std::optional<std::string>> pick_and_grant(AppHandle& app, const OpenDialogRequest& request,
                                                  const PathGrant& grant) {
  Result<std::optional<std::string>> picked = ask_open_dialog(app, request);
  // A failed dialog and one that gave no path are both passed on as they are, with no grant made.
  if (!picked || !picked->has_value()) return picked;
  // The lock is taken only now that the dialog has closed.
  if (grant) {
    Status granted = grant(std::filesystem::path(**picked));
    // A refused grant fails the whole call, so the caller does not receive a path it was not
    // granted.
    if (!granted) return granted.failure();
  }
  // The grant got the path as picked; this text goes through utf8_lossy and may differ from it
  // when the name is not valid UTF-8.
  return std::optional<std::string>(utf8_lossy(**picked));
}

}  // namespace

// Turns an exception derived from std::exception into a failure, so callers have one kind of error
// to handle.
Result<std::optional<std::string>> ask_open_dialog(AppHandle& app, const OpenDialogRequest& request) {
  try {
    return app.pick_path(request);
  } catch (const std::exception& e) {
    return fail(std::string("Dialog task error: ") + e.what());
  }
}

// The first filter covers all three extensions, and the two after it narrow the choice to one
// family.
OpenDialogRequest presentation_dialog_request() {
  return {OpenDialogRequest::Pick::file,
          "Open Presentation",
          {{"Presentations", {"ovdk", "odsl", "pptx"}},
           {"OvraDeck Presentation", {"ovdk", "odsl"}},
           {"PowerPoint (imported)", {"pptx"}}}};
}

OpenDialogRequest folder_dialog_request() {
  return {OpenDialogRequest::Pick::folder, "Open Presentation Folder", {}};
}

Result<std::optional<std::string>> open_presentation_dialog(AppHandle& app, const PathGrant& grant) {
  return pick_and_grant(app, presentation_dialog_request(), grant);
}

Result<std::optional<std::string>> open_folder_dialog(AppHandle& app, const PathGrant& grant) {
  return pick_and_grant(app, folder_dialog_request(), grant);
}

Result<std::optional<std::string>> open_presentation_dialog(AppHandle& app, SharedState<AppState>& state) {
  return open_presentation_dialog(app, [&](const std::filesystem::path& p) { return grant_chosen_path(state, p.string()); });
}

Result<std::optional<std::string>> open_folder_dialog(AppHandle& app, SharedState<AppState>& state) {
  return open_folder_dialog(app, [&](const std::filesystem::path& p) { return grant_chosen_path(state, p.string()); });
}

}  // namespace ovra
