// The questions over the slide list, the slide property fingerprint and the
// kept PowerPoint transition a slide answers with.
#include "ovra/slide_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ovra/pptx_transition_info.h"
#include "ovra/slide_fingerprints.h"

using namespace ovra;

namespace {

// The file name comes from the id, so "a" gives "a.html" and a slide without an id gives "x.html".
// It has to be built before the id is moved into the entry.
SlideEntry slide(bool hidden, std::optional<double> cue, std::optional<std::string> id = std::nullopt) {
  SlideEntry e;
  e.file = id.value_or("x") + ".html";
  e.hidden = hidden;
  e.cue_seconds = cue;
  e.id = std::move(id);
  return e;
}

TEST(SlideList, Questions) {
  // The four entries cover each pairing of hidden and cue: shown with a cue, hidden without, shown
  // without, hidden with. Only index 2 is untimed, because index 1 also lacks a cue but is hidden.
  std::vector<SlideEntry> deck = {slide(false, 1.0, "a"), slide(true, std::nullopt), slide(false, std::nullopt, "c"),
                                  slide(true, 4.0)};
  deck[2].advance = SlideAdvance{"after", 5, {}};
  // The facilitator page must not turn up in slide_files, which still expects just "c.html" for
  // this slide.
  deck[2].facilitator = "f.html";
  EXPECT_EQ(hidden_slide_indices(deck), (std::vector<uint64_t>{1, 3}));
  EXPECT_EQ(untimed_slide_indices(deck), (std::vector<uint64_t>{2}));
  EXPECT_EQ(slide_ids(deck), (std::vector<std::optional<std::string>>{"a", std::nullopt, "c", std::nullopt}));
  EXPECT_EQ(slide_files(deck), (std::vector<std::string>{"a.html", "x.html", "c.html", "x.html"}));
  auto advances = collect_durations(deck);
  // The size and the optional at index 2 are asserted, not just expected, since the lines after
  // them index the vector and dereference the optional.
  ASSERT_EQ(advances.size(), 4u);
  EXPECT_FALSE(advances[0]);
  ASSERT_TRUE(advances[2]);
  EXPECT_EQ(advances[2]->mode, "after");
  EXPECT_EQ(slide_advance_values(deck).size(), 4u);
  EXPECT_EQ(slide_advance_values(deck)[1], slide_props(deck[1]));

  // Every slide hidden: nothing is untimed, yet nothing is shown either.
  std::vector<SlideEntry> hidden = {slide(true, std::nullopt), slide(true, std::nullopt)};
  EXPECT_TRUE(untimed_slide_indices(hidden).empty());
  EXPECT_EQ(hidden_slide_indices(hidden), (std::vector<uint64_t>{0, 1}));
  EXPECT_TRUE(slide_ids({}).empty());
}

// Removal goes by position, not by value: dropping position 0 of {2, 0, 1, 3} takes out the 2 and
// keeps the order of the rest. A position past the end, such as 5 in a list of two, returns the
// list unchanged, and an empty list stays empty.
TEST(SlideList, ValuesExceptAt) {
  struct Case {
    std::vector<uint64_t> order;
    size_t position;
    std::vector<uint64_t> expected;
  };
  const Case cases[] = {
      {{2, 0, 1, 3}, 0, {0, 1, 3}},
      {{0, 1, 3, 2}, 3, {0, 1, 3}},
      {{0, 2, 1}, 1, {0, 1}},
      {{0, 1}, 5, {0, 1}},
      {{}, 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(values_except_at(c.order, c.position), c.expected) << c.position;
}

TEST(SlideFingerprints, TextFingerprint) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The digest for "null" appears again in the DeckFields test, where a manifest without fields
  // has exactly that text.
  const Case cases[] = {
      {"", "cbf29ce484222325"},
      {"null", "5b9bc4ba528108e4"},
      {"anims:", "3d05bbd80551ce59"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_fingerprint(c.text), c.expected) << c.text;
}

TEST(SlideFingerprints, SlideProps) {
  SlideEntry bare;
  bare.file = "a.html";
  // The title is set so that the expected text, which has no title in it, proves that slide
  // properties leave it out.
  bare.title = "Not a property";
  const std::string bare_text = R"({"advance":null,"comments":[],"hidden":false,"hideFields":false,)"
                                R"("notes":null,"section":null,"transition":null})";
  EXPECT_EQ(slide_props_text(bare), bare_text);
  // Checks the literal itself: its two joined pieces hold 64 and 46 characters. A slip in the
  // expected text shows up here, apart from any change in the digest below.
  EXPECT_EQ(bare_text.size(), 110u);
  EXPECT_EQ(slide_props(bare), "1018d49bada529a3");

  SlideEntry full = bare;
  // The extra member "z" is written inside the advance object beside mode and seconds. The seconds
  // are a double and print as 5.0, while the integer 2 stays 2.
  full.advance = SlideAdvance{"after", 5, {{"z", json::Value(2)}}};
  // The text mixes characters that JSON must escape with some that it need not. The quotes, the
  // newline and the control character come out escaped, while the slash and é pass through
  // unchanged.
  full.comments.push_back(Comment{"c1", "Ann", "\"q\"\n\x01/é", "2024-01-01T00:00:00+00:00", true, "c0", {}});
  full.hidden = true;
  full.hide_fields = true;
  full.notes = "N";
  full.section = "S";
  full.transition = "fade";
  full.cue_seconds = 3;  // a show property, not a slide property
  EXPECT_EQ(slide_props_text(full),
            R"({"advance":{"mode":"after","seconds":5.0,"z":2},"comments":[{"author":"Ann","created":)"
            R"("2024-01-01T00:00:00+00:00","id":"c1","reply_to":"c0","resolved":true,"text":"\"q\"\n\u0001/é"}],)"
            R"("hidden":true,"hideFields":true,"notes":"N","section":"S","transition":"fade"})");

  SlideEntry odd = bare;
  // JSON has no infinity, so the seconds become null while the advance object itself remains. The
  // 40 characters compared below end just after that object and its comma.
  odd.advance = SlideAdvance{"at", std::numeric_limits<double>::infinity(), {}};
  EXPECT_EQ(slide_props_text(odd).substr(0, 40), R"({"advance":{"mode":"at","seconds":null},)");
}

TEST(SlideFingerprints, ShowSettingsAndShowProps) {
  Manifest m;
  // With no cue on any of the three slides, the timings list is empty rather than three pairs of
  // nulls.
  m.slides = {slide(false, std::nullopt), slide(false, std::nullopt), slide(false, std::nullopt)};
  EXPECT_EQ(deck_show_settings_text(m), R"({"narration":null,"show":null,"timings":[]})");
  EXPECT_EQ(deck_show_settings(m), "86db86638de1eb5d");
  // The deck-wide digest is an input to every slide's show text, under "clock". That is how a
  // change to the deck's settings reaches slides whose own entries did not change.
  const std::string clock = deck_show_settings(m);
  EXPECT_EQ(slide_show_props(m.slides[0], clock), "d74515f71fca96e0");

  struct Case {
    const char* what;
    std::optional<double> duration;
    const char* expected;  // the text's "duration" member
  };
  const Case cases[] = {
      {"five seconds", 5, R"("duration":5.0,)"},
      {"a fraction", 2.25, R"("duration":2.25,)"},
      {"not finite", std::numeric_limits<double>::infinity(), R"("duration":null,)"},
      {"none", std::nullopt, R"("duration":null,)"},
  };
  for (const Case& c : cases) {
    SlideEntry e = m.slides[0];
    e.duration_seconds = c.duration;
    EXPECT_NE(slide_show_props_text(e, clock).find(c.expected), std::string::npos)
        << c.what << ": " << slide_show_props_text(e, clock);
  }
  // "cue" sorts before "cueEnd".
  EXPECT_EQ(slide_show_props_text(m.slides[0], clock),
            R"({"advance":null,"clock":"86db86638de1eb5d","cue":null,"cueEnd":null,"duration":null,)"
            R"("explicitEdit":null,"transition":null})");

  // One cue lists every slide's pair, so every slide's show properties move.
  Manifest cued = m;
  // The cue goes on the last slide and the loop below compares only the first two. Their entries
  // are the same in both manifests, so their digests can differ only through the clock.
  cued.slides[2].cue_seconds = 4;
  EXPECT_EQ(deck_show_settings_text(cued),
            R"({"narration":null,"show":null,"timings":[[null,null],[null,null],[4.0,null]]})");
  const std::string cued_clock = deck_show_settings(cued);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NE(slide_show_props(cued.slides[i], cued_clock), slide_show_props(m.slides[i], clock)) << i;
  }
}

TEST(SlideFingerprints, DeckFields) {
  Manifest m;
  EXPECT_EQ(deck_fields_text(m), "null");
  EXPECT_EQ(deck_fields_json(m), "5b9bc4ba528108e4");
  // Default fields are not the same as absent ones: the text turns from null into an object that
  // spells out its false flags.
  m.fields = DeckFields{};
  const std::string all_false = deck_fields_text(m);
  for (const char* key : {"\"show_slide_number\":false", "\"show_date\":false", "\"skip_first_slide\":false"}) {
    EXPECT_NE(all_false.find(key), std::string::npos) << key << " in " << all_false;
  }
  // Unlike the other flags checked here, number_only is left out while false and written only once
  // it is true, so default fields give a text without that key.
  EXPECT_EQ(all_false.find("number_only"), std::string::npos) << all_false;
  m.fields->number_only = true;
  EXPECT_NE(deck_fields_text(m).find("\"number_only\":true"), std::string::npos);
}

TEST(PptxTransitionInfo, KeptValueWithoutARecordOfTheSlide) {
  // The store and the manifest stay empty, so nothing in them can vouch for a kept transition.
  DeckStore store;
  Manifest m;
  struct Case {
    const char* kept;  // the entry's "pptxTransition", or null for none
    std::string expected;
  };
  // For an object, "retained" is forced to false, whether the kept value said true or had no such
  // member. A string, a null or an array comes back as it was. The word "none" stands for no
  // answer at all, which differs from a kept JSON null.
  const Case cases[] = {
      {nullptr, "none"},
      {R"({"effect":"p:vortex","retained":true,"durationMs":800})",
       R"({"durationMs":800,"effect":"p:vortex","retained":false})"},
      {"{}", R"({"retained":false})"},
      {R"("p:push")", R"("p:push")"},
      {"null", "null"},
      {"[1]", "[1]"},
  };
  for (const Case& c : cases) {
    SlideEntry e;
    // The parse result is dereferenced unchecked, so each kept text in the table must be valid
    // JSON.
    if (c.kept) e.extra["pptxTransition"] = *json::parse(c.kept);
    // The edited flag is set in every case, the first included, which shows that the flag alone
    // yields no transition info.
    e.extra["pptxTransitionEdited"] = true;
    auto info = pptx_transition_info(store, m, e);
    EXPECT_EQ(info ? json::to_compact(*info) : "none", c.expected) << (c.kept ? c.kept : "none");
  }
}

}  // namespace
