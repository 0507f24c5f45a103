// The reader's phases in their order: the package checks, the presentation
// part, the slide list and sections, each slide's shapes and title, then
// every slide drawn into its page.
#include <algorithm>
#include <map>
#include <set>

#include "ovra/bounded.h"
#include "ovra/pptx_reader.h"
#include "ovra/unicode_space.h"
#include "ovra/utf8.h"
#include "ovra/zip_end.h"
#include "ovra/omml.h"
#include "ovra/pptx_actions.h"
#include "ovra/pptx_anim.h"
#include "ovra/pptx_comments.h"
#include "ovra/pptx_draw.h"
#include "ovra/pptx_page.h"
#include "ovra/pptx_frames.h"
#include "ovra/pptx_keep/index.h"
#include "ovra/pptx_keep/safety_scan.h"

namespace ovra::pptx {
namespace {

constexpr std::string_view kNotOpened = " The file is not opened.";
// The limit counts code points and includes the three dots of a shortened title.
constexpr size_t kTitleMost = 80;

// Everything one call of the reader keeps; nothing outlives it.
struct Reading {
  BoundedPackage package;
  // Refusals are gathered here and not returned at once, because a refused part gives its reader
  // the same empty answer as an absent one. Only checkpoint tells them apart, so it has to be
  // asked before results are relied on.
  std::vector<Refusal> refusals;
  // The caller's count of reads by part name, or null when none is wanted. Reads that go straight
  // to read_part_bounded, as in keep_source, are not counted.
  PartReads* reads = nullptr;

  // A part's bytes, or none: absent quietly, any other refusal recorded.
  std::optional<std::string> read_part(const std::string& name) {
    if (reads) ++reads->by_name[name];
    auto part = read_part_bounded(package, name);
    if (part) return std::move(*part);
    if (part.refusal().kind != Refusal::Kind::part_missing) refusals.push_back(part.refusal());
    return std::nullopt;
  }
  std::optional<std::string> read_text(const std::string& name) {
    auto bytes = read_part(name);
    if (!bytes) return std::nullopt;
    return utf8_lossy(*bytes);
  }
  std::optional<Failure> checkpoint() const {
    if (refusals.empty()) return std::nullopt;
    // The first refusal recorded is the one reported.
    return fail(refusals.front().text() + std::string(kNotOpened));
  }
};

std::string take_chars(std::string_view text, size_t count) {
  size_t i = 0;
  for (size_t taken = 0; i < text.size() && taken < count; ++taken) {
    auto [cp, len] = detail::code_point_at(text, i);
    // Moves on by at least one byte, so the loop ends even where the decoder reports no length.
    i += len ? len : 1;
  }
  return std::string(text.substr(0, i));
}

std::string cut_title(const std::string& candidate) {
  // A title of 80 code points stays whole; one of 81 is cut to 77 plus "...", which makes 80
  // again, or fewer if blanks are trimmed at the cut.
  if (detail::code_point_count(candidate) <= kTitleMost) return candidate;
  // The candidate starts with no space, so trimming drops only trailing ones.
  return std::string(detail::trim_unicode_space(take_chars(candidate, kTitleMost - 3))) + "...";
}

// A title is one line: the slide list, the title box and every save after
// it hold it so, and a field that drops line breaks would glue the words
// around a break together. A break and the blanks beside it become one space.
std::string one_line(std::string_view text) {
  auto is_break = [](char c) { return c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!is_break(text[i])) {
      out += text[i];
      continue;
    }
    while (!out.empty() && is_blank(out.back())) out.pop_back();
    while (i + 1 < text.size() && (is_break(text[i + 1]) || is_blank(text[i + 1]))) ++i;
    // For "A \r\n  B" the blank after A has been taken back and the line feed and blanks before B
    // skipped, so this single space gives "A B".
    out += ' ';
  }
  return out;
}

bool is_title_placeholder(const Shape& s) {
  return s.placeholder_type && (*s.placeholder_type == "title" || *s.placeholder_type == "ctrTitle");
}

// Tries the title placeholder, then the most prominent text, then the slide number, so a title is
// never missing.
std::string slide_title(const std::vector<Shape>& shapes, size_t number) {
  for (const Shape& s : shapes) {
    if (!is_title_placeholder(s)) continue;
    if (auto text = first_paragraph_text(s.paragraphs)) return cut_title(one_line(*text));
    // Only the first title placeholder is asked; if it has no text, the search by size below takes
    // over.
    break;
  }
  const Shape* best = nullptr;
  std::string best_text;
  for (const Shape& s : shapes) {
    if (s.kind != ShapeKind::shape) continue;
    auto text = first_paragraph_text(s.paragraphs);
    if (!text) continue;
    // The largest run wins, and at equal size the shape higher on the slide. If both are equal the
    // earlier shape stays, because the comparisons are strict.
    if (!best || largest_run_size(s.paragraphs) > largest_run_size(best->paragraphs) ||
        (largest_run_size(s.paragraphs) == largest_run_size(best->paragraphs) && s.y < best->y)) {
      best = &s;
      best_text = *text;
    }
  }
  if (best) return cut_title(one_line(best_text));
  return "Slide " + std::to_string(number);
}

// What the first pass over a slide leaves for drawing. Pages cannot be drawn at once, because the
// choice of date, footer and number needs the fields of all slides read.
struct ReadSlide {
  std::string part;
  size_t number = 0;
  std::vector<Shape> shapes;
  SlideFields fields;
  MediaMap pictures;
};

std::string folder_of(const std::string& part, const char* fallback) {
  // For "ppt/slides/slide1.xml" this gives "ppt/slides"; the fallback serves a name without a
  // slash.
  size_t slash = part.rfind('/');
  return slash == std::string::npos ? fallback : part.substr(0, slash);
}

std::string file_of(const std::string& part) {
  size_t slash = part.rfind('/');
  return slash == std::string::npos ? part : part.substr(slash + 1);
}

// The first relationship whose target holds `word`, as a part name.
std::optional<std::string> related(const std::map<std::string, std::string>& rels, std::string_view word,
                                   const std::string& folder) {
  // The walk follows the ids in text order, not the file's order, which decides the match when
  // several targets hold the word.
  for (const auto& [id, target] : rels) {
    if (target.find(word) != std::string::npos) return resolve_part_path(folder, target);
  }
  return std::nullopt;
}

// The design every slide shares, and the per-import caches that let a
// layout, master or background used by many slides be read once.
struct Design {
  ColourTable colours;
  ThemeFillStyles fill_styles;
  TableStyles table_styles;
};

// Answers questions about layouts and masters from maps keyed by part name. The references handed
// out stay valid while more entries are added, because a std::map does not move its elements. The
// reading and the design are held by reference and must outlive this object.
class SlideContext {
 public:
  SlideContext(Reading& reading, const Design& design) : reading_(reading), design_(design) {}

  // Layouts and masters are read once whichever cache asks first.
  const std::string& part_text(const std::string& name) {
    auto it = texts_.find(name);
    // An absent or refused part is stored as empty text, so it is asked for once and a refusal is
    // recorded once here.
    if (it == texts_.end()) it = texts_.emplace(name, reading_.read_text(name).value_or("")).first;
    return it->second;
  }

  const LayoutColours& layout_colours(const std::string& layout) {
    auto it = layout_colours_.find(layout);
    if (it == layout_colours_.end()) it = layout_colours_.emplace(layout, read_layout_colours(part_text(layout))).first;
    return it->second;
  }

  const std::optional<std::string>& master_of(const std::string& layout) {
    auto it = layout_masters_.find(layout);
    if (it != layout_masters_.end()) return it->second;
    const std::string folder = folder_of(layout, "");
    std::optional<std::string> master;
    // For "ppt/slideLayouts/slideLayout2.xml" this reads
    // "ppt/slideLayouts/_rels/slideLayout2.xml.rels".
    if (auto rels = reading_.read_text(folder + "/_rels/" + file_of(layout) + ".rels")) {
      master = related(read_rels(*rels), "slideMaster", folder);
    }
    // A layout without a master is remembered too, so its relationships are not read again.
    return layout_masters_.emplace(layout, std::move(master)).first->second;
  }

  BackgroundResult background(const std::string& slide_text, const std::optional<std::string>& layout,
                              const ColourTable& table) {
    BackgroundResult own = read_background(slide_text, table, design_.fill_styles);
    // The slide's own background wins, even one that cannot be drawn; only an absent one passes
    // the question on to the layout and then the master.
    if (own.kind != BackgroundResult::Kind::absent || !layout) return own;
    std::vector<std::string> chain{*layout};
    if (const auto& master = master_of(*layout)) chain.push_back(*master);
    std::string colours;
    for (const char* key : {"bg1", "tx1", "bg2", "tx2"}) {
      // The comma is added even after an empty first colour, so each colour keeps its place: a
      // missing bg1 and a missing tx1 give different keys.
      if (!colours.empty() || key != std::string_view("bg1")) colours += ",";
      colours += colour_table_get(table, key).value_or("");
    }
    for (const std::string& part : chain) {
      // The colours belong in the key because slides that share a layout may have different colour
      // tables, and the same background then gets different paint.
      const std::string key = part + "|" + colours;
      auto it = backgrounds_.find(key);
      if (it == backgrounds_.end()) {
        it = backgrounds_.emplace(key, read_background(part_text(part), table, design_.fill_styles)).first;
      }
      if (it->second.kind != BackgroundResult::Kind::absent) return it->second;
    }
    return {};
  }

  const PlaceholderTable& placeholders(const std::string& part) {
    auto it = placeholders_.find(part);
    if (it == placeholders_.end()) it = placeholders_.emplace(part, read_placeholders(part_text(part))).first;
    return it->second;
  }

 private:
  Reading& reading_;
  const Design& design_;
  std::map<std::string, std::string> texts_;
  std::map<std::string, LayoutColours> layout_colours_;
  std::map<std::string, std::optional<std::string>> layout_masters_;
  std::map<std::string, BackgroundResult> backgrounds_;
  std::map<std::string, PlaceholderTable> placeholders_;
};

// Takes the deck's design from the first slide master and the theme it names, with theme1.xml as
// the default. Absent parts are read as empty text and do not stop the import.
Design read_design(Reading& reading) {
  std::string theme = "ppt/theme/theme1.xml";
  if (auto rels = reading.read_text("ppt/slideMasters/_rels/slideMaster1.xml.rels")) {
    if (auto named = related(read_rels(*rels), "theme", "ppt/slideMasters")) theme = *named;
  }
  const std::string theme_text = reading.read_text(theme).value_or("");
  const std::string master_text = reading.read_text("ppt/slideMasters/slideMaster1.xml").value_or("");
  Design d;
  d.colours = read_design_colours(theme_text, master_text);
  d.fill_styles = read_theme_fill_styles(theme_text);
  if (auto styles = reading.read_text("ppt/tableStyles.xml")) d.table_styles = read_table_styles(*styles);
  return d;
}

// The slide's comment parts, in the relationship map's order.
std::vector<std::string> comment_parts(const std::map<std::string, std::string>& rels, const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& [id, target] : rels) {
    if (target.find("comments/") != std::string::npos) out.push_back(resolve_part_path(folder, target));
  }
  return out;
}

// Each shape plays the entrance aimed at it, else the one aimed at its
// group, so every member of an animated group comes in with it.
void attach_entrances(std::vector<Shape>& shapes, const ImportedAnimations& timing) {
  if (timing.played.empty()) return;
  std::map<std::string, const PlayedEntrance*> by_spid;
  // emplace keeps the first entry, so when several entrances aim at one target the earliest listed
  // is used. The pointers lead into timing, which outlives this call.
  for (const PlayedEntrance& p : timing.played) by_spid.emplace(p.spid, &p);
  for (Shape& s : shapes) {
    if (s.entrance) continue;
    const PlayedEntrance* found = nullptr;
    if (s.id) {
      if (auto it = by_spid.find(*s.id); it != by_spid.end()) found = it->second;
    }
    if (!found && s.group) {
      if (auto it = by_spid.find(*s.group); it != by_spid.end()) found = it->second;
    }
    if (found) s.entrance = Entrance{found->effect_name, found->start_ms, found->duration_ms};
  }
}

Shape background_shape(const Paint& paint, const PresentationFacts& facts) {
  Shape bg;
  // read_presentation looks for this same id, together with the background flag, to see whether a
  // slide already has a background.
  bg.id = "bg";
  bg.background = true;
  bg.cx = facts.slide_width;
  bg.cy = facts.slide_height;
  if (paint.gradient) {
    bg.gradient = paint.gradient;
    // A gradient background also gets its first stop as a plain fill.
    if (!paint.gradient->stops.empty()) bg.fill = paint.gradient->stops.front().colour;
  } else {
    bg.fill = paint.solid;
  }
  return bg;
}

// The package's own parts, for the deck to keep: every part read again
// under the same limits (a refusal still stops the import), made safe by
// the scan; what the import already copied into the deck as media is
// listed, not stored twice. Such a picture is lent to the scan out of the
// deck's copy, which holds the same bytes, and given back after it: a deck
// of pictures is not held twice while it is scanned. Parts are held only up
// to the most a kept source may have in all; past that the rest is still
// read against the limits but dropped, and the scan's answer for a package
// that large is given without running it.
void keep_source(Reading& reading, const std::map<std::string, std::string>& media_files, ImportedDeck& deck) {
  // Points from package part names into deck.media, so that list must not grow or shrink while
  // this function runs.
  std::map<std::string, DeckFile*> copies;
  {
    std::map<std::string_view, DeckFile*> by_name;
    for (DeckFile& f : deck.media) by_name[f.name] = &f;
    for (const auto& [part, file] : media_files) {
      if (auto at = by_name.find(file); at != by_name.end()) copies[part] = at->second;
    }
  }
  std::set<std::string> lent;
  PartMap parts;
  // What the scan did not hand back is read again into the deck's copy.
  auto give_back = [&](const std::string& name, std::string* bytes) {
    // Only names that were borrowed may be passed, since at throws for a name that has no copy in
    // the deck.
    DeckFile& copy = *copies.at(name);
    if (bytes) {
      copy.bytes = std::move(*bytes);
      return;
    }
    auto again = read_part_bounded(reading.package, name);
    // If the second read fails, the deck's picture is left with no bytes.
    copy.bytes = again ? std::move(*again) : std::string();
  };
  auto give_all_back = [&] {
    for (const std::string& name : lent) {
      // Bytes still in parts are moved back; after the scan parts is empty, so each remaining
      // picture is read from the package.
      auto held_part = parts.find(name);
      give_back(name, held_part == parts.end() ? nullptr : &held_part->second);
    }
    lent.clear();
  };
  uint64_t held = 0;
  bool too_large = false;
  // A count of its own: the conversion already counted what it unpacked,
  // and reading a part a second time holds no more than the first did.
  const uint64_t converted = reading.package.unpacked_total;
  reading.package.unpacked_total = 0;
  for (uint64_t i = 0; i < reading.package.archive.count(); ++i) {
    auto name = package_entry_name(reading.package.archive, i);
    if (!name) continue;
    std::string bytes;
    bool borrowed = false;
    // A package can list a name twice. By the second time the deck's copy has been emptied, so the
    // lent test sends that entry to be read from the package.
    if (auto copy = copies.find(*name); copy != copies.end() && !lent.contains(*name)) {
      bytes = std::move(copy->second->bytes);
      borrowed = true;
    } else {
      auto part = read_part_bounded(reading.package, *name);
      if (!part) {
        // The loop goes on after a refusal; the checkpoint that follows this function in
        // read_presentation stops the import.
        if (part.refusal().kind != Refusal::Kind::part_missing) reading.refusals.push_back(part.refusal());
        continue;
      }
      bytes = std::move(*part);
    }
    // Borrowed pictures count towards the limit like parts that were read.
    held += bytes.size();
    if (held > kMostKeptBytes) too_large = true;
    if (too_large) {
      // The lent bytes lie in parts, so they must go back before parts is cleared. The current
      // picture is not in parts yet and is returned on its own. In later rounds nothing is left to
      // return.
      give_all_back();
      if (borrowed) give_back(*name, &bytes);
      parts.clear();
      continue;
    }
    if (borrowed) lent.insert(*name);
    parts[*name] = std::move(bytes);
  }
  // The larger of the two counts is kept: 30 from the conversion and 50 here leave 50, not 80.
  reading.package.unpacked_total = std::max(converted, reading.package.unpacked_total);
  ScanAnswer scanned = too_large ? ScanAnswer(std::string(kTooLarge)) : scan_pptx_package(std::move(parts));
  parts.clear();
  if (auto* failure = std::get_if<std::string>(&scanned)) {
    deck.refused.push_back("the PowerPoint original (" + *failure + ")");
  } else {
    ScanKept& kept = std::get<ScanKept>(scanned);
    for (std::string& note : kept.notes) deck.refused.push_back(std::move(note));
    for (auto& [name, bytes] : kept.parts) {
      if (auto media = media_files.find(name); media != media_files.end()) {
        deck.kept_media[name] = media->second;
        // Taking the name off the lent list here stops the later give_all_back from reading the
        // picture again. For a part that was not lent, the bytes are simply dropped.
        if (lent.erase(name)) give_back(name, &bytes);
      } else {
        deck.kept_parts.push_back(DeckFile{name, std::move(bytes)});
      }
    }
  }
  // Pictures the scan refused, or all of them when it refused the package,
  // are read again; they were counted once already.
  const uint64_t counted = reading.package.unpacked_total;
  give_all_back();
  reading.package.unpacked_total = counted;
  // A line that promises the original keeps something only stands when it does.
  if (deck.kept_parts.empty()) {
    static constexpr std::string_view kKeptBracket = " (not shown here; kept in the PowerPoint original)";
    for (std::string& line : deck.skipped) {
      if (line == kShapeNoEquivalentNote || line == "an embedded object (not shown here; kept in the PowerPoint original)") {
        // This cuts a fixed length without looking at the text, so both lines tested above must
        // end in exactly this bracket.
        line.erase(line.size() - kKeptBracket.size());
      }
    }
  }
  for (ImportedSlide& s : deck.slides) {
    if (s.pptx_transition) s.pptx_transition->retained = !deck.kept_parts.empty();
  }
}

}  // namespace

Result<ImportedDeck> read_presentation(std::string_view bytes, PartReads* reads) {
  // Package checks.
  if (auto checked = check_zip_end(bytes); !checked) {
    return fail("Not a readable PowerPoint file: i/o error: " + checked.error().text);
  }
  auto zip = ZipArchive::open_memory(bytes);
  if (!zip) return fail("Not a readable PowerPoint file: " + zip.error());
  auto checked = check_package(std::move(*zip), Limits{});
  if (!checked) return fail(checked.refusal().text() + std::string(kNotOpened));
  Reading reading{std::move(*checked), {}, reads};

  auto presentation_bytes = reading.read_part("ppt/presentation.xml");
  // Asked before the test for a missing part, since a refused part is also empty here and would be
  // reported as not being a PowerPoint deck.
  if (auto stop = reading.checkpoint()) return *stop;
  if (!presentation_bytes) return fail("This file has no ppt/presentation.xml, so it is not a PowerPoint deck");
  const std::string presentation = utf8_lossy(*presentation_bytes);
  const PresentationFacts facts = read_presentation_facts(presentation);
  const Design design = read_design(reading);
  TextDefaults defaults{facts.default_text_size, facts.level_margins};

  // Relationships, slide list and sections.
  std::map<std::string, std::string> rels;
  if (auto rel_bytes = reading.read_part("ppt/_rels/presentation.xml.rels")) rels = read_rels(utf8_lossy(*rel_bytes));
  const std::vector<SlideId> ids = read_slide_ids(presentation);
  std::vector<std::string> slide_parts;
  // The slide list sets the order of the deck, not the numbers in the part names. An entry whose
  // relationship is missing is left out.
  for (const SlideId& id : ids) {
    auto rel = rels.find(id.rel_id);
    if (rel != rels.end()) slide_parts.push_back(resolve_part_path("ppt", rel->second));
  }
  // With no usable list the slide parts are found by name and put in number order. The stable sort
  // keeps the archive's order for names without a number.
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
  deck.import_id = random_part_id();
  SlideContext context(reading, design);
  std::vector<ReadSlide> read;
  // Maps a package part to its file in deck.media. It is shared by all slides, and keep_source
  // uses it at the end to avoid storing pictures twice.
  std::map<std::string, std::string> media_files;
  const PartReader read_part = [&reading](const std::string& name) { return reading.read_part(name); };
  for (const std::string& part : slide_parts) {
    if (auto stop = reading.checkpoint()) return *stop;
    auto slide_bytes = reading.read_part(part);
    if (!slide_bytes) {
      // Tells a refused part, which stops the import, from a missing one, which is only noted.
      if (auto stop = reading.checkpoint()) return *stop;
      deck.skipped.push_back("slide part " + part + " is missing");
      continue;
    }
    const SetAsideEquations equations = set_aside_deep_equations(utf8_lossy(*slide_bytes));
    // A reference into equations, which must therefore live as long as text is used, down to the
    // timing and transition.
    const std::string& text = equations.text;
    const std::string folder = folder_of(part, "ppt/slides");
    std::map<std::string, std::string> slide_rels;
    if (auto r = reading.read_text(folder + "/_rels/" + file_of(part) + ".rels")) slide_rels = read_rels(*r);
    const std::optional<std::string> layout = related(slide_rels, "slideLayout", folder);
    const ColourTable table =
        slide_colour_table(design.colours, text, layout ? &context.layout_colours(*layout) : nullptr);

    // The number counts slides read so far, so a missing part leaves no gap: if the second of
    // three is missing, the third becomes slide 2.
    ReadSlide slide{part, read.size() + 1, {}, {}, {}};
    ShapeTree tree = read_shape_tree(text, table);
    slide.shapes = std::move(tree.shapes);
    // The equations taken out before parsing go back at once, so the later steps see complete
    // shapes.
    restore_deep_equations(slide.shapes, equations);
    apply_table_style_bold(slide.shapes, design.table_styles);
    for (Shape& s : slide.shapes) {
      if (s.background) s.x = 0, s.y = 0, s.cx = facts.slide_width, s.cy = facts.slide_height;
    }
    for (std::string& note : tree.notes) deck.skipped.push_back(std::move(note));
    // Words lost after a fault are told, not passed over in silence.
    if (tree.broken) deck.skipped.push_back("the rest of slide " + std::to_string(slide.number) + " after a fault in its markup");
    apply_word_links(slide.shapes, slide_rels, folder, slide_parts, table, deck.skipped);

    bool has_background = false;
    for (const Shape& s : slide.shapes) has_background = has_background || (s.background && s.id == std::optional<std::string>("bg"));
    if (!has_background) {
      BackgroundResult bg = context.background(text, layout, table);
      if (bg.kind == BackgroundResult::Kind::not_drawable) {
        deck.skipped.emplace_back(kPlainBackgroundNote);
      } else if (bg.kind == BackgroundResult::Kind::paint) {
        // Shapes are listed from back to front, so the background goes in first and the others lie
        // over it.
        slide.shapes.insert(slide.shapes.begin(), background_shape(bg.paint, facts));
      }
    }
    for (Shape& s : slide.shapes) {
      if (s.background) s.text_colour = colour_table_get(table, "tx1");
    }
    apply_shape_actions(slide.shapes, slide_rels, folder, slide_parts, deck.skipped);

    apply_list_style_sizes(slide.shapes);
    apply_text_defaults(slide.shapes, defaults);
    if (layout) {
      const PlaceholderTable& from_layout = context.placeholders(*layout);
      const auto& master = context.master_of(*layout);
      // Looking up the master may add to the same map that from_layout points into; that reference
      // stays valid, as map entries do not move.
      apply_placeholders(slide.shapes, &from_layout, master ? &context.placeholders(*master) : nullptr);
    }
    apply_size_factors(slide.shapes);
    apply_point_line_spacing(slide.shapes);
    slide.fields = find_slide_fields(slide.shapes);

    ImportedSlide imported;
    read_slide_charts(slide.shapes, slide_rels, folder, table, deck.chart_data, deck.skipped, read_part);
    slide.pictures = extract_slide_pictures(slide.shapes, slide_rels, folder, media_files, deck.media, deck.skipped, read_part);
    if (auto notes = related(slide_rels, "notesSlide", folder)) {
      if (auto notes_text = reading.read_text(*notes)) imported.notes = read_notes(*notes_text);
    }
    // Comment parts are read through reading, so a refused one is recorded and stops the import at
    // the next checkpoint.
    imported.comments = read_pptx_comments([&](const std::string& name) { return reading.read_part(name); },
                                           comment_parts(slide_rels, folder), slide.number);
    imported.title = slide_title(slide.shapes, slide.number);
    attach_entrances(slide.shapes, read_pptx_timing(text));
    SlideTransition transition = read_slide_transition(text, slide.number);
    imported.transition = std::move(transition.transition);
    imported.pptx_transition = std::move(transition.record);
    imported.advance_after = transition.advance_after;
    imported.hidden = transition.hidden;
    for (std::string& note : transition.notes) deck.skipped.push_back(std::move(note));
    if (auto section = section_starts.find(part); section != section_starts.end()) imported.section = section->second;
    // The two lists must grow together: the drawing loop below uses one index for the slide in
    // both, and a skipped part adds to neither.
    deck.slides.push_back(std::move(imported));
    read.push_back(std::move(slide));
  }
  if (auto stop = reading.checkpoint()) return *stop;
  // Slides that were only missing have been noted one by one; a deck with none left is a failure,
  // not an empty result.
  if (read.empty()) return fail("No slides could be read from that file");
  std::vector<SlideFields> fields;
  for (const ReadSlide& slide : read) fields.push_back(slide.fields);
  const DeckFieldChoice choice = decide_deck_fields(fields);
  deck.date_text = choice.date_text;
  deck.footer_text = choice.footer_text;
  deck.show_slide_number = choice.show_slide_number;
  deck.show_date = choice.show_date;
  deck.date_is_today = choice.date_is_today;
  deck.skip_title_slide = choice.skip_title_slide;
  deck.slide_width = facts.slide_width;
  deck.slide_height = facts.slide_height;
  for (size_t i = 0; i < read.size(); ++i) {
    SlidePage page = assemble_slide({read[i].part, read[i].number, read[i].shapes, read[i].fields, read[i].pictures}, choice,
                                    deck.import_id, facts.slide_width, facts.slide_height);
    deck.slides[i].html = slide_page(page.body, foreground_rule(read[i].shapes));
    deck.slides[i].hide_fields = page.hide_fields;
    // The shapes are moved out only after the page and its foreground rule have been made from
    // them.
    deck.slides[i].shapes = std::move(read[i].shapes);
    deck.kept_slides.push_back(std::move(page.kept));
  }
  if (auto stop = reading.checkpoint()) return *stop;
  // Runs after the slides are finished, because it borrows the pictures in deck.media, marks each
  // transition record as retained or not, and may shorten lines already in deck.skipped.
  keep_source(reading, media_files, deck);
  if (auto stop = reading.checkpoint()) return *stop;
  // Comes after keep_source, which adds its own lines to deck.refused.
  for (std::string& line : refusal_lines(deck.refused)) deck.skipped.push_back(std::move(line));
  return deck;
}

}  // namespace ovra::pptx
