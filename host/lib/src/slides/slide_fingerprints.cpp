/*
 * Turns slide and deck settings into canonical JSON text and fingerprints that text, so two states
 * can be compared by one value. Each function ending in _text builds the text, and its partner
 * passes it to text_fingerprint. Absent optional values are written as null instead of being left
 * out, which keeps the set of keys constant. Renaming a key or changing how a value is written
 * changes the fingerprint of unchanged settings.
 */
#include "ovra/slide_fingerprints.h"

#include "ovra/json/value.h"
#include "ovra/pptx_keep/slide_html.h"

namespace ovra {

namespace {

// An absent text becomes null while an empty one stays a string, so the two give different texts.
json::Value text_or_null(const std::optional<std::string>& v) { return v ? json::Value(*v) : json::Value(nullptr); }
json::Value number_or_null(const std::optional<double>& v) { return v ? json::Value(*v) : json::Value(nullptr); }

json::Value advance_value(const SlideEntry& entry) {
  return entry.advance ? slide_advance_to_value(*entry.advance) : json::Value(nullptr);
}

}  // namespace

std::string text_fingerprint(std::string_view text) { return pptx::text_fingerprint(text); }

// File, title, id and cue times stay out, so a change to those alone leaves this text as it was.
std::string slide_props_text(const SlideEntry& entry) {
  // A sorted object: its keys come out in byte order ("hidden" before
  // "hideFields"), which is what makes the text canonical.
  json::Value o = json::Value::object();
  o["advance"] = advance_value(entry);
  json::Value comments = json::Value::array();
  // Comments keep their list order, so reordering them changes the text.
  for (const Comment& c : entry.comments) comments.push_back(comment_to_value(c));
  o["comments"] = std::move(comments);
  o["hidden"] = entry.hidden;
  o["hideFields"] = entry.hide_fields;
  o["notes"] = text_or_null(entry.notes);
  o["section"] = text_or_null(entry.section);
  o["transition"] = text_or_null(entry.transition);
  return json::to_compact(o);
}

std::string slide_props(const SlideEntry& entry) { return text_fingerprint(slide_props_text(entry)); }

std::string deck_show_settings_text(const Manifest& m) {
  json::Value o = json::Value::object();
  o["narration"] = m.narration ? narration_to_value(*m.narration) : json::Value(nullptr);
  o["show"] = m.show ? show_setup_to_value(*m.show) : json::Value(nullptr);
  // Timings are listed once the deck has narration or one slide has a cue start; a cue end alone
  // does not count. With three slides, no narration and only the second cued at 4.5, the list is
  // [[null,null],[4.5,null],[null,null]]: uncued slides keep their place.
  bool cued = m.narration.has_value();
  for (const SlideEntry& e : m.slides) cued = cued || e.cue_seconds.has_value();
  json::Value timings = json::Value::array();
  if (cued) {
    for (const SlideEntry& e : m.slides) {
      timings.push_back(json::Value::array({number_or_null(e.cue_seconds), number_or_null(e.cue_end_seconds)}));
    }
  }
  o["timings"] = std::move(timings);
  return json::to_compact(o);
}

std::string deck_show_settings(const Manifest& m) { return text_fingerprint(deck_show_settings_text(m)); }

// The caller's clock text is part of the result, so the same slide under another clock gets
// another fingerprint.
std::string slide_show_props_text(const SlideEntry& entry, std::string_view clock) {
  json::Value o = json::Value::object();
  o["advance"] = advance_value(entry);
  o["clock"] = std::string(clock);
  o["cue"] = number_or_null(entry.cue_seconds);
  o["cueEnd"] = number_or_null(entry.cue_end_seconds);
  o["duration"] = number_or_null(entry.duration_seconds);
  auto edited = entry.extra.find("pptxTransitionEdited");
  o["explicitEdit"] = edited == entry.extra.end() ? json::Value(nullptr) : edited->second;
  o["transition"] = text_or_null(entry.transition);
  return json::to_compact(o);
}

std::string slide_show_props(const SlideEntry& entry, std::string_view clock) {
  return text_fingerprint(slide_show_props_text(entry, clock));
}

// A deck without fields gives the text "null", so it still has a fingerprint.
std::string deck_fields_text(const Manifest& m) {
  // The fields' members in their declared order, not sorted.
  return m.fields ? json::to_compact(deck_fields_to_reply(*m.fields)) : "null";
}

// Returns the fingerprint; the JSON itself comes from deck_fields_text.
std::string deck_fields_json(const Manifest& m) { return text_fingerprint(deck_fields_text(m)); }

}  // namespace ovra
