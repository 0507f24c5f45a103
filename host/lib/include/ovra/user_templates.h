// The user's own slide templates (user_templates.json) and the copy of the
// account site's template catalogue (platform_templates.json), both in the
// application's data folder. None of these commands touches the open deck.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/list_records.h"
#include "ovra/result.h"

namespace ovra {

inline constexpr std::string_view kPlatformTemplatesName = "platform_templates.json";

inline constexpr const char* kTemplateImagesRefused =
    "This slide references images from its presentation, which a template cannot carry. Remove the images, "
    "or inline them as data URIs, then save it as a template.";

// Whether the markup points into the deck's own images folder ("./images/",
// "images/" after a quote, "=", "(" or "url(" and the like); letter case
// counts.
bool references_deck_images(std::string_view html);

// The markup without the generated blocks of a slide file: global style
// sheet, theme, effects, 3D viewer, page size and header and footer fields.
std::string strip_generated_blocks(std::string_view html);

// list_user_templates: newest first; a missing or damaged file reads as none.
std::vector<UserTemplate> list_user_templates();

// save_user_template {name, html}: stores the slide first in the list under
// a fresh id and answers the stored template.
Result<UserTemplate> save_user_template(const std::string& name, const std::string& html);

// delete_user_template {id}: "No template with id {id}" when none has it
// (the file is then left alone).
Status delete_user_template(const std::string& id);

// cache_platform_templates {payload}: keeps the catalogue text byte for
// byte once it reads as one JSON value; a payload that does not never
// replaces the kept one.
Status cache_platform_templates(const std::string& payload);

// cached_platform_templates: the kept text, or none when there is no
// readable catalogue.
std::optional<std::string> cached_platform_templates();

}  // namespace ovra
