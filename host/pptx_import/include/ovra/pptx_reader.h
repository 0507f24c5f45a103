// Reading a PowerPoint package into the records a new deck is written
// from: the package opened under the bounded limits, the presentation part,
// the slides in the presentation's own order with their sections, and each
// slide's shapes and text drawn plainly into a slide page, with one line
// for each thing that did not come across.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/pptx_page.h"
#include "ovra/pptx_shape.h"
#include "ovra/pptx_transitions.h"
#include "ovra/result.h"
#include "ovra/zip_read.h"

namespace ovra::pptx {

struct ImportedComment {
  std::string id;
  std::string author;
  std::string text;
  std::string created;
  std::optional<std::string> reply_to;
  bool resolved = false;
};

struct ImportedSlide {
  std::string title;
  std::string html;  // the complete slide page
  std::optional<std::string> notes;
  std::optional<std::string> transition;
  std::optional<PptxTransition> pptx_transition;
  std::optional<double> advance_after;
  std::optional<std::string> section;  // the section this slide opens
  bool hidden = false;
  bool hide_fields = false;
  std::vector<ImportedComment> comments;
  // The records the page was drawn from, in drawing order.
  std::vector<Shape> shapes;
};

struct DeckFile {
  std::string name;
  std::string bytes;
};

struct ImportedDeck {
  std::vector<ImportedSlide> slides;
  std::vector<DeckFile> media;
  std::vector<DeckFile> chart_data;
  std::vector<std::string> skipped;
  std::string import_id;
  std::optional<std::string> date_text;
  std::optional<std::string> footer_text;
  bool show_slide_number = false;
  bool show_date = false;
  bool date_is_today = false;
  bool skip_title_slide = false;
  double slide_width = 12192000, slide_height = 6858000;  // EMU
  // What each slide drew, in slide order.
  std::vector<KeptSlide> kept_slides;
  // The package's parts that passed the safety scan, to be stored with the
  // deck under "pptx/" (ascending names, less those that became deck
  // media); empty when nothing of the file is kept.
  std::vector<DeckFile> kept_parts;
  // Source part name to the deck file that already holds its bytes.
  std::map<std::string, std::string> kept_media;
  // What the scan left out, one note each, or the one line saying why the
  // file as a whole is not kept.
  std::vector<std::string> refused;
};

// How often each part was read in one call, for callers that check that
// shared parts are read once.
struct PartReads {
  std::map<std::string, size_t> by_name;
};

// The only entry: an ImportedDeck or one sentence for the user.
Result<ImportedDeck> read_presentation(std::string_view bytes, PartReads* reads = nullptr);

// ---------------------------------------------------------------------------
// The pieces the reader is made of.

// Relationship id to target, from a relationships part.
std::map<std::string, std::string> read_rels(std::string_view text);
// A relationship target as a part name, against the folder of its part.
std::string resolve_part_path(std::string_view folder, std::string_view target);
// Slide parts by their number; unnumbered ones after every numbered one.
bool slide_part_order(std::string_view a, std::string_view b);

struct SlideId {
  std::string id;
  std::string rel_id;
};
// Every sldId element with both an id and a prefixed id, in document order.
std::vector<SlideId> read_slide_ids(std::string_view presentation);
// The name of a file entry, none for a folder or an entry whose local
// header is damaged.
std::optional<std::string> package_entry_name(const ZipArchive& package, uint64_t index);

struct PresentationFacts {
  double slide_width = 12192000;  // EMU
  double slide_height = 6858000;
  double default_text_size = 18;  // points
  std::array<double, 9> level_margins = {0, 457200, 914400, 1371600, 1828800, 2286000, 2743200, 3200400, 3657600};
};
PresentationFacts read_presentation_facts(std::string_view presentation);

// Slide part name to the name of the section it opens.
std::map<std::string, std::string> read_section_starts(std::string_view presentation,
                                                       const std::vector<SlideId>& slides,
                                                       const std::map<std::string, std::string>& rels);

// The value of the first attribute of a start or empty tag whose local
// name matches, as written (references not expanded).
std::optional<std::string> xml_attr(std::string_view tag, std::string_view local);
// One reference by its name, or none.
std::optional<std::string> resolve_entity(std::string_view name);
// "&" "<" ">" and the double quote escaped for markup.
std::string escape_markup(std::string_view text);

// The slide page around a body, with an optional foreground rule.
std::string slide_page(std::string_view body, std::string_view foreground_rule = "");

}  // namespace ovra::pptx
