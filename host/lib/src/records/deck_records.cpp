/*
 * Moves a deck's records between JSON and their structs. On the way in, a decode overload resets
 * its record and hands a static field table to json::read_record, whose status it returns. On the
 * way out, a builder puts the members into a JSON object: the sorted Value for the file form, the
 * OrderedValue for the reply form, with one template serving both where a record has both. Keys
 * held in `extra` are added after the declared ones. The constant field tables are the only state
 * shared between calls.
 */
#include "ovra/deck_records.h"

#include "record_forms.h"

namespace ovra {

using json::Decoder;
using json::Field;
using json::OrderedValue;
using json::read_member;
using json::RecordSpec;
using json::Value;
using detail::keep_default;
using detail::put;
using detail::put_extra;
using detail::put_if;

// ---- Readers ------------------------------------------------------------------
//
// Each reader starts from a fresh record, so every field that is not
// required simply keeps its default when its key is absent.

json::Status decode(Decoder& d, SlideAdvance& out) {
  // A function-local static is built once, on the first call, and C++ makes that first build
  // thread-safe. Neither key comes with keep_default, so the table offers no fallback for them.
  // The last argument tells the reader where this record holds its extra keys, which
  // slide_advance_object writes out again.
  static const RecordSpec<SlideAdvance> spec{
      "SlideAdvance",
      {
          {"mode", read_member<&SlideAdvance::mode>},
          {"seconds", read_member<&SlideAdvance::seconds>},
      },
      [](SlideAdvance& a) { return &a.extra; }};
  // Clears a reused record first, so that old extras cannot mix with the ones about to be read.
  out = {};
  return json::read_record(d, spec, out);
}

json::Status decode(Decoder& d, Author& out) {
  // The trailing true is the flag that Out sets on its last two fields; here all three entries
  // carry it. No accessor for extra keys is passed, and author_to_value writes just these three,
  // so other keys in an author object do not reach a rewritten file.
  static const RecordSpec<Author> spec{
      "Author",
      {
          {"name", read_member<&Author::name>, keep_default<Author>, true},
          {"email", read_member<&Author::email>, keep_default<Author>, true},
          {"url", read_member<&Author::url>, keep_default<Author>, true},
      }};
  // The reset has to come before the read: keep_default does nothing for an absent key, so a value
  // left over in `out` would otherwise pass for one that was read.
  out = {};
  return json::read_record(d, spec, out);
}

json::Status decode(Decoder& d, Theme& out) {
  // With keep_default on all four keys a theme may name just some of them. If only `accent` is
  // present, the other three stay as they are in a fresh Theme.
  static const RecordSpec<Theme> spec{
      "Theme",
      {
          {"background", read_member<&Theme::background>, keep_default<Theme>},
          {"foreground", read_member<&Theme::foreground>, keep_default<Theme>},
          {"accent", read_member<&Theme::accent>, keep_default<Theme>},
          {"secondary", read_member<&Theme::secondary>, keep_default<Theme>},
      },
      [](Theme& t) { return &t.extra; }};
  out = {};
  return json::read_record(d, spec, out);
}

json::Status decode(Decoder& d, DeckFields& out) {
  using F = DeckFields;
  // No key here is required, so an empty object reads as a fresh DeckFields. `number_only` depends
  // on this, because deck_fields_object leaves it out when it is false.
  static const RecordSpec<F> spec{
      "DeckFields",
      {
          {"header", read_member<&F::header>, keep_default<F>},
          {"footer", read_member<&F::footer>, keep_default<F>},
          {"show_slide_number", read_member<&F::show_slide_number>, keep_default<F>},
          {"show_date", read_member<&F::show_date>, keep_default<F>},
          {"date_mode", read_member<&F::date_mode>, keep_default<F>},
          {"fixed_date", read_member<&F::fixed_date>, keep_default<F>},
          {"skip_first_slide", read_member<&F::skip_first_slide>, keep_default<F>},
          {"number_only", read_member<&F::number_only>, keep_default<F>},
      },
      [](F& f) { return &f.extra; }};
  out = {};
  return json::read_record(d, spec, out);
}

json::Status decode(Decoder& d, SlideSize& out) {
  // `mode`, `width` and `height` have no fallback, while a size without `preset` or `css` is still
  // complete.
  static const RecordSpec<SlideSize> spec{
      "SlideSize",
      {
          {"mode", read_member<&SlideSize::mode>},
          {"width", read_member<&SlideSize::width>},
          {"height", read_member<&SlideSize::height>},
          {"preset", read_member<&SlideSize::preset>, keep_default<SlideSize>},
          {"css", read_member<&SlideSize::css>, keep_default<SlideSize>},
      },
      [](SlideSize& s) { return &s.extra; }};
  out = {};
  return json::read_record(d, spec, out);
}

json::Status decode(Decoder& d, ShowSetup& out) {
  // All three settings may be absent. A new setting added here also needs a line in
  // show_setup_to_value, or it would be read and then lost on the next save.
  static const RecordSpec<ShowSetup> spec{
      "ShowSetup",
      {
          {"loop_show", read_member<&ShowSetup::loop_show>, keep_default<ShowSetup>},
          {"advance", read_member<&ShowSetup::advance>, keep_default<ShowSetup>},
          {"advance_seconds", read_member<&ShowSetup::advance_seconds>, keep_default<ShowSetup>},
      },
      [](ShowSetup& s) { return &s.extra; }};
  out = {};
  return json::read_record(d, spec, out);
}

json::Status decode(Decoder& d, Narration& out) {
  // Only `file` lacks a fallback. `autoplay` needs its own, since narration_to_value writes that
  // key only when it is true.
  static const RecordSpec<Narration> spec{
      "Narration",
      {
          {"file", read_member<&Narration::file>},
          {"duration_seconds", read_member<&Narration::duration_seconds>, keep_default<Narration>},
          {"autoplay", read_member<&Narration::autoplay>, keep_default<Narration>},
      },
      [](Narration& n) { return &n.extra; }};
  out = {};
  return json::read_record(d, spec, out);
}

json::Status decode(Decoder& d, Comment& out) {
  // The first four keys identify and fill a comment and have no fallback; `resolved` and
  // `reply_to` may be absent.
  static const RecordSpec<Comment> spec{
      "Comment",
      {
          {"id", read_member<&Comment::id>},
          {"author", read_member<&Comment::author>},
          {"text", read_member<&Comment::text>},
          {"created", read_member<&Comment::created>},
          {"resolved", read_member<&Comment::resolved>, keep_default<Comment>},
          {"reply_to", read_member<&Comment::reply_to>, keep_default<Comment>},
      },
      [](Comment& c) { return &c.extra; }};
  out = {};
  return json::read_record(d, spec, out);
}

// Reads the same six keys as Comment, but passes no accessor for extra keys. comment_from_value is
// the caller that asks for this type.
json::Status decode(Decoder& d, Out& out) {
  // The array form may stop after `created`; the last two take their
  // defaults.
  static const RecordSpec<Out> spec{
      "Out",
      {
          {"id", read_member<&Out::id>},
          {"author", read_member<&Out::author>},
          {"text", read_member<&Out::text>},
          {"created", read_member<&Out::created>},
          {"resolved", read_member<&Out::resolved>, keep_default<Out>, true},
          {"reply_to", read_member<&Out::reply_to>, keep_default<Out>, true},
      }};
  out = {};
  return json::read_record(d, spec, out);
}

json::Status decode(Decoder& d, SlideEntry& out) {
  using E = SlideEntry;
  // Only `file` and `title` lack a fallback, so an entry holding just those two is enough. The
  // keys that slide_entry_to_value can leave out, such as `index`, `hidden` and `comments`, all
  // have keep_default, which lets a written entry be read back.
  static const RecordSpec<E> spec{
      "SlideEntry",
      {
          {"index", read_member<&E::index>, keep_default<E>},
          {"hide_fields", read_member<&E::hide_fields>, keep_default<E>},
          {"id", read_member<&E::id>, keep_default<E>},
          {"file", read_member<&E::file>},
          {"title", read_member<&E::title>},
          {"notes", read_member<&E::notes>, keep_default<E>},
          {"transition", read_member<&E::transition>, keep_default<E>},
          {"duration_seconds", read_member<&E::duration_seconds>, keep_default<E>},
          {"advance", read_member<&E::advance>, keep_default<E>},
          {"cue_seconds", read_member<&E::cue_seconds>, keep_default<E>},
          {"cue_end_seconds", read_member<&E::cue_end_seconds>, keep_default<E>},
          {"hidden", read_member<&E::hidden>, keep_default<E>},
          {"section", read_member<&E::section>, keep_default<E>},
          {"facilitator", read_member<&E::facilitator>, keep_default<E>},
          {"comments", read_member<&E::comments>, keep_default<E>},
      },
      [](E& e) { return &e.extra; }};
  out = {};
  return json::read_record(d, spec, out);
}

// ---- File form ------------------------------------------------------------------

Value author_to_value(const Author& a) {
  // Built for the file form only; the reply form carries just the author's name, taken by
  // presentation_info.
  Value o = Value::object();
  put(o, "name", a.name);
  put(o, "email", a.email);
  put(o, "url", a.url);
  return o;
}

// J is either Value or OrderedValue. With OrderedValue the order of the put calls becomes the key
// order of the reply, so moving a line changes the reply text; with Value the keys are sorted
// anyway.
template <class J>
static J theme_object(const Theme& t) {
  J o = J::object();
  put(o, "background", t.background);
  put(o, "foreground", t.foreground);
  put(o, "accent", t.accent);
  put(o, "secondary", t.secondary);
  // Stays after the puts so that its check for existing keys sees the declared ones, and so that
  // extras follow them in the reply form.
  put_extra(o, t.extra);
  return o;
}

template <class J>
static J deck_fields_object(const DeckFields& f) {
  J o = J::object();
  put(o, "header", f.header);
  put(o, "footer", f.footer);
  put(o, "show_slide_number", f.show_slide_number);
  put(o, "show_date", f.show_date);
  put(o, "date_mode", f.date_mode);
  put(o, "fixed_date", f.fixed_date);
  put(o, "skip_first_slide", f.skip_first_slide);
  // A false value leaves no key behind, and the reader then keeps the fresh record's default.
  put_if(o, "number_only", f.number_only);
  put_extra(o, f.extra);
  return o;
}

template <class J>
static J slide_size_object(const SlideSize& s) {
  J o = J::object();
  put(o, "mode", s.mode);
  put(o, "width", s.width);
  put(o, "height", s.height);
  put(o, "preset", s.preset);
  put(o, "css", s.css);
  put_extra(o, s.extra);
  return o;
}

// Serves both a comment sent alone in a reply and the comments nested in a slide entry of the
// file.
template <class J>
static J comment_object(const Comment& c) {
  J o = J::object();
  put(o, "id", c.id);
  put(o, "author", c.author);
  put(o, "text", c.text);
  put(o, "created", c.created);
  put(o, "resolved", c.resolved);
  put(o, "reply_to", c.reply_to);
  put_extra(o, c.extra);
  return o;
}

template <class J>
static J slide_advance_object(const SlideAdvance& a) {
  J o = J::object();
  put(o, "mode", a.mode);
  put(o, "seconds", a.seconds);
  put_extra(o, a.extra);
  return o;
}

// J appears only in the return type of the builders, so it cannot be deduced and has to be named
// here. Value selects the sorted file form.
Value slide_advance_to_value(const SlideAdvance& a) { return slide_advance_object<Value>(a); }
Value theme_to_value(const Theme& t) { return theme_object<Value>(t); }
Value deck_fields_to_value(const DeckFields& f) { return deck_fields_object<Value>(f); }
Value slide_size_to_value(const SlideSize& s) { return slide_size_object<Value>(s); }
Value comment_to_value(const Comment& c) { return comment_object<Value>(c); }

// No template is needed, because the reply side builds its object from ShowSetupInfo instead, in
// write_show_setup_info_reply.
Value show_setup_to_value(const ShowSetup& s) {
  Value o = Value::object();
  put(o, "loop_show", s.loop_show);
  put(o, "advance", s.advance);
  put(o, "advance_seconds", s.advance_seconds);
  put_extra(o, s.extra);
  return o;
}

Value narration_to_value(const Narration& n) {
  Value o = Value::object();
  put(o, "file", n.file);
  put(o, "duration_seconds", n.duration_seconds);
  // Left out when false, so a file mentions autoplay only where it is switched on.
  put_if(o, "autoplay", n.autoplay);
  put_extra(o, n.extra);
  return o;
}

// Writes one element of the manifest's `slides` array. Members without a value are omitted rather
// than written as null, which keeps entries short and matches the fallbacks in the reader's table.
Value slide_entry_to_value(const SlideEntry& e) {
  Value o = Value::object();
  // Assigned directly because the plain put overloads take only text, double and bool. An entry
  // without an index gets no key.
  if (e.index) o["index"] = *e.index;
  put_if(o, "hide_fields", e.hide_fields);
  put(o, "id", e.id);
  put(o, "file", e.file);
  put(o, "title", e.title);
  put(o, "notes", e.notes);
  put(o, "transition", e.transition);
  put(o, "duration_seconds", e.duration_seconds);
  // A nested record has no put overload, so it goes through its own builder first.
  if (e.advance) o["advance"] = slide_advance_to_value(*e.advance);
  put(o, "cue_seconds", e.cue_seconds);
  put(o, "cue_end_seconds", e.cue_end_seconds);
  put_if(o, "hidden", e.hidden);
  put(o, "section", e.section);
  put(o, "facilitator", e.facilitator);
  // An empty list writes no key at all; on reading, the absent key leaves the fresh record's list
  // in place.
  if (!e.comments.empty()) {
    Value list = Value::array();
    for (const Comment& c : e.comments) list.push_back(comment_to_value(c));
    o["comments"] = std::move(list);
  }
  put_extra(o, e.extra);
  return o;
}

// ---- Reply form -----------------------------------------------------------------

OrderedValue slide_advance_to_reply(const SlideAdvance& a) { return slide_advance_object<OrderedValue>(a); }
// The same builders as the file form, with OrderedValue keeping the keys in the order they were
// put.
OrderedValue theme_to_reply(const Theme& t) { return theme_object<OrderedValue>(t); }
OrderedValue deck_fields_to_reply(const DeckFields& f) { return deck_fields_object<OrderedValue>(f); }
OrderedValue slide_size_to_reply(const SlideSize& s) { return slide_size_object<OrderedValue>(s); }
OrderedValue comment_to_reply(const Comment& c) { return comment_object<OrderedValue>(c); }

// The text writers go through the reply form, so their keys are in declared order, without the
// indentation used for files.
std::string write_slide_advance_json(const SlideAdvance& a) { return json::to_compact(slide_advance_to_reply(a)); }
std::string write_theme_json(const Theme& t) { return json::to_compact(theme_to_reply(t)); }
std::string write_deck_fields_json(const DeckFields& f) { return json::to_compact(deck_fields_to_reply(f)); }
std::string write_slide_size_json(const SlideSize& s) { return json::to_compact(slide_size_to_reply(s)); }

// Appends to `out` without clearing it, so a caller can add a comment to text it has already
// begun.
void serialize_comment(const Comment& c, std::string& out) { out += json::to_compact(comment_to_reply(c)); }

}  // namespace ovra
