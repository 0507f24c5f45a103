// The records nested in a deck's manifest.json, and the comment record the
// PowerPoint export receives.
//
// Every record has one reader, `decode`, which serves both roads of the JSON
// layer: the text of manifest.json (errors with their position) and an
// already parsed command argument (the same sentences, no position). It has
// at most two writers:
// - the file form (`*_to_value`): a JSON object whose keys, declared and
//   kept extra keys together, stand in ascending byte order;
// - the reply form (`*_to_reply`, `write_*_json`): the declared keys in
//   declared order, then the kept extra keys in ascending order, compact.
// Both forms leave out an optional field with no value, a flag written only
// when true that is false, and a list left out when empty; a whole number
// in a fractional field keeps its fraction (8 is written 8.0).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ovra/json/decode.h"
#include "ovra/json/value.h"

namespace ovra {

// The keys a record does not declare, with their values as read, kept so
// that whatever another tool or version put there survives every save.
using ExtraKeys = std::map<std::string, json::Value>;

// When a slide leaves the screen by itself: "after" `seconds` on screen (a
// dwell) or "at" `seconds` of show time (a cue). The reader takes any text.
struct SlideAdvance {
  std::string mode;
  double seconds = 0;
  ExtraKeys extra;
};

// Who made the deck. Keeps no extra keys; also reads [name, email, url].
struct Author {
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> url;
};

// The deck's colours; type, corner and shadow choices travel in `extra`
// ("font_heading", "font_body", "radius", "shadow").
struct Theme {
  std::optional<std::string> background;
  std::optional<std::string> foreground;
  std::optional<std::string> accent;
  std::optional<std::string> secondary;
  ExtraKeys extra;
};

// The running header and footer drawn on every slide.
struct DeckFields {
  std::optional<std::string> header;
  std::optional<std::string> footer;
  bool show_slide_number = false;
  bool show_date = false;
  std::optional<std::string> date_mode;
  std::optional<std::string> fixed_date;
  bool skip_first_slide = false;
  bool number_only = false;  // written only when true
  ExtraKeys extra;
};

// The page size.
struct SlideSize {
  std::string mode;
  double width = 0;
  double height = 0;
  std::optional<std::string> preset;
  std::optional<std::string> css;
  ExtraKeys extra;
};

// The slide-show settings. File form only.
struct ShowSetup {
  bool loop_show = false;
  std::optional<std::string> advance;
  std::optional<double> advance_seconds;
  ExtraKeys extra;
};

// The deck's narration track.
struct Narration {
  std::string file;
  std::optional<double> duration_seconds;
  bool autoplay = false;  // written only when true
  ExtraKeys extra;
};

// One review comment on a slide.
struct Comment {
  std::string id;
  std::string author;
  std::string text;
  std::string created;
  bool resolved = false;
  std::optional<std::string> reply_to;
  ExtraKeys extra;
};

// A comment as the PowerPoint export receives it from the page: no extra
// keys, also read as an array of four to six values. Never written.
struct Out {
  std::string id;
  std::string author;
  std::string text;
  std::string created;
  bool resolved = false;
  std::optional<std::string> reply_to;
};

// One slide of the deck, in show order.
struct SlideEntry {
  std::optional<uint64_t> index;
  bool hide_fields = false;  // written only when true
  std::optional<std::string> id;
  std::string file;
  std::string title;
  std::optional<std::string> notes;
  std::optional<std::string> transition;
  std::optional<double> duration_seconds;
  std::optional<SlideAdvance> advance;
  std::optional<double> cue_seconds;
  std::optional<double> cue_end_seconds;
  bool hidden = false;  // written only when true
  std::optional<std::string> section;
  std::optional<std::string> facilitator;
  std::vector<Comment> comments;  // left out when empty
  ExtraKeys extra;
};

// ---- Readers (found by the JSON layer through argument lookup) ----------

json::Status decode(json::Decoder& d, SlideAdvance& out);
json::Status decode(json::Decoder& d, Author& out);
json::Status decode(json::Decoder& d, Theme& out);
json::Status decode(json::Decoder& d, DeckFields& out);
json::Status decode(json::Decoder& d, SlideSize& out);
json::Status decode(json::Decoder& d, ShowSetup& out);
json::Status decode(json::Decoder& d, Narration& out);
json::Status decode(json::Decoder& d, Comment& out);
json::Status decode(json::Decoder& d, Out& out);
json::Status decode(json::Decoder& d, SlideEntry& out);

// ---- File form ----------------------------------------------------------

json::Value slide_advance_to_value(const SlideAdvance& a);
json::Value author_to_value(const Author& a);
json::Value theme_to_value(const Theme& t);
json::Value deck_fields_to_value(const DeckFields& f);
json::Value slide_size_to_value(const SlideSize& s);
json::Value show_setup_to_value(const ShowSetup& s);
json::Value narration_to_value(const Narration& n);
json::Value comment_to_value(const Comment& c);
json::Value slide_entry_to_value(const SlideEntry& e);

// ---- Reply form -----------------------------------------------------------

json::OrderedValue slide_advance_to_reply(const SlideAdvance& a);
json::OrderedValue theme_to_reply(const Theme& t);
json::OrderedValue deck_fields_to_reply(const DeckFields& f);
json::OrderedValue slide_size_to_reply(const SlideSize& s);
json::OrderedValue comment_to_reply(const Comment& c);

// The reply form as compact text.
std::string write_slide_advance_json(const SlideAdvance& a);
std::string write_theme_json(const Theme& t);
std::string write_deck_fields_json(const DeckFields& f);
std::string write_slide_size_json(const SlideSize& s);
// Appends the comment's compact text: id, author, text, created, resolved,
// reply_to when present, then its extra keys.
void serialize_comment(const Comment& c, std::string& out);

}  // namespace ovra
