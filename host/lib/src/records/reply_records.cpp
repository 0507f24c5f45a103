/*
 * Builds the replies that describe a presentation. The first group of functions condenses a
 * Manifest into small info records; the second writes such records as compact JSON with keys in a
 * fixed order. Per-slide arrays keep one element per slide, using null for a missing value so that
 * positions still match slide indices.
 */
#include "ovra/reply_records.h"

#include "ovra/manifest.h"
#include "record_forms.h"

namespace ovra {

using json::OrderedValue;
using detail::put;
using detail::put_or_null;

namespace {

// A missing number becomes null instead of being skipped, which would shift the later slides'
// values.
OrderedValue numbers_or_null(const std::vector<std::optional<double>>& list) {
  OrderedValue a = OrderedValue::array();
  for (const auto& v : list) {
    if (v) {
      a.push_back(*v);
    } else {
      a.push_back(nullptr);
    }
  }
  return a;
}

OrderedValue indices(const std::vector<uint64_t>& list) {
  OrderedValue a = OrderedValue::array();
  for (uint64_t i : list) a.push_back(i);
  return a;
}

}  // namespace

// ---- From the manifest --------------------------------------------------------

PresentationInfo presentation_info(const Manifest& m) {
  // The values are matched to members by position, so their order must follow the struct's
  // declaration. The slide count includes hidden slides.
  return PresentationInfo{m.title, m.author.name, m.description, m.slides.size(), m.theme};
}

// `cues`, `ends` and `hidden` get one element per slide, while `untimed` collects zero-based
// indices of shown slides without a cue. For three slides, the first with a cue, the second hidden
// and the third without a cue, `untimed` is [2] and `timed` is false.
NarrationInfo narration_info(const Manifest& m) {
  NarrationInfo n;
  if (m.narration) {
    n.file = m.narration->file;
    n.duration_seconds = m.narration->duration_seconds;
    n.autoplay = m.narration->autoplay;
  }
  bool any_shown = false;
  for (size_t i = 0; i < m.slides.size(); ++i) {
    const SlideEntry& s = m.slides[i];
    n.cues.push_back(s.cue_seconds);
    n.ends.push_back(s.cue_end_seconds);
    n.hidden.push_back(s.hidden);
    // A hidden slide needs no cue, so it neither counts as shown nor as untimed.
    if (s.hidden) continue;
    any_shown = true;
    if (!s.cue_seconds) n.untimed.push_back(i);
  }
  // The check for a shown slide matters because `untimed` is also empty when there are no slides
  // or all are hidden.
  n.timed = m.narration.has_value() && any_shown && n.untimed.empty();
  return n;
}

ShowSetupInfo show_setup_info(const Manifest& m) {
  ShowSetupInfo s;
  if (m.show) {
    s.loop_show = m.show->loop_show;
    // Without a stored value, `advance` keeps the default of a fresh ShowSetupInfo.
    if (m.show->advance) s.advance = *m.show->advance;
    s.default_seconds = m.show->advance_seconds;
  }
  for (size_t i = 0; i < m.slides.size(); ++i) {
    const SlideEntry& e = m.slides[i];
    // Here `hidden` lists indices, whereas narration_info stores a flag per slide: with slides 0
    // and 2 of three hidden, this gives [0, 2] and the other [true, false, true].
    if (e.hidden) s.hidden.push_back(i);
    s.durations.push_back(e.duration_seconds);
    s.advances.push_back(e.advance);
  }
  return s;
}

// ---- Reply text -----------------------------------------------------------------

OrderedValue presentation_info_to_reply(const PresentationInfo& p) {
  OrderedValue o = OrderedValue::object();
  put(o, "title", p.title);
  put(o, "author", p.author);
  put(o, "description", p.description);
  // Assigned directly, because an integer would be ambiguous between put's double and bool
  // overloads.
  o["total_slides"] = p.total_slides;
  o["theme"] = p.theme ? theme_to_reply(*p.theme) : OrderedValue(nullptr);
  return o;
}

std::string write_presentation_info_reply(const PresentationInfo& p) {
  return json::to_compact(presentation_info_to_reply(p));
}

std::string write_import_report_reply(const ImportReport& r) {
  OrderedValue o = OrderedValue::object();
  o["info"] = presentation_info_to_reply(r.info);
  o["slides"] = r.slides;
  o["images"] = r.images;
  o["skipped"] = r.skipped;
  return json::to_compact(o);
}

std::string write_slide_raw_info_reply(const SlideRawInfo& s) {
  OrderedValue o = OrderedValue::object();
  put(o, "html", s.html);
  put(o, "global_css", s.global_css);
  put(o, "title", s.title);
  put_or_null(o, "notes", s.notes);
  put_or_null(o, "transition", s.transition);
  // Left out when absent, unlike `notes` and `transition`, which are written as null.
  if (s.transition_source) o["transition_source"] = OrderedValue(*s.transition_source);
  put(o, "has_facilitator", s.has_facilitator);
  return json::to_compact(o);
}

std::string write_slide_info_reply(const SlideInfo& s) {
  OrderedValue o = OrderedValue::object();
  put(o, "title", s.title);
  put_or_null(o, "notes", s.notes);
  put_or_null(o, "transition", s.transition);
  if (s.transition_source) o["transition_source"] = OrderedValue(*s.transition_source);
  put(o, "has_facilitator", s.has_facilitator);
  put_or_null(o, "section", s.section);
  return json::to_compact(o);
}

std::string write_origin_save_reply(const OriginSave& s) {
  OrderedValue o = OrderedValue::object();
  put(o, "path", s.path);
  put_or_null(o, "copy", s.copy);
  return json::to_compact(o);
}

std::string write_narration_info_reply(const NarrationInfo& n) {
  OrderedValue o = OrderedValue::object();
  put_or_null(o, "file", n.file);
  put_or_null(o, "duration_seconds", n.duration_seconds);
  put(o, "autoplay", n.autoplay);
  o["cues"] = numbers_or_null(n.cues);
  put(o, "timed", n.timed);
  o["untimed"] = indices(n.untimed);
  o["ends"] = numbers_or_null(n.ends);
  OrderedValue hidden = OrderedValue::array();
  for (bool h : n.hidden) hidden.push_back(h);
  o["hidden"] = std::move(hidden);
  return json::to_compact(o);
}

std::string write_show_setup_info_reply(const ShowSetupInfo& s) {
  OrderedValue o = OrderedValue::object();
  put(o, "loop_show", s.loop_show);
  put(o, "advance", s.advance);
  o["hidden"] = indices(s.hidden);
  o["durations"] = numbers_or_null(s.durations);
  OrderedValue advances = OrderedValue::array();
  for (const auto& a : s.advances) {
    // Both branches must have the same type, hence the explicit null value; it holds the place of
    // a slide without its own advance.
    advances.push_back(a ? slide_advance_to_reply(*a) : OrderedValue(nullptr));
  }
  o["advances"] = std::move(advances);
  put_or_null(o, "default_seconds", s.default_seconds);
  return json::to_compact(o);
}

std::string write_deck_fields_reply(const std::optional<DeckFields>& f) {
  // Absent fields still give valid JSON, the bare word null.
  return f ? write_deck_fields_json(*f) : std::string("null");
}

std::string write_comment_reply(const Comment& c) {
  // Starts empty because serialize_comment appends.
  std::string out;
  serialize_comment(c, out);
  return out;
}

std::string write_user_template_reply(const UserTemplate& t) { return write_user_template_json(t); }

}  // namespace ovra
