/*
 * Turns the text properties, colours and gradients read from a presentation into CSS fragments.
 * run_css assembles the declarations of one run, passing its typeface through font_stack and its
 * colour through markup_colour, both of which admit only a narrow set of characters because the
 * results are placed inside style attributes. Lengths are written in vmin relative to the slide
 * height. On its own stands foreground_rule, which looks at the background shape and makes the
 * slide's default text light when that background is dark.
 */
#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "ovra/pptx_draw.h"
#include "ovra/pptx_reader.h"
#include "ovra/unicode_space.h"

namespace ovra::pptx {
namespace {

// Alphabetic or numeric in the Unicode sense.
bool is_letter_or_digit(char32_t c) {
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (text.find(w) != std::string_view::npos) return true;
  }
  return false;
}

// Divides by the slide height without a check, so callers must first make sure that it is above
// zero, as run_css does.
std::string vmin(double points, double slide_height, int decimals) {
  const double h_pt = slide_height / 12700;
  return fixed(points / h_pt * 100, decimals);
}

}  // namespace

// Quotes, semicolons, commas and angle brackets are dropped, which is what lets font_stack set the
// name between single quotes.
std::string clean_font_name(std::string_view typeface) {
  std::string out;
  for (size_t i = 0; i < typeface.size();) {
    auto [cp, len] = detail::code_point_at(typeface, i);
    // A length of 0 marks bytes that do not decode; stepping over one byte keeps the loop moving.
    if (!len) {
      ++i;
      continue;
    }
    if (cp == ' ' || cp == '-' || cp == '.' || is_letter_or_digit(cp)) out.append(typeface.substr(i, len));
    i += len;
  }
  return out;
}

std::string font_stack(std::string_view typeface) {
  const std::string name = clean_font_name(typeface);
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  std::string generic = "sans-serif";
  // "sans" overrules the serif words, so "MS Sans Serif" ends up as sans-serif although it
  // contains "serif".
  if (contains_any(lower, {"times", "georgia", "cambria", "garamond", "palatino", "book antiqua", "century", "serif"}) &&
      lower.find("sans") == std::string::npos) {
    generic = "serif";
  } else if (contains_any(lower, {"consolas", "courier", "mono", "menlo", "lucida console"})) {
    generic = "monospace";
  }
  static const std::pair<std::string_view, std::vector<std::string_view>> kFallbacks[] = {
      {"calibri", {"Carlito"}},
      {"cambria", {"Caladea"}},
      {"arial", {"Liberation Sans", "Arimo"}},
      {"times new roman", {"Liberation Serif", "Tinos"}},
      {"courier new", {"Liberation Mono", "Cousine"}},
  };
  std::string out = "'" + name + "'";
  for (const auto& [face, fallbacks] : kFallbacks) {
    // Only the whole name matches: "Calibri" yields 'Calibri', 'Carlito', sans-serif, while
    // "Calibri Light" gets no substitute face.
    if (face != lower) continue;
    for (std::string_view f : fallbacks) out += ", '" + std::string(f) + "'";
  }
  return out + ", " + generic;
}

// Gives back a colour that can be written into a style as it stands, or nothing, in which case
// callers leave the declaration out.
std::optional<std::string> markup_colour(const std::optional<std::string>& colour) {
  if (!colour) return std::nullopt;
  if (is_hex_colour(*colour)) return colour;
  // The last test treats its argument as a set of characters, so it limits what may appear, while
  // parse_css_colour checks the form.
  if (colour->starts_with("rgba(") && colour->ends_with(")") && parse_css_colour(*colour) &&
      colour->find_first_not_of("rgba(0123456789,. )") == std::string::npos) {
    return colour;
  }
  return std::nullopt;
}

std::string run_css(const TextRun& run, double slide_height) {
  std::string css;
  if (run.size && slide_height > 0) css += "font-size: " + vmin(*run.size, slide_height, 2) + "vmin;";
  if (run.font) css += "font-family: " + font_stack(*run.font) + ";";
  if (run.bold) css += "font-weight: 700;";
  if (run.italic) css += "font-style: italic;";
  // Both lines share one declaration, since a second text-decoration would replace the first.
  if (run.underline && run.strike) css += "text-decoration: underline line-through;";
  else if (run.underline) css += "text-decoration: underline;";
  else if (run.strike) css += "text-decoration: line-through;";
  if (run.caps == std::optional<std::string>("all")) css += "text-transform: uppercase;";
  else if (run.caps == std::optional<std::string>("small")) css += "font-variant: small-caps;";
  if (run.spacing && slide_height > 0) css += "letter-spacing: " + vmin(*run.spacing, slide_height, 3) + "vmin;";
  if (auto colour = markup_colour(run.colour)) css += "color: " + *colour + ";";
  return css;
}

std::string css_gradient(const Gradient& g) {
  std::string stops;
  for (const std::string& s : gradient_stops(g.stops)) {
    if (!stops.empty()) stops += ", ";
    stops += s;
  }
  if (!g.radial) {
    // Angle 0 runs left to right here, which CSS calls 90deg. fmod keeps the sign, so -120 becomes
    // -30 and then 330.
    double a = std::fmod(g.angle + 90, 360.0);
    if (a < 0) a += 360;
    return "linear-gradient(" + fixed(a, 1) + "deg, " + stops + ")";
  }
  // radial being set selects this form, and its value only the shape: true gives a circle, false
  // leaves the CSS default, an ellipse.
  return std::string("radial-gradient(") + (*g.radial ? "circle " : "") + "farthest-corner at " +
         fixed(g.centre.first * 100, 1) + "% " + fixed(g.centre.second * 100, 1) + "%, " + stops + ")";
}

std::string foreground_rule(const std::vector<Shape>& shapes) {
  const Shape* bg = nullptr;
  for (const Shape& s : shapes) {
    if (s.background && s.id == std::optional<std::string>("bg")) {
      bg = &s;
      break;
    }
  }
  if (!bg) return "";
  bool dark = false;
  if (bg->gradient && !bg->gradient->stops.empty()) {
    double sum = 0;
    bool all = true;
    for (const GradientStop& s : bg->gradient->stops) {
      auto l = colour_luminance(s.colour);
      // One stop whose luminance is unknown makes the whole gradient count as not dark. Otherwise
      // stops weigh the same wherever they sit: 0.1 and 0.5 average 0.3, which is dark.
      if (!l) all = false;
      else sum += *l;
    }
    dark = all && sum / bg->gradient->stops.size() < 0.4;
  } else if (bg->fill) {
    auto l = colour_luminance(*bg->fill);
    dark = l && *l < 0.4;
  }
  if (!dark) return "";
  std::string colour;
  if (!bg->text_colour) {
    // A background text colour is kept only if it is a light hex colour; any other stated colour
    // means no rule at all.
    colour = "#FFFFFF";
  } else if (is_hex_colour(*bg->text_colour) && colour_luminance(*bg->text_colour).value_or(0) >= 0.4) {
    colour = *bg->text_colour;
  } else {
    return "";
  }
  return "\n         .slide { --od-foreground: " + colour + "; color: " + colour + "; }";
}

}  // namespace ovra::pptx
