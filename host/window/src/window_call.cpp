/*
 * Turns the JSON arguments of a page's window calls into checked C++ values. Each reader tests the
 * JSON type before taking a value, and returns either a complete result or a failure whose text
 * explains what was expected. Event names and window labels share one alphabet, and colours are
 * accepted in three notations that all end as an Rgba. Nothing here opens a window or sends an
 * event, and no state is kept between calls.
 */
#include "ovra/window/window_call.h"

#include <cmath>

#include "ovra/window/app_config.h"

namespace ovra::window {

namespace {

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
         c == ':' || c == '_';
}

// Empty text is refused, so an event or label always has at least one character.
bool in_alphabet(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!name_char(c)) return false;
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A JSON integer may be held as signed or unsigned, so both forms are tried, each with a range
// test before the narrowing cast. 255 passes; 256 and -1 give nullopt.
std::optional<uint8_t> channel(const json::Value& v) {
  if (v.is_number_unsigned() && v.get<uint64_t>() <= 255) return static_cast<uint8_t>(v.get<uint64_t>());
  if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= 255)
    return static_cast<uint8_t>(v.get<int64_t>());
  return std::nullopt;
}

Result<Rgba> color_from_hex(const std::string& text) {
  const std::string bad = "invalid colour \"" + text + "\": expected #rgb, #rrggbb or #rrggbbaa";
  if (text.size() < 2 || text[0] != '#') return fail(bad);
  std::string digits = text.substr(1);
  for (char c : digits)
    if (hex_digit(c) < 0) return fail(bad);
  if (digits.size() == 3) {
    std::string wide;
    // Short notation doubles each digit: "#1af" becomes "11aaff", which gives red 17, green 170
    // and blue 255.
    for (char c : digits) wide += std::string(2, c);
    digits = wide;
  }
  // The size is tested after widening, so 3, 6 or 8 digits pass and a four-digit form is refused.
  if (digits.size() != 6 && digits.size() != 8) return fail(bad);
  // Works only on digits already tested above, as hex_digit's -1 would spoil the sum. "af" gives
  // 10 * 16 + 15 = 175.
  auto byte = [&](size_t i) { return static_cast<uint8_t>(hex_digit(digits[i]) * 16 + hex_digit(digits[i + 1])); };
  Rgba c{byte(0), byte(2), byte(4), 255};
  if (digits.size() == 8) c.alpha = byte(6);
  return c;
}

std::optional<int> window_size(const json::Value& v) {
  if (!v.is_number()) return std::nullopt;
  double d = v.get<double>();
  // The range is tested before rounding, so 0.6 is refused although it would round to 1, while
  // 1280.5 is accepted and becomes 1281. The test also keeps the cast to int within range.
  if (!std::isfinite(d) || d < 1 || d > 16384) return std::nullopt;
  return static_cast<int>(std::lround(d));
}

}  // namespace

bool is_event_name(std::string_view name) { return in_alphabet(name); }

bool is_window_label(std::string_view label) { return in_alphabet(label); }

Result<std::string> page_event_name(const json::Value& args) {
  // The key must be known to exist before args["event"] is read, because indexing a const JSON
  // object does not add a missing key.
  if (!args.is_object() || !args.contains("event") || !args["event"].is_string())
    return fail("invalid args `event` for command `emit`: missing required key event");
  const std::string& name = args["event"].get_ref<const std::string&>();
  if (!is_event_name(name))
    return fail("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`: \"" + name + "\"");
  // Names that begin with the shell's prefix are refused, so a page cannot send an event that
  // listeners would take for the shell's own.
  if (name.rfind(kShellEventHead, 0) == 0) return fail("The event " + name + " is the shell's own; pages only hear it");
  return name;
}

Result<Rgba> read_color(const json::Value& value) {
  const std::string bad = "invalid colour: expected [r, g, b, a?], a #hex text or {red, green, blue, alpha?}";
  if (value.is_string()) return color_from_hex(value.get<std::string>());
  if (value.is_array()) {
    if (value.size() != 3 && value.size() != 4) return fail(bad);
    // The last slot starts at 255, so an array of three channels gives an opaque colour.
    uint8_t parts[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < value.size(); ++i) {
      auto c = channel(value[i]);
      if (!c) return fail(bad);
      parts[i] = *c;
    }
    return Rgba{parts[0], parts[1], parts[2], parts[3]};
  }
  if (value.is_object()) {
    Rgba out;
    const char* names[] = {"red", "green", "blue", "alpha"};
    uint8_t* slots[] = {&out.red, &out.green, &out.blue, &out.alpha};
    for (int i = 0; i < 4; ++i) {
      auto at = value.find(names[i]);
      if (at == value.end()) {
        // Only alpha may be missing, and it comes last, so stopping here skips no other channel.
        // out.alpha then keeps the value Rgba starts with.
        if (i == 3) break;
        return fail(bad);
      }
      auto c = channel(*at);
      if (!c) return fail(bad);
      *slots[i] = *c;
    }
    return out;
  }
  return fail(bad);
}

// Names must match exactly, upper and lower case included. A value that is not text falls through
// to the same failure, which quotes it as JSON.
Result<ResizeEdge> read_resize_edge(const json::Value& value) {
  struct Row {
    const char* name;
    ResizeEdge edge;
  };
  static const Row rows[] = {
      {"North", ResizeEdge::north},         {"NorthEast", ResizeEdge::north_east},
      {"East", ResizeEdge::east},           {"SouthEast", ResizeEdge::south_east},
      {"South", ResizeEdge::south},         {"SouthWest", ResizeEdge::south_west},
      {"West", ResizeEdge::west},           {"NorthWest", ResizeEdge::north_west},
  };
  if (value.is_string())
    for (const Row& r : rows)
      if (value.get_ref<const std::string&>() == r.name) return r.edge;
  return fail("unknown resize direction " + json::to_compact(value) +
              ", expected one of North, NorthEast, East, SouthEast, South, SouthWest, West, NorthWest");
}

// Only label is required. For the other keys, null counts as missing and leaves the default, while
// a value of the wrong type fails the whole call.
Result<WebviewWindowOptions> read_webview_options(const json::Value& args) {
  if (!args.is_object() || !args.contains("label") || !args["label"].is_string())
    return fail("invalid args `label` for command `create_webview_window`: missing required key label");
  WebviewWindowOptions o;
  o.label = args["label"].get<std::string>();
  if (!is_window_label(o.label))
    return fail("Window labels must include only alphanumeric characters, `-`, `/`, `:` and `_`: \"" + o.label +
                "\"");

  std::string url = "index.html";
  if (auto at = args.find("url"); at != args.end() && !at->is_null()) {
    if (!at->is_string()) return fail("invalid args `url` for command `create_webview_window`: expected text");
    url = at->get<std::string>();
  }
  size_t end = url.find_first_of("/?#");
  bool has_scheme = url.find(':') < end;
  if (has_scheme || url.rfind("//", 0) == 0 || url.find('\\') != std::string::npos)
    return fail("A window shows only the program's own pages, not " + url);
  while (!url.empty() && url.front() == '/') url.erase(0, 1);
  // Leading slashes are gone by now, so "/a.html" and "a.html" give the same address, and an empty
  // url gives the origin's root.
  o.address = std::string(kAppOrigin) + "/" + url;

  if (auto at = args.find("title"); at != args.end() && !at->is_null()) {
    if (!at->is_string()) return fail("invalid args `title` for command `create_webview_window`: expected text");
    o.title = at->get<std::string>();
  }
  // slot points into o, so writing through it fills the matching member and one loop serves both
  // sizes.
  for (auto [key, slot] : {std::pair{"width", &o.width}, std::pair{"height", &o.height}}) {
    auto at = args.find(key);
    if (at == args.end() || at->is_null()) continue;
    auto size = window_size(*at);
    if (!size)
      return fail(std::string("invalid args `") + key +
                  "` for command `create_webview_window`: expected a size from 1 to 16384");
    *slot = *size;
  }
  if (auto at = args.find("resizable"); at != args.end() && !at->is_null()) {
    if (!at->is_boolean()) return fail("invalid args `resizable` for command `create_webview_window`: expected true or false");
    o.resizable = at->get<bool>();
  }
  return o;
}

}  // namespace ovra::window
