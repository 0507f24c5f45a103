/*
 * Merges a fresh PowerPoint export with the stored parts of the import into one file. Slides are
 * paired and judged first, then the stored presentation's parts are copied, then the slides go out
 * in deck order, whole, spliced or new. All of it writes into one `OutputPackage`, whose memo of
 * copied parts lets later steps find layouts and masters by their source name, so the stored
 * presentation must be copied before the slides are written. The presentation part and its
 * relationships come after the slides, because ids collect along the way, and the content types
 * come last.
 */
#include "ovra/pptx_keep_write/keep_writer.h"

#include <cmath>
#include <unordered_set>

#include "ovra/pptx_keep/safety_scan.h"
#include "ovra/pptx_keep_write/output_package.h"
#include "ovra/pptx_keep_write/presentation_merge.h"
#include "ovra/pptx_keep_write/rel_refs.h"
#include "ovra/pptx_keep_write/shape_marks.h"
#include "ovra/pptx_keep_write/splice.h"
#include "ovra/pptx_keep_write/xml_scan.h"

namespace ovra::pptx {
namespace {

constexpr std::string_view kPresentation = "ppt/presentation.xml";
constexpr std::string_view kRelTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPlainPresentationType =
    "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml";

std::string rel_type(std::string_view last) { return std::string(kRelTypes) + "/" + std::string(last); }

std::string slide_name(size_t n) { return "ppt/slides/slide" + std::to_string(n) + ".xml"; }

// Two missing sizes agree, but one missing size does not agree with a present one. Width and
// height may each differ by up to 9144, that value included: 12192000 and 12182856 agree, 12192000
// and 12182855 do not.
bool sizes_agree(const std::optional<std::pair<double, double>>& a, const std::optional<std::pair<double, double>>& b) {
  if (!a && !b) return true;
  if (!a || !b) return false;
  return std::fabs(a->first - b->first) <= 9144.0 && std::fabs(a->second - b->second) <= 9144.0;
}

// Tells where a part went without copying it; none means that no step has copied it yet. The
// origin belongs to the key because both packages can hold a part of the same name.
std::optional<std::string> memo(const OutputPackage& out, Origin origin, const std::string& name) {
  auto it = out.copied.find({origin, name});
  if (it == out.copied.end()) return std::nullopt;
  return it->second;
}

}  // namespace

// The order is that of the sldId tags, not of the relationships or the numbers in the file names.
// A tag without an r:id, or with an id no relationship has, adds nothing, so the list can come out
// shorter than the deck; `write_kept_pptx` compares the counts for that reason.
std::vector<std::string> export_slide_parts(std::string_view presentation, const std::vector<PartRel>& rels) {
  std::vector<std::string> out;
  for (std::string_view tag : start_tags(presentation, "sldId")) {
    auto id = tag_attr(tag, "r:id");
    if (!id) continue;
    for (const PartRel& r : rels) {
      if (r.id == *id) {
        out.push_back(rel_target_part(kPresentation, r.target));
        break;
      }
    }
  }
  return out;
}

// Only the last segment of the type is compared, so the namespace in front of it does not matter.
// With several matches the first in relationship order wins.
std::optional<PartRel> first_rel_of_type(const std::vector<PartRel>& rels, std::string_view word) {
  for (const PartRel& r : rels) {
    if (type_last_segment(r.type) == word) return r;
  }
  return std::nullopt;
}

// Keeps the order of the holder's relationships, which decides the fallback when no layout is
// blank.
std::vector<std::string> layout_parts(const std::vector<PartRel>& rels, std::string_view holder) {
  std::vector<std::string> out;
  for (const PartRel& r : rels) {
    if (type_last_segment(r.type) == "slideLayout") out.push_back(rel_target_part(holder, r.target));
  }
  return out;
}

// Fails when the export does not open, the scan refuses the stored parts, the slide counts differ
// or the zip cannot be written. A changed slide size is no failure: the export then goes out alone
// with a report that says so.
Result<KeepResult> write_kept_pptx(std::string_view export_bytes, const Index& index, PartMap stored_parts,
                                   const std::vector<SlideInput>& slides, std::string_view fields) {
  auto opened = open_pptx_package(export_bytes);
  if (!opened) return opened.failure();
  PptxPackage exported = std::move(*opened);

  // The stored parts move into the scan, and from here on only what it hands back is used. Its
  // notes start the list that the splices add to and the report turns into refusal lines at the
  // end.
  ScanAnswer scan = scan_pptx_package(std::move(stored_parts));
  if (auto* refusal = std::get_if<std::string>(&scan)) return fail(*refusal);
  ScanKept& kept = std::get<ScanKept>(scan);
  std::vector<std::string> notes = std::move(kept.notes);
  PptxPackage stored = package_from_parts(std::move(kept.parts));

  // Stored shapes and layouts hold positions for the old slide size, so none of them are used once
  // the size differs.
  if (!sizes_agree(read_slide_size(exported.parts), read_slide_size(stored.parts))) {
    auto data = strip_pptx_marks(std::move(exported));
    if (!data) return data.failure();
    return KeepResult{std::move(*data), not_used_report(std::string(kSlideSizeChanged), slides.size())};
  }

  const std::string export_presentation = part_text(exported.parts, kPresentation).value_or("");
  const std::vector<PartRel> export_presentation_rels = rels_of(exported.parts, kPresentation);
  const std::vector<std::string> export_slides = export_slide_parts(export_presentation, export_presentation_rels);
  // From here on `slides[i]`, `keeps[i]` and `export_slides[i]` stand for the same slide by
  // position alone. Unequal counts must stop here, or the loops below would read past the end of
  // `export_slides`.
  if (export_slides.size() != slides.size()) {
    return fail("the export has " + std::to_string(export_slides.size()) + " slides and the deck " +
                std::to_string(slides.size()));
  }

  std::vector<SlideKeep> keeps;
  keeps.reserve(slides.size());
  std::unordered_set<size_t> paired;
  // The calls share `paired` and must run in deck order, since an earlier slide takes the stored
  // slide before a later one made from the same deck file.
  for (const SlideInput& slide : slides) keeps.push_back(keep_slide_step(slide, index, paired, stored, fields));

  SlideMap stored_map;
  SlideMap export_map;
  // Both maps lead to the output names. If the deck's second slide is paired with the stored
  // "ppt/slides/slide5.xml", that name maps to "ppt/slides/slide2.xml". A stored slide without a
  // pair gets no entry, and links to it are dropped. The maps must be full before the first copy,
  // because a copied part can link to a slide written later.
  for (size_t i = 0; i < keeps.size(); ++i) {
    if (keeps[i].index) stored_map[index.slides[*keeps[i].index].part] = slide_name(i + 1);
    export_map[export_slides[i]] = slide_name(i + 1);
  }

  OutputPackage out;
  // The slides' names stay theirs: no part copied before a slide takes one.
  for (size_t n = 1; n <= slides.size(); ++n) out.parts[slide_name(n)] = std::string();

  KeepReport report;
  const std::vector<PartRel> stored_presentation_rels = rels_of(stored.parts, kPresentation);
  std::vector<PartRel> presentation_rels;
  // Comments are left out of what is copied from the stored package, because the comments and
  // their authors are taken from the export.
  const RelRule drop_comments = map_slide_rels_drop_comments(stored_map);
  for (const PartRel& r : stored_presentation_rels) {
    std::string_view last = type_last_segment(r.type);
    // Slides and comment authors get new relationships further down. The others keep their stored
    // ids, because the stored presentation text that goes into the merge names them by id.
    if (last == "slide" || last == "commentAuthors" || r.type.ends_with("/authors")) continue;
    if (r.external) {
      presentation_rels.push_back(r);
      continue;
    }
    auto p = copy_part(out, kStored, stored, rel_target_part(kPresentation, r.target), drop_comments);
    if (!p) continue;
    presentation_rels.push_back({r.id, r.type, relative_target(kPresentation, *p), false});
  }

  std::vector<PartRel> package_rels;
  for (const PartRel& r : rels_of(stored.parts, "")) {
    if (r.external) continue;
    const std::string t = rel_target_part("", r.target);
    std::optional<std::string> p;
    // The presentation part is written near the end under this same name, so its relationship can
    // stay as it is. Copying it here with `follow_all` would pull in every stored slide it links
    // to.
    if (t == kPresentation) {
      package_rels.push_back(r);
      continue;
    }
    // The application properties describe the slides of the file, so the export's are preferred
    // when it has them. Other parts named at package level come from the stored source.
    if (t == "docProps/app.xml" && exported.parts.contains(t)) {
      p = copy_part(out, kExport, exported, t, follow_all());
    } else {
      p = copy_part(out, kStored, stored, t, follow_all());
    }
    if (!p) continue;
    // Package relationships start at the root, so the part's name already is its relative target.
    package_rels.push_back({r.id, r.type, *p, false});
  }

  std::optional<std::string> stored_notes_master;
  // The lookup finds something only because the loop over the presentation's relationships has
  // already copied the notes master.
  if (auto r = first_rel_of_type(stored_presentation_rels, "notesMaster"); r && !r->external) {
    stored_notes_master = memo(out, kStored, rel_target_part(kPresentation, r->target));
  }
  std::optional<std::string> default_layout;
  // The fallback layout comes from the first stored master: its first layout of type "blank", else
  // its first layout. It is looked up in the memo, as the layouts were copied along with the
  // master. It stays none when there is no master or no layout.
  if (auto m = first_rel_of_type(stored_presentation_rels, "slideMaster")) {
    const std::string master = rel_target_part(kPresentation, m->target);
    const std::vector<std::string> layouts = layout_parts(rels_of(stored.parts, master), master);
    std::optional<std::string> chosen;
    for (const std::string& layout : layouts) {
      auto tags = start_tags(part_text(stored.parts, layout).value_or(""), "sldLayout");
      if (!tags.empty() && tag_attr(tags.front(), "type") == "blank") {
        chosen = layout;
        break;
      }
    }
    if (!chosen && !layouts.empty()) chosen = layouts.front();
    if (chosen) default_layout = memo(out, kStored, *chosen);
  }

  std::optional<std::string> export_notes_master;
  std::vector<PartRel> slide_rels;
  // Notes copied from the export are tied to the stored notes master when there is one, so that
  // the file does not end up with two.
  const RelRule export_rule = map_slide_rels_and_notes_master(export_map, stored_notes_master);
  for (size_t i = 0; i < keeps.size(); ++i) {
    const SlideKeep& k = keeps[i];
    const std::string p_name = slide_name(i + 1);
    const std::string& e_name = export_slides[i];
    const std::vector<PartRel> export_rels = rels_of(exported.parts, e_name);

    // Only slides that do not go whole get a line in the report, numbered from 1; a whole slide
    // only raises a count.
    if (!k.whole) {
      SlideOutcome outcome{i + 1, k.index ? "spliced" : "new", std::string(not_whole_code(k.why)), std::nullopt};
      if (!k.note.empty()) outcome.note = k.note;
      report.slides.push_back(std::move(outcome));
    }
    if (k.whole) {
      carry_whole_slide(out, stored, exported, index.slides[*k.index], p_name, e_name, stored_map, export_map);
      ++report.whole;
    } else {
      const std::string xe = part_text(exported.parts, e_name).value_or("");
      std::vector<PartRel> nr;
      std::optional<std::string> layout;
      // A paired slide goes back to the layout its stored slide used; a new slide, or one whose
      // layout was not copied, takes the fallback.
      if (k.index) {
        const KeptSlide& ks = index.slides[*k.index];
        if (auto r = first_rel_of_type(rels_of(stored.parts, ks.part), "slideLayout")) {
          layout = memo(out, kStored, rel_target_part(ks.part, r->target));
        }
      }
      if (!layout) layout = default_layout;

      // On a spliced slide a piece the splice takes out (the deck's
      // unchanged background drawn as a picture, a stored shape put back)
      // can leave a part the slide no longer names: what the export's
      // slide names by id waits for the splice, and only what its result
      // still names is copied.
      std::unordered_set<std::string> named;
      if (k.index) {
        for (std::string& id : scan_r_refs(xe)) named.insert(std::move(id));
      }
      std::vector<std::pair<size_t, std::string>> waiting;  // place in nr, part reached

      for (const PartRel& r : export_rels) {
        if (type_last_segment(r.type) == "slideLayout") {
          // The export's relationship id stays and only the target changes. Without any stored
          // layout the export's own is copied, together with what it links to.
          if (layout) {
            nr.push_back({r.id, r.type, relative_target(p_name, *layout), r.external});
          } else if (auto p = copy_part(out, kExport, exported, rel_target_part(e_name, r.target), export_rule)) {
            nr.push_back({r.id, r.type, relative_target(p_name, *p), false});
          }
          continue;
        }
        if (r.external) {
          nr.push_back(r);
          continue;
        }
        const std::string t = rel_target_part(e_name, r.target);
        RelAction action = export_rule(r, t);
        std::optional<std::string> p;
        // The entry goes in with an empty target so that its id stays taken while the splice picks
        // ids for its own relationships. `waiting` remembers the position in `nr`, so until it is
        // worked off, entries may be added at the end but not removed or reordered.
        if (std::holds_alternative<CopyIt>(action) && named.contains(r.id)) {
          waiting.emplace_back(nr.size(), t);
          nr.push_back({r.id, r.type, "", false});
          continue;
        }
        if (std::holds_alternative<CopyIt>(action)) {
          p = copy_part(out, kExport, exported, t, export_rule);
        } else if (auto* to = std::get_if<Retarget>(&action)) {
          p = to->part;
        }
        // With no stored notes master, copying the first notes slide brings the export's master
        // along. This lookup must therefore follow the copy; the name it finds is linked from the
        // presentation after the loop.
        if (type_last_segment(r.type) == "notesSlide" && !stored_notes_master && !export_notes_master) {
          if (auto n = first_rel_of_type(export_presentation_rels, "notesMaster")) {
            export_notes_master = memo(out, kExport, rel_target_part(kPresentation, n->target));
          }
        }
        if (!p) continue;
        nr.push_back({r.id, r.type, relative_target(p_name, *p), false});
      }

      std::string text;
      if (!k.index) {
        text = strip_pptx_mark(xe);
        ++report.fresh;
      } else {
        SpliceResult spliced = splice_kept_slide(out, stored, index, k, xe, p_name, nr, stored_map, notes);
        text = std::move(spliced.xml);
        report.shapes += spliced.shapes;
        if (spliced.lost) {
          // A lost timing is counted on one side or the other, depending on whether the animations
          // were changed, while the details of both add up in `animations_lost`.
          if (k.anims_changed) {
            ++report.animations_changed;
          } else {
            ++report.animations_dropped;
          }
          report.animations_lost += *spliced.lost;
        }
        ++report.spliced;
      }
      // The ids are read again from the spliced text, and a part is copied only if its id is still
      // there. Entries without a part are marked first and removed afterwards: with places 1 and 3
      // waiting, erasing 1 at once would move 3 to 2.
      if (!waiting.empty()) {
        std::unordered_set<std::string> still;
        for (std::string& id : scan_r_refs(text)) still.insert(std::move(id));
        std::vector<bool> gone(nr.size(), false);
        for (const auto& [at, t] : waiting) {
          std::optional<std::string> p;
          if (still.contains(nr[at].id)) p = copy_part(out, kExport, exported, t, export_rule);
          if (p) {
            nr[at].target = relative_target(p_name, *p);
          } else {
            gone[at] = true;
          }
        }
        std::vector<PartRel> left;
        left.reserve(nr.size());
        for (size_t i = 0; i < nr.size(); ++i) {
          if (!gone[i]) left.push_back(std::move(nr[i]));
        }
        nr = std::move(left);
      }
      // Replaces the empty text that reserved the slide's name before anything was copied.
      put_part(out, p_name, std::move(text), std::string(kSlideType));
      put_part(out, rels_part_name(p_name), write_rels(nr), std::nullopt);
    }
    // Whole, spliced and new slides all pass here in deck order, and the merge receives their ids
    // in that order.
    slide_rels.push_back(
        {"rIdOvraSlide" + std::to_string(i + 1), rel_type("slide"), relative_target(kPresentation, p_name), false});
  }

  // The stored authors were skipped above, so the export's take their place, matching the comments
  // that come from the export.
  if (exported.parts.contains("ppt/commentAuthors.xml")) {
    if (auto p = copy_part(out, kExport, exported, "ppt/commentAuthors.xml", follow_all())) {
      presentation_rels.push_back(
          {"rIdOvraAuthors", rel_type("commentAuthors"), relative_target(kPresentation, *p), false});
    }
  }
  std::optional<std::string> notes_master_id;
  // Set only when no stored notes master was copied and a notes slide of the export brought its
  // own.
  if (export_notes_master) {
    notes_master_id = "rIdOvraNotesMaster";
    presentation_rels.push_back(
        {*notes_master_id, rel_type("notesMaster"), relative_target(kPresentation, *export_notes_master), false});
  }
  std::vector<std::string> slide_ids;
  for (const PartRel& r : slide_rels) slide_ids.push_back(r.id);
  presentation_rels.insert(presentation_rels.end(), slide_rels.begin(), slide_rels.end());

  std::string presentation = merge_presentation_part(part_text(stored.parts, kPresentation).value_or(""),
                                                     export_presentation, slide_ids, notes_master_id);
  std::optional<std::string> type = content_type_of(stored, kPresentation);
  // A macro-enabled content type, written "macroEnabled" and so compared in lower case, is
  // replaced by that of a plain presentation.
  if (type && lower_ascii_copy(*type).find("macroenabled") != std::string::npos) {
    type = std::string(kPlainPresentationType);
  }
  put_part(out, std::string(kPresentation), std::move(presentation), std::move(type));
  put_part(out, "ppt/_rels/presentation.xml.rels", write_rels(presentation_rels), std::nullopt);
  put_part(out, "_rels/.rels", write_rels(package_rels), std::nullopt);

  // What the original left out (a workbook the import could not read, a
  // slide the export does not hold) is named by no part written.
  for (auto& [name, bytes] : out.parts) {
    if (!name.ends_with(".xml")) continue;
    std::unordered_set<std::string> ids;
    // Reads the relationships as written to the output, so this pass must come after the last
    // relationships part is in place. Only ids are compared, not targets.
    for (const PartRel& r : rels_of(out.parts, name)) ids.insert(r.id);
    if (auto named = drop_unresolved_r_refs(bytes, ids)) bytes = std::move(*named);
  }

  report.refused = refusal_lines(notes);
  // Both packages are read to the end: their parts go before the zip is
  // written.
  exported = PptxPackage{};
  stored = PptxPackage{};
  auto data = write_content_types(std::move(out));
  if (!data) return data.failure();
  return KeepResult{std::move(*data), std::move(report)};
}

}  // namespace ovra::pptx
