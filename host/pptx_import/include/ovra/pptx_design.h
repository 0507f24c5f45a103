// What every imported slide shares and inherits: the theme's colours, fonts
// and fill styles, the first master's colour map and text styles, the table
// styles, the backgrounds of slides, layouts and masters, and the
// placeholders of layouts and masters.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ovra/pptx_colour.h"

namespace ovra::pptx {

struct ThemeFillStyles {
  std::vector<std::string> fills;             // fillStyleLst children, as written
  std::vector<std::string> background_fills;  // bgFillStyleLst children
};
inline constexpr size_t kMostFillStyles = 8;

// Table style id to its (region, bold) pairs in document order.
using TableStyles = std::map<std::string, std::vector<std::pair<std::string, bool>>>;

// The passes over the theme and the first master, in their order; each
// ends at its first XML fault with what it found.
void read_theme_colours(std::string_view theme, ColourTable& table);
void add_dark_light_aliases(ColourTable& table);
void read_theme_fonts(std::string_view theme, ColourTable& table);
void read_master_fonts(std::string_view master, ColourTable& table);
void read_master_colour_map(std::string_view master, ColourTable& table);
void read_master_text_colours(std::string_view master, ColourTable& table);
void add_font_defaults(ColourTable& table);
ThemeFillStyles read_theme_fill_styles(std::string_view theme);
TableStyles read_table_styles(std::string_view text);

// All of the above on the theme and master texts.
ColourTable read_design_colours(std::string_view theme, std::string_view master);

// ---------------------------------------------------------------------------
// Backgrounds.

inline constexpr std::string_view kPlainBackgroundNote =
    "a slide background that is a pattern or a texture, or a picture from the slide's layout or master (drawn plain)";

struct BackgroundResult {
  enum class Kind { absent, not_drawable, paint } kind = Kind::absent;
  Paint paint;
};
BackgroundResult read_background(std::string_view part, const ColourTable& table, const ThemeFillStyles& styles);

// ---------------------------------------------------------------------------
// Placeholders of layouts and masters.

enum class Bold { unstated, yes, no };

struct LayoutPlaceholder {
  bool has_frame = false;
  double x = 0, y = 0, cx = 0, cy = 0;
  std::optional<double> size;  // points
  std::string type;
  std::optional<std::string> idx;
  std::optional<std::string> align;
  Bold bold = Bold::unstated;
};

struct PlaceholderTable {
  std::optional<double> title_size, body_size;
  bool title_bold = false;
  std::vector<LayoutPlaceholder> placeholders;
};

PlaceholderTable read_placeholders(std::string_view part);
const LayoutPlaceholder* find_placeholder(const std::vector<LayoutPlaceholder>& list, std::string_view type,
                                          const std::optional<std::string>& idx, bool by_idx);
std::string_view placeholder_kind(std::string_view type);

}  // namespace ovra::pptx
