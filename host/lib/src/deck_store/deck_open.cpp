#include "ovra/deck_open.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "ovra/convert_job.h"
#include "ovra/deck_files.h"
#include "ovra/deck_package.h"
#include "ovra/file_replace.h"
#include "ovra/io_error.h"
#include "ovra/slide_blocks.h"
#include "ovra/unicode_space.h"
#include "ovra/utc_time.h"

namespace ovra {

const char* const kScratchSlideTemplate = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<title>Slide - Title</title>
<style>
  *, *::before, *::after { margin: 0; padding: 0; box-sizing: border-box; }
  html, body { width: 100%; height: 100%; overflow: hidden; background: var(--od-background); }
  .slide {
    width: 100vw; height: 100vh; overflow: hidden;
    font-family: 'Segoe UI', system-ui, sans-serif;
    color: var(--od-foreground); display: flex; flex-direction: column;
    align-items: center; justify-content: center; text-align: center;
  }
  h1 { font-size: 5vmin; font-weight: 700; }
  p.subtitle { font-size: 2.4vmin; color: var(--od-muted); margin-top: 2vmin; }
</style>
</head>
<body>
<div class="slide">
  <h1>__TITLE__</h1>
</div>
</body>
</html>)html";

namespace {

constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kScratchNames = 100;

std::string replace_all(std::string text, std::string_view what, std::string_view with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// The system temporary folder, as the environment names it.
std::string temp_folder() {
  for (const char* var : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return "/tmp";
}

// A new folder of our own: made with a fresh name each time (never one that
// exists already, which another user could have put there) and readable by
// this user alone.
Result<std::string> make_scratch_folder() {
  const std::string parent = temp_folder();
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) return fail("Failed to create scratch folder: " + os_error_text(ec.value()));
  for (int tries = 0; tries < kScratchNames; ++tries) {
    std::string path = parent;
    if (path.back() != '/') path += '/';
    path += "ovradeck-scratch-" + random_alnum(8);
    if (::mkdir(path.c_str(), 0700) == 0) return path;
    if (errno != EEXIST) return fail("Failed to create scratch folder: " + last_os_error());
  }
  return fail("Failed to create scratch folder: " + os_error_text(EEXIST));
}

void remove_folder_quietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

Manifest scratch_manifest(const std::string& slide_file) {
  const std::string now = utc_now_text();
  Manifest m;
  m.version = "1.0.0";
  m.title = "Untitled Presentation";
  m.author.name = "Unknown";
  m.aspect_ratio = "auto";
  m.created = now;
  m.modified = now;
  SlideEntry slide;
  slide.index = 0;
  slide.file = slide_file;
  slide.title = "Title";
  slide.transition = "fade";
  m.slides.push_back(std::move(slide));
  m.theme = default_theme();
  return m;
}

Status write_scratch_deck(const std::string& folder, const std::string& slide_file, const std::string& slide,
                          const Manifest& manifest) {
  DeckStore store{DeckFolder{folder}};
  if (Status s = write_in_deck(store, slide_file, slide); !s) return s;
  auto text = manifest_to_json(manifest);
  if (!text) return text.failure();
  return write_in_deck(store, "manifest.json", std::move(*text));
}

}  // namespace

std::string random_alnum(size_t n) {
  std::string out;
  out.reserve(n);
  unsigned char pool[64];
  while (out.size() < n) {
    ssize_t got = ::getrandom(pool, sizeof pool, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // The kernel's generator is always there on the systems we run on;
      // without it no id can be trusted to be unguessable.
      std::abort();
    }
    for (ssize_t i = 0; i < got && out.size() < n; ++i) {
      // 252 is the largest multiple of 36 that fits in a byte: rejecting
      // the rest keeps every character equally likely.
      if (pool[i] < 252) out += kAlphabet[pool[i] % 36];
    }
  }
  return out;
}

std::string new_slide_file_name() { return random_alnum(8) + ".html"; }

// The folder of the scratch deck the state holds, if it holds one.
static std::optional<std::string> scratch_folder(const AppState& s) {
  if (!s.scratch) return std::nullopt;
  if (const DeckFolder* f = s.store.folder()) return f->path;
  return std::nullopt;
}

// A scratch deck's folder goes only once the deck that replaces it is in
// place: a deck that fails to open leaves the scratch deck whole.
static void remove_replaced_scratch(const std::optional<std::string>& folder, const std::string& kept) {
  if (!folder || *folder == kept) return;
  std::error_code ec;
  std::filesystem::remove_all(*folder, ec);
  if (ec) warn("failed to remove scratch folder " + *folder + ": " + os_error_text(ec.value()));
}

// A save whose process was killed mid-write leaves its temporary file
// beside the package (as large as the deck), or beside a deck folder's
// file; opening the deck again clears what no running process owns. The
// package's temporaries lie beside the file a link leads to, where the
// writer puts them.
static void clear_stale_temporaries(const std::string& path, bool package) {
  auto report = [&](const std::string& folder, const std::vector<std::string>& removed) {
    for (const std::string& name : removed) warn("removed " + folder + "/" + name + ", left by a save that did not finish");
  };
  if (package) {
    auto real = canonical_path(path);
    if (!real) return;
    const size_t slash = real->rfind('/');
    if (slash == std::string::npos) return;
    const std::string folder = slash == 0 ? "/" : real->substr(0, slash);
    OwnedFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) report(folder, remove_stale_temporaries(dir.get(), real->substr(slash + 1)));
    return;
  }
  // A deck folder's files are written into the folder and the folders
  // beside its slides (images, data and the rest), never through a link.
  OwnedFd top(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!top) return;
  report(path, remove_stale_temporaries(top.get(), std::nullopt));
  DIR* listing = ::fdopendir(::dup(top.get()));
  if (!listing) return;
  std::vector<std::string> folders;
  while (dirent* e = ::readdir(listing)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") folders.emplace_back(n);
  }
  ::closedir(listing);
  for (const std::string& name : folders) {
    OwnedFd sub(::openat(top.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (sub) report(path + "/" + name, remove_stale_temporaries(sub.get(), std::nullopt));
  }
}

Result<PresentationInfo> load_presentation(const std::string& folder, AppStateLock& state) {
  {
    auto guard = state.lock();
    if (!guard) return guard.failure();
    if (auto granted = require_granted(**guard, folder); !granted) return granted.failure();
  }
  // A file is never a deck folder: one without a deck ending (a job's
  // input, say) is read as the package it must be, not as a folder.
  struct stat st {};
  const bool package = is_deck_file(folder) || (::stat(folder.c_str(), &st) == 0 && S_ISREG(st.st_mode));
  clear_stale_temporaries(folder, package);

  DeckStore store;
  if (package) {
    auto archive = read_deck_archive(folder);
    if (!archive) return archive.failure();
    store.where = std::move(*archive);
  } else {
    store.where = DeckFolder{folder};
  }
  auto text = read_in_deck(store, "manifest.json");
  if (!text) return text.failure();
  auto manifest = read_manifest(*text);
  if (!manifest) return fail("Invalid manifest.json: " + manifest.error());
  PresentationInfo info = presentation_info(*manifest);

  auto guard = state.lock();
  if (!guard) return guard.failure();
  AppState& s = **guard;
  std::optional<std::string> replaced = scratch_folder(s);
  s.store = std::move(store);
  s.manifest = std::move(*manifest);
  s.scratch = false;
  s.pptx_origin.reset();
  remove_replaced_scratch(replaced, folder);
  return info;
}

Status save_presentation(AppStateLock& state) {
  if (conversion_flag()) return {};
  auto guard = state.lock();
  if (!guard) return guard.failure();
  auto deck = loaded_deck(**guard);
  if (!deck) return deck.failure();
  deck->manifest.modified = utc_now_text();
  auto text = manifest_to_json(deck->manifest);
  if (!text) return text.failure();
  if (Status s = write_in_deck(deck->store, "manifest.json", std::move(*text)); !s) return s;
  if (DeckArchive* a = deck->store.archive()) return rebuild_odsl(a->path, *a);
  return {};
}

Result<PresentationInfo> create_scratch_presentation(const std::optional<std::string>& title, AppStateLock& state) {
  auto folder = make_scratch_folder();
  if (!folder) return folder.failure();
  if (::mkdir((*folder + "/images").c_str(), 0700) != 0) {
    std::string error = last_os_error();
    remove_folder_quietly(*folder);
    return fail("Failed to create images dir: " + error);
  }

  const std::string slide_file = new_slide_file_name();
  Manifest manifest = scratch_manifest(slide_file);
  std::string_view heading = title ? detail::trim_unicode_space(*title) : std::string_view();
  if (heading.empty()) heading = "New Presentation";
  std::string slide = replace_all(kScratchSlideTemplate, "__TITLE__", escape_html(heading));
  slide = apply_slide_css(slide, {.theme = &*manifest.theme});

  // A deck that could not be made whole, or not be installed, leaves no
  // folder behind: nobody could ever open it again.
  if (Status s = write_scratch_deck(*folder, slide_file, slide, manifest); !s) {
    remove_folder_quietly(*folder);
    return s.failure();
  }
  PresentationInfo info = presentation_info(manifest);

  auto guard = state.lock();
  if (!guard) {
    remove_folder_quietly(*folder);
    return guard.failure();
  }
  AppState& s = **guard;
  std::optional<std::string> replaced = scratch_folder(s);
  s.store.where = DeckFolder{*folder};
  s.manifest = std::move(manifest);
  s.scratch = true;
  s.pptx_origin.reset();
  remove_replaced_scratch(replaced, *folder);
  return info;
}

Status cleanup_scratch(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  AppState& s = **guard;
  if (s.scratch) {
    if (const DeckFolder* f = s.store.folder()) {
      std::error_code ec;
      std::filesystem::remove_all(f->path, ec);
      if (ec) warn("failed to remove scratch folder " + f->path + ": " + os_error_text(ec.value()));
    }
    s.scratch = false;
  }
  s.pptx_origin.reset();
  return {};
}

Result<std::string> get_theme_css(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  if (!s.manifest || !s.manifest->theme) return theme_css(default_theme());
  return theme_css(*s.manifest->theme);
}

}  // namespace ovra
