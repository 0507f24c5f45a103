/*
 * Pins down how the small deck records are read from JSON and written back in two shapes. The file
 * form, made through the to_value functions, sorts keys by name; the reply form, made by the JSON
 * writers and serialize_comment, keeps declared order and puts unknown keys last. Reading goes
 * straight from text with from_text or from a parsed value with from_value, and both must refuse
 * with the same sentence. They differ where an array form is too long, which has a test of its
 * own.
 */
#include <gtest/gtest.h>

#include "ovra/deck_records.h"

using namespace ovra;

namespace {

// Reads text as a T and writes it with the given to_value function as compact JSON. A refusal
// comes back as text with its own prefix, so an unexpected one shows up in the comparison instead
// of a failed result being dereferenced.
template <class T>
std::string file_form_of(std::string_view text, json::Value (*to_value)(const T&)) {
  auto r = json::from_text<T>(text);
  if (!r) return "refused: " + r.error();
  return json::to_compact(to_value(*r));
}

TEST(DeckRecords, FileFormWriteBacks) {
  // Optional fields that are null or absent are left out, while show_date and its like are written
  // even when false; number_only is written only when true. Doubles keep a decimal, so 8 becomes
  // 8.0. SlideAdvance keeps an unknown key such as label and does not judge its mode, but Author
  // drops phone. An Author may also be an array read as name, email, url, where ["Ana",null,"u"]
  // leaves the email out.
  struct Case {
    std::string got;
    const char* expected;
  } cases[] = {
      {file_form_of<DeckFields>("{}", deck_fields_to_value),
       R"({"show_date":false,"show_slide_number":false,"skip_first_slide":false})"},
      {file_form_of<DeckFields>(R"({"number_only":false,"header":"H","date_mode":"fixed","fixed_date":"12 August"})", deck_fields_to_value),
       R"({"date_mode":"fixed","fixed_date":"12 August","header":"H","show_date":false,"show_slide_number":false,"skip_first_slide":false})"},
      {file_form_of<DeckFields>(R"({"number_only":true,"footer":null})", deck_fields_to_value),
       R"({"number_only":true,"show_date":false,"show_slide_number":false,"skip_first_slide":false})"},
      {file_form_of<Theme>("{}", theme_to_value), "{}"},
      {file_form_of<Theme>(R"({"font_heading":"inter","radius":"round","accent":"#c23049","background":null})", theme_to_value),
       R"({"accent":"#c23049","font_heading":"inter","radius":"round"})"},
      {file_form_of<ShowSetup>("{}", show_setup_to_value), R"({"loop_show":false})"},
      {file_form_of<ShowSetup>(R"({"advance_seconds":null})", show_setup_to_value), R"({"loop_show":false})"},
      {file_form_of<Narration>(R"({"file":"n.webm","autoplay":false})", narration_to_value), R"({"file":"n.webm"})"},
      {file_form_of<Comment>(R"({"id":"c","author":"A","text":"t","created":"C","reply_to":null})", comment_to_value),
       R"({"author":"A","created":"C","id":"c","resolved":false,"text":"t"})"},
      {file_form_of<SlideSize>(R"({"mode":"responsive","width":1920,"height":1080.5})", slide_size_to_value),
       R"({"height":1080.5,"mode":"responsive","width":1920.0})"},
      {file_form_of<SlideAdvance>(R"({"mode":"after","seconds":8,"label":{"a":[1]}})", slide_advance_to_value),
       R"({"label":{"a":[1]},"mode":"after","seconds":8.0})"},
      {file_form_of<SlideAdvance>(R"({"mode":"sideways","seconds":-2.5})", slide_advance_to_value),
       R"({"mode":"sideways","seconds":-2.5})"},
      {file_form_of<Author>(R"({"email":"a@b"})", author_to_value), R"({"email":"a@b","name":""})"},
      {file_form_of<Author>(R"({"name":"Ana","phone":"123"})", author_to_value), R"({"name":"Ana"})"},
      {file_form_of<Author>(R"(["Ana"])", author_to_value), R"({"name":"Ana"})"},
      {file_form_of<Author>(R"([])", author_to_value), R"({"name":""})"},
      {file_form_of<Author>(R"(["Ana",null,"u"])", author_to_value), R"({"name":"Ana","url":"u"})"},
      {file_form_of<SlideEntry>(R"({"file":"a.html","title":"A","hidden":false,"hide_fields":false,"comments":[]})", slide_entry_to_value),
       R"({"file":"a.html","title":"A"})"},
      {file_form_of<SlideEntry>(R"({"file":"a.html","title":"A","hidden":true,"advance":null,"comments":[{"id":"c","author":"A","text":"t","created":"C"}]})", slide_entry_to_value),
       R"({"comments":[{"author":"A","created":"C","id":"c","resolved":false,"text":"t"}],"file":"a.html","hidden":true,"title":"A"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// The input keys are out of order, so the output order can only come from the writer: declared
// fields first, then unknown keys by name, aa before zz. Keys inside an unknown value are sorted
// too, {"z":1,"b":2} becoming {"b":2,"z":1}.
TEST(DeckRecords, ReplyFormKeepsDeclaredOrderThenExtraKeys) {
  struct Case {
    std::string got;
    const char* expected;
  } cases[] = {
      {write_deck_fields_json(*json::from_text<DeckFields>(
           R"({"zz":1,"number_only":true,"skip_first_slide":true,"fixed_date":"F","date_mode":"fixed","show_date":true,"show_slide_number":true,"footer":"B","header":"A","aa":[]})")),
       R"({"header":"A","footer":"B","show_slide_number":true,"show_date":true,"date_mode":"fixed","fixed_date":"F","skip_first_slide":true,"number_only":true,"aa":[],"zz":1})"},
      {write_deck_fields_json(DeckFields{}),
       R"({"show_slide_number":false,"show_date":false,"skip_first_slide":false})"},
      {write_slide_size_json(*json::from_text<SlideSize>(
           R"({"css":"","preset":"4-3","height":768,"width":1024,"mode":"fixed","a":{"z":1,"b":2}})")),
       R"({"mode":"fixed","width":1024.0,"height":768.0,"preset":"4-3","css":"","a":{"b":2,"z":1}})"},
      {write_theme_json(*json::from_text<Theme>(
           R"({"shadow":"lift","secondary":"#5b3fa8","accent":"#c23049","foreground":"#16181d","background":"#ffffff","font_body":"mono"})")),
       R"({"background":"#ffffff","foreground":"#16181d","accent":"#c23049","secondary":"#5b3fa8","font_body":"mono","shadow":"lift"})"},
      {write_slide_advance_json(*json::from_text<SlideAdvance>(R"({"label":{"a":[1]},"seconds":8,"mode":"after"})")),
       R"({"mode":"after","seconds":8.0,"label":{"a":[1]}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);

  // serialize_comment appends to the string it is given and adds neither brackets nor commas. The
  // opening bracket put in here is kept, and the two records end up side by side; a caller
  // building a list must put in the separators.
  std::string text = "[";
  serialize_comment(*json::from_text<Comment>(
                        R"({"zz":true,"reply_to":"c1","resolved":true,"created":"C","text":"t\n\"q\"","author":"A","id":"c2","mm":null})"),
                    text);
  serialize_comment(*json::from_text<Comment>(R"({"id":"c1","author":"A","text":"t","created":"C"})"), text);
  // An unknown key keeps its null, as mm does here, whereas a declared optional such as reply_to
  // is left out when it has no value.
  EXPECT_EQ(text,
            R"([{"id":"c2","author":"A","text":"t\n\"q\"","created":"C","resolved":true,"reply_to":"c1","mm":null,"zz":true})"
            R"({"id":"c1","author":"A","text":"t","created":"C","resolved":false})");
}

// One sentence, without its position, from each road.
template <class T>
std::pair<std::string, std::string> both_roads(std::string_view text) {
  auto from_text = json::from_text<T>(text);
  std::string t = from_text ? "accepted" : from_text.error();
  if (auto at = t.find(" at line "); at != std::string::npos) t.resize(at);
  auto parsed = json::parse(text);
  if (!parsed) return {t, "unparsed: " + parsed.error()};
  auto from_value = json::from_value<T>(*parsed);
  return {t, from_value ? "accepted" : from_value.error()};
}

TEST(DeckRecords, CommandArgumentsGetTheSameSentencesAsText) {
  // With several fields missing, the first declared one is named: the Comment without id and text
  // reports id. Header with a capital is just an unknown key, so it is accepted. For Out, the
  // array form needs the first four elements and may omit resolved and reply_to, yet the message
  // for a short one still speaks of 6 elements. A null is refused for a plain boolean or number,
  // not taken as its default.
  struct Case {
    std::pair<std::string, std::string> got;
    const char* expected;
  } cases[] = {
      {both_roads<DeckFields>(R"({"show_date":null})"), "invalid type: null, expected a boolean"},
      {both_roads<DeckFields>(R"({"header":5})"), "invalid type: integer `5`, expected a string"},
      {both_roads<DeckFields>("null"), "invalid type: null, expected struct DeckFields"},
      {both_roads<DeckFields>(R"(["h"])"), "invalid type: sequence, expected struct DeckFields"},
      {both_roads<DeckFields>(R"({"Header":"x"})"), "accepted"},
      {both_roads<SlideSize>("null"), "invalid type: null, expected struct SlideSize"},
      {both_roads<SlideSize>(R"({"mode":"fixed","width":1024})"), "missing field `height`"},
      {both_roads<SlideSize>(R"({"mode":"fixed","width":"1024","height":1})"), "invalid type: string \"1024\", expected f64"},
      {both_roads<SlideSize>(R"({"width":1,"height":1})"), "missing field `mode`"},
      {both_roads<Theme>(R"("red")"), "invalid type: string \"red\", expected struct Theme"},
      {both_roads<Theme>(R"({"accent":true})"), "invalid type: boolean `true`, expected a string"},
      {both_roads<SlideAdvance>(R"({"mode":"after"})"), "missing field `seconds`"},
      {both_roads<SlideAdvance>(R"({"mode":"after","seconds":null})"), "invalid type: null, expected f64"},
      {both_roads<Comment>(R"({"author":"a","created":"c"})"), "missing field `id`"},
      {both_roads<Comment>(R"({"id":"1","author":"a","text":"t","created":"c","resolved":null})"), "invalid type: null, expected a boolean"},
      {both_roads<Out>(R"(["1","a","t","c"])"), "accepted"},
      {both_roads<Out>(R"(["1","a","t","c",true,"0"])"), "accepted"},
      {both_roads<Out>(R"(["1","a","t"])"), "invalid length 3, expected struct Out with 6 elements"},
      {both_roads<Out>(R"([])"), "invalid length 0, expected struct Out with 6 elements"},
      {both_roads<Out>(R"(["1","a","t","c",1])"), "invalid type: integer `1`, expected a boolean"},
      {both_roads<Out>(R"({"id":"1","author":"a","text":"t"})"), "missing field `created`"},
      {both_roads<Out>(R"({"id":"1","author":"a","text":"t","created":"c","extra":{"k":1}})"), "accepted"},
      {both_roads<Author>(R"(["Ana","e","u"])"), "accepted"},
      {both_roads<Author>(R"([5])"), "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.first, c.expected) << "text road";
    EXPECT_EQ(c.got.second, c.expected) << "value road";
  }
}

TEST(DeckRecords, ArrayFormsTooLong) {
  // The text road meets the surplus element as text after the record; the
  // value road counts the elements.
  auto parsed = json::parse(R"(["1","a","t","c",false,null,"x"])");
  ASSERT_TRUE(parsed.ok());
  // The value reader has the whole array and counts 7. The text reader stops after the sixth
  // element, so it complains at column 29, the opening quote of "x".
  EXPECT_EQ(json::from_value<Out>(*parsed).error(), "invalid length 7, expected fewer elements in array");
  EXPECT_EQ(json::from_text<Out>(R"(["1","a","t","c",false,null,"x"])").error(),
            "trailing characters at line 1 column 29");

  parsed = json::parse(R"(["Ana","e","u","x"])");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(json::from_value<Author>(*parsed).error(), "invalid length 4, expected fewer elements in array");

  // Array forms also work inside nested lists: the outer list has two entries, the first holding
  // one record and the second empty. The four-element record leaves resolved false and reply_to
  // absent.
  auto out = json::from_value<std::vector<std::vector<Out>>>(*json::parse(R"([[["1","a","t","c"]],[]])"));
  ASSERT_TRUE(out.ok()) << out.error();
  ASSERT_EQ(out->size(), 2u);
  EXPECT_EQ((*out)[0][0].created, "c");
  EXPECT_FALSE((*out)[0][0].resolved);
  EXPECT_FALSE((*out)[0][0].reply_to);
}

}  // namespace
