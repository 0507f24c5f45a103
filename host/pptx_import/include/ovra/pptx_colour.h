// The import's colour vocabulary: the colour table a slide resolves
// against, one colour element read, modifiers applied, colour maps, fills
// read into paint, and CSS colour text parsed back.
//
// Every colour that can reach a slide is checked on the way: a file value
// passes normalise_hex_colour before use, so only "#RRGGBB" and the
// generated "rgba(r, g, b, a)" ever land in markup. The theme table itself
// keeps its values as the file wrote them.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ovra/chart/model.h"
#include "ovra/pptx_values.h"

namespace ovra::pptx {

// One modifier as read (tint, shade, alpha, lumMod, lumOff; others are kept
// but ignored), its val divided by 100000: the chart library's type.
using ColourModifier = chart::ColourModifier;

// (mapped name, scheme name) for bg1, tx1, bg2, tx2, in that order.
using ColourMapping = std::vector<std::pair<std::string, std::string>>;

std::optional<std::string> normalise_hex_colour(std::string_view text);
bool is_hex_colour(std::string_view text);
// (red, green, blue, alpha), each 0..1, from "#RRGGBB" or "rgba(r, g, b, a)".
std::optional<std::array<double, 4>> parse_css_colour(std::string_view text);
std::vector<std::array<double, 4>> collect_css_colours(const std::vector<std::string>& texts);
// Six upper-case digits and the alpha byte.
std::optional<std::pair<std::string, uint8_t>> hex_of_colour(std::string_view text);
std::vector<std::string> collect_hex_colours(const std::vector<std::string>& texts);
std::optional<std::string> preset_colour(std::string_view name);

// One colour element (local name, its start tag) to "#RRGGBB", modifiers
// not applied; `placeholder` stands for phClr.
std::optional<std::string> read_colour(std::string_view local, std::string_view tag, const ColourTable& table,
                                       const std::optional<std::string>& placeholder);
std::string apply_colour_mods(std::string_view colour, const std::vector<ColourModifier>& mods);
// A modifier element's (local name, start tag) as a modifier, when it is one
// of the five that count and its val reads.
std::optional<ColourModifier> read_modifier(std::string_view local, std::string_view tag);

// The first word `key="..."` of a colour map tag, kept only when it names
// dk1, lt1, dk2 or lt2.
std::optional<std::pair<std::string, std::string>> colour_map_entry(std::string_view map_tag, std::string_view key);
// The first tag opened by `opening` ("<p:clrMap " or "<a:overrideClrMapping ").
std::optional<ColourMapping> theme_colour_map(std::string_view text, std::string_view opening);
void apply_colour_mapping(ColourTable& table, const ColourMapping& mapping);
// From the first `open` through the end of the first `close` after it.
std::optional<std::string_view> text_between(std::string_view text, std::string_view open, std::string_view close);

// What a layout gives the slides on it: its override map and the text fills
// of its placeholders by type.
struct LayoutColours {
  std::optional<ColourMapping> mapping;
  std::vector<std::pair<std::string, std::string>> fills;  // (placeholder type, solidFill XML)
};
LayoutColours read_layout_colours(std::string_view layout);
ColourTable slide_colour_table(const ColourTable& import_table, std::string_view slide, const LayoutColours* layout);

// For chart parts: (element local name, val, modifiers) to a checked colour.
using ColourResolver = chart::ColourResolver;
ColourResolver chart_colour_resolver(ColourTable slide_table);

// How light a colour is over white, 0..1; none when it cannot be read.
std::optional<double> colour_luminance(std::string_view colour);

// ---------------------------------------------------------------------------
// Fills.

struct GradientStop {
  double position = 0;  // 0..1
  std::string colour;
};

struct Gradient {
  double angle = 0;  // degrees, [0, 360)
  std::optional<bool> radial;
  std::pair<double, double> centre{0, 0};
  std::vector<GradientStop> stops;  // 2 to 32, by position
};

// Nothing, one solid colour, or a gradient.
struct Paint {
  std::optional<std::string> solid;
  std::optional<Gradient> gradient;
  bool none() const { return !solid && !gradient; }
};

inline constexpr size_t kMostGradientStops = 32;

// One solidFill or gradFill element's text; anything else gives nothing.
Paint read_gradient(std::string_view fill, const ColourTable& table, const std::optional<std::string>& placeholder);
double fill_to_rect_edge(std::string_view tag, std::string_view edge);
void sort_stops(std::vector<GradientStop>& stops);

// "{colour} {position}%" per stop, the position with one decimal.
std::vector<std::string> gradient_stops(const std::vector<GradientStop>& stops);

}  // namespace ovra::pptx
