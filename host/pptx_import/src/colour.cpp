/*
 * Resolves DrawingML colours and fills into CSS colour texts, and reads such texts back into
 * channels, hex digits or a luminance. A fill goes through read_gradient, which takes each base
 * colour from read_colour, gathers its modifiers until the colour element closes, and has
 * apply_colour_mods produce "#RRGGBB" or "rgba(...)". Scheme names are looked up in a colour
 * table, so slide_colour_table has to apply the slide's or layout's colour mapping before any fill
 * is resolved against it. A colour that cannot be read gives none rather than an error.
 */
#include "ovra/pptx_colour.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "ovra/pptx_reader.h"
#include "ovra/unicode_space.h"
#include "ovra/xml/names.h"
#include "ovra/xml/reader.h"

namespace ovra::pptx {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A two-byte base-16 pair; one leading "+" counts as a sign.
std::optional<int> hex_pair(std::string_view pair) {
  if (pair.size() == 2 && pair[0] == '+') {
    int d = hex_digit(pair[1]);
    return d < 0 ? std::nullopt : std::optional<int>(d);
  }
  // Both bytes are read without a length check, so a caller must pass two; the callers here test
  // the length of the whole text first.
  int hi = hex_digit(pair[0]), lo = hex_digit(pair[1]);
  if (hi < 0 || lo < 0) return std::nullopt;
  return hi * 16 + lo;
}

int channel_byte(double v) {
  // NaN is replaced before clamping because its comparisons are all false, so it would pass
  // through the clamp and make the conversion to int undefined. A value of 0.5 becomes 127.5 and
  // rounds to 128.
  v = std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0);
  return static_cast<int>(std::clamp(std::round(v * 255), 0.0, 255.0));
}

std::string hex2(int v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(v >> 4) & 15], kDigits[v & 15]};
}

double clamp01(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }

bool is_colour_element(std::string_view local) {
  return local == "srgbClr" || local == "sysClr" || local == "prstClr" || local == "schemeClr";
}

}  // namespace

// The result is "#" and six upper-case digits: " #ff8000 " gives "#FF8000". Any number of leading
// "#" is accepted, even none, but a text with three or eight digits gives none.
std::optional<std::string> normalise_hex_colour(std::string_view text) {
  std::string_view t = detail::trim_unicode_space(text);
  while (!t.empty() && t.front() == '#') t.remove_prefix(1);
  if (t.size() != 6) return std::nullopt;
  std::string out = "#";
  for (char c : t) {
    if (hex_digit(c) < 0) return std::nullopt;
    out.push_back(c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

bool is_hex_colour(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return false;
  for (char c : text.substr(1)) {
    if (hex_digit(c) < 0) return false;
  }
  return true;
}

// Channels and alpha come back in 0..1. Two forms are read, "#RRGGBB" and "rgba(...)", which are
// the two that apply_colour_mods writes for a six-digit colour.
std::optional<std::array<double, 4>> parse_css_colour(std::string_view text) {
  if (text.size() == 7 && text[0] == '#') {
    std::array<double, 4> c{0, 0, 0, 1};
    for (int i = 0; i < 3; ++i) {
      auto v = hex_pair(text.substr(1 + 2 * i, 2));
      if (!v) return std::nullopt;
      c[i] = *v / 255.0;
    }
    return c;
  }
  if (text.size() > 5 && text.starts_with("rgba(") && text.ends_with(")")) {
    // Six bytes go: the five of "rgba(" and the closing parenthesis.
    std::string_view inner = text.substr(5, text.size() - 6);
    std::vector<double> numbers;
    size_t from = 0;
    while (true) {
      size_t comma = inner.find(',', from);
      auto piece = detail::trim_unicode_space(inner.substr(from, comma == std::string_view::npos ? inner.size() - from : comma - from));
      if (auto n = parse_number(piece)) numbers.push_back(*n);
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    if (numbers.size() != 4) return std::nullopt;
    // The colour channels are written as 0..255 and the alpha already as 0..1, so only the first
    // three are divided.
    return std::array<double, 4>{clamp01(numbers[0] / 255), clamp01(numbers[1] / 255), clamp01(numbers[2] / 255),
                                 clamp01(numbers[3])};
  }
  return std::nullopt;
}

// Unreadable texts are left out, so positions in the result need not match positions in the input.
std::vector<std::array<double, 4>> collect_css_colours(const std::vector<std::string>& texts) {
  std::vector<std::array<double, 4>> out;
  for (const std::string& t : texts) {
    if (auto c = parse_css_colour(t)) out.push_back(*c);
  }
  return out;
}

// Six digits without "#", and the alpha as a byte: "rgba(255, 0, 0, 0.50)" gives "FF0000" and 128.
std::optional<std::pair<std::string, uint8_t>> hex_of_colour(std::string_view text) {
  auto c = parse_css_colour(text);
  if (!c) return std::nullopt;
  auto byte = [](double v) { return v < 0 ? 0 : (v > 1 ? 255 : channel_byte(v)); };
  return std::pair<std::string, uint8_t>{hex2(byte((*c)[0])) + hex2(byte((*c)[1])) + hex2(byte((*c)[2])),
                                         static_cast<uint8_t>(byte((*c)[3]))};
}

std::vector<std::string> collect_hex_colours(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& t : texts) {
    if (auto h = hex_of_colour(t)) out.push_back(h->first);
  }
  return out;
}

std::optional<std::string> preset_colour(std::string_view name) {
  static const std::pair<std::string_view, std::string_view> kPresets[] = {
      {"black", "#000000"}, {"white", "#FFFFFF"}, {"gray", "#808080"},  {"grey", "#808080"},
      {"silver", "#C0C0C0"}, {"dkGray", "#A9A9A9"}, {"ltGray", "#D3D3D3"}, {"red", "#FF0000"},
      {"green", "#008000"}, {"blue", "#0000FF"},  {"yellow", "#FFFF00"}, {"navy", "#000080"},
  };
  for (const auto& [n, c] : kPresets) {
    if (n == name) return std::string(c);
  }
  return std::nullopt;
}

// Gives the base colour alone; the modifiers inside the element are the caller's to collect and
// apply.
std::optional<std::string> read_colour(std::string_view local, std::string_view tag, const ColourTable& table,
                                       const std::optional<std::string>& placeholder) {
  if (local == "srgbClr") {
    auto v = xml_attr(tag, "val");
    return v ? normalise_hex_colour(*v) : std::nullopt;
  }
  if (local == "sysClr") {
    // For a system colour, val holds a name; lastClr holds the actual digits last used for it.
    auto v = xml_attr(tag, "lastClr");
    return v ? normalise_hex_colour(*v) : std::nullopt;
  }
  if (local == "schemeClr") {
    auto v = xml_attr(tag, "val");
    if (!v) return std::nullopt;
    // phClr stands for a colour supplied from outside the fill, so without a placeholder it has no
    // value.
    if (*v == "phClr") return placeholder ? normalise_hex_colour(*placeholder) : std::nullopt;
    auto found = table.find(*v);
    // Table values are not all plain colours: "fill:title", for one, holds markup. Normalising
    // turns anything but six hex digits into none.
    return found == table.end() ? std::nullopt : normalise_hex_colour(found->second);
  }
  if (local == "prstClr") {
    auto v = xml_attr(tag, "val");
    return v ? preset_colour(*v) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<ColourModifier> read_modifier(std::string_view local, std::string_view tag) {
  if (local != "tint" && local != "shade" && local != "alpha" && local != "lumMod" && local != "lumOff") return std::nullopt;
  auto v = number_of(xml_attr(tag, "val"));
  // The number parser accepts "inf" and "nan", which must not reach the colour arithmetic.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  // Values are in thousandths of a percent: 75000 becomes 0.75.
  return ColourModifier{std::string(local), *v / 100000};
}

// Shade and tint change the channels at once, in list order. lumMod, lumOff and alpha are only
// remembered, the last of each winning, and take effect after the loop wherever they stood in the
// list.
std::string apply_colour_mods(std::string_view colour, const std::vector<ColourModifier>& mods) {
  std::string_view hex = colour;
  while (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  // Anything that is not six digits long, such as an "rgba(...)" text, comes back unchanged with
  // the modifiers ignored.
  if (hex.size() != 6) return std::string(colour);
  double c[3];
  for (int i = 0; i < 3; ++i) c[i] = hex_pair(hex.substr(2 * i, 2)).value_or(0) / 255.0;
  double lum_mod = 1, lum_off = 0, alpha = 1;
  for (const ColourModifier& m : mods) {
    const double v = m.value;
    if (!std::isfinite(v)) continue;
    if (m.name == "shade") {
      for (double& x : c) x *= v;
    } else if (m.name == "tint") {
      // Moves each channel towards white by the part that v leaves: at v = 0.5 a channel of 0.2
      // becomes 0.2 + 0.5 * 0.8 = 0.6, and at v = 1 nothing changes.
      for (double& x : c) x = x + (1 - v) * (1 - x);
    } else if (m.name == "lumMod") {
      lum_mod = v;
    } else if (m.name == "lumOff") {
      lum_off = v;
    } else if (m.name == "alpha") {
      alpha = v;
    }
  }
  // The trip through hue, saturation and lightness is skipped when it would change nothing, which
  // spares the channels needless rounding.
  if (std::abs(lum_mod - 1) > 0.000001 || std::abs(lum_off) > 0.000001) {
    const double mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
    const double d = mx - mn;
    const double l = (mx + mn) / 2;
    double h = 0, s = 0;
    // A grey has no hue, and for black or white the divisor below would be 0, so hue and
    // saturation stay 0.
    if (d != 0) {
      s = d / (1 - std::abs(2 * l - 1));
      if (mx == c[0]) {
        // Hue is counted in sixths of a turn. Between red and magenta the quotient is negative:
        // channels 1, 0, 0.5 give -0.5, which wraps to 5.5.
        h = std::fmod((c[1] - c[2]) / d, 6.0);
        if (h < 0) h += 6;
      } else if (mx == c[1]) {
        h = (c[2] - c[0]) / d + 2;
      } else {
        h = (c[0] - c[1]) / d + 4;
      }
    }
    // Only the lightness changes; hue and saturation are kept. Black with lumMod 0.5 and lumOff
    // 0.5 gets the lightness 0.5 + 0.5 * 0 = 0.5 and ends as "#808080".
    const double l2 = std::clamp(lum_off + lum_mod * l, 0.0, 1.0);
    const double chroma = (1 - std::abs(2 * l2 - 1)) * s;
    double hm2 = std::fmod(h, 2.0);
    if (hm2 < 0) hm2 += 2;
    const double x = chroma * (1 - std::abs(hm2 - 1));
    // The amount added to all three channels so that they centre on the new lightness.
    const double m = l2 - chroma / 2;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
      case 0: r = chroma, g = x, b = 0; break;
      case 1: r = x, g = chroma, b = 0; break;
      case 2: r = 0, g = chroma, b = x; break;
      case 3: r = 0, g = x, b = chroma; break;
      case 4: r = x, g = 0, b = chroma; break;
      // Covers the last sixth, and also a tiny negative hue that rounds to exactly 6 when wrapped;
      // x is then 0 and the result is still red.
      default: r = chroma, g = 0, b = x; break;
    }
    c[0] = r + m, c[1] = g + m, c[2] = b + m;
  }
  const int r = channel_byte(c[0]), g = channel_byte(c[1]), b = channel_byte(c[2]);
  // An alpha this close to 1 counts as opaque and keeps the shorter hex form. A negative alpha is
  // written as 0.00.
  if (alpha < 0.999) {
    return "rgba(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ", " +
           fixed(std::max(alpha, 0.0), 2) + ")";
  }
  return "#" + hex2(r) + hex2(g) + hex2(b);
}

// Finds one attribute of a colour map tag by its words, so bg1="dk1" gives the pair bg1, dk1. The
// key must start a word, and the first word that matches decides: a value other than the four
// listed gives none.
std::optional<std::pair<std::string, std::string>> colour_map_entry(std::string_view map_tag, std::string_view key) {
  size_t i = 0;
  const std::string lead = std::string(key) + "=\"";
  while (i < map_tag.size()) {
    // Words are runs of anything but white space.
    auto [cp, len] = detail::code_point_at(map_tag, i);
    if (len && detail::is_unicode_space(cp)) {
      i += len;
      continue;
    }
    size_t j = i;
    while (j < map_tag.size()) {
      auto [c2, l2] = detail::code_point_at(map_tag, j);
      if (l2 && detail::is_unicode_space(c2)) break;
      // A length of 0 still moves on by one byte, otherwise this loop would never end.
      j += l2 ? l2 : 1;
    }
    std::string_view word = map_tag.substr(i, j - i);
    i = j;
    if (!word.starts_with(lead)) continue;
    std::string_view value = word.substr(lead.size());
    value = value.substr(0, value.find('"'));
    if (value == "dk1" || value == "lt1" || value == "dk2" || value == "lt2") {
      return std::pair<std::string, std::string>{std::string(key), std::string(value)};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// None means the tag is absent, while a tag without usable entries gives an empty mapping.
// slide_colour_table relies on the difference: an empty mapping on the slide still keeps the
// layout's from being used.
std::optional<ColourMapping> theme_colour_map(std::string_view text, std::string_view opening) {
  size_t at = text.find(opening);
  if (at == std::string_view::npos) return std::nullopt;
  size_t close = text.find('>', at);
  std::string_view tag = text.substr(at, close == std::string_view::npos ? std::string_view::npos : close - at);
  ColourMapping mapping;
  for (std::string_view key : {"bg1", "tx1", "bg2", "tx2"}) {
    if (auto entry = colour_map_entry(tag, key)) mapping.push_back(*entry);
  }
  return mapping;
}

void apply_colour_mapping(ColourTable& table, const ColourMapping& mapping) {
  for (const auto& [mapped, scheme] : mapping) {
    auto source = table.find(scheme);
    // With no such scheme colour in the table, the mapped name keeps whatever value it had.
    if (source == table.end()) continue;
    std::string value = source->second;
    table[mapped] = std::move(value);
  }
}

// The result includes both markers and is a view into text, which read_layout_colours relies on to
// work out its offset. It ends at the first closing marker after the opening one.
std::optional<std::string_view> text_between(std::string_view text, std::string_view open, std::string_view close) {
  size_t a = text.find(open);
  if (a == std::string_view::npos) return std::nullopt;
  size_t b = text.find(close, a + open.size());
  if (b == std::string_view::npos) return std::nullopt;
  return text.substr(a, b + close.size() - a);
}

// Collects the layout's colour mapping and, for each placeholder type, the first-level text fill.
// The fills stay as markup because their scheme colours depend on the table of the slide that uses
// the layout.
LayoutColours read_layout_colours(std::string_view layout) {
  LayoutColours out;
  out.mapping = theme_colour_map(layout, "<a:overrideClrMapping ");
  std::string_view rest = layout;
  while (auto shape = text_between(rest, "<p:sp>", "</p:sp>")) {
    // The found shape lies inside rest, so the pointer difference is its offset; adding its size
    // moves on past it.
    rest = rest.substr(static_cast<size_t>(shape->data() - rest.data()) + shape->size());
    size_t ph = shape->find("<p:ph");
    if (ph == std::string_view::npos) continue;
    size_t ph_end = shape->find('>', ph);
    if (ph_end == std::string_view::npos) continue;
    std::string_view tag = shape->substr(ph, ph_end - ph);
    // A placeholder that states no type is filed under "body".
    std::string type = "body";
    size_t i = 0;
    while (i < tag.size()) {
      while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\n' || tag[i] == '\r')) ++i;
      size_t j = i;
      while (j < tag.size() && tag[j] != ' ' && tag[j] != '\t' && tag[j] != '\n' && tag[j] != '\r') ++j;
      std::string_view word = tag.substr(i, j - i);
      i = j;
      if (word.starts_with("type=\"")) {
        std::string_view v = word.substr(6);
        type = std::string(v.substr(0, v.find('"')));
        break;
      }
    }
    auto list = text_between(*shape, "<a:lstStyle>", "</a:lstStyle>");
    auto level = list ? text_between(*list, "<a:lvl1pPr", "</a:lvl1pPr>") : std::nullopt;
    auto props = level ? text_between(*level, "<a:defRPr", "</a:defRPr>") : std::nullopt;
    auto fill = props ? text_between(*props, "<a:solidFill>", "</a:solidFill>") : std::nullopt;
    if (!fill || out.fills.size() >= 32) continue;
    bool seen = false;
    for (const auto& [t, f] : out.fills) seen = seen || t == type;
    // The first fill found for a type stands; later shapes of the same type do not replace it.
    if (!seen) out.fills.emplace_back(type, std::string(*fill));
  }
  return out;
}

// Starts from a copy of the import's table and overrides entries for one slide. The mapping goes
// in first because the fills after it are resolved against the remapped names; a null layout
// contributes nothing.
ColourTable slide_colour_table(const ColourTable& import_table, std::string_view slide, const LayoutColours* layout) {
  ColourTable table = import_table;
  std::optional<ColourMapping> mapping = theme_colour_map(slide, "<a:overrideClrMapping ");
  if (!mapping && layout) mapping = layout->mapping;
  if (mapping) {
    apply_colour_mapping(table, *mapping);
    for (std::string_view which : {"title", "body"}) {
      // The fill's markup is resolved again since its scheme names may now mean other colours.
      // Without a mapping, the entries copied from the import stand.
      auto fill = import_table.find("fill:" + std::string(which));
      if (fill == import_table.end()) continue;
      Paint p = read_gradient(fill->second, table, std::nullopt);
      // A text colour has to be a single colour, so a true gradient leaves the entry alone. A
      // gradient with one stop arrives here as solid.
      if (p.solid && !p.gradient) table["colour:" + std::string(which)] = *p.solid;
    }
  }
  if (layout) {
    for (const auto& [type, fill] : layout->fills) {
      Paint p = read_gradient(fill, table, std::nullopt);
      if (p.solid && !p.gradient) table["colour:ph:" + type] = *p.solid;
    }
  }
  return table;
}

// The returned function owns its table, so it stays usable after the caller's table is gone.
ColourResolver chart_colour_resolver(ColourTable slide_table) {
  return [table = std::move(slide_table)](std::string_view local, std::string_view val,
                                           const std::vector<ColourModifier>& mods) -> std::optional<std::string> {
    std::optional<std::string> base;
    if (local == "schemeClr") {
      auto found = table.find(val);
      if (found == table.end() || found->second.empty() || found->second[0] != '#') return std::nullopt;
      base = normalise_hex_colour(found->second);
    } else {
      base = normalise_hex_colour(val);
    }
    if (!base) return std::nullopt;
    return apply_colour_mods(*base, mods);
  };
}

// The brightness the colour has when laid over white, from 0 for black to 1 for white. Unlike
// parse_css_colour it also reads "rgb(...)".
std::optional<double> colour_luminance(std::string_view colour) {
  std::string_view t = detail::trim_unicode_space(colour);
  double r = 0, g = 0, b = 0, a = 1;
  if (t.size() == 7 && t[0] == '#' && is_hex_colour(t)) {
    r = *hex_pair(t.substr(1, 2)) / 255.0;
    g = *hex_pair(t.substr(3, 2)) / 255.0;
    b = *hex_pair(t.substr(5, 2)) / 255.0;
  } else if ((t.starts_with("rgb(") || t.starts_with("rgba(")) && t.ends_with(")")) {
    const bool with_alpha = t.starts_with("rgba(");
    std::string_view inner = t.substr(with_alpha ? 5 : 4);
    inner.remove_suffix(1);
    std::vector<std::string_view> pieces;
    size_t from = 0;
    while (true) {
      size_t comma = inner.find(',', from);
      pieces.push_back(inner.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    if (pieces.size() < 3) return std::nullopt;
    double ch[3];
    for (int i = 0; i < 3; ++i) {
      auto n = parse_number(detail::trim_unicode_space(pieces[i]));
      if (!n) return std::nullopt;
      ch[i] = *n / 255;
    }
    r = ch[0], g = ch[1], b = ch[2];
    if (with_alpha && pieces.size() > 3) {
      auto n = parse_number(detail::trim_unicode_space(pieces[3]));
      // An alpha that cannot be read counts as opaque.
      a = n && std::isfinite(*n) ? std::clamp(*n, 0.0, 1.0) : 1;
    }
  } else {
    return std::nullopt;
  }
  const double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  // The uncovered part, 1 - a, shows white: black at alpha 0.25 gives 0.75 + 0.25 * 0 = 0.75.
  return 1 - a + a * l;
}

// ---------------------------------------------------------------------------

double fill_to_rect_edge(std::string_view tag, std::string_view edge) {
  auto text = xml_attr(tag, edge);
  std::optional<double> v = text ? parse_number(detail::trim_unicode_space(*text)) : std::nullopt;
  if (!v || !std::isfinite(*v)) return 0;
  return std::clamp(*v / 100000, -1.0, 2.0);
}

void sort_stops(std::vector<GradientStop>& stops) {
  // A stable sort keeps stops at the same position in file order, and that order decides which
  // colour lies on which side of a hard edge.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const GradientStop& a, const GradientStop& b) { return a.position < b.position; });
}

// The first tag must be gradFill or solidFill, otherwise the paint is empty. Modifiers are
// children of their colour element, so a colour stays pending until that element closes and finish
// turns it into CSS text.
Paint read_gradient(std::string_view fill, const ColourTable& table, const std::optional<std::string>& placeholder) {
  xml::Reader reader(fill);
  xml::Event e;
  enum class Kind { unknown, gradient, solid } kind = Kind::unknown;
  Gradient g;
  std::optional<std::string> solid;
  bool stop_open = false;
  double stop_position = 0;
  bool pending = false;
  std::optional<std::string> pending_colour;
  std::vector<ColourModifier> pending_mods;

  auto finish = [&] {
    if (!pending) return;
    pending = false;
    if (!pending_colour) return;
    std::string css = apply_colour_mods(*pending_colour, pending_mods);
    // An open stop receives the colour; outside one, the first colour becomes the solid fill.
    // Stops over the limit are dropped.
    if (stop_open) {
      if (g.stops.size() < kMostGradientStops) g.stops.push_back({stop_position, std::move(css)});
    } else if (!solid) {
      solid = std::move(css);
    }
  };
  auto trimmed_number = [](const std::optional<std::string>& text) -> std::optional<double> {
    if (!text) return std::nullopt;
    auto v = parse_number(detail::trim_unicode_space(*text));
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
  };

  while (reader.next(e)) {
    if (e.kind == xml::Kind::end) break;
    const std::string_view local = xml::local_after_first(e.name);
    if (e.is_tag()) {
      const std::string_view tag = reader.bytes_of(e);
      if (kind == Kind::unknown) {
        if (local == "gradFill") kind = Kind::gradient;
        else if (local == "solidFill") kind = Kind::solid;
        else return {};
        continue;
      }
      if (local == "gs") {
        // An empty gs tag has no end tag and no colour inside, so it must not leave a stop open.
        stop_open = e.kind == xml::Kind::start_tag;
        stop_position = std::clamp(trimmed_number(xml_attr(tag, "pos")).value_or(0) / 100000, 0.0, 1.0);
      } else if (local == "lin") {
        // Angles are in 60000ths of a degree: 5400000 gives 90, and -5400000 gives -90, which
        // becomes 270.
        double a = std::fmod(trimmed_number(xml_attr(tag, "ang")).value_or(0) / 60000, 360.0);
        if (a < 0) a += 360;
        g.angle = a;
      } else if (local == "path") {
        g.radial = xml_attr(tag, "path") == std::optional<std::string>("circle");
      } else if (local == "fillToRect") {
        const double l = fill_to_rect_edge(tag, "l"), t = fill_to_rect_edge(tag, "t");
        const double r = fill_to_rect_edge(tag, "r"), b = fill_to_rect_edge(tag, "b");
        // The midpoint between the left edge l and the right edge 1 - r, and likewise downwards.
        // With l = r = 0.5 it is 0.5; with l = 1 and r = 0 it is 1, the right side.
        g.centre = {std::clamp((l + 1 - r) / 2, 0.0, 1.0), std::clamp((t + 1 - b) / 2, 0.0, 1.0)};
      } else if (is_colour_element(local)) {
        pending = true;
        pending_colour = read_colour(local, tag, table, placeholder);
        pending_mods.clear();
        // An empty tag brings no end event, so its colour is finished here.
        if (e.kind == xml::Kind::empty_tag) finish();
      } else if (pending && (local == "tint" || local == "shade" || local == "alpha" || local == "lumMod" || local == "lumOff")) {
        if (auto v = trimmed_number(xml_attr(tag, "val"))) pending_mods.push_back({std::string(local), *v / 100000});
      }
    } else if (e.kind == xml::Kind::end_tag) {
      if (local == "gs") stop_open = false;
      else if (is_colour_element(local)) finish();
    }
  }
  // Malformed markup gives an empty paint, even when some stops were already read.
  if (reader.failed()) return {};
  Paint out;
  if (kind == Kind::gradient) {
    sort_stops(g.stops);
    // One stop has nothing to blend with and becomes a solid colour; with no stops the paint stays
    // empty.
    if (g.stops.size() == 1) {
      out.solid = g.stops[0].colour;
    } else if (g.stops.size() >= 2) {
      out.gradient = std::move(g);
    }
  } else if (kind == Kind::solid) {
    out.solid = solid;
  }
  return out;
}

// Each stop as CSS writes it in a gradient: "#FF0000" at 0.5 gives "#FF0000 50.0%".
std::vector<std::string> gradient_stops(const std::vector<GradientStop>& stops) {
  std::vector<std::string> out;
  for (const GradientStop& s : stops) out.push_back(s.colour + " " + fixed(s.position * 100, 1) + "%");
  return out;
}

}  // namespace ovra::pptx
