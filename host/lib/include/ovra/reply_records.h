// The records deck commands answer the page with. Each is sent as compact
// JSON with its keys in the declared order below. A field marked "or null"
// is always written (null when there is no value); "only when present" is
// left out instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ovra/deck_records.h"
#include "ovra/json/value.h"
#include "ovra/list_records.h"

namespace ovra {

struct Manifest;

// load_presentation, create_scratch_presentation, and ImportReport's info.
struct PresentationInfo {
  std::string title;
  std::string author;  // the author's name
  std::string description;
  uint64_t total_slides = 0;
  std::optional<Theme> theme;  // or null
};

// import_pptx.
struct ImportReport {
  PresentationInfo info;
  uint64_t slides = 0;
  uint64_t images = 0;
  std::vector<std::string> skipped;
};

// get_slide_raw, get_facilitator_slide_raw.
struct SlideRawInfo {
  std::string html;
  std::string global_css;  // "" when the deck has none
  std::string title;
  std::optional<std::string> notes;       // or null
  std::optional<std::string> transition;  // or null
  std::optional<json::Value> transition_source;  // only when present
  bool has_facilitator = false;
};

// get_slide_info.
struct SlideInfo {
  std::string title;
  std::optional<std::string> notes;       // or null
  std::optional<std::string> transition;  // or null
  std::optional<json::Value> transition_source;  // only when present
  bool has_facilitator = false;
  std::optional<std::string> section;  // or null
};

// prepare_origin_save.
struct OriginSave {
  std::string path;
  std::optional<std::string> copy;  // or null
};

// get_narration.
struct NarrationInfo {
  std::optional<std::string> file;              // or null
  std::optional<double> duration_seconds;       // or null
  bool autoplay = false;
  std::vector<std::optional<double>> cues;      // per slide
  bool timed = false;
  std::vector<uint64_t> untimed;
  std::vector<std::optional<double>> ends;      // per slide
  std::vector<bool> hidden;                     // per slide
};

// get_show_setup.
struct ShowSetupInfo {
  bool loop_show = false;
  std::string advance = "manual";
  std::vector<uint64_t> hidden;
  std::vector<std::optional<double>> durations;       // per slide
  std::vector<std::optional<SlideAdvance>> advances;  // per slide, reply form
  std::optional<double> default_seconds;               // or null
};

// The records as the manifest alone determines them.
PresentationInfo presentation_info(const Manifest& m);
// `timed`: there is a track, at least one slide is shown, and every shown
// slide has a cue; `untimed`: the shown slides without a cue.
NarrationInfo narration_info(const Manifest& m);
ShowSetupInfo show_setup_info(const Manifest& m);

json::OrderedValue presentation_info_to_reply(const PresentationInfo& p);

std::string write_presentation_info_reply(const PresentationInfo& p);
std::string write_import_report_reply(const ImportReport& r);
std::string write_slide_raw_info_reply(const SlideRawInfo& s);
std::string write_slide_info_reply(const SlideInfo& s);
std::string write_origin_save_reply(const OriginSave& o);
std::string write_narration_info_reply(const NarrationInfo& n);
std::string write_show_setup_info_reply(const ShowSetupInfo& s);
// get_deck_fields: the record, or null when the deck has none.
std::string write_deck_fields_reply(const std::optional<DeckFields>& f);
std::string write_comment_reply(const Comment& c);
std::string write_user_template_reply(const UserTemplate& t);

}  // namespace ovra
