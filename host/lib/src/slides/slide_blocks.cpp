/*
 * Writes, replaces and removes the generated blocks in a slide's HTML, each held between a start
 * and an end marker, and turns a theme into CSS variables. apply_slide_css drives the work: it
 * strips old blocks, then injects the new ones at the top of the first style element and appends
 * the size block at its end. Neither injecting nor appending looks for an earlier block, so
 * stripping has to come first. theme_css supplies the theme block's text, deriving muted, surface,
 * border and on-accent colours by contrast.
 */
#include "ovra/slide_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ovra/unicode_space.h"

namespace ovra {

namespace {

bool is_blank(std::string_view s) { return detail::trim_unicode_space(s).empty(); }

// The byte length of the white-space character at s[i], or 0.
size_t white_space_at(std::string_view s, size_t i) {
  // Trimming a one-character view tells whether that character is space;
  // the character's length comes from its lead byte.
  auto lead = static_cast<unsigned char>(s[i]);
  // A stray continuation byte counts as one byte long, so the view handed to the trim is never
  // empty.
  size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A character cut off by the end of the text is not white space.
  if (i + len > s.size()) return 0;
  return detail::trim_unicode_space(s.substr(i, len)).empty() ? len : 0;
}

// Where a block written at the top of the first style element goes: just
// past its opening tag, or npos when the text has no usable style tag.
size_t first_style_content(std::string_view text) {
  size_t from = 0;
  constexpr std::string_view kOpen = "<style";
  for (;;) {
    size_t at = text.find(kOpen, from);
    if (at == std::string_view::npos) return std::string_view::npos;
    size_t after = at + kOpen.size();
    if (after >= text.size()) return std::string_view::npos;
    if (text[after] == '>') return after + 1;
    if (white_space_at(text, after)) {
      // A tag with attributes, such as <style media="print">, ends at the next '>'.
      size_t close = text.find('>', after);
      return close == std::string_view::npos ? std::string_view::npos : close + 1;
    }
    // "<styles" and the like: another element whose name only begins so.
    from = after;
  }
}

// The 3 in the reserve is for the newlines after the start marker, the content and the end marker.
std::string block_text(std::string_view content, std::string_view start, std::string_view end) {
  std::string b;
  b.reserve(start.size() + content.size() + end.size() + 3);
  b.append(start).append("\n").append(content).append("\n").append(end).append("\n");
  return b;
}

}  // namespace

// Quotes are escaped too, so the result also fits inside a double-quoted attribute. Apostrophes
// stay as they are.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Removes every block between the two markers, along with one newline on each side. Those are the
// newlines injecting adds, so "<style>p{}" comes back exactly after an inject and a strip. A start
// marker without an end marker stops the loop and leaves the rest as it is.
std::string strip_marked_block(std::string_view text, std::string_view start_marker,
                               std::string_view end_marker) {
  std::string out(text);
  for (;;) {
    size_t start = out.find(start_marker);
    if (start == std::string::npos) break;
    size_t end = out.find(end_marker, start);
    if (end == std::string::npos) break;
    size_t cut_end = end + end_marker.size();
    if (cut_end < out.size() && out[cut_end] == '\n') ++cut_end;
    size_t cut_begin = start;
    if (cut_begin > 0 && out[cut_begin - 1] == '\n') --cut_begin;
    out.erase(cut_begin, cut_end - cut_begin);
  }
  return out;
}

// Tries the first style element, then a new one before </head>, then a new head before <body, then
// the front of the text. Since each block goes to the top, the one injected last stands first in
// the sheet.
std::string inject_marked_block(std::string_view text, std::string_view content,
                                std::string_view start_marker, std::string_view end_marker) {
  const std::string block = block_text(content, start_marker, end_marker);
  std::string out;
  out.reserve(text.size() + block.size() + 32);
  if (size_t at = first_style_content(text); at != std::string_view::npos) {
    out.append(text.substr(0, at)).append("\n").append(block).append(text.substr(at));
  } else if (size_t head = text.find("</head>"); head != std::string_view::npos) {
    // The style element made here stays when its block is stripped, so the next inject reuses it
    // and elements do not pile up.
    out.append(text.substr(0, head)).append("<style>\n").append(block).append("</style>\n");
    out.append(text.substr(head));
  } else if (size_t body = text.find("<body"); body != std::string_view::npos) {
    out.append(text.substr(0, body)).append("<head><style>\n").append(block);
    out.append("</style></head>\n").append(text.substr(body));
  } else {
    out.append("<style>\n").append(block).append("</style>\n").append(text);
  }
  return out;
}

// Puts a size block just before the first </style>, after the slide's own rules, so that it wins
// over earlier rules of equal weight.
std::string append_marked_block(std::string_view text, std::string_view content) {
  size_t close = text.find("</style>");
  if (close == std::string_view::npos) {
    return inject_marked_block(text, content, blocks::kSizeStart, blocks::kSizeEnd);
  }
  std::string out;
  out.reserve(text.size() + content.size() + 64);
  out.append(text.substr(0, close)).append("\n");
  out.append(block_text(content, blocks::kSizeStart, blocks::kSizeEnd));
  out.append(text.substr(close));
  return out;
}

// Absent and empty mean different things for effects and size: absent keeps the block the slide
// has, empty removes it. The theme and global blocks are always removed, and return only if given.
std::string apply_slide_css(std::string_view slide, const SlideStyles& styles) {
  std::string base(slide);
  if (styles.effects) {
    base = strip_marked_block(base, blocks::kEffectsStart, blocks::kEffectsEnd);
    if (!is_blank(*styles.effects)) {
      base = inject_marked_block(base, *styles.effects, blocks::kEffectsStart, blocks::kEffectsEnd);
    }
  }

  // Without a given size, the old block's content is copied out here, before the strip below
  // deletes it. It is then written back at the end of the style element.
  std::string size;
  if (styles.size) {
    size = detail::trim_unicode_space(*styles.size);
  } else if (size_t s = base.find(blocks::kSizeStart); s != std::string::npos) {
    size_t from = s + blocks::kSizeStart.size();
    if (size_t e = base.find(blocks::kSizeEnd, from); e != std::string::npos) {
      size = detail::trim_unicode_space(std::string_view(base).substr(from, e - from));
    }
  }

  base = strip_marked_block(base, blocks::kGlobalCssStart, blocks::kGlobalCssEnd);
  base = strip_marked_block(base, blocks::kThemeStart, blocks::kThemeEnd);
  base = strip_marked_block(base, blocks::kSizeStart, blocks::kSizeEnd);
  // The order of these injections sets the cascade: theme first, then global rules, then newly
  // given effects, then the slide's own rules and last the size.
  if (!is_blank(styles.global_css)) {
    base = inject_marked_block(base, styles.global_css, blocks::kGlobalCssStart, blocks::kGlobalCssEnd);
  }
  if (styles.theme) {
    base = inject_marked_block(base, theme_css(*styles.theme), blocks::kThemeStart, blocks::kThemeEnd);
  }
  if (!size.empty()) base = append_marked_block(base, size);
  return base;
}

// ---- Theme tokens -------------------------------------------------------------

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns an sRGB channel from 0 to 1 into linear light, as the WCAG luminance formula needs.
double linear(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const Rgb& c) {
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The lighter colour goes on top, so the order of arguments does not matter and the result is at
// least 1. White on black gives 1.05 / 0.05 = 21.
double contrast(const Rgb& a, const Rgb& b) {
  double la = luminance(a), lb = luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

Rgb mix(const Rgb& a, const Rgb& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Clamped before scaling, so a channel outside 0 to 1 still yields two digits. 0.5 becomes 127.5,
// rounds to 128 and prints as "80".
std::string to_hex(const Rgb& c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  for (double ch : {c.r, c.g, c.b}) {
    double v = std::round(std::clamp(ch, 0.0, 1.0) * 255.0);
    int byte = static_cast<int>(std::clamp(v, 0.0, 255.0));
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

// The same colour as the "#16181d" written elsewhere: 0.086 * 255 rounds to 22, which is hex 16.
constexpr Rgb kSoftBlack{0.086, 0.094, 0.114};
constexpr Rgb kWhite{1, 1, 1};
constexpr Rgb kBlack{0, 0, 0};
constexpr double kTextContrast = 4.5;

// Fades the foreground towards the background in steps of 0.05 and keeps the last mix that still
// has a contrast of 4.5. It stops about three quarters of the way. If the foreground itself falls
// short, it is returned unchanged.
Rgb muted(const Rgb& fg, const Rgb& bg) {
  Rgb result = fg;
  double t = 0;
  for (;;) {
    Rgb m = mix(fg, bg, t);
    if (contrast(m, bg) < kTextContrast) break;
    result = m;
    t += 0.05;
    if (t > 0.75) break;
  }
  return result;
}

// Takes the better of soft black and white, and tries pure black only when that one stays under
// 4.5. For the accent #c23049 white reaches about 5.5, so the answer is "#ffffff".
std::string on_accent(const Rgb& accent) {
  bool soft = contrast(kSoftBlack, accent) >= contrast(kWhite, accent);
  const Rgb& candidate = soft ? kSoftBlack : kWhite;
  if (contrast(candidate, accent) >= kTextContrast) return soft ? "#16181d" : "#ffffff";
  return contrast(kBlack, accent) >= contrast(kWhite, accent) ? "#000000" : "#ffffff";
}

Rgb border(const Rgb& bg, const Rgb& fg, const Rgb& surface) {
  double t = 0.16;
  for (;;) {
    Rgb m = mix(bg, fg, t);
    // The limit on t ends the loop when the colours are too close to ever reach 1.3, as when
    // background and foreground are equal.
    if (contrast(m, surface) >= 1.3 || t > 0.6) return m;
    t += 0.04;
  }
}

struct Choice {
  std::string_view id;
  std::string_view value;
};

constexpr Choice kFontStacks[] = {
    {"system", "'Segoe UI', system-ui, sans-serif"},
    {"inter", "Inter, system-ui, sans-serif"},
    {"georgia", "Georgia, 'Times New Roman', serif"},
    {"times", "'Times New Roman', Times, serif"},
    {"arial", "Arial, Helvetica, sans-serif"},
    {"courier", "'Courier New', ui-monospace, monospace"},
    {"mono", "ui-monospace, 'JetBrains Mono', monospace"},
};
constexpr Choice kRadiusScales[] = {{"square", "0"}, {"soft", "1"}, {"round", "1.8"}};
constexpr Choice kShadows[] = {
    {"none", "none"},
    {"soft", "0 0.4vmin 1.2vmin rgba(0, 0, 0, 0.14)"},
    {"lift", "0 1vmin 3vmin rgba(0, 0, 0, 0.24)"},
};

// The table's value for the choice kept under `key`, when it names one; a
// choice is written only from the table, never as the text a deck holds.
template <size_t N>
std::optional<std::string_view> chosen(const Theme& t, const char* key, const Choice (&table)[N]) {
  auto it = t.extra.find(key);
  if (it == t.extra.end() || !it->second.is_string()) return std::nullopt;
  const std::string& id = it->second.get_ref<const std::string&>();
  for (const Choice& c : table) {
    if (c.id == id) return c.value;
  }
  return std::nullopt;
}

}  // namespace

// Accepts three or six hex digits, with or without leading '#' signs and surrounding space.
std::optional<Rgb> parse_hex(std::string_view text) {
  std::string_view s = detail::trim_unicode_space(text);
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  int d[6];
  // Tested before the loop, because d has room for only six digits.
  if (s.size() != 3 && s.size() != 6) return std::nullopt;
  for (size_t i = 0; i < s.size(); ++i) {
    d[i] = hex_digit(s[i]);
    if (d[i] < 0) return std::nullopt;
  }
  auto channel = [&](size_t k) {
    // A short digit stands for itself twice: 8 becomes 8 * 17 = 136, hex 88.
    int v = s.size() == 3 ? d[k] * 17 : d[2 * k] * 16 + d[2 * k + 1];
    return v / 255.0;
  };
  return Rgb{channel(0), channel(1), channel(2)};
}

// The same four colours theme_css falls back to for fields that are not set.
Theme default_theme() {
  Theme t;
  t.background = "#ffffff";
  t.foreground = "#16181d";
  t.accent = "#c23049";
  t.secondary = "#5b3fa8";
  return t;
}

std::string theme_css(const Theme& theme) {
  const std::string background = theme.background.value_or("#ffffff");
  const std::string foreground = theme.foreground.value_or("#16181d");
  const std::string accent = theme.accent.value_or("#c23049");
  const std::string secondary = theme.secondary.value_or("#5b3fa8");

  // A colour that parse_hex cannot read, such as a CSS name, is replaced by a fallback for
  // deriving the other colours.
  const Rgb bg = parse_hex(background).value_or(kWhite);
  const Rgb fg = parse_hex(foreground).value_or(kSoftBlack);
  const Rgb ac = parse_hex(accent).value_or(Rgb{0.76, 0.19, 0.29});
  // Six parts in a hundred of the foreground: white with #16181d gives #f1f1f1.
  const Rgb surface = mix(bg, fg, 0.06);

  std::string out = ":root {\n";
  auto line = [&](std::string_view name, std::string_view value) {
    out.append("  ").append(name).append(": ").append(value).append(";\n");
  };
  line("--od-background", background);
  line("--od-foreground", foreground);
  line("--od-accent", accent);
  line("--od-secondary", secondary);
  line("--od-muted", to_hex(muted(fg, bg)));
  line("--od-on-accent", on_accent(ac));
  line("--od-surface", to_hex(surface));
  line("--od-border", to_hex(border(bg, fg, surface)));
  // A choice that is unset or not in its table writes no line at all.
  if (auto v = chosen(theme, "font_heading", kFontStacks)) line("--od-font-heading", *v);
  if (auto v = chosen(theme, "font_body", kFontStacks)) line("--od-font-body", *v);
  if (auto v = chosen(theme, "radius", kRadiusScales)) line("--od-radius-scale", *v);
  if (auto v = chosen(theme, "shadow", kShadows)) line("--od-shadow", *v);
  out += "}";
  return out;
}

}  // namespace ovra
