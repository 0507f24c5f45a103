/*
 * Decides whether a slide can be carried over from the stored package as it was, and does the
 * carrying. keep_slide_step pairs the slide with its index entry, notes which shapes are unchanged
 * and runs a chain of tests whose first failure becomes the reason. carry_whole_slide writes the
 * stored bytes with relationships rebuilt for the output package, taking comments from the export.
 * transition_span and transition_fragment find the slide's transition and cut it out as XML that
 * reads alone, for the tests here and for splicing a slide that is not carried whole.
 */
#include "ovra/pptx_keep_write/slide_keep.h"

#include <unordered_map>

#include "ovra/pptx_keep/safety_scan.h"
#include "ovra/pptx_keep/slide_html.h"
#include "ovra/pptx_keep_write/rel_refs.h"
#include "ovra/utf8.h"
#include "ovra/xml/attributes.h"
#include "ovra/xml/reader.h"

namespace ovra::pptx {
namespace {

// The stored transition reads alone and names only relationships of the
// slide that stay inside the package.
bool transition_refs_internal(const std::string& slide_text, const std::vector<PartRel>& rels) {
  auto fragment = transition_fragment(slide_text);
  if (!fragment) return true;
  auto refs = rewrite_rel_refs(*fragment, nullptr);
  if (!refs) return false;
  for (const std::string& id : refs->found) {
    bool found = false;
    for (const PartRel& r : rels) {
      if (r.id == id && !r.external) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> part_text(const PartMap& parts, std::string_view name) {
  auto it = parts.find(std::string(name));
  if (it == parts.end()) return std::nullopt;
  return lossy_text(it->second);
}

// A part that is absent reads as empty text and so passes; keep_slide_step tests for the part
// itself first.
bool r_refs_resolve(const PartMap& parts, std::string_view name) {
  std::unordered_set<std::string> ids;
  for (const PartRel& r : rels_of(parts, name)) ids.insert(r.id);
  for (const std::string& ref : scan_r_refs(part_text(parts, name).value_or(""))) {
    if (!ids.contains(ref)) return false;
  }
  return true;
}

std::string_view not_whole_code(NotWhole why) {
  switch (why) {
    case NotWhole::none: return "";
    case NotWhole::added: return "added";
    case NotWhole::repeated: return "repeated";
    case NotWhole::unrecorded: return "unrecorded";
    case NotWhole::edited: return "edited";
    case NotWhole::properties: return "properties";
    case NotWhole::timing: return "timing";
    case NotWhole::transition: return "transition";
    case NotWhole::fields: return "fields";
    case NotWhole::not_kept: return "not-kept";
    case NotWhole::unresolved: return "unresolved";
    case NotWhole::refused: return "refused";
  }
  return "";
}

SlideKeep keep_slide_step(const SlideInput& slide, const Index& index, std::unordered_set<size_t>& paired,
                          const PptxPackage& stored, std::string_view fields) {
  SlideKeep keep;
  size_t i = 0;
  while (i < index.slides.size() && index.slides[i].file != slide.file) ++i;
  if (i == index.slides.size()) return keep;
  // paired is shared between calls: the first slide with a file claims the entry, and a later one
  // with the same file is repeated. The order of calls therefore decides which slide keeps it.
  if (!paired.insert(i).second) {
    keep.why = NotWhole::repeated;
    return keep;
  }
  const KeptSlide& kept = index.slides[i];
  keep.index = i;
  keep.number = i + 1;

  // For deck "d" and i = 2 this is "d/3/", so shapes that came from another slide or deck do not
  // match.
  const std::string prefix = index.deck + "/" + std::to_string(i + 1) + "/";
  std::unordered_set<std::string> seen;
  for (const auto& [id, fingerprint] : shapes_by_pptx_id(slide.html)) {
    // The first shape with an id decides; a later one with the same id is ignored, even if its
    // fingerprint differs.
    if (!seen.insert(id).second) continue;
    if (!id.starts_with(prefix)) continue;
    auto stored_print = index.shapes.find(id);
    // The suffix gives the key the form in which splicing looks up the marks of the export's
    // shapes.
    if (stored_print != index.shapes.end() && stored_print->second == fingerprint) keep.unchanged.insert(id + "#0");
  }

  // Where no animations were recorded there is nothing to compare, and the slide counts as
  // unchanged in this respect.
  keep.anims_changed = !kept.anims.empty() && slide_anims_text(slide.html) != kept.anims;
  bool show_ok = true;
  // Without recorded show properties the timing test below passes, but show_props_same is not set
  // here and keeps its default.
  if (!kept.show_props.empty()) {
    keep.show_props_same = slide.show_props == kept.show_props;
    show_ok = keep.show_props_same;
  }

  const std::vector<PartRel> rels = rels_of(stored.parts, kept.part);
  const std::string text = part_text(stored.parts, kept.part).value_or("");
  const bool transition_ok = transition_refs_internal(text, rels);

  // The tests in their order; the first that fails is the reason.
  keep.why = [&] {
    // An empty record must be caught first, or the comparison after it would report a slide with a
    // body as edited.
    if (kept.body.empty()) return NotWhole::unrecorded;
    if (kept.body != slide_body_text(slide.html)) return NotWhole::edited;
    if (slide.props != kept.props) return NotWhole::properties;
    if (!show_ok) return NotWhole::timing;
    if (!transition_ok) return NotWhole::transition;
    if (fields != index.fields) return NotWhole::fields;
    if (!stored.parts.contains(kept.part)) return NotWhole::not_kept;
    if (!r_refs_resolve(stored.parts, kept.part)) return NotWhole::unresolved;
    if (auto note = check_xml_part(text)) {
      keep.note = std::move(*note);
      return NotWhole::refused;
    }
    return NotWhole::none;
  }();
  keep.whole = keep.why == NotWhole::none;
  return keep;
}

// Looks only at direct children of p:sld. A bare transition is taken at once; an AlternateContent
// counts only if its branches are Choice or Fallback and hold nothing but transitions, with no
// Choice empty. An empty Fallback is accepted, as long as some branch holds a transition.
std::optional<Span> transition_span(std::string_view slide) {
  auto root = element_span(slide, "p:sld");
  if (!root) return std::nullopt;
  for (const Span& child : child_spans(slide, root->start)) {
    std::string_view local = local_name(child.of(slide));
    if (local == "transition") return child;
    if (local != "AlternateContent") continue;
    bool holds_transition = false;
    bool fits = true;
    for (const Span& branch : child_spans(slide, child.start)) {
      std::string_view branch_name = local_name(branch.of(slide));
      if (branch_name != "Choice" && branch_name != "Fallback") fits = false;
      std::vector<Span> inner = child_spans(slide, branch.start);
      if (branch_name == "Choice" && inner.empty()) fits = false;
      for (const Span& g : inner) {
        if (local_name(g.of(slide)) == "transition") {
          holds_transition = true;
        } else {
          fits = false;
        }
      }
    }
    if (holds_transition && fits) return child;
  }
  return std::nullopt;
}

// The transition may use prefixes declared on the slide's root, so those declarations are copied
// onto the fragment's first element. Null means that no transition was found, or that the fragment
// or the slide up to its root could not be read.
std::optional<std::string> transition_fragment(std::string_view slide) {
  auto span = transition_span(slide);
  if (!span) return std::nullopt;

  // The root's declarations, which the fragment's first element takes.
  struct Decl {
    std::string name;
    std::string value;
  };
  std::vector<Decl> decls;
  {
    xml::Reader reader(slide);
    xml::Event e;
    while (true) {
      if (!reader.next(e)) return std::nullopt;
      if (e.kind == xml::Kind::doctype || e.kind == xml::Kind::end) return std::nullopt;
      if (e.is_tag()) break;
    }
    xml::Attributes walk(slide, e);
    xml::Attribute a;
    while (walk.next(a)) {
      // mc:Ignorable goes along because it lists prefixes that need those declarations.
      if (!(a.name == "xmlns" || a.name.starts_with("xmlns:") || a.name == "mc:Ignorable")) continue;
      if (!is_valid_utf8(a.name)) continue;
      auto value = decode_attr_value(a.value);
      if (!value) continue;
      decls.push_back({std::string(a.name), std::move(*value)});
    }
  }

  const std::string_view piece = span->of(slide);
  std::string out;
  out.reserve(piece.size() + 256);
  xml::Reader reader(piece);
  xml::Event e;
  bool first = true;
  while (reader.next(e)) {
    if (e.kind == xml::Kind::doctype) return std::nullopt;
    if (e.kind == xml::Kind::end) {
      if (!is_valid_utf8(out)) return std::nullopt;
      return out;
    }
    if (!e.is_tag()) {
      out += reader.bytes_of(e);
      continue;
    }
    std::vector<std::string_view> names;
    xml::Attributes walk(piece, e);
    xml::Attribute a;
    while (walk.next(a)) {
      // The check covers the attributes of later tags too, though names is used only for the first
      // tag.
      if (!is_valid_utf8(a.name) || !decode_attr_value(a.value)) return std::nullopt;
      names.push_back(a.name);
    }
    if (walk.failed()) return std::nullopt;
    std::string_view tag = reader.bytes_of(e);
    if (!first) {
      out += tag;
      continue;
    }
    first = false;
    // The closing bytes, two for an empty tag and one otherwise, are held back so that the
    // declarations land inside the tag.
    const size_t closing = e.kind == xml::Kind::empty_tag ? 2 : 1;
    out += tag.substr(0, tag.size() - closing);
    for (const Decl& d : decls) {
      // A declaration the element makes itself wins; writing the same attribute twice would make
      // the XML ill-formed.
      bool present = false;
      for (std::string_view n : names) present = present || n == d.name;
      if (present) continue;
      out += " " + d.name + "=\"" + escape_attr(d.value) + "\"";
    }
    out += tag.substr(tag.size() - closing);
  }
  return std::nullopt;
}

void carry_whole_slide(OutputPackage& out, const PptxPackage& stored, const PptxPackage& exported,
                       const KeptSlide& kept, const std::string& name, const std::string& export_part,
                       const SlideMap& stored_slides, const SlideMap& export_slides) {
  std::vector<PartRel> carried;
  const RelRule rule = map_slide_rels_drop_comments(stored_slides);
  for (const PartRel& r : rels_of(stored.parts, kept.part)) {
    if (r.external) {
      carried.push_back(r);
      continue;
    }
    const std::string target = rel_target_part(kept.part, r.target);
    // The rule chooses between copying the target, pointing at a part it names, and neither, which
    // drops the relationship.
    RelAction action = rule(r, target);
    std::optional<std::string> to;
    if (std::holds_alternative<CopyIt>(action)) {
      to = copy_part(out, kStored, stored, target, rule);
    } else if (auto* p = std::get_if<Retarget>(&action)) {
      to = p->part;
    }
    if (!to) continue;
    // The id stays as it was, because the slide's bytes are written unchanged and refer to it;
    // only the target is made relative to the new name.
    carried.push_back({r.id, r.type, relative_target(name, *to), false});
  }

  const RelRule comments_rule = map_slide_rels(export_slides);
  for (const PartRel& c : rels_of(exported.parts, export_part)) {
    if (type_last_segment(c.type) != "comments") continue;
    auto part = copy_part(out, kExport, exported, rel_target_part(export_part, c.target), comments_rule);
    if (!part) continue;
    // The id is picked with the list so far in hand, since the stored ids in it are already spoken
    // for.
    carried.push_back({new_rel_id(carried, "rIdOvra"), c.type, relative_target(name, *part), c.external});
  }

  auto bytes = stored.parts.find(kept.part);
  put_part(out, name, bytes == stored.parts.end() ? std::string() : bytes->second, std::string(kSlideType));
  // Written last, because both loops above add to carried.
  put_part(out, rels_part_name(name), write_rels(carried), std::nullopt);
}

}  // namespace ovra::pptx
