/*
 * Collects what a slide inherits from its theme, master and layout: colours, fonts, fill styles,
 * table style bold flags, the background and placeholder frames. Most readers walk the markup once
 * and track where they are with flags or the stack depth. Colours and fonts share one string
 * table, in which slot names, "+mj-lt" style font references and "font:", "fill:" and "colour:"
 * keys live side by side. read_design_colours fills that table in a fixed order, because later
 * steps look up what earlier ones stored. read_background then resolves its paint against the
 * table and the theme's fill styles.
 */
#include "ovra/pptx_design.h"

#include <charconv>

#include "ovra/pptx_reader.h"
#include "walk.h"

namespace ovra::pptx {
namespace {

bool is_colour_element(std::string_view local) {
  return local == "srgbClr" || local == "sysClr" || local == "prstClr" || local == "schemeClr";
}

bool is_scheme_slot(std::string_view local) {
  static constexpr std::string_view kSlots[] = {"dk1",     "lt1",     "dk2",     "lt2",     "accent1", "accent2", "accent3",
                                                "accent4", "accent5", "accent6", "hlink",   "folHlink"};
  for (std::string_view s : kSlots) {
    if (s == local) return true;
  }
  return false;
}

// Accepts text made up wholly of digits; missing or empty text, a sign, trailing characters such
// as "12a" or a value too large for 64 bits gives nothing.
std::optional<uint64_t> parse_unsigned(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
  if (ec != std::errc() || p != text->data() + text->size()) return std::nullopt;
  return v;
}

}  // namespace

// Stores each slot as "#" plus its hex value, taken from the first colour element inside the slot.
// Reading ends with the first clrScheme, so a later scheme cannot overwrite it.
void read_theme_colours(std::string_view theme, ColourTable& table) {
  Walker w(theme);
  bool open = false;
  std::optional<std::string> slot;
  while (w.next()) {
    if (w.start()) {
      if (w.local() == "clrScheme") {
        open = true;
      } else if (!open) {
        continue;
      } else if (is_scheme_slot(w.local())) {
        slot = std::string(w.local());
      } else if (slot && is_colour_element(w.local())) {
        std::optional<std::string> value;
        // A system colour is taken from the value last recorded in the file. The other colour
        // kinds give no value here, and the slot then gets no entry.
        if (w.local() == "srgbClr") value = xml_attr(w.tag(), "val");
        else if (w.local() == "sysClr") value = xml_attr(w.tag(), "lastClr");
        if (value) table[*slot] = "#" + *value;
        slot.reset();
      }
    } else if (w.end() && w.local() == "clrScheme" && open) {
      return;
    }
  }
}

void add_dark_light_aliases(ColourTable& table) {
  // Copies values as they stand now, so the theme colours must already be in the table; a missing
  // source adds no alias.
  for (auto [alias, source] : {std::pair{"tx1", "dk1"}, {"bg1", "lt1"}, {"tx2", "dk2"}, {"bg2", "lt2"}}) {
    auto it = table.find(source);
    if (it != table.end()) table[alias] = it->second;
  }
}

void read_theme_fonts(std::string_view theme, ColourTable& table) {
  Walker w(theme);
  std::optional<std::string> key;
  // Theme faces are resolved against an empty table, so they cannot depend on entries that are
  // still being filled in.
  const ColourTable none;
  while (w.next()) {
    if (w.start()) {
      if (w.local() == "majorFont") key = "+mj-lt";
      else if (w.local() == "minorFont") key = "+mn-lt";
      else if (w.local() == "latin" && key) {
        if (auto face = xml_attr(w.tag(), "typeface")) {
          if (auto resolved = resolve_typeface(*face, none)) table[*key] = *resolved;
        }
        // Only the first latin element of each font group counts, even when its typeface does not
        // resolve.
        key.reset();
      }
    } else if (w.end() && w.local() == "fontScheme") {
      return;
    }
  }
}

// Finds the level one font of the title, body and other text styles. Faces are resolved against
// the table, so the theme fonts have to be read first.
void read_master_fonts(std::string_view master, ColourTable& table) {
  Walker w(master);
  std::optional<std::string> key;
  int level_one = 0;
  while (w.next()) {
    const std::string_view l = w.local();
    if (w.start()) {
      if (l == "titleStyle") key = "font:title";
      else if (l == "bodyStyle") key = "font:body";
      else if (l == "otherStyle") key = "font:other";
      else if (l == "lvl1pPr" && !w.empty()) ++level_one;
      else if (l == "latin" && key && level_one > 0 && !table.contains(*key)) {
        if (auto face = xml_attr(w.tag(), "typeface")) {
          if (auto resolved = resolve_typeface(*face, table)) table[*key] = *resolved;
        }
      }
      // An empty style element has no content, so its key is dropped at once and cannot claim a
      // latin element further on.
      if ((l == "titleStyle" || l == "bodyStyle" || l == "otherStyle") && w.empty()) key.reset();
    } else if (w.end()) {
      if (l == "titleStyle" || l == "bodyStyle" || l == "otherStyle") key.reset();
      else if (l == "lvl1pPr" && level_one > 0) --level_one;
      else if (l == "txStyles") return;
    }
  }
}

void read_master_colour_map(std::string_view master, ColourTable& table) {
  if (auto mapping = theme_colour_map(master, "<p:clrMap ")) apply_colour_mapping(table, *mapping);
}

void read_master_text_colours(std::string_view master, ColourTable& table) {
  for (std::string_view which : {"title", "body"}) {
    const std::string style = std::string(which) + "Style";
    // Narrows the text step by step, from style to first level to default run properties to solid
    // fill; if one step finds nothing, that style is skipped.
    auto block = text_between(master, "<p:" + style + ">", "</p:" + style + ">");
    auto level = block ? text_between(*block, "<a:lvl1pPr", "</a:lvl1pPr>") : std::nullopt;
    auto props = level ? text_between(*level, "<a:defRPr", "</a:defRPr>") : std::nullopt;
    auto fill = props ? text_between(*props, "<a:solidFill>", "</a:solidFill>") : std::nullopt;
    if (!fill) continue;
    // The fill's markup is kept even when it does not resolve to a solid colour; the "colour:"
    // entry is added only when it does.
    table["fill:" + std::string(which)] = std::string(*fill);
    Paint p = read_gradient(*fill, table, std::nullopt);
    if (p.solid && !p.gradient) table["colour:" + std::string(which)] = *p.solid;
  }
}

void add_font_defaults(ColourTable& table) {
  for (auto [key, source] : {std::pair{"font:title", "+mj-lt"}, {"font:body", "+mn-lt"}, {"font:other", "+mn-lt"}}) {
    auto it = table.find(source);
    // Fills in only what the master left unset, which is why this runs after read_master_fonts.
    if (!table.contains(key) && it != table.end()) table[key] = it->second;
  }
}

// Keeps the raw markup of each direct child of the two fill lists, in order, because a background
// reference later picks a style by its position.
ThemeFillStyles read_theme_fill_styles(std::string_view theme) {
  ThemeFillStyles out;
  Walker w(theme);
  std::vector<std::string>* list = nullptr;
  size_t list_depth = 0;  // ancestors of the list's children
  size_t child_start = 0;
  bool in_child = false;
  while (w.next()) {
    const std::string_view l = w.local();
    if (w.start()) {
      if (!list && (l == "fillStyleLst" || l == "bgFillStyleLst")) {
        if (w.empty()) continue;
        list = l == "fillStyleLst" ? &out.fills : &out.background_fills;
        list_depth = w.stack().size() + 1;
      } else if (list && !in_child && w.stack().size() == list_depth) {
        // The depth test admits direct children only, so elements nested within a fill are not
        // taken for styles of their own.
        if (w.empty()) {
          // A self-closing fill still takes its place in the list, otherwise the styles after it
          // would shift by one. Entries beyond the limit are dropped.
          if (list->size() < kMostFillStyles) list->emplace_back(w.tag());
        } else {
          in_child = true;
          child_start = w.event().start;
        }
      }
    } else if (w.end() && list) {
      if (in_child && w.stack().size() == list_depth) {
        in_child = false;
        // Cuts the child out of the source text from its opening tag through its closing tag.
        if (list->size() < kMostFillStyles) list->emplace_back(w.text().substr(child_start, w.event().end - child_start));
      } else if (w.stack().size() + 1 == list_depth) {
        list = nullptr;
      }
    }
  }
  return out;
}

// Gathers, per style id, whether each table region sets bold text. A region without a "b"
// attribute gets no entry, so unstated stays distinct from off.
TableStyles read_table_styles(std::string_view text) {
  TableStyles out;
  Walker w(text);
  std::optional<std::string> style;
  std::optional<std::string> region;
  while (w.next()) {
    const std::string_view l = w.local();
    const bool is_region = l == "wholeTbl" || l == "firstRow" || l == "lastRow" || l == "firstCol" || l == "lastCol";
    if (w.start()) {
      if (l == "tblStyle") {
        style = xml_attr(w.tag(), "styleId");
      } else if (is_region && !w.empty()) {
        region = std::string(l);
      } else if (l == "tcTxStyle" && region && style) {
        if (auto b = xml_attr(w.tag(), "b")) out[*style].emplace_back(*region, *b == "on");
      }
    } else if (w.end() && is_region) {
      region.reset();
    }
  }
  return out;
}

// The order matters: aliases copy theme colours, master fonts may refer to theme fonts, the text
// colours are resolved after the colour map has been applied, and the font defaults fill the gaps
// at the end.
ColourTable read_design_colours(std::string_view theme, std::string_view master) {
  ColourTable table;
  read_theme_colours(theme, table);
  add_dark_light_aliases(table);
  read_theme_fonts(theme, table);
  read_master_fonts(master, table);
  read_master_colour_map(master, table);
  read_master_text_colours(master, table);
  add_font_defaults(table);
  return table;
}

// ---------------------------------------------------------------------------

BackgroundResult read_background(std::string_view part, const ColourTable& table, const ThemeFillStyles& styles) {
  // Returned unchanged when the part has no bg element, which callers can tell apart from a
  // background that exists but cannot be drawn.
  BackgroundResult out;
  const BackgroundResult not_drawable{BackgroundResult::Kind::not_drawable, {}};
  Walker w(part);
  bool seen_bg = false;
  size_t bg_depth = 0;  // ancestors of bg's children
  bool in_bgpr = false, bgpr_decided = false;
  size_t fill_start = 0;
  size_t fill_depth = 0;
  bool in_fill = false;
  bool has_ref = false, in_ref = false;
  uint64_t ref_idx = 0;
  bool ref_colour_seen = false, in_ref_colour = false;
  std::optional<std::string> ref_colour;
  std::vector<ColourModifier> ref_mods;
  // Modifiers are children of the colour element, so they are gathered first and applied together
  // once that element is complete.
  auto finish_ref_colour = [&] {
    in_ref_colour = false;
    if (ref_colour) ref_colour = apply_colour_mods(*ref_colour, ref_mods);
  };

  while (w.next()) {
    const std::string_view l = w.local();
    if (w.start()) {
      if (!seen_bg) {
        if (l == "bg" && w.parent() == "cSld") {
          seen_bg = true;
          // Depths count ancestors: a child of bg sits at bg_depth and a child of bgPr one deeper.
          bg_depth = w.stack().size() + 1;
          if (w.empty()) break;
        }
        continue;
      }
      if (w.stack().size() == bg_depth && l == "bgPr") {
        if (!w.empty()) in_bgpr = true;
      } else if (in_bgpr && !bgpr_decided && w.stack().size() == bg_depth + 1) {
        // The first child of bgPr settles the matter; anything but a solid or gradient fill with
        // content makes the background not drawable.
        bgpr_decided = true;
        if ((l == "solidFill" || l == "gradFill") && !w.empty()) {
          in_fill = true;
          fill_start = w.event().start;
          fill_depth = w.stack().size();
        } else {
          return not_drawable;
        }
      } else if (w.stack().size() == bg_depth && l == "bgRef") {
        has_ref = true;
        // A missing or malformed index becomes 0, which matches no style and ends as not drawable.
        ref_idx = parse_unsigned(xml_attr(w.tag(), "idx")).value_or(0);
        if (w.empty()) break;
        in_ref = true;
      } else if (in_ref && !ref_colour_seen && is_colour_element(l)) {
        ref_colour_seen = true;
        ref_colour = read_colour(l, w.tag(), table, std::nullopt);
        if (w.empty()) finish_ref_colour();
        else in_ref_colour = true;
      } else if (in_ref_colour) {
        if (auto m = read_modifier(l, w.tag())) ref_mods.push_back(*m);
      }
    } else if (w.end() && seen_bg) {
      // The fill is resolved when its own closing tag arrives, so the slice passed on is a
      // complete element.
      if (in_fill && w.stack().size() == fill_depth) {
        Paint p = read_gradient(w.text().substr(fill_start, w.event().end - fill_start), table, std::nullopt);
        if (p.none()) return not_drawable;
        return {BackgroundResult::Kind::paint, std::move(p)};
      }
      if (in_ref_colour && is_colour_element(l) && w.stack().size() >= bg_depth + 1) {
        finish_ref_colour();
      } else if (in_ref && l == "bgRef") {
        break;
      } else if (in_bgpr && l == "bgPr" && w.stack().size() == bg_depth) {
        in_bgpr = false;
      } else if (l == "bg" && w.stack().size() + 1 == bg_depth) {
        break;
      }
    }
  }
  if (!seen_bg) return out;
  // Covers markup that ends while the colour element is still open.
  if (in_ref_colour) finish_ref_colour();
  if (!has_ref) return not_drawable;
  const std::string* style = nullptr;
  // Indices from 1 to 999 count into the fill styles and those from 1001 into the background
  // fills, so 3 is fills[2] and 1003 is background_fills[2]; 0 and 1000 select nothing.
  if (ref_idx >= 1 && ref_idx <= 999 && ref_idx - 1 < styles.fills.size()) style = &styles.fills[ref_idx - 1];
  if (ref_idx >= 1001 && ref_idx - 1001 < styles.background_fills.size()) style = &styles.background_fills[ref_idx - 1001];
  if (!style) return not_drawable;
  std::optional<std::string> placeholder;
  // The reference's colour is handed to the style only once it has the "#" form; otherwise the
  // style is read without one.
  if (ref_colour && ref_colour->starts_with("#")) placeholder = ref_colour;
  Paint p = read_gradient(*style, table, placeholder);
  if (p.none()) return not_drawable;
  return {BackgroundResult::Kind::paint, std::move(p)};
}

// ---------------------------------------------------------------------------

PlaceholderTable read_placeholders(std::string_view part) {
  // Reads placeholder shapes and, outside any shape, the default title and body text sizes. Within
  // a shape the first stated frame, size and alignment win.
  PlaceholderTable out;
  Walker w(part);
  std::optional<LayoutPlaceholder> shape;
  bool has_ph = false, frame_done = false, title_sized = false, body_sized = false;
  bool shape_sized = false, shape_bold_set = false;
  size_t shape_depth = 0;
  while (w.next()) {
    const std::string_view l = w.local();
    if (w.start()) {
      if (l == "sp") {
        if (w.empty()) continue;
        shape = LayoutPlaceholder{};
        // These flags belong to one shape and must be cleared here, or a shape would inherit the
        // previous one's state.
        has_ph = frame_done = shape_sized = shape_bold_set = false;
        shape_depth = w.stack().size();
        continue;
      }
      if (shape && l == "ph") {
        has_ph = true;
        // A placeholder without a type is recorded as "body".
        shape->type = xml_attr(w.tag(), "type").value_or("body");
        shape->idx = xml_attr(w.tag(), "idx");
      } else if (shape && !frame_done && l == "off" && w.inside("xfrm") && w.inside("spPr")) {
        auto x = number_of(xml_attr(w.tag(), "x")), y = number_of(xml_attr(w.tag(), "y"));
        if (x && y) {
          shape->has_frame = true;
          // The size stays zero until an ext with both cx and cy follows.
          shape->x = *x, shape->y = *y, shape->cx = 0, shape->cy = 0;
        }
      } else if (shape && !frame_done && l == "ext" && w.inside("xfrm") && w.inside("spPr")) {
        // The name ext is also used for extension entries, so the xfrm and spPr ancestors are
        // required.
        auto cx = number_of(xml_attr(w.tag(), "cx")), cy = number_of(xml_attr(w.tag(), "cy"));
        if (cx && cy) {
          if (shape->has_frame) shape->cx = *cx, shape->cy = *cy;
          frame_done = true;
        }
      } else if (shape && l == "lvl1pPr" && w.inside("lstStyle")) {
        if (!shape->align) shape->align = xml_attr(w.tag(), "algn");
      } else if (l == "defRPr" && w.inside("lvl1pPr")) {
        std::optional<double> size;
        // Sizes are written in hundredths of a point, so 4400 becomes 44.
        if (auto sz = number_of(xml_attr(w.tag(), "sz"))) size = *sz / 100;
        auto b = xml_attr(w.tag(), "b");
        const Bold bold = !b ? Bold::unstated : (*b == "1" ? Bold::yes : Bold::no);
        if (shape && w.inside("lstStyle")) {
          if (size && !shape_sized) shape_sized = true, shape->size = size;
          if (!shape_bold_set) shape_bold_set = true, shape->bold = bold;
        } else if (!shape && w.inside("titleStyle")) {
          // Title size and bold come from the same element, the first one that states a size.
          if (size && !title_sized) title_sized = true, out.title_size = size, out.title_bold = bold == Bold::yes;
        } else if (!shape && w.inside("bodyStyle")) {
          if (size && !body_sized) body_sized = true, out.body_size = size;
        }
      }
    } else if (w.end() && l == "sp" && shape && w.stack().size() == shape_depth) {
      // Shapes without a ph element are dropped, since nothing can inherit from them.
      if (has_ph) out.placeholders.push_back(std::move(*shape));
      shape.reset();
    }
  }
  return out;
}

// Folds related types together, so that a centred title can match a plain title and a subtitle or
// object can match a body.
std::string_view placeholder_kind(std::string_view type) {
  if (type == "ctrTitle") return "title";
  if (type == "subTitle" || type == "obj") return "body";
  return type;
}

// Tries the index if asked, then the exact type, then the kind; with no index match, "subTitle"
// still finds a "body". The earliest entry wins within each pass. The result points into the list
// and is valid only as long as the list is unchanged; no match gives null.
const LayoutPlaceholder* find_placeholder(const std::vector<LayoutPlaceholder>& list, std::string_view type,
                                          const std::optional<std::string>& idx, bool by_idx) {
  if (by_idx && idx) {
    for (const auto& p : list) {
      if (p.idx == idx) return &p;
    }
  }
  for (const auto& p : list) {
    if (p.type == type) return &p;
  }
  for (const auto& p : list) {
    if (placeholder_kind(p.type) == placeholder_kind(type)) return &p;
  }
  return nullptr;
}

}  // namespace ovra::pptx
