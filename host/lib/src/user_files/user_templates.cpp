/*
 * Keeps two separate stores: the user's own slide templates, and one cached catalogue of platform
 * templates. A change to the user's list loads the whole list, edits it and stores it back. Saving
 * refuses HTML that points into a deck's images folder and strips the generated blocks from what
 * it keeps. The catalogue must parse as JSON both before it is written and when it is read back,
 * so a reader gets parseable text or nothing.
 */
#include "ovra/user_templates.h"

#include <algorithm>
#include <array>

#include "ovra/deck_open.h"
#include "ovra/file_replace.h"
#include "ovra/files.h"
#include "ovra/json/value.h"
#include "ovra/slide_blocks.h"
#include "ovra/unicode_space.h"
#include "ovra/user_files.h"
#include "ovra/utc_time.h"
#include "ovra/utf8.h"

namespace ovra {

namespace {

// The ways a slide names a file of its deck's images folder: after "./",
// inside quotes, after "=" in an unquoted attribute, inside CSS url().
constexpr std::array<std::string_view, 9> kImageReferences = {
    "./images/", "\"images/", "'images/", "=images/", "(images/",
    "(./images/", "url(images/", "url('images/", "url(\"images/",
};

struct Block {
  std::string_view start, end;
};

// In the order they are taken out.
constexpr std::array<Block, 6> kGeneratedBlocks = {{
    {blocks::kGlobalCssStart, blocks::kGlobalCssEnd},
    {blocks::kThemeStart, blocks::kThemeEnd},
    {blocks::kEffectsStart, blocks::kEffectsEnd},
    {blocks::kModelViewerStart, blocks::kModelViewerEnd},
    {blocks::kSizeStart, blocks::kSizeEnd},
    {blocks::kFieldsStart, blocks::kFieldsEnd},
}};

// Creates the folder as well as naming the file, so even a read of the cache can make the app data
// folder.
Result<std::string> platform_templates_path() {
  auto dir = app_data_dir();
  if (!dir) return dir.failure();
  if (auto made = create_private_folders(*dir); !made) return fail("Failed to create app data dir: " + made.error());
  return *dir + "/" + std::string(kPlatformTemplatesName);
}

}  // namespace

// A case-sensitive substring search where one hit is enough: `src="images/a.png"` matches on
// `"images/`, while `src="my-images/a.png"` does not. Visible text holding `./images/` counts too.
bool references_deck_images(std::string_view html) {
  return std::any_of(kImageReferences.begin(), kImageReferences.end(),
                     [&](std::string_view needle) { return html.find(needle) != std::string_view::npos; });
}

// Each pass works on the result of the one before.
std::string strip_generated_blocks(std::string_view html) {
  std::string out(html);
  for (const Block& b : kGeneratedBlocks) out = strip_marked_block(out, b.start, b.end);
  return out;
}

std::vector<UserTemplate> list_user_templates() { return load_user_templates(); }

Result<UserTemplate> save_user_template(const std::string& name, const std::string& html) {
  std::string trimmed(detail::trim_unicode_space(name));
  if (trimmed.empty()) return fail("Template name cannot be empty");
  // Tested on the HTML as given, so a reference inside a generated block is refused as well.
  if (references_deck_images(html)) return fail(kTemplateImagesRefused);

  UserTemplate made{random_alnum(8), std::move(trimmed), strip_generated_blocks(html), utc_now_text()};
  std::vector<UserTemplate> list = load_user_templates();
  // Newest first. The list takes a copy because `made` is also the return value.
  list.insert(list.begin(), made);
  if (auto stored = store_user_templates(list); !stored) return stored.failure();
  return made;
}

Status delete_user_template(const std::string& id) {
  std::vector<UserTemplate> list = load_user_templates();
  // An unknown id is an error, and the stored list is then left unwritten.
  if (std::erase_if(list, [&](const UserTemplate& t) { return t.id == id; }) == 0) {
    return fail("No template with id " + id);
  }
  return store_user_templates(list);
}

Status cache_platform_templates(const std::string& payload) {
  // The parse is a check alone; the payload is written byte for byte as it came.
  if (auto parsed = json::parse(payload); !parsed) return fail("That is not a template catalogue: " + parsed.error());
  auto path = platform_templates_path();
  if (!path) return path.failure();
  // A whole new file renamed over the old one: a catalogue cut short by a
  // crash would otherwise be no catalogue at all on the next start.
  auto failure = write_file_at(*path, [&](int fd) { return write_all(fd, payload); });
  if (failure) {
    return fail("Failed to write templates: " +
                (failure->error.empty() ? std::string("no free temporary name") : failure->error));
  }
  return {};
}

std::optional<std::string> cached_platform_templates() {
  auto path = platform_templates_path();
  if (!path) return std::nullopt;
  auto text = read_whole_file(*path);
  // Unreadable, badly encoded and unparseable files look the same to the caller as no cache.
  if (!text || !is_valid_utf8(*text) || !json::parse(*text)) return std::nullopt;
  return std::move(*text);
}

}  // namespace ovra
