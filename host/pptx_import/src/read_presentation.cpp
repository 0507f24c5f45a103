// The reader's phases in their order: the package checks, the presentation
// part, the slide list and sections, each slide's shapes and title, then
// every slide drawn into its page.
#include <sys/random.h>

#include <algorithm>

#include "ovra/bounded.h"
#include "ovra/pptx_reader.h"
#include "ovra/unicode_space.h"
#include "ovra/utf8.h"
#include "ovra/zip_end.h"
#include "shapes.h"

namespace ovra::pptx {
namespace {

constexpr std::string_view kNotOpened = " The file is not opened.";
constexpr size_t kTitleMost = 80;

// Everything one call of the reader keeps; nothing outlives it.
struct Reading {
  BoundedPackage package;
  std::vector<Refusal> refusals;

  // A part's bytes, or none: absent quietly, any other refusal recorded.
  std::optional<std::string> read_part(const std::string& name) {
    auto part = read_part_bounded(package, name);
    if (part) return std::move(*part);
    if (part.refusal().kind != Refusal::Kind::part_missing) refusals.push_back(part.refusal());
    return std::nullopt;
  }
  std::optional<Failure> checkpoint() const {
    if (refusals.empty()) return std::nullopt;
    return fail(refusals.front().text() + std::string(kNotOpened));
  }
};

std::string random_id(size_t n) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  while (out.size() < n) {
    unsigned char buf[32];
    if (::getrandom(buf, sizeof buf, 0) != static_cast<ssize_t>(sizeof buf)) continue;
    for (unsigned char b : buf) {
      // 252 is the largest multiple of 36 below 256: no letter is likelier.
      if (b < 252 && out.size() < n) out.push_back(kAlphabet[b % 36]);
    }
  }
  return out;
}

std::string take_chars(std::string_view text, size_t count) {
  size_t i = 0;
  for (size_t taken = 0; i < text.size() && taken < count; ++taken) {
    auto [cp, len] = detail::code_point_at(text, i);
    i += len ? len : 1;
  }
  return std::string(text.substr(0, i));
}

size_t char_count(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++n) {
    auto [cp, len] = detail::code_point_at(text, i);
    i += len ? len : 1;
  }
  return n;
}

std::string cut_title(const std::string& candidate) {
  if (char_count(candidate) <= kTitleMost) return candidate;
  // The candidate starts with no space, so trimming drops only trailing ones.
  return std::string(detail::trim_unicode_space(take_chars(candidate, kTitleMost - 3))) + "...";
}

bool is_title_placeholder(const Shape& s) {
  return s.placeholder_type && (*s.placeholder_type == "title" || *s.placeholder_type == "ctrTitle");
}

std::string slide_title(const std::vector<Shape>& shapes, size_t number) {
  for (const Shape& s : shapes) {
    if (!is_title_placeholder(s)) continue;
    if (auto text = first_paragraph_text(s.paragraphs)) return cut_title(*text);
    break;
  }
  const Shape* best = nullptr;
  std::string best_text;
  for (const Shape& s : shapes) {
    if (s.kind != ShapeKind::plain) continue;
    auto text = first_paragraph_text(s.paragraphs);
    if (!text) continue;
    if (!best || largest_run_size(s.paragraphs) > largest_run_size(best->paragraphs) ||
        (largest_run_size(s.paragraphs) == largest_run_size(best->paragraphs) && s.y < best->y)) {
      best = &s;
      best_text = *text;
    }
  }
  if (best) return cut_title(best_text);
  return "Slide " + std::to_string(number);
}

bool has_text(const Shape& s) {
  for (const Paragraph& p : s.paragraphs) {
    for (const Run& r : p.runs) {
      if (!detail::trim_unicode_space(r.text).empty()) return true;
    }
  }
  return false;
}

// The plain first drawing: a shape with words becomes a title or a body in
// the flow of the slide, its paragraphs as headings or paragraphs.
std::string draw_plain(const Shape& s, const std::string& attributes) {
  const bool title = is_title_placeholder(s);
  const char* role = title ? "title" : "body";
  const char* element = title ? "h1" : "p";
  std::string out = "<div" + attributes + " data-od-role=\"" + role + "\">";
  for (const Paragraph& p : s.paragraphs) {
    out += "<";
    out += element;
    out += ">";
    for (const Run& r : p.runs) out += r.is_break ? "<br>" : escape_markup(r.text);
    out += "</";
    out += element;
    out += ">";
  }
  return out + "</div>\n";
}

struct ReadSlide {
  std::string part;
  size_t number = 0;
  std::vector<Shape> shapes;
};

std::string draw_slide(const ReadSlide& slide, const std::string& import_id) {
  std::string body;
  for (const Shape& s : slide.shapes) {
    if (!has_text(s)) continue;
    std::string attributes;
    if (s.id) {
      const std::string prefix = import_id + "/" + std::to_string(slide.number) + "/";
      attributes += " data-pptx=\"" + escape_markup(prefix + *s.id) + "\"";
      if (s.group_id) attributes += " data-pptx-group=\"" + escape_markup(prefix + *s.group_id) + "\"";
    }
    body += draw_plain(s, attributes);
  }
  return slide_page(body);
}

}  // namespace

Result<ImportedDeck> read_presentation(std::string_view bytes) {
  // Package checks.
  if (auto checked = check_zip_end(bytes); !checked) {
    return fail("Not a readable PowerPoint file: i/o error: " + checked.error().text);
  }
  auto zip = ZipArchive::open_memory(bytes);
  if (!zip) return fail("Not a readable PowerPoint file: " + zip.error());
  auto checked = check_package(std::move(*zip), Limits{});
  if (!checked) return fail(checked.refusal().text() + std::string(kNotOpened));
  Reading reading{std::move(*checked), {}};

  auto presentation_bytes = reading.read_part("ppt/presentation.xml");
  if (auto stop = reading.checkpoint()) return *stop;
  if (!presentation_bytes) return fail("This file has no ppt/presentation.xml, so it is not a PowerPoint deck");
  const std::string presentation = utf8_lossy(*presentation_bytes);
  const PresentationFacts facts = read_presentation_facts(presentation);
  // Read now, used once shapes are positioned on the slide.
  (void)facts;

  // Relationships, slide list and sections.
  std::map<std::string, std::string> rels;
  if (auto rel_bytes = reading.read_part("ppt/_rels/presentation.xml.rels")) rels = read_rels(utf8_lossy(*rel_bytes));
  const std::vector<SlideId> ids = read_slide_ids(presentation);
  std::vector<std::string> slide_parts;
  for (const SlideId& id : ids) {
    auto rel = rels.find(id.rel_id);
    if (rel != rels.end()) slide_parts.push_back(resolve_part_path("ppt", rel->second));
  }
  if (slide_parts.empty()) {
    for (uint64_t i = 0; i < reading.package.archive.count(); ++i) {
      auto name = package_entry_name(reading.package.archive, i);
      if (name && name->starts_with("ppt/slides/slide") && name->ends_with(".xml")) slide_parts.push_back(*name);
    }
    std::stable_sort(slide_parts.begin(), slide_parts.end(),
                     [](const std::string& a, const std::string& b) { return slide_part_order(a, b); });
  }
  const std::map<std::string, std::string> section_starts = read_section_starts(presentation, ids, rels);

  ImportedDeck deck;
  deck.import_id = random_id(10);
  std::vector<ReadSlide> read;
  for (const std::string& part : slide_parts) {
    if (auto stop = reading.checkpoint()) return *stop;
    auto slide_bytes = reading.read_part(part);
    if (!slide_bytes) {
      if (auto stop = reading.checkpoint()) return *stop;
      deck.skipped.push_back("slide part " + part + " is missing");
      continue;
    }
    ReadSlide slide{part, read.size() + 1, {}};
    ShapeTree tree = read_shape_tree(utf8_lossy(*slide_bytes));
    slide.shapes = std::move(tree.shapes);
    ImportedSlide imported;
    imported.title = slide_title(slide.shapes, slide.number);
    if (auto section = section_starts.find(part); section != section_starts.end()) imported.section = section->second;
    deck.slides.push_back(std::move(imported));
    // Words lost after a fault are told, not passed over in silence.
    if (tree.broken) deck.skipped.push_back("the rest of slide " + std::to_string(slide.number) + " after a fault in its markup");
    read.push_back(std::move(slide));
  }
  if (auto stop = reading.checkpoint()) return *stop;
  if (read.empty()) return fail("No slides could be read from that file");
  for (size_t i = 0; i < read.size(); ++i) deck.slides[i].html = draw_slide(read[i], deck.import_id);
  if (auto stop = reading.checkpoint()) return *stop;
  return deck;
}

}  // namespace ovra::pptx
