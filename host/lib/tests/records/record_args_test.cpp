// Records taken whole as one command argument: what each reader accepts,
// which member it reports first, and the call's sentences around them.
#include "ovra/record_args.h"

#include <gtest/gtest.h>

#include <functional>

#include "deck_command_host.h"
#include "deck_fixtures.h"
#include "ovra/command_table.h"

using namespace ovra;
using namespace ovra::testing;

namespace {

// A text that does not parse marks the test failed without stopping it. The row carries on with a
// default json::Value, so the remaining rows of the table still run.
json::Value value(const char* text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v ? *v : json::Value();
}

// Folds both sides of a Result into one string, so a table can hold a rendering and a refusal in
// the same column. Callers spell out T, as in outcome<Theme>(...), because a lambda is not itself
// a std::function and T could not be deduced from it.
template <class T>
std::string outcome(const Result<T>& r, const std::function<std::string(const T&)>& show) {
  return r ? show(*r) : "error: " + r.error();
}

// Accepted input is read into the struct and written back, so the expected text shows what
// survived the trip. The three booleans in the first row come back as false when absent, while the
// optional members stay out of the output.
TEST(RecordArgs, DeckFields) {
  auto show = [](const DeckFields& f) { return json::to_compact(deck_fields_to_value(f)); };
  struct Case {
    const char* json;
    std::string expected;
  };
  // Null means two things here. For "header" it counts as absent and the member disappears; for
  // "show_date" it is a wrong kind, because a boolean that may be left out still may not be null.
  // The unknown key "x" is carried through whole, with the null nested inside it intact.
  const Case cases[] = {
      {"{}", R"({"show_date":false,"show_slide_number":false,"skip_first_slide":false})"},
      {R"({"header":null,"footer":"F","number_only":true,"x":[1,{"y":null}]})",
       R"({"footer":"F","number_only":true,"show_date":false,"show_slide_number":false,"skip_first_slide":false,)"
       R"("x":[1,{"y":null}]})"},
      {R"({"show_date":null})", "error: invalid type: null, expected a boolean"},
      {R"({"show_date":1})", "error: invalid type: integer `1`, expected a boolean"},
      {R"({"fixed_date":false})", "error: invalid type: boolean `false`, expected a string"},
      // Keys in byte order: "footer" is looked at before "show_date".
      {R"({"show_date":"yes","footer":7})", "error: invalid type: integer `7`, expected a string"},
      {"null", "error: invalid type: null, expected struct DeckFields"},
      {"[]", "error: invalid type: sequence, expected struct DeckFields"},
      {R"("fields")", "error: invalid type: string \"fields\", expected struct DeckFields"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome<DeckFields>(deck_fields_from_value(value(c.json)), show), c.expected) << c.json;
  }
}

// Unlike the deck fields, this record has members that must be present: mode, width and height.
// Whole numbers are taken for the sizes but come back as floating point, so 1920 is written as
// 1920.0.
TEST(RecordArgs, SlideSize) {
  auto show = [](const SlideSize& s) { return json::to_compact(slide_size_to_value(s)); };
  struct Case {
    const char* json;
    std::string expected;
  };
  // In the row with "preset":2 the keys are looked at as height, mode, preset, width. The negative
  // height and the unfamiliar mode "m" raise no complaint, so the first refusal is the integer
  // where preset wants a string.
  const Case cases[] = {
      {R"({"mode":"fixed","width":1920,"height":1080.5})",
       R"({"height":1080.5,"mode":"fixed","width":1920.0})"},
      {R"({"mode":"fixed","width":1,"height":2,"preset":null,"css":"c","z":true})",
       R"({"css":"c","height":2.0,"mode":"fixed","width":1.0,"z":true})"},
      {R"({"mode":"fixed"})", "error: missing field `width`"},
      {"{}", "error: missing field `mode`"},
      {R"({"mode":"fixed","width":"1920","height":1})", "error: invalid type: string \"1920\", expected f64"},
      {R"({"mode":null,"width":1,"height":1})", "error: invalid type: null, expected a string"},
      {R"({"mode":"fixed","width":null,"height":1})", "error: invalid type: null, expected f64"},
      // A wrong kind is reported before a missing member.
      {R"({"mode":1})", "error: invalid type: integer `1`, expected a string"},
      // Of two wrong kinds, the key that sorts first.
      {R"({"mode":1,"height":"x"})", "error: invalid type: string \"x\", expected f64"},
      {R"({"mode":"m","width":1.5e300,"height":-0.25,"preset":2})",
       "error: invalid type: integer `2`, expected a string"},
      {"[\"fixed\",1,2]", "error: invalid type: sequence, expected struct SlideSize"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome<SlideSize>(slide_size_from_value(value(c.json)), show), c.expected) << c.json;
  }
}

// No member is required, so an empty object is a valid theme and is written back empty. Kinds are
// still checked in key order: with "secondary":[] and "accent":2.5 both wrong, accent sorts first
// and its floating point value is the one reported.
TEST(RecordArgs, Theme) {
  auto show = [](const Theme& t) { return json::to_compact(theme_to_value(t)); };
  struct Case {
    const char* json;
    std::string expected;
  };
  const Case cases[] = {
      {"{}", "{}"},
      {R"({"accent":null,"background":"#000","radius":"round","shadow":{"x":1.5}})",
       R"({"background":"#000","radius":"round","shadow":{"x":1.5}})"},
      {R"({"accent":true})", "error: invalid type: boolean `true`, expected a string"},
      {R"({"secondary":[],"accent":2.5})", "error: invalid type: floating point `2.5`, expected a string"},
      {R"("red")", "error: invalid type: string \"red\", expected struct Theme"},
      {R"(["#fff"])", "error: invalid type: sequence, expected struct Theme"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome<Theme>(theme_from_value(value(c.json)), show), c.expected) << c.json;
  }
}

// This record can arrive as an object or as an array in the order id, author, text, created,
// resolved, reply_to. The last two may be left off an array, so four elements pass and three do
// not, yet the message for three still speaks of 6 elements. A seventh element is refused with a
// different sentence.
TEST(RecordArgs, Comment) {
  // Flattens the comment by hand, with "-" for a missing reply_to. Extra members are not printed,
  // so the row with "extra":1 shows that such a key is accepted but not what becomes of it.
  auto show = [](const Out& o) {
    return o.id + "|" + o.author + "|" + o.text + "|" + o.created + "|" + (o.resolved ? "resolved" : "open") +
           "|" + o.reply_to.value_or("-");
  };
  struct Case {
    const char* json;
    std::string expected;
  };
  // With several members missing, the first in declared order is named: an object with just author
  // and text lacks both id and created, and id is reported. A null resolved is refused, while a
  // null reply_to in an array reads as no reply.
  const Case cases[] = {
      {R"({"id":"i","author":"a","text":"t","created":"c"})", "i|a|t|c|open|-"},
      {R"({"id":"i","author":"a","text":"t","created":"c","resolved":true,"reply_to":"r","extra":1})",
       "i|a|t|c|resolved|r"},
      {R"(["i","a","t","c",true,"r"])", "i|a|t|c|resolved|r"},
      {R"(["i","a","t","c"])", "i|a|t|c|open|-"},
      {R"(["i","a","t","c",false,null])", "i|a|t|c|open|-"},
      {R"(["i","a","t"])", "error: invalid length 3, expected struct Out with 6 elements"},
      {"[]", "error: invalid length 0, expected struct Out with 6 elements"},
      {R"(["i","a","t","c",false,null,"g"])", "error: invalid length 7, expected fewer elements in array"},
      {R"({"id":"i","author":"a","text":"t"})", "error: missing field `created`"},
      {R"({"author":"a","text":"t"})", "error: missing field `id`"},
      {R"({"id":"i","author":"a","text":"t","created":"c","resolved":null})",
       "error: invalid type: null, expected a boolean"},
      {R"({"id":"i","author":"a","text":"t","created":"c","reply_to":5})",
       "error: invalid type: integer `5`, expected a string"},
      {"null", "error: invalid type: null, expected struct Out"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome<Out>(comment_from_value(value(c.json)), show), c.expected) << c.json;
  }
}

// The same readers at the command edge: the key's sentences around them,
// and a refused argument that never reaches the deck.
TEST(RecordArgs, AtTheCommandEdge) {
  TempDir dir;
  // Kept as a string because the end of the test compares the file with these exact bytes.
  const std::string manifest = R"({"title":"T","theme":{"accent":"#123456"},"slides":[]})";
  put_file(dir / "deck/manifest.json", manifest);
  DeckCommandHost h;
  h.open(dir / "deck");
  // Builds the full sentence the command edge puts around a reader's reason, so the rows below
  // spell out just the key, the command and that reason.
  auto invalid = [](const char* key, const char* command, const std::string& reason) {
    return "reject: invalid args `" + std::string(key) + "` for command `" + command + "`: " + reason;
  };
  // A record that decodes reaches the body: with no deck open, its refusal.
  DeckCommandHost none;
  // Rows that leave out the last member run against the host with a deck open. Those that end in
  // false use the one without a deck, where "No presentation loaded" proves that the argument was
  // decoded and the body reached.
  struct Case {
    const char* command;
    const char* args;
    std::string expected;
    bool open = true;
  };
  // "comments" is a list of lists, which is why [{}] fails with a map where a sequence was
  // expected. In the row with [[],[...]] the comments decode, empty inner list and extra key
  // included, and the refusal comes from the empty data instead.
  const Case cases[] = {
      {"set_deck_fields", "{}",
       invalid("fields", "set_deck_fields", "command set_deck_fields missing required key fields")},
      {"set_deck_fields", R"({"fields":null})",
       invalid("fields", "set_deck_fields", "invalid type: null, expected struct DeckFields")},
      {"set_deck_fields", R"({"fields":{"show_date":null}})",
       invalid("fields", "set_deck_fields", "invalid type: null, expected a boolean")},
      {"set_deck_fields", R"({"fields":{"header":null}})", "reject: No presentation loaded", false},
      {"set_slide_size", R"({"size":{"mode":"fixed"}})",
       invalid("size", "set_slide_size", "missing field `width`")},
      {"set_slide_size", R"({"size":{"mode":"fixed","width":1920,"height":1080.5}})", "reject: No presentation loaded",
       false},
      {"add_pptx_comments", R"({"data":[]})",
       invalid("comments", "add_pptx_comments", "command add_pptx_comments missing required key comments")},
      {"add_pptx_comments", R"({"data":[],"comments":[{}]})",
       invalid("comments", "add_pptx_comments", "invalid type: map, expected a sequence")},
      {"add_pptx_comments", R"({"data":[],"comments":[[{"id":"i","author":"a","text":"t"}]]})",
       invalid("comments", "add_pptx_comments", "missing field `created`")},
      {"add_pptx_comments", R"({"data":[],"comments":[[],[{"id":"i","author":"a","text":"t","created":"c","x":1}]]})",
       "reject: Not a readable .pptx: i/o error: not a readable zip package: the file is too short"},
      {"update_manifest_metadata", R"({"title":"X","theme":"red"})",
       invalid("theme", "update_manifest_metadata", "invalid type: string \"red\", expected struct Theme")},
      {"update_manifest_metadata", R"({"title":"X","tags":[1]})",
       invalid("tags", "update_manifest_metadata", "invalid type: integer `1`, expected a string")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((c.open ? h : none).call(c.command, c.args), c.expected) << c.command << " " << c.args;
  }
  // Two rows send a valid title "X" beside a bad theme or bad tags. Both the file and the manifest
  // in memory must still say "T", so a refused argument leaves no half-applied update.
  EXPECT_EQ(file_bytes(dir / "deck/manifest.json"), manifest);
  auto g = h.state.lock();
  EXPECT_EQ((*g)->manifest->title, "T");
}

}  // namespace
