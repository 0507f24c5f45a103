// The presentation part, relationships and part names: what every phase of
// the reader looks things up with.
#include <charconv>
#include <limits>

#include "ovra/pptx_reader.h"
#include "ovra/pptx_values.h"
#include "ovra/utf8.h"
#include "ovra/xml/attributes.h"
#include "ovra/xml/names.h"
#include "ovra/xml/reader.h"
#include "ovra/xml/text.h"

namespace ovra::pptx {
namespace {

using xml::Event;
using xml::Kind;

// Calls `visit` for every start or empty tag until the end or the first
// error: a pass over a part keeps what it found before a fault.
template <class Visit>
void each_tag(std::string_view text, Visit visit) {
  xml::Reader reader(text);
  Event e;
  while (reader.next(e) && e.kind != Kind::end) {
    if (e.is_tag()) {
      // A visitor returns false to end the pass once it has what it needs.
      if (!visit(reader, e)) return;
    }
  }
}

// An unsigned decimal number, one leading "+" allowed.
std::optional<uint32_t> parse_u32(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Trailing characters and overflow are both refused, so "12a" is no number.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}


}  // namespace

// The tag is read as a small document of its own, and only its first event matters, so an unclosed
// start tag is fine. Prefixes are ignored, and references stay in the value as written; a caller
// that needs the plain text decodes it, as read_section_starts does.
std::optional<std::string> xml_attr(std::string_view tag, std::string_view local) {
  xml::Reader reader(tag);
  Event e;
  if (!reader.next(e) || !e.is_tag()) return std::nullopt;
  auto value = xml::find_attribute(tag, e, [&](std::string_view name) { return xml::local_after_first(name) == local; });
  if (!value) return std::nullopt;
  return utf8_lossy(*value);
}

std::optional<std::string> resolve_entity(std::string_view name) { return xml::resolve_reference(name); }

// Each character is looked at once, so the ampersand of an inserted entity is not escaped again.
// Single quotes pass unchanged, so the result suits text and double-quoted attributes.
std::string escape_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::map<std::string, std::string> read_rels(std::string_view text) {
  std::map<std::string, std::string> rels;
  each_tag(text, [&](const xml::Reader& r, const Event& e) {
    if (xml::local_after_first(e.name) != "Relationship") return true;
    auto tag = r.bytes_of(e);
    auto id = xml_attr(tag, "Id");
    auto target = xml_attr(tag, "Target");
    // Targets are kept as written, relative to the owning part's folder, and callers resolve them.
    // The map sorts ids as text, so "rId10" comes before "rId2" for code that walks it.
    if (id && target) rels[*id] = *target;
    return true;
  });
  return rels;
}

// Compares by number, so slide2 comes before slide10, which plain text order would reverse.
bool slide_part_order(std::string_view a, std::string_view b) {
  auto key = [](std::string_view name) -> uint64_t {
    // The prefix is 16 characters long, so "ppt/slides/slide12.xml" leaves "12".
    if (name.starts_with("ppt/slides/slide")) name.remove_prefix(16);
    if (name.ends_with(".xml")) name.remove_suffix(4);
    // A name without a usable number takes the largest 32-bit value and sorts to the end; such
    // names compare as equal.
    return parse_u32(name).value_or(std::numeric_limits<uint32_t>::max());
  };
  return key(a) < key(b);
}

std::vector<SlideId> read_slide_ids(std::string_view presentation) {
  std::vector<SlideId> out;
  each_tag(presentation, [&](const xml::Reader& r, const Event& e) {
    if (xml::local_after_first(e.name) != "sldId") return true;
    std::optional<std::string> id, rel;
    xml::Attributes walk(r.input(), e);
    xml::Attribute a;
    while (walk.next(a)) {
      // Both attributes have the local name "id", so full names are compared here and xml_attr
      // cannot be used.
      if (a.name == "id") id = utf8_lossy(a.value);
      else if (a.name.ends_with(":id")) rel = utf8_lossy(a.value);
    }
    // The section list also has sldId elements, but those carry no relationship id, and asking for
    // both keeps them out of the slide list.
    if (id && rel) out.push_back({*id, *rel});
    return true;
  });
  return out;
}

std::optional<std::string> package_entry_name(const ZipArchive& package, uint64_t index) {
  // The bounds test comes first, so the header is checked only for an index that exists. Folder
  // entries, which end in a slash, are refused below.
  if (index >= package.count() || !package.check_local_header(index)) return std::nullopt;
  std::string name = package.name(index);
  if (name.empty() || name.back() == '/' || name.back() == '\\') return std::nullopt;
  return name;
}

// Makes three passes over the text, for the slide size, the default text size and the level
// margins. A value that is missing or unreadable leaves the default in place.
PresentationFacts read_presentation_facts(std::string_view text) {
  PresentationFacts f;
  each_tag(text, [&](const xml::Reader& r, const Event& e) {
    if (xml::local_after_first(e.name) != "sldSz") return true;
    auto tag = r.bytes_of(e);
    f.slide_width = number_of(xml_attr(tag, "cx")).value_or(f.slide_width);
    f.slide_height = number_of(xml_attr(tag, "cy")).value_or(f.slide_height);
    return false;
  });
  // The default text size and level margins live under defaultTextStyle.
  // A start tag is already on the reader's stack when it is seen; only its
  // ancestors count.
  auto ancestors_have = [&](const xml::Reader& r, const Event& e, std::string_view local) {
    size_t skip = e.kind == Kind::start_tag ? 1 : 0;
    for (size_t i = skip; i < r.depth(); ++i) {
      if (xml::local_after_first(r.open_name(i)) == local) return true;
    }
    return false;
  };
  each_tag(text, [&](const xml::Reader& r, const Event& e) {
    if (xml::local_after_first(e.name) != "defRPr") return true;
    // Other elements also hold a defRPr; only the one for level 1 inside defaultTextStyle sets the
    // deck's default.
    if (!ancestors_have(r, e, "defaultTextStyle") || !ancestors_have(r, e, "lvl1pPr")) return true;
    auto sz = number_of(xml_attr(r.bytes_of(e), "sz"));
    if (!sz) return true;
    // The attribute counts hundredths of a point, so 1800 becomes 18.
    f.default_text_size = *sz / 100;
    return false;
  });
  each_tag(text, [&](const xml::Reader& r, const Event& e) {
    std::string_view local = xml::local_after_first(e.name);
    // "lvl1pPr" has 7 characters, and the 7 - 6 = 1 from position 3 is the level "1". A length of
    // 6 would leave no digits.
    if (!local.starts_with("lvl") || !local.ends_with("pPr") || local.size() <= 6) return true;
    if (!ancestors_have(r, e, "defaultTextStyle")) return true;
    auto level = parse_u32(local.substr(3, local.size() - 6));
    if (!level || *level < 1 || *level > 9) return true;
    // Levels run from 1 to 9 and the array from 0, so level 1 goes to index 0. The range test
    // above keeps the index within it.
    if (auto margin = number_of(xml_attr(r.bytes_of(e), "marL"))) f.level_margins[*level - 1] = *margin;
    return true;
  });
  return f;
}

// Works in two steps: the first notes each section's name and first slide id, the second follows
// the id to its relationship and on to a part name. Sections without slides give no entry.
std::map<std::string, std::string> read_section_starts(std::string_view presentation,
                                                       const std::vector<SlideId>& slides,
                                                       const std::map<std::string, std::string>& rels) {
  std::vector<std::pair<std::string, std::string>> firsts;  // (section name, slide id)
  std::optional<std::string> open;
  bool first_taken = false;
  xml::Reader reader(presentation);
  Event e;
  while (reader.next(e) && e.kind != Kind::end) {
    const std::string_view local = xml::local_after_first(e.name);
    if (e.is_tag() && local == "section") {
      // The name is the user's text: "A &amp; B" names the section A & B.
      // A reference that does not resolve leaves the name as written.
      const std::string raw = xml_attr(reader.bytes_of(e), "name").value_or("");
      open = xml::decode(raw).value_or(raw);
      first_taken = false;
      // An empty section has no end tag, so it is closed here; otherwise later slide ids would
      // count as its own.
      if (e.kind == Kind::empty_tag) open.reset();
    } else if (e.is_tag() && local == "sldId" && open && !first_taken) {
      // Set before the id is read, so if the first slide has no id the section gets no start,
      // instead of moving to its second slide.
      first_taken = true;
      if (auto id = xml_attr(reader.bytes_of(e), "id")) firsts.emplace_back(*open, *id);
    } else if (e.kind == Kind::end_tag && local == "section") {
      open.reset();
    }
  }
  std::map<std::string, std::string> starts;
  for (const auto& [name, id] : firsts) {
    bool blank = true;
    for (char c : name) blank = blank && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    if (blank) continue;
    for (const SlideId& s : slides) {
      if (s.id != id) continue;
      auto rel = rels.find(s.rel_id);
      // The path is resolved just as read_presentation does for its slide list, so the keys match
      // the part names looked up there.
      if (rel != rels.end()) starts[resolve_part_path("ppt", rel->second)] = name;
      break;
    }
  }
  return starts;
}

// Both arguments go in unescaped: body must be finished markup and foreground_rule finished CSS.
std::string slide_page(std::string_view body, std::string_view foreground_rule) {
  std::string out =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"UTF-8\">\n"
      "<title>Slide</title>\n"
      "<style>\n"
      "* { margin: 0; padding: 0; box-sizing: border-box; }\n"
      "html, body { width: 100%; height: 100%; overflow: hidden; }\n"
      "body { background: var(--od-background); color: var(--od-foreground);\n"
      "       font-family: system-ui, -apple-system, 'Segoe UI', sans-serif; }\n"
      "/* Imported slides are positioned the way PowerPoint positioned them,\n"
      "   as percentages of the slide so they still scale. */\n"
      ".slide { position: relative; width: 100%; height: 100%; }\n"
      "li { margin-bottom: 0.8vmin; }\n"
      "/* A title is a heading for what it is, and bold only where PowerPoint\n"
      "   set it bold (a run, the layout or the master says so). */\n"
      "h1 { font-weight: normal; }";
  // The rule stands last in the style block, so it wins over earlier rules of equal weight.
  out += foreground_rule;
  out +=
      "\n</style>\n"
      "</head>\n"
      "<body>\n"
      "<div class=\"slide\">\n";
  out += body;
  out += "</div>\n</body>\n</html>\n";
  return out;
}

}  // namespace ovra::pptx
