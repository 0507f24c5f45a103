#include "ovra/pptx_keep_write/splice.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "ovra/pptx_anim.h"
#include "ovra/pptx_keep/safety_scan.h"
#include "ovra/pptx_keep_write/rel_refs.h"
#include "ovra/pptx_keep_write/shape_marks.h"
#include "ovra/pptx_keep_write/xml_scan.h"
#include "ovra/xml/names.h"
#include "ovra/xml/reader.h"

namespace ovra::pptx {
namespace {

// Fresh shape ids for the export's shapes: above every id the carried
// pieces hold, and once the largest id is taken, the smallest free ones
// from 2, so that no id is ever given twice.
class IdSource {
 public:
  explicit IdSource(const IdSet& used) : used_(used) {
    if (used.empty()) return;
    const uint64_t top = *std::max_element(used.begin(), used.end());
    if (top == UINT64_MAX) {
      wrapped_ = true;
    } else if (top > 0) {
      next_ = top + 1;
    }
  }

  uint64_t take() {
    if (!wrapped_) {
      const uint64_t id = next_;
      if (id == UINT64_MAX) {
        wrapped_ = true;
        next_ = 2;
      } else {
        ++next_;
      }
      given_.insert(id);
      return id;
    }
    while (used_.contains(next_) || given_.contains(next_)) ++next_;
    given_.insert(next_);
    return next_++;
  }

 private:
  const IdSet& used_;
  uint64_t next_ = 2;
  bool wrapped_ = false;
  IdSet given_;
};

struct Entry {
  std::string_view text;
  std::vector<std::string> marks;
  bool emptied = false;
};

// The judgement of the stored timing.
enum class Timing { none, carried, dropped };

IdSet ids_in(std::string_view xml, IdSet into) {
  for (uint64_t id : shape_ids(start_tags(xml, "cNvPr"))) into.insert(id);
  return into;
}

void cut(std::string& text, Span span) { text.erase(span.start, span.end - span.start); }

// The export's timing with its spid values moved to the ids its shapes have
// now, or cut out when one of them has no place.
void renumber_export_timing(std::string& text, const std::unordered_map<uint64_t, uint64_t>& id_map) {
  auto span = element_span(text, "p:timing");
  if (!span) return;
  const std::string_view piece = span->of(text);
  constexpr std::string_view kSpid = " spid=\"";
  std::string out;
  out.reserve(piece.size());
  size_t at = 0;
  while (true) {
    size_t hit = piece.find(kSpid, at);
    if (hit == std::string_view::npos) break;
    const size_t from = hit + kSpid.size();
    const size_t close = piece.find('"', from);
    std::optional<uint64_t> id;
    if (close != std::string_view::npos) id = parse_shape_id(piece.substr(from, close - from));
    auto mapped = id ? id_map.find(*id) : id_map.end();
    if (mapped == id_map.end()) {
      cut(text, *span);
      return;
    }
    out.append(piece, at, from - at);
    out += std::to_string(mapped->second);
    at = close;
  }
  out.append(piece, at);
  text.replace(span->start, span->end - span->start, out);
}

// Whether some tag of the text, read from its start, has the local name
// "transition" (the reader's first error ends the search).
bool holds_transition_tag(std::string_view text) {
  xml::Reader reader(text);
  xml::Event e;
  while (reader.next(e)) {
    if (e.kind == xml::Kind::end) return false;
    if (e.is_tag() && xml::local_after_last(e.name) == "transition") return true;
  }
  return false;
}

// Where a retained transition goes: before the slide's timing or extension
// list, else before "</p:sld>", else at the end.
size_t transition_place(std::string_view text) {
  if (auto root = element_span(text, "p:sld")) {
    for (const Span& child : child_spans(text, root->start)) {
      std::string_view local = local_name(child.of(text));
      if (local == "timing" || local == "extLst") return child.start;
    }
  }
  size_t last = text.rfind("</p:sld>");
  return last == std::string_view::npos ? text.size() : last;
}

// Where a carried timing goes: behind the transition, before the slide's
// own extension list or "</p:sld>".
size_t timing_place(std::string_view text) {
  size_t p0 = text.size();
  auto ext = element_span(text, "p:extLst");
  size_t csld_end = text.find("</p:cSld>");
  if (ext && csld_end != std::string_view::npos && csld_end < ext->start) {
    p0 = ext->start;
  } else if (size_t last = text.rfind("</p:sld>"); last != std::string_view::npos) {
    p0 = last;
  }
  if (auto transition = element_span(text, "p:transition")) return std::min(p0, transition->end);
  return p0;
}

// The placeholder reference (p:ph) of a p:sp shape: in its own
// non-visual properties, which come before anything of its own content.
std::optional<std::string> placeholder_of(std::string_view shape) {
  if (local_name(shape) != "sp") return std::nullopt;
  const size_t nv = shape.find("<p:nvPr");
  if (nv == std::string_view::npos || shape.compare(nv, 9, "<p:nvPr/>") == 0) return std::nullopt;
  auto props = element_span(shape.substr(nv), "p:nvPr");
  if (!props) return std::nullopt;
  const std::string_view inside = props->of(shape.substr(nv));
  auto ph = element_span(inside, "p:ph");
  if (!ph) return std::nullopt;
  return std::string(ph->of(inside));
}

// The export's shape with a placeholder reference as the first of its
// non-visual properties, where it has none; any other shape as it is.
std::string with_placeholder(std::string shape, const std::string& ph) {
  if (local_name(shape) != "sp") return shape;
  const size_t nv = shape.find("<p:nvPr");
  if (nv == std::string::npos) return shape;
  if (shape.compare(nv, 9, "<p:nvPr/>") == 0) return shape.replace(nv, 9, "<p:nvPr>" + ph + "</p:nvPr>");
  const size_t gt = shape.find('>', nv);
  if (gt == std::string::npos || shape[gt - 1] == '/') return shape;
  const size_t close = shape.find("</p:nvPr>", gt);
  if (close == std::string::npos || shape.substr(gt, close - gt).find("<p:ph") != std::string::npos) return shape;
  return shape.insert(gt + 1, ph);
}

// The name the export's own box of a header or footer placeholder has
// once the field pass has written it, by the placeholder's type.
std::string_view field_box_name(std::string_view ph) {
  auto type = tag_attr(ph.substr(0, ph.find('>') + 1), "type");
  if (type == std::optional<std::string>("sldNum")) return "Slide Number";
  if (type == std::optional<std::string>("dt")) return "Date";
  return "";
}

}  // namespace

SpliceResult splice_kept_slide(OutputPackage& out, const PptxPackage& stored, const Index& index,
                               const SlideKeep& slide, const std::string& export_xml, const std::string& slide_part,
                               std::vector<PartRel>& rels, const SlideMap& stored_slides,
                               std::vector<std::string>& notes) {
  SpliceResult result;
  const KeptSlide& kept = index.slides.at(*slide.index);
  const std::string stored_text = part_text(stored.parts, kept.part).value_or("");
  const std::vector<PartRel> stored_rels = rels_of(stored.parts, kept.part);
  std::unordered_set<std::string> stored_ids;
  for (const PartRel& r : stored_rels) stored_ids.insert(r.id);
  const std::string prefix = index.deck + "/" + std::to_string(slide.number) + "/";

  auto tree = element_span(export_xml, "p:spTree");
  if (!tree) {
    result.xml = strip_pptx_mark(export_xml);
    if (element_span(stored_text, "p:timing")) result.lost = read_pptx_timing(stored_text).lost;
    return result;
  }

  // The export's tree: its own properties, then the entries.
  std::vector<Span> header;
  std::vector<Entry> entries;
  for (const Span& child : child_spans(export_xml, tree->start)) {
    std::string_view piece = child.of(export_xml);
    std::string_view local = local_name(piece);
    if (local == "grpSpPr" || local == "nvGrpSpPr") {
      header.push_back(child);
    } else {
      entries.push_back({piece, shape_name_marks(piece), false});
    }
  }
  // Mark to the entries that carry it, each entry once.
  std::unordered_map<std::string, std::vector<size_t>> by_mark;
  for (size_t p = 0; p < entries.size(); ++p) {
    for (const std::string& m : entries[p].marks) {
      auto& list = by_mark[m];
      if (list.empty() || list.back() != p) list.push_back(p);
    }
  }

  std::vector<ShapeEntry> stored_shapes;
  if (auto stored_tree = element_span(stored_text, "p:spTree")) {
    stored_shapes = tree_shapes(stored_text, child_spans(stored_text, stored_tree->start));
  }
  const std::unordered_set<std::string> drawn(kept.drawn.begin(), kept.drawn.end());
  const std::unordered_set<std::string> furniture(kept.furniture.begin(), kept.furniture.end());
  auto keys_of = [&](const std::string& id) {
    std::unordered_set<std::string> keys;
    if (auto it = kept.members.find(id); it != kept.members.end()) {
      for (const std::string& m : it->second) keys.insert(m + "#0");
    }
    return keys;
  };
  // The entries with a mark among the keys, in position order.
  auto touched_by = [&](const std::unordered_set<std::string>& keys) {
    std::vector<size_t> found;
    for (const std::string& k : keys) {
      if (auto it = by_mark.find(k); it != by_mark.end()) found.insert(found.end(), it->second.begin(), it->second.end());
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  };
  auto all_marks_in = [&](const Entry& e, const std::unordered_set<std::string>& keys) {
    for (const std::string& m : e.marks) {
      if (!keys.contains(m)) return false;
    }
    return true;
  };

  std::vector<std::vector<std::string>> put_back(entries.size());
  std::vector<std::string> undrawn;
  std::unordered_set<std::string> put_back_ids;
  std::unordered_map<size_t, uint64_t> claims;
  std::unordered_map<size_t, std::string> placeholders;  // export entry to the p:ph it takes
  std::unordered_map<uint64_t, uint64_t> id_map;

  // First pass: stored shapes put back, and those the deck never drew.
  for (const ShapeEntry& shape : stored_shapes) {
    bool usable = true;
    if (auto note = check_xml_part(shape.xml)) {
      notes.push_back(*note);
      usable = false;
    } else {
      for (const std::string& ref : scan_r_refs(shape.xml)) {
        if (!stored_ids.contains(ref)) {
          usable = false;
          break;
        }
      }
    }
    if (drawn.contains(shape.id)) {
      const auto keys = keys_of(shape.id);
      if (keys.empty() || !usable) continue;
      bool unchanged = true;
      for (const std::string& k : keys) unchanged = unchanged && slide.unchanged.contains(k);
      if (!unchanged) continue;
      std::vector<size_t> taken;
      bool split = false;
      for (size_t p : touched_by(keys)) {
        if (all_marks_in(entries[p], keys)) {
          taken.push_back(p);
        } else {
          split = true;
        }
      }
      if (split || taken.empty()) continue;
      const uint64_t id = *parse_shape_id(shape.id);
      for (size_t p : taken) {
        for (uint64_t e : shape_ids(start_tags(entries[p].text, "cNvPr"))) id_map[e] = id;
        entries[p].emptied = true;
      }
      put_back[taken.front()].push_back(shape.xml);
      put_back_ids.insert(shape.id);
      ++result.shapes;
    } else if (furniture.contains(shape.id)) {
      continue;
    } else if (usable) {
      undrawn.push_back(shape.xml);
    }
  }

  // Second pass: a changed stored shape that the export still writes as
  // one shape of its own keeps its id.
  for (const ShapeEntry& shape : stored_shapes) {
    if (!drawn.contains(shape.id) || put_back_ids.contains(shape.id)) continue;
    const auto keys = keys_of(shape.id);
    if (keys.empty()) continue;
    std::vector<size_t> candidates;
    for (size_t p : touched_by(keys)) {
      if (!entries[p].emptied) candidates.push_back(p);
    }
    if (candidates.size() != 1) continue;
    const size_t p = candidates.front();
    if (!all_marks_in(entries[p], keys) || claims.contains(p)) continue;
    claims[p] = *parse_shape_id(shape.id);
    // What the shape was to its layout (the slide's title, a body) it
    // still is: the outline, accessibility and layout know it by that.
    if (auto ph = placeholder_of(shape.xml)) placeholders[p] = std::move(*ph);
  }
  // The boxes the export writes for the slide number and date the deck
  // shows through its fields stand for the stored placeholders of those.
  for (const ShapeEntry& shape : stored_shapes) {
    if (!furniture.contains(shape.id)) continue;
    auto ph = placeholder_of(shape.xml);
    if (!ph) continue;
    const std::string_view box = field_box_name(*ph);
    if (box.empty()) continue;
    for (size_t p = 0; p < entries.size(); ++p) {
      if (entries[p].emptied || !entries[p].marks.empty() || placeholders.contains(p)) continue;
      auto names = start_tags(entries[p].text, "cNvPr");
      if (names.empty() || tag_attr(names.front(), "name") != std::optional<std::string>(std::string(box))) continue;
      placeholders[p] = *ph;
      break;
    }
  }

  // Background.
  const std::string bg_key = prefix + "bg#0";
  const bool bg_unchanged = slide.unchanged.contains(bg_key);
  if (bg_unchanged) {
    for (Entry& e : entries) {
      if (e.marks.empty()) continue;
      bool only_bg = true;
      for (const std::string& m : e.marks) only_bg = only_bg && m == bg_key;
      if (only_bg) e.emptied = true;
    }
  }
  std::optional<std::string> stored_bg;
  if (auto bg = element_span(stored_text, "p:bg")) stored_bg = std::string(bg->of(stored_text));

  // Ids the carried pieces hold, and the ids the export's shapes get.
  IdSet used;
  for (const auto& texts : put_back) {
    for (const std::string& t : texts) used = ids_in(t, std::move(used));
  }
  for (const std::string& t : undrawn) used = ids_in(t, std::move(used));
  for (const auto& [p, id] : claims) used.insert(id);
  IdSource next_id(used);

  // Relationship ids the carried pieces need, in first-seen order.
  std::vector<std::string> needed;
  std::unordered_set<std::string> needed_seen;
  auto need = [&](const std::vector<std::string>& refs) {
    for (const std::string& r : refs) {
      if (needed_seen.insert(r).second) needed.push_back(r);
    }
  };
  for (const auto& texts : put_back) {
    for (const std::string& t : texts) need(scan_r_refs(t));
  }
  for (const std::string& t : undrawn) need(scan_r_refs(t));
  if (bg_unchanged && stored_bg) need(scan_r_refs(*stored_bg));

  // The stored timing: carried when every shape it aims at is still there
  // and the deck's animations of the slide are as imported.
  Timing timing = Timing::none;
  std::string stored_timing;
  if (auto span = element_span(stored_text, "p:timing")) {
    stored_timing = std::string(span->of(stored_text));
    bool aims_elsewhere = parse_spid(start_tags(stored_timing, "spTgt"), used);
    for (std::string_view name : {"bldP", "bldGraphic", "bldDgm", "bldOleChart"}) {
      aims_elsewhere = aims_elsewhere || parse_spid(start_tags(stored_timing, name), used);
    }
    timing = !aims_elsewhere && !slide.anims_changed ? Timing::carried : Timing::dropped;
    if (timing == Timing::carried) need(scan_r_refs(stored_timing));
  }

  // The stored transition, when the slide's show properties are as imported.
  std::optional<std::string> transition;
  if (slide.show_props_same) {
    auto fragment = transition_fragment(stored_text);
    if (!fragment) {
      if (holds_transition_tag(stored_text)) notes.emplace_back(kMixedTransitionNote);
    } else {
      bool fits = !check_xml_part(*fragment).has_value();
      std::optional<RewrittenRefs> refs;
      if (fits) refs = rewrite_rel_refs(*fragment, nullptr);
      fits = fits && refs.has_value();
      if (fits) {
        for (const std::string& id : refs->found) {
          bool internal = false;
          for (const PartRel& r : stored_rels) internal = internal || (r.id == id && !r.external);
          fits = fits && internal;
        }
      }
      if (fits) {
        transition = std::move(*fragment);
        need(refs->found);
      } else {
        notes.emplace_back(kTransitionRefsNote);
      }
    }
  }

  // The relationships the carried pieces need, under new ids.
  Renames renames;
  std::vector<std::string> passed_over;
  const RelRule rule = map_slide_rels_drop_comments(stored_slides);
  for (const std::string& id : needed) {
    const PartRel* r = nullptr;
    for (const PartRel& s : stored_rels) {
      if (s.id == id) {
        r = &s;
        break;
      }
    }
    if (!r) {
      passed_over.push_back(id);
      continue;
    }
    if (r->external) {
      std::string fresh = new_rel_id(rels, "rIdKept");
      rels.push_back({fresh, r->type, r->target, true});
      renames[id] = std::move(fresh);
      continue;
    }
    const std::string target = rel_target_part(kept.part, r->target);
    RelAction action = rule(*r, target);
    std::optional<std::string> name;
    if (std::holds_alternative<CopyIt>(action)) {
      name = copy_part(out, kStored, stored, target, rule);
    } else if (auto* to = std::get_if<Retarget>(&action)) {
      name = to->part;
    }
    if (!name) {
      passed_over.push_back(id);
      continue;
    }
    std::string fresh = new_rel_id(rels, "rIdKept");
    rels.push_back({fresh, r->type, relative_target(slide_part, *name), false});
    renames[id] = std::move(fresh);
  }
  // A reference that gets no relationship names none of the slide's: an id
  // of its own, not the old one, which may be an id of the export's.
  Renames pieces = renames;
  {
    std::vector<PartRel> taken = rels;
    for (const std::string& id : passed_over) {
      std::string fresh = new_rel_id(taken, "rIdKept");
      taken.push_back({fresh, "", "", false});
      pieces[id] = std::move(fresh);
    }
  }

  // The tree's new content.
  std::string content;
  content.reserve(tree->end - tree->start);
  for (const Span& h : header) content += h.of(export_xml);
  auto carried = [&](const std::string& xml) { return prune_connector_ends(rename_r_refs(xml, pieces), used); };
  for (const std::string& t : undrawn) content += carried(t);
  for (size_t p = 0; p < entries.size(); ++p) {
    for (const std::string& t : put_back[p]) content += carried(t);
    if (entries[p].emptied) continue;
    // The entry renumbered.
    std::string t = strip_pptx_mark(entries[p].text);
    if (auto ph = placeholders.find(p); ph != placeholders.end()) t = with_placeholder(std::move(t), ph->second);
    constexpr std::string_view kCNvPr = "<p:cNvPr ";
    constexpr std::string_view kId = " id=\"";
    std::string renumbered;
    renumbered.reserve(t.size() + 16);
    auto claim = claims.find(p);
    bool claim_used = false;
    size_t at = 0;
    while (true) {
      size_t hit = t.find(kCNvPr, at);
      if (hit == std::string::npos) break;
      size_t gt = t.find('>', hit);
      size_t tag_stop = gt == std::string::npos ? t.size() : gt;
      const size_t in_tag = std::string_view(t).substr(hit, tag_stop - hit).find(kId);
      const size_t id_at = in_tag == std::string_view::npos ? std::string::npos : hit + in_tag;
      if (id_at == std::string::npos) {
        renumbered.append(t, at, tag_stop - at);
        at = tag_stop;
        continue;
      }
      const size_t from = id_at + kId.size();
      const size_t close = t.find('"', from);
      if (close == std::string::npos) break;
      renumbered.append(t, at, from - at);
      uint64_t id = 0;
      if (claim != claims.end() && !claim_used) {
        id = claim->second;
        claim_used = true;
      } else {
        id = next_id.take();
      }
      renumbered += std::to_string(id);
      at = close;
    }
    renumbered.append(t, at);
    const auto before = shape_ids(start_tags(t, "cNvPr"));
    const auto after = shape_ids(start_tags(renumbered, "cNvPr"));
    for (size_t i = 0; i < std::min(before.size(), after.size()); ++i) id_map[before[i]] = after[i];
    content += renumbered;
  }

  const size_t a = export_xml.find('>', tree->start) + 1;
  auto b = element_close(export_xml, tree->start);
  std::string text;
  if (b) {
    text.reserve(export_xml.size() + content.size());
    text.append(export_xml, 0, a);
    text += content;
    text.append(export_xml, *b);
  } else {
    // A self-closing tree becomes one with the new content.
    text.append(export_xml, 0, tree->start);
    text += "<p:spTree>" + content + "</p:spTree>";
    text.append(export_xml, tree->end);
  }

  if (bg_unchanged) {
    if (auto bg = element_span(text, "p:bg")) cut(text, *bg);
    if (stored_bg) {
      size_t at = text.find("<p:spTree");
      if (at != std::string::npos) text.insert(at, rename_r_refs(*stored_bg, pieces));
    }
  }

  renumber_export_timing(text, id_map);

  if (transition) {
    auto written = rewrite_rel_refs(*transition, &renames);
    if (!written) {
      notes.emplace_back(kTransitionMediaNote);
    } else {
      while (auto span = transition_span(text)) cut(text, *span);
      text.insert(transition_place(text), written->text);
    }
  }

  if (timing == Timing::dropped) {
    result.lost = read_pptx_timing(stored_text).lost;
  } else if (timing == Timing::carried) {
    if (auto span = element_span(text, "p:timing")) cut(text, *span);
    text.insert(timing_place(text), rename_r_refs(stored_timing, pieces));
  }

  result.xml = std::move(text);
  return result;
}

}  // namespace ovra::pptx
