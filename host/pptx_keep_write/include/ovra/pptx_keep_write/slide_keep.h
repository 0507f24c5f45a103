// What a PowerPoint export does with each of its slides when the deck keeps
// its source: carry the stored slide whole, splice the stored shapes nobody
// changed into the export's slide, or write the export's slide as new. The
// decision compares fingerprints of the deck slide now with those the
// import kept; the readers of stored slides here are shared with the splice.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ovra/pptx_keep/index.h"
#include "ovra/pptx_keep/package.h"
#include "ovra/pptx_keep_write/output_package.h"
#include "ovra/pptx_keep_write/xml_scan.h"

namespace ovra::pptx {

// One slide of the export as the deck has it now.
struct SlideInput {
  std::string file;        // the deck slide file
  std::string html;        // its text
  std::string props;       // its `slide_props` fingerprint
  std::string show_props;  // its `slide_show_props` fingerprint
};

// Why a slide does not go out whole: the first test of the decision it
// failed, so that the export's report can say it.
enum class NotWhole {
  none,        // it goes whole
  added,       // no stored slide was made from its deck file
  repeated,    // its stored slide went out earlier in this file
  unrecorded,  // the index holds no body fingerprint for it
  edited,      // its body is not as imported
  properties,  // notes, comments, section, transition or hiding
  timing,      // its show properties: advance, duration, cues, the show's clock
  transition,  // the stored transition names a link outside the file or none
  fields,      // the deck's header and footer fields
  not_kept,    // the stored slide part is not among the stored parts
  unresolved,  // the stored slide names a relationship it no longer has
  refused,     // `check_xml_part` refuses the stored slide (`note` says why)
};

// The reason as the report writes it: "added", "edited", "not-kept", ...
std::string_view not_whole_code(NotWhole why);

struct SlideKeep {
  std::optional<size_t> index;  // the paired stored slide; none: new
  size_t number = 0;            // index + 1
  // "{data-pptx}#0" of every shape still exactly as imported.
  std::unordered_set<std::string> unchanged;
  bool whole = false;
  bool anims_changed = false;
  bool show_props_same = false;
  NotWhole why = NotWhole::added;
  std::string note;  // the refusal note, for `refused`
};

// Pairs the slide with the first stored slide made from its deck file that
// no earlier slide of this run took (`paired`), and decides.
SlideKeep keep_slide_step(const SlideInput& slide, const Index& index, std::unordered_set<size_t>& paired,
                          const PptxPackage& stored, std::string_view fields);

// A part as text (invalid UTF-8 replaced), none when absent.
std::optional<std::string> part_text(const PartMap& parts, std::string_view name);
// Every reference the textual scan finds in the part names one of its
// relationships.
bool r_refs_resolve(const PartMap& parts, std::string_view name);
// The slide's transition among the children of its p:sld: a p:transition,
// or a compatibility block holding nothing but transitions.
std::optional<Span> transition_span(std::string_view slide);
// The transition as a fragment that reads alone: the root's namespace
// declarations and mc:Ignorable put on its first element.
std::optional<std::string> transition_fragment(std::string_view slide);

// Writes the stored slide of `kept` whole under `name`: its bytes, its
// relationships through the slide map (comments left out), then the
// comments of the export's slide `export_part`, under "rIdOvra{n}" ids.
void carry_whole_slide(OutputPackage& out, const PptxPackage& stored, const PptxPackage& exported,
                       const KeptSlide& kept, const std::string& name, const std::string& export_part,
                       const SlideMap& stored_slides, const SlideMap& export_slides);

}  // namespace ovra::pptx
