/*
 * Asks where to save the open presentation and hands the chosen path to the package writer. The
 * dialog starts from the deck's title as a file name and, if it exists, from the archive's folder
 * or else the documents folder. The state lock is held while those are read, not while the dialog
 * is open. When adding ".ovdk" to the answer would land on an existing file, the dialog opens
 * again with that full name.
 */
#include "ovra/save_as.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>

#include "ovra/deck_package.h"
#include "ovra/platform/folders.h"
#include "ovra/unicode_space.h"

namespace ovra {

namespace {

bool is_replaced_char(char c) {
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      return false;
  }
}

bool ends_in_pptx(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = file.rfind('.');
  // Five is the length of ".pptx" with its dot, so "Report.PPTX" passes once lowered and a file
  // named just "pptx" does not.
  if (dot == std::string_view::npos || file.size() - dot != 5) return false;
  std::string ext(file.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == "pptx";
}

// The path the write will use for a chosen name: ".ovdk" added to a name
// without a deck or PowerPoint ending.
std::string written_path(std::string chosen) {
  if (is_deck_file(chosen) || ends_in_pptx(chosen)) return chosen;
  while (!chosen.empty() && chosen.back() == '/') chosen.pop_back();
  return chosen + ".ovdk";
}

// lstat looks at the link itself, so a link whose target is gone still counts as something in the
// way.
bool exists_no_follow(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_folder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

std::optional<std::string> proposed_file_name(std::string_view title) {
  std::string name(detail::trim_unicode_space(title));
  for (char& c : name)
    if (is_replaced_char(c)) c = ' ';
  std::string_view trimmed = detail::trim_unicode_space(name);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed) + ".ovdk";
}

SaveDialogRequest save_as_request(std::optional<std::string> file_name, std::optional<std::string> folder) {
  return {"Save Presentation",
          {{"OvraDeck presentation (.ovdk)", {"ovdk"}},
           {"OvraDeck presentation, older type (.odsl)", {"odsl"}},
           {"PowerPoint presentation (.pptx)", {"pptx"}}},
          std::move(file_name),
          std::move(folder)};
}

Result<std::optional<std::string>> save_as_odsl(AppHandle& app, AppStateLock& state) {
  std::optional<std::string> name;
  std::optional<std::string> folder;
  {
    // Read what the dialog needs, then let go before it opens: the user may
    // take as long as they like.
    auto guard = state.lock();
    if (!guard) return guard.failure();
    const AppState& s = **guard;
    name = proposed_file_name(s.manifest ? s.manifest->title : std::string());
    if (const DeckArchive* a = s.store.archive(); a && !s.scratch)
      folder = std::filesystem::path(a->path).parent_path().string();
  }
  if (!folder) {
    if (auto documents = platform::documents_dir()) folder = *documents;
  }
  if (folder && !is_folder(*folder)) folder.reset();

  SaveDialogRequest request = save_as_request(std::move(name), std::move(folder));
  for (;;) {
    Result<std::optional<std::string>> picked = std::optional<std::string>();
    try {
      picked = app.save_path(request);
    } catch (const std::exception& e) {
      return fail(std::string("Dialog task error: ") + e.what());
    }
    if (!picked) return picked.failure();
    if (!*picked) return write_deck_package(state, std::nullopt);

    const std::string& chosen = **picked;
    std::string target = written_path(chosen);
    // The user agreed to "plan", not to "plan.ovdk", so an existing "plan.ovdk" is put to them by
    // its full name. Accepting that name makes the target equal to the choice, which ends the
    // loop.
    if (target != chosen && exists_no_follow(target)) {
      std::filesystem::path t(target);
      request.folder = t.parent_path().string();
      request.file_name = t.filename().string();
      continue;
    }
    return write_deck_package(state, chosen);
  }
}

}  // namespace ovra
