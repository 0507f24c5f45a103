/*
 * Checks the exact JSON text of the replies, member order and nulls included. One test reads
 * manifests from text, derives the presentation, show and narration records from them and writes
 * those out, so it covers the derivation as well as the writing. The other fills records by hand
 * and covers the writers alone. Results are compared as whole strings, so a reordered member or a
 * number written as 4 instead of 4.0 fails a row.
 */
#include <gtest/gtest.h>

#include "ovra/manifest.h"
#include "ovra/reply_records.h"

using namespace ovra;

namespace {

// A manifest that does not read fails the test but yields an empty Manifest, so the rows built
// from it are still compared. The error text is evaluated just on failure, as gtest skips the
// streamed part when the check passes.
Manifest deck(std::string_view text) {
  auto m = read_manifest(text);
  EXPECT_TRUE(m.ok()) << m.error();
  return m.ok() ? *m : Manifest{};
}

TEST(ReplyRecords, FromTheManifest) {
  // No narration, and the middle slide is hidden. Each slide sets different timing members, so a
  // value that lands at the wrong index in durations, advances, cues or ends shows up.
  const Manifest three = deck(R"({"title":"T","slides":[
      {"file":"a","title":"A","cue_seconds":0,"duration_seconds":4},
      {"file":"b","title":"B","hidden":true,"advance":{"mode":"after","seconds":5}},
      {"file":"c","title":"C","cue_seconds":9.5,"cue_end_seconds":20}]})");
  // The one visible slide has a cue and the hidden one has none, which is enough for the narration
  // to count as timed. The "extra" member of show must not turn up in the show setup reply.
  const Manifest with_track = deck(R"({"title":"T","description":"D","author":{"name":"Ana"},
      "narration":{"file":"n.webm","duration_seconds":30,"autoplay":true},
      "show":{"loop_show":true,"advance":"timed","advance_seconds":3,"extra":1},
      "theme":{"accent":"#c23049","radius":"soft"},
      "slides":[{"file":"a","title":"A","cue_seconds":0},{"file":"b","title":"B","hidden":true}]})");
  const Manifest all_hidden = deck(R"({"title":"T","narration":{"file":"n"},
      "slides":[{"file":"a","title":"A","hidden":true}]})");
  // The narration rows pin down timed and untimed. A hidden slide without a cue is not listed in
  // untimed; a visible one is, as in the last row, where slide 0 gives [0] and timed is false. An
  // empty untimed is not enough for timed to be true: it stays false without a narration file and
  // when all slides are hidden.
  struct Case {
    std::string got;
    const char* expected;
  } cases[] = {
      {write_presentation_info_reply(presentation_info(deck(R"({"title":"T","slides":[]})"))),
       R"({"title":"T","author":"","description":"","total_slides":0,"theme":null})"},
      {write_presentation_info_reply(presentation_info(with_track)),
       R"({"title":"T","author":"Ana","description":"D","total_slides":2,"theme":{"accent":"#c23049","radius":"soft"}})"},
      {write_show_setup_info_reply(show_setup_info(three)),
       R"({"loop_show":false,"advance":"manual","hidden":[1],"durations":[4.0,null,null],)"
       R"("advances":[null,{"mode":"after","seconds":5.0},null],"default_seconds":null})"},
      {write_show_setup_info_reply(show_setup_info(with_track)),
       R"({"loop_show":true,"advance":"timed","hidden":[1],"durations":[null,null],"advances":[null,null],"default_seconds":3.0})"},
      {write_show_setup_info_reply(ShowSetupInfo{}),
       R"({"loop_show":false,"advance":"manual","hidden":[],"durations":[],"advances":[],"default_seconds":null})"},
      {write_narration_info_reply(narration_info(three)),
       R"({"file":null,"duration_seconds":null,"autoplay":false,"cues":[0.0,null,9.5],"timed":false,)"
       R"("untimed":[],"ends":[null,null,20.0],"hidden":[false,true,false]})"},
      {write_narration_info_reply(narration_info(with_track)),
       R"({"file":"n.webm","duration_seconds":30.0,"autoplay":true,"cues":[0.0,null],"timed":true,)"
       R"("untimed":[],"ends":[null,null],"hidden":[false,true]})"},
      {write_narration_info_reply(narration_info(all_hidden)),
       R"({"file":"n","duration_seconds":null,"autoplay":false,"cues":[null],"timed":false,"untimed":[],"ends":[null],"hidden":[true]})"},
      {write_narration_info_reply(narration_info(deck(R"({"title":"T","narration":{"file":"n"},
           "slides":[{"file":"a","title":"A"},{"file":"b","title":"B","cue_seconds":2}]})"))),
       R"({"file":"n","duration_seconds":null,"autoplay":false,"cues":[null,2.0],"timed":false,"untimed":[0],"ends":[null,null],"hidden":[false,false]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Record members are written in a fixed order rather than sorted: show_slide_number comes before
// show_date. Absent values differ by record. A slide's notes become null, while transition_source,
// the optional deck fields and a comment's reply_to are left out altogether.
TEST(ReplyRecords, DeclaredOrderAndNulls) {
  SlideInfo plain{"A", std::nullopt, std::nullopt, std::nullopt, false, std::nullopt};
  // The transition source is a free JSON value, so its own keys come out sorted, "a" before "z",
  // inside a record whose members keep their fixed order.
  SlideInfo kept{"A", "n", "pptx:push", json::parse(R"({"z":1,"a":[true]})").value(), true, "Intro"};
  // An empty string and a missing value stay distinct: global_css is written as "" and notes as
  // null.
  SlideRawInfo raw{"<p>x</p>", "", "A", std::nullopt, "fade", std::nullopt, false};
  ImportReport report{{"T", "Ana", "", 2, std::nullopt}, 2, 3, {"a chart", "an equation"}};
  // The extra member k is written at the same level as the comment's own members, after them, not
  // nested under a key.
  Comment c{"c1", "Ana", "t", "C", false, std::nullopt, {{"k", 1.5}}};
  struct Case {
    std::string got;
    const char* expected;
  } cases[] = {
      {write_slide_info_reply(plain),
       R"({"title":"A","notes":null,"transition":null,"has_facilitator":false,"section":null})"},
      {write_slide_info_reply(kept),
       R"({"title":"A","notes":"n","transition":"pptx:push","transition_source":{"a":[true],"z":1},"has_facilitator":true,"section":"Intro"})"},
      {write_slide_raw_info_reply(raw),
       R"({"html":"<p>x</p>","global_css":"","title":"A","notes":null,"transition":"fade","has_facilitator":false})"},
      {write_origin_save_reply({"/d/q.pptx", std::nullopt}), R"({"path":"/d/q.pptx","copy":null})"},
      {write_origin_save_reply({"/d/q.pptx", "q.original.pptx"}), R"({"path":"/d/q.pptx","copy":"q.original.pptx"})"},
      {write_import_report_reply(report),
       R"({"info":{"title":"T","author":"Ana","description":"","total_slides":2,"theme":null},"slides":2,"images":3,"skipped":["a chart","an equation"]})"},
      {write_deck_fields_reply(std::nullopt), "null"},
      {write_deck_fields_reply(DeckFields{}), R"({"show_slide_number":false,"show_date":false,"skip_first_slide":false})"},
      {write_comment_reply(c), R"({"id":"c1","author":"Ana","text":"t","created":"C","resolved":false,"k":1.5})"},
      {write_user_template_reply({"i", "n", "<p>", "C"}), R"({"id":"i","name":"n","html":"<p>","created":"C"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

}  // namespace
