// The generated blocks the host keeps inside every slide file, and the
// theme's token text that goes into one of them.
//
// A slide is a whole web page that must look right when opened alone, so
// the deck-wide look is written into each slide's own first style element
// as marked blocks: THEME (the `--od-*` tokens), GLOBAL CSS (the deck's
// global.css), EFFECTS (the slide's transition and animation rules) and
// SIZE (the fixed page size). Each block is the start marker, a line feed,
// the content, a line feed, the end marker and a line feed, so that it can
// be found, removed and written again without touching a character the
// author wrote. All of these are pure text functions: they never fail.
//
// The page's host bridge repeats `theme_css` for its browser-only deck; the
// two must give the same text byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ovra/deck_records.h"

namespace ovra {

namespace blocks {
inline constexpr std::string_view kThemeStart = "/* === OVRADECK THEME === */";
inline constexpr std::string_view kThemeEnd = "/* === END THEME === */";
inline constexpr std::string_view kGlobalCssStart = "/* === OVRADECK GLOBAL CSS === */";
inline constexpr std::string_view kGlobalCssEnd = "/* === END GLOBAL CSS === */";
inline constexpr std::string_view kEffectsStart = "/* === OVRADECK EFFECTS === */";
inline constexpr std::string_view kEffectsEnd = "/* === END EFFECTS === */";
inline constexpr std::string_view kSizeStart = "/* === OVRADECK SIZE === */";
inline constexpr std::string_view kSizeEnd = "/* === END SIZE === */";
// The two markup blocks, removed with the same `strip_marked_block`.
inline constexpr std::string_view kModelViewerStart = "<!-- === OVRADECK MODEL VIEWER === -->";
inline constexpr std::string_view kModelViewerEnd = "<!-- === END MODEL VIEWER === -->";
inline constexpr std::string_view kFieldsStart = "<!-- === OVRADECK FIELDS === -->";
inline constexpr std::string_view kFieldsEnd = "<!-- === END FIELDS === -->";
}  // namespace blocks

// "&" first, then "<", ">" and the double quote; apostrophes stay.
std::string escape_html(std::string_view text);

// Removes every block running from a start marker through the first end
// marker at or after it, with the line feed just before and just after it.
// A start marker with no end marker after it stays, with all that follows.
std::string strip_marked_block(std::string_view text, std::string_view start_marker,
                               std::string_view end_marker);

// Writes one block at the top of the first style element (an opening tag
// "<style>" or "<style" and attributes); without one, in a new style
// element before "</head>", else in a new head before "<body", else in
// front of the whole text. The content is written as given.
std::string inject_marked_block(std::string_view text, std::string_view content,
                                std::string_view start_marker, std::string_view end_marker);

// Writes one SIZE block just before the first "</style>", or where
// `inject_marked_block` would put it when there is no closing tag.
std::string append_marked_block(std::string_view text, std::string_view content);

// What `apply_slide_css` writes. Absent and given differ: an absent size
// keeps the size block the slide already has, an absent effects text leaves
// its EFFECTS block alone; a given blank one removes the block.
struct SlideStyles {
  std::string_view global_css = {};  // "" when the deck has none
  const Theme* theme = nullptr;      // none: the slide keeps no THEME block
  std::optional<std::string> size = std::nullopt;
  std::optional<std::string> effects = std::nullopt;
};

// The slide with its four style blocks rebuilt, so that its first style
// element holds THEME, GLOBAL CSS, EFFECTS, the author's own rules and SIZE
// in that order. Applying it twice gives what applying it once gives.
std::string apply_slide_css(std::string_view slide, const SlideStyles& styles);

// ---- Theme tokens -------------------------------------------------------------

// The colour as fractions of 255 per channel.
struct Rgb {
  double r = 0, g = 0, b = 0;
};

// "#rgb" or "#rrggbb" after trimming white space and any number of leading
// "#"; ASCII hexadecimal digits of either case; otherwise none.
std::optional<Rgb> parse_hex(std::string_view text);

// The theme every new deck starts with: background #ffffff, foreground
// #16181d, accent #c23049, secondary #5b3fa8, no further choices.
Theme default_theme();

// The ":root { … }" token text of a theme: its four colours as stored, the
// four colours derived from them by contrast, then the font, corner and
// shadow choices that name an entry of their tables. No final line feed.
std::string theme_css(const Theme& theme);

}  // namespace ovra
