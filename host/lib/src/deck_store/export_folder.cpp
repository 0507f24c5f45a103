#include "ovra/export_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "ovra/deck_files.h"
#include "ovra/file_replace.h"
#include "ovra/generator.h"
#include "ovra/io_error.h"
#include "ovra/manifest.h"
#include "ovra/open_dialogs.h"
#include "ovra/stamps.h"
#include "ovra/utf8.h"

namespace ovra {

namespace {

// Every file below these folders of a deck leaves with it.
constexpr const char* kAssetFolders[] = {"images", "data", "models", "audio", "viewer", "pptx"};

std::atomic<uint64_t> g_exports{0};

PutBackHook& put_back_hook() {
  static PutBackHook hook;
  return hook;
}

std::string join(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (out.empty() || out.back() != '/') out += '/';
  out.append(name);
  return out;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_markup_file(std::string_view name) {
  const std::string lower = lower_ascii(name);
  return lower.ends_with(".html") || lower.ends_with(".htm");
}

void remove_tree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// Creates the folders on the way to `relative` inside `base` that are not
// there yet, one at a time. "Failed to create {folder}: {error}".
Status make_parents(const std::string& base, std::string_view relative) {
  const std::vector<std::string> parts = name_components(relative);
  std::string folder = base;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    folder = join(folder, parts[i]);
    if (::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) continue;
    return fail("Failed to create " + folder + ": " + last_os_error());
  }
  return {};
}

// Every file of the export is made through the program's one write, whole
// and flushed, before it is moved into the destination. The failure is the
// system's text.
std::optional<std::string> write_new_file(const std::string& path, const ContentWriter& write) {
  auto failure = write_file_at(path, write);
  if (!failure) return std::nullopt;
  if (failure->error.empty()) return package_write_sentence(path, *failure);
  return failure->error;
}

std::optional<std::string> write_new_file(const std::string& path, std::string_view bytes) {
  return write_new_file(path, [bytes](int fd) { return write_all(fd, bytes); });
}

std::optional<std::string> copy_file(const std::string& from, const std::string& to) {
  OwnedFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return last_os_error();
  return write_new_file(to, [&in](int out) { return copy_all(in.get(), out); });
}

// Puts one file of the export into "new": its folders first, then the bytes.
Status put_in_build(const std::string& fresh, std::string_view relative, std::string_view bytes,
                    std::string_view shown_name) {
  if (Status s = make_parents(fresh, relative); !s) return s;
  if (auto failure = write_new_file(join(fresh, relative), bytes)) {
    return fail("Failed to write " + std::string(shown_name) + ": " + *failure);
  }
  return {};
}

// The hidden folder the export is assembled in: inside the destination, or
// else beside it. One beside it on another file system would turn every
// move into a copy that can fail half way, so it is not used.
Result<std::string> make_build_folder(const std::string& destination) {
  const std::string stamp = std::to_string(::getpid()) + "-" + std::to_string(g_exports.fetch_add(1));
  std::vector<std::string> candidates = {join(destination, ".deck-export-" + stamp)};
  const std::filesystem::path dest(destination);
  const std::string parent = dest.parent_path().string();
  if (!parent.empty() && parent != destination) {
    candidates.push_back(join(parent, "." + dest.filename().string() + ".export-" + stamp));
  }
  std::string error;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const std::string& candidate = candidates[i];
    if (i > 0) {
      struct stat here {}, there {};
      if (::stat(destination.c_str(), &here) == 0 && ::stat(parent.c_str(), &there) == 0 && here.st_dev != there.st_dev) {
        error = os_error_text(EXDEV);
        continue;
      }
    }
    if (::mkdir(candidate.c_str(), 0700) == 0) return candidate;
    error = last_os_error();
  }
  return fail("Could not make a folder to build the export in (" + candidates.back() + ": " + error + ")");
}

// The export assembled in "new": nothing in the destination is touched.
Status build_export(const std::string& fresh, const AppState& state) {
  const Manifest& manifest = *state.manifest;
  const DeckStore& store = state.store;
  if (::mkdir(fresh.c_str(), 0700) != 0) return fail("Failed to create " + fresh + ": " + last_os_error());
  if (::mkdir(join(fresh, "images").c_str(), 0777) != 0) {
    return fail("Failed to create images dir: " + last_os_error());
  }

  const DocumentIdentity identity = current_document_identity();
  auto manifest_json = manifest_to_json(manifest, identity);
  if (!manifest_json) return manifest_json.failure();
  if (auto failure = write_new_file(join(fresh, "manifest.json"), *manifest_json)) {
    return fail("Failed to write manifest: " + *failure);
  }

  for (const std::string& listed : deck_slide_files(manifest.slides)) {
    auto bytes = resolve_entry_in_deck(store, listed);
    if (!bytes) return bytes.failure();
    const std::string_view relative = strip_dot_slash(listed);
    // A slide that is not UTF-8 is not text this can mark: it goes as it is.
    if (is_markup_file(listed) && is_valid_utf8(bytes->view())) {
      const std::string marked = set_html_generator(bytes->view(), identity.generator);
      if (Status s = put_in_build(fresh, relative, marked, listed); !s) return s;
    } else if (Status s = put_in_build(fresh, relative, bytes->view(), listed); !s) {
      return s;
    }
  }

  for (const char* folder : kAssetFolders) {
    if (const DeckFolder* deck = store.folder()) {
      auto files = copy_folder_tree(deck->path, folder);
      if (!files) return files.failure();
      for (const auto& [relative, source] : *files) {
        if (Status s = make_parents(fresh, relative); !s) return s;
        if (auto failure = copy_file(source, join(fresh, relative))) {
          return fail("Failed to write " + relative + ": " + *failure);
        }
      }
    } else if (const DeckArchive* deck = store.archive()) {
      const std::string under = std::string(folder) + "/";
      for (const auto& [stored, bytes] : deck->entries) {
        if (!stored.starts_with(under) && !stored.starts_with("./" + under)) continue;
        const std::string_view name = strip_dot_slash(stored);
        if (Status s = validate_file_name(name); !s) return s;
        // A folder's own entry holds no file.
        if (name.ends_with('/')) continue;
        if (Status s = put_in_build(fresh, name, bytes.view(), name); !s) return s;
      }
    }
  }

  // A style sheet that cannot be read as text is no style sheet: the
  // export has none, and one already in the destination stays.
  if (auto css = read_in_deck(store, "global.css")) {
    if (auto failure = write_new_file(join(fresh, "global.css"), *css)) {
      return fail("Failed to write global.css: " + *failure);
    }
  }
  return {};
}

// What the move has done so far, in order, for the roll-back.
struct MoveLog {
  std::vector<std::string> created;    // folders made in the destination
  std::vector<std::string> set_aside;  // relative paths now in "old"
  std::vector<std::string> moved_in;   // relative paths now in the destination
};

Status move_one(const std::string& destination, const std::string& fresh, const std::string& old,
                const std::string& relative, MoveLog& log) {
  const std::vector<std::string> parts = name_components(relative);
  std::string folder = destination;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    folder = join(folder, parts[i]);
    // A folder, or a link to one, that is there already is the user's.
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    if (::mkdir(folder.c_str(), 0777) != 0) return fail("Failed to create " + folder + ": " + last_os_error());
    log.created.push_back(folder);
  }

  const std::string target = join(destination, relative);
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      return fail(relative + " is a folder in the destination, so the file of that name could not be written");
    }
    if (Status s = make_parents(old, relative); !s) return s;
    if (::rename(target.c_str(), join(old, relative).c_str()) != 0) {
      return fail("Failed to replace " + relative + ": " + last_os_error());
    }
    log.set_aside.push_back(relative);
  }
  if (::rename(join(fresh, relative).c_str(), target.c_str()) != 0) {
    return fail("Failed to write " + relative + ": " + last_os_error());
  }
  log.moved_in.push_back(relative);
  return {};
}

// Undoes a move that stopped with `error`, the last step first.
Status roll_back(const std::string& destination, const std::string& build, const std::string& old,
                 const MoveLog& log, const std::string& error) {
  for (auto it = log.moved_in.rbegin(); it != log.moved_in.rend(); ++it) {
    ::unlink(join(destination, *it).c_str());
  }
  std::string stuck;
  for (auto it = log.set_aside.rbegin(); it != log.set_aside.rend(); ++it) {
    if (const PutBackHook& hook = put_back_hook()) hook(*it);
    if (::rename(join(old, *it).c_str(), join(destination, *it).c_str()) != 0) {
      if (!stuck.empty()) stuck += ", ";
      stuck += *it;
    }
  }
  // Only an empty folder goes: one that holds a file now is not ours alone.
  for (auto it = log.created.rbegin(); it != log.created.rend(); ++it) ::rmdir(it->c_str());
  if (stuck.empty()) {
    remove_tree(build);
    return fail(error + ". The folder was left as it was.");
  }
  return fail(error + ". These files could not be put back and are in " + old + ": " + stuck);
}

}  // namespace

OpenDialogRequest export_folder_dialog_request() {
  return {OpenDialogRequest::Pick::folder, "Choose Export Folder", {}};
}

Result<std::optional<std::string>> choose_export_folder(AppHandle& app, AppStateLock& state) {
  Result<std::optional<std::string>> picked = ask_open_dialog(app, export_folder_dialog_request());
  if (!picked || !picked->has_value()) return picked;
  {
    auto guard = state.lock();
    if (!guard) return guard.failure();
    grant_export_folder(**guard, **picked);
  }
  return std::optional<std::string>(utf8_lossy(**picked));
}

Status export_to_folder(const std::string& destination, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  auto canonical = canonical_path(destination);
  if (!canonical) return fail("Invalid directory " + destination + ": " + canonical.error());
  if (!s.export_folders.contains(*canonical)) {
    return fail("Destination was not chosen as an export folder: " + destination);
  }
  if (!s.manifest || s.store.none()) return fail(kNoPresentationLoaded);
  std::error_code ec;
  std::filesystem::create_directories(*canonical, ec);
  if (ec) return fail("Failed to create destination: " + os_error_text(ec.value()));
  // The folder that was checked is the folder written, whatever a link on
  // the way to it points at by now.
  return write_export_folder(*canonical, s);
}

Status write_export_folder(const std::string& destination, const AppState& state) {
  if (!state.manifest || state.store.none()) return fail(kNoPresentationLoaded);
  auto build = make_build_folder(destination);
  if (!build) return build.failure();
  const std::string fresh = join(*build, "new");
  const std::string old = join(*build, "old");

  if (Status s = build_export(fresh, state); !s) {
    remove_tree(*build);
    return s;
  }
  if (::mkdir(old.c_str(), 0700) != 0) {
    Status made = fail("Failed to create " + old + ": " + last_os_error());
    remove_tree(*build);
    return made;
  }
  std::vector<std::string> files;
  if (Status s = list_folder_files(fresh, "", files); !s) {
    remove_tree(*build);
    return s;
  }
  MoveLog log;
  for (const std::string& relative : files) {
    if (Status s = move_one(destination, fresh, old, relative, log); !s) {
      return roll_back(destination, *build, old, log, s.error());
    }
  }
  // The set-aside files go with it: they have been replaced.
  remove_tree(*build);
  return {};
}

void set_put_back_hook(PutBackHook hook) { put_back_hook() = std::move(hook); }

}  // namespace ovra
