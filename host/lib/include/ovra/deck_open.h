// Opening, saving, creating and leaving decks: the bodies of the commands
// `load_presentation`, `save_presentation`, `create_scratch_presentation`
// and `cleanup_scratch`, `get_theme_css`, and the random ids new deck files
// are named with.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "ovra/app_state.h"
#include "ovra/reply_records.h"
#include "ovra/result.h"

namespace ovra {

// n characters, each drawn uniformly from a-z and 0-9 by the system's
// cryptographic random source.
std::string random_alnum(size_t n);

// "{id}.html" with an 8-character id; the id alone also names slides,
// comments, user templates and recorded narration.
std::string new_slide_file_name();

// The slide a new blank deck starts with, before its style blocks, with
// every "__TITLE__" standing where the title goes.
extern const char* const kScratchSlideTemplate;

// load_presentation {folder}: opens a granted deck folder or package (the
// extension decides, in any case) and makes it the open deck. The reading
// runs without the lock; nothing is installed unless every step succeeded.
Result<PresentationInfo> load_presentation(const std::string& folder, AppStateLock& state);

// save_presentation: stamps the manifest's `modified` with the current
// time and writes manifest.json, and for a package the whole package.
// While a conversion job runs it does nothing and succeeds.
Status save_presentation(AppStateLock& state);

// create_scratch_presentation {title}: a new one-slide deck in a private
// folder "ovradeck-scratch-{8 characters}" of the system temporary folder,
// with the title (trimmed; "New Presentation" when there is none) as the
// slide's heading. The manifest's title is "Untitled Presentation".
Result<PresentationInfo> create_scratch_presentation(const std::optional<std::string>& title, AppStateLock& state);

// cleanup_scratch: removes the open scratch deck's folder (the deck stays
// open) and forgets the PowerPoint origin.
Status cleanup_scratch(AppStateLock& state);

// get_theme_css: the token text of the open deck's theme, or of the
// default theme when no deck or no theme is there.
Result<std::string> get_theme_css(AppStateLock& state);

}  // namespace ovra
