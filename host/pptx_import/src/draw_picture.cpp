// A picture's element: transparency and the simple colour effects as CSS,
// the picture fitted or cropped, a hidden SVG filter for the recolourings
// CSS cannot say (colour change, black and white, duotone), and a short
// record of the recolouring for the PowerPoint export to write back.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ovra/pptx_frames.h"

namespace ovra::pptx {
namespace {

// Red, green and blue each get the same weighted sum, and the last row copies alpha. The weights
// add up to 1, so white stays 1 and black stays 0.
constexpr std::string_view kLuma =
    "0.2126 0.7152 0.0722 0 0 0.2126 0.7152 0.0722 0 0 0.2126 0.7152 0.0722 0 0 0 0 0 1 0";

// A channel fraction as 0 to 255, halves away from zero.
long byte_of(double fraction) { return std::lround(std::clamp(fraction, 0.0, 1.0) * 255); }

// Keeps just the low eight bits, so the value must already be 0 to 255, as byte_of leaves it: 171
// gives AB.
std::string hex_byte(long v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(v >> 4) & 15], kDigits[v & 15]};
}

// A discrete transfer table of 64 entries, 1 in the steps near v. For v = 0 entries 0 to 2 are 1.
std::string levels(double v) {
  std::string out;
  for (const std::string& word : colour_change_levels(v, 0, 64)) out += (out.empty() ? "" : " ") + word;
  return out;
}

// Steps run in a fixed order: colour change, black and white, duotone. input names the result the
// next step reads, so a step that is absent leaves the chain intact. An empty return means no
// filter is needed.
std::string filter_body(const Shape& s) {
  std::string body, input = "SourceGraphic";
  if (s.colour_change && s.colour_change->from) {
    if (auto from = parse_css_colour(*s.colour_change->from)) {
      // Without a usable target the matched pixels become fully transparent, which
      // recolour_attribute writes as 00000000.
      long r = 0, g = 0, b = 0;
      std::string a = "0.0000";
      if (auto to = s.colour_change->to ? parse_css_colour(*s.colour_change->to) : std::nullopt) {
        r = byte_of((*to)[0]), g = byte_of((*to)[1]), b = byte_of((*to)[2]);
        a = fixed((*to)[3], 4);
      }
      // Each channel becomes 1 near the colour sought. The matrix puts a third of their sum in
      // alpha; slope 3 with intercept -2 then leaves about 1 for three matches and 0 for two or
      // fewer. The mask is cut to the input's own opacity, the flood fills it, and the unmatched
      // pixels are merged back.
      body += "<feComponentTransfer in=\"" + input + "\" result=\"cm\"><feFuncR type=\"discrete\" tableValues=\"" +
              levels((*from)[0]) + "\"/><feFuncG type=\"discrete\" tableValues=\"" + levels((*from)[1]) +
              "\"/><feFuncB type=\"discrete\" tableValues=\"" + levels((*from)[2]) +
              "\"/></feComponentTransfer><feColorMatrix in=\"cm\" type=\"matrix\" values=\"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
              "0.3333 0.3333 0.3333 0 0\" result=\"cs\"/><feComponentTransfer in=\"cs\" result=\"ca\"><feFuncA "
              "type=\"linear\" slope=\"3\" intercept=\"-2\"/></feComponentTransfer><feComposite in=\"ca\" in2=\"" +
              input + "\" operator=\"in\" result=\"cmask\"/><feComposite in=\"" + input +
              "\" in2=\"cmask\" operator=\"out\" result=\"ckept\"/><feFlood flood-color=\"rgb(" + std::to_string(r) + ", " +
              std::to_string(g) + ", " + std::to_string(b) + ")\" flood-opacity=\"" + a +
              "\" result=\"cto\"/><feComposite in=\"cto\" in2=\"cmask\" operator=\"in\" result=\"cnew\"/><feMerge "
              "result=\"cc\"><feMergeNode in=\"cnew\"/><feMergeNode in=\"ckept\"/></feMerge>";
      input = "cc";
    }
  }
  if (s.bilevel) {
    body += "<feColorMatrix in=\"" + input + "\" type=\"matrix\" values=\"" + std::string(kLuma) +
            "\" result=\"bg\"/><feComponentTransfer in=\"bg\" result=\"bl\">";
    for (char c : {'R', 'G', 'B'}) {
      // A steep line acts as a threshold: for 0.5 it is 255 * x - 127.5, which is 0 up to x = 0.5
      // and clamps to 1 by x = 0.504.
      body += std::string("<feFunc") + c + " type=\"linear\" slope=\"255\" intercept=\"" + fixed(-255 * *s.bilevel, 4) + "\"/>";
    }
    body += "</feComponentTransfer>";
    input = "bl";
  }
  const auto duo = collect_css_colours(s.duotone);
  if (duo.size() == 2) {
    body += "<feColorMatrix in=\"" + input + "\" type=\"matrix\" values=\"" + std::string(kLuma) +
            "\" result=\"dg\"/><feComponentTransfer in=\"dg\" result=\"duo\">" + fe_func_table(duo, 'R', 0) +
            fe_func_table(duo, 'G', 1) + fe_func_table(duo, 'B', 2) + "</feComponentTransfer>";
    input = "duo";
  }
  return body;
}

// Reads the record and not the finished CSS, so the values keep three decimals where the style has
// two. Pure red with no target gives "clr FF0000 00000000".
std::string recolour_attribute(const Shape& s) {
  std::vector<std::string> parts;
  if (s.grayscale) parts.emplace_back("grey");
  if (s.lum) parts.push_back("lum " + fixed(s.lum->first, 3) + " " + fixed(s.lum->second, 3));
  if (s.alpha && *s.alpha < 1) parts.push_back("alpha " + fixed(*s.alpha, 3));
  if (s.bilevel) parts.push_back("bilevel " + fixed(*s.bilevel, 3));
  if (auto hex = collect_hex_colours(s.duotone); hex.size() == 2) parts.push_back("duotone " + hex[0] + " " + hex[1]);
  if (s.colour_change && s.colour_change->from) {
    if (auto from = parse_css_colour(*s.colour_change->from)) {
      std::string text = "clr ";
      for (int i = 0; i < 3; ++i) text += hex_byte(byte_of((*from)[i]));
      text += " ";
      auto to = s.colour_change->to ? parse_css_colour(*s.colour_change->to) : std::nullopt;
      if (to) {
        for (int i = 0; i < 4; ++i) text += hex_byte(byte_of((*to)[i]));
      } else {
        text += "00000000";
      }
      parts.push_back(std::move(text));
    }
  }
  if (parts.empty()) return "";
  std::string joined;
  for (const std::string& p : parts) joined += (joined.empty() ? "" : "; ") + p;
  return " data-od-recolour=\"" + escape_markup(joined) + "\"";
}

}  // namespace

PictureDrawing draw_picture(const Shape& s, const MediaMap& media) {
  PictureDrawing out;
  if (s.alpha && *s.alpha < 1) out.style += " opacity: " + fixed(*s.alpha, 2) + ";";
  std::vector<std::string> filters;
  if (s.grayscale) filters.emplace_back("grayscale(1)");
  if (s.lum) {
    // The record holds an offset from normal while CSS wants a factor, so 0.2 becomes brightness
    // 1.2 and 0 needs no entry.
    if (s.lum->first != 0) filters.push_back("brightness(" + fixed(s.lum->first + 1, 2) + ")");
    if (s.lum->second != 0) filters.push_back("contrast(" + fixed(s.lum->second + 1, 2) + ")");
  }
  std::string hidden;
  if (const std::string body = filter_body(s); !body.empty()) {
    // The id is a hash of the body, so pictures that share an id also share the same filter steps.
    const std::string id = "od-recolour-" + hash_hex(body);
    hidden = "<svg width=\"0\" height=\"0\" aria-hidden=\"true\" style=\"position: absolute;\"><filter id=\"" + id +
             "\" x=\"0\" y=\"0\" width=\"1\" height=\"1\" color-interpolation-filters=\"sRGB\">" + body + "</filter></svg>";
    // CSS applies filters from left to right. The SVG filter goes first so that colour change
    // compares the picture's own colours, before grey, brightness or contrast alter them.
    filters.insert(filters.begin(), "url(#" + id + ")");
  }
  if (!filters.empty()) {
    std::string joined;
    for (const std::string& f : filters) joined += (joined.empty() ? "" : " ") + f;
    out.style += " filter: " + joined + ";";
  }
  out.recolour = recolour_attribute(s);
  auto found = s.image ? media.find(*s.image) : media.end();
  // With no picture and no filter the content stays empty, and draw_shape then leaves the record
  // out.
  if (found == media.end()) {
    out.content = hidden;
    return out;
  }
  if (!web_view_draws(found->second)) {
    // A plain frame naming the file; a background stays plain.
    if (!s.background) {
      const size_t slash = found->second.rfind('/');
      out.style += " border: 0.12vmin dashed var(--od-muted); display: flex; align-items: center; justify-content: center;"
                   " color: var(--od-muted); font-size: 1.7vmin; overflow: hidden;";
      out.content = "<span>" + escape_markup(found->second.substr(slash == std::string::npos ? 0 : slash + 1)) + "</span>";
    }
    out.content += hidden;
    return out;
  }
  const std::string src = escape_markup(found->second);
  // Uncropped, a background covers its whole frame and may lose its edges, while other pictures
  // are shown entire.
  if (!s.crop) {
    out.content = "<img src=\"" + src + "\" alt=\"\" style=\"width: 100%; height: 100%; object-fit: " +
                  (s.background ? "cover" : "contain") + ";\">" + hidden;
    return out;
  }
  // The whole picture is scaled so the kept part fills the element, and
  // shifted so the cut left and top lie outside it.
  const Crop& c = *s.crop;
  // Crop values are in 1/100000 of the picture. With l = r = 25000 the kept width is 0.5, so the
  // image is 200% wide and starts at -50%. The floor of 0.01 prevents a division by zero when the
  // cuts meet or overlap.
  const double kw = std::max(1 - (c.l + c.r) / 100000, 0.01), kh = std::max(1 - (c.t + c.b) / 100000, 0.01);
  out.style += " overflow: hidden;";
  out.content = "<img src=\"" + src + "\" alt=\"\" style=\"position: absolute; width: " + fixed(100 / kw, 3) +
                "%; height: " + fixed(100 / kh, 3) + "%; left: " + fixed(-(c.l / 100000) / kw * 100, 3) +
                "%; top: " + fixed(-(c.t / 100000) / kh * 100, 3) + "%; max-width: none;\">" + hidden;
  return out;
}

}  // namespace ovra::pptx
