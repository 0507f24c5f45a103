/*
 * Checks that a PDF export carries the deck's slide timings and transitions and opens full screen.
 * Each case puts slides into a manifest, makes a PDF with a given number of pages, passes it
 * through add_pdf_presentation_features and reads the result back page by page. The durations and
 * transitions found are reduced to PageOut values and compared as one list. A second test covers
 * the refusals: no deck loaded, and bytes that are no PDF.
 */
#include "ovra/pdf_presentation.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf_maker.h"

namespace {

using namespace ovra;
using namespace ovra::testing;

// The defaults make a slide with no timing and no transition, so a case names just what it tests.
SlideEntry slide(std::optional<SlideAdvance> advance = std::nullopt, std::optional<double> rehearsed = std::nullopt,
                 bool hidden = false, std::optional<std::string> transition = std::nullopt) {
  SlideEntry s;
  s.file = "s.html";
  s.advance = std::move(advance);
  s.duration_seconds = rehearsed;
  s.hidden = hidden;
  s.transition = std::move(transition);
  return s;
}
// For "after" the seconds are the slide's own dwell; for "at" they are a moment on the show's
// clock, from which the dwell has to be worked out.
SlideAdvance after(double s) { return SlideAdvance{"after", s, {}}; }
SlideAdvance at(double s) { return SlideAdvance{"at", s, {}}; }
SlideEntry moving(const char* transition) { return slide(std::nullopt, std::nullopt, false, std::string(transition)); }

// What a page of the written file carries.
struct PageOut {
  std::optional<double> dur;
  std::string trans;  // "" for none, else "S Di=… Dm=… M=…" of the keys present
  bool operator==(const PageOut&) const = default;
};

// Lets a failed comparison print readable pages, with "-" for a page that has no duration.
std::ostream& operator<<(std::ostream& o, const PageOut& p) {
  return o << "{" << (p.dur ? std::to_string(*p.dur) : "-") << " " << p.trans << "}";
}

// Keys are added in a fixed order and names lose their leading slash, so a split comes out as
// "Split Dm=H M=O" and can be compared as text.
std::string trans_of(QPDFObjectHandle page) {
  if (!page.hasKey("/Trans")) return "";
  QPDFObjectHandle t = page.getKey("/Trans");
  std::string out = t.getKey("/S").getName().substr(1);
  if (t.hasKey("/Di")) out += " Di=" + std::to_string(t.getKey("/Di").getIntValue());
  if (t.hasKey("/Dm")) out += " Dm=" + t.getKey("/Dm").getName().substr(1);
  if (t.hasKey("/M")) out += " M=" + t.getKey("/M").getName().substr(1);
  return out;
}

// The order field gives, for each page, the slide's position counted from 0; without it page and
// slide go by the same position. In want, an empty duration means the page must have no /Dur at
// all.
struct Case {
  const char* what;
  std::vector<SlideEntry> slides;
  std::optional<double> deck_default;
  std::optional<float> auto_advance;
  int pages;
  std::optional<std::vector<uint64_t>> order;
  std::vector<PageOut> want;
};

TEST(AddPdfPresentationFeatures, TimingsAndTransitionsPageByPage) {
  const std::optional<double> none;
  // The cue at 20 follows dwells of 5, none and 3, so its slide starts at 8 and stays 20 - 8 = 12
  // seconds. A cue at 4 after a 6 second slide has already passed and counts as no timing, so
  // autoAdvanceSeconds fills in when given. A hidden slide keeps its own 10 on its page but adds
  // nothing to the clock, so the cue at 5 gives 5. Dwells of 0 and -2 do not count: the rehearsed
  // 6 is used, or else the default 9. Transition names match whatever their case and outer spaces.
  const Case cases[] = {
      {"dwells 5, none, 3", {slide(after(5)), slide(), slide(after(3))}, none, std::nullopt, 3, std::nullopt,
       {{5, ""}, {none, ""}, {3, ""}}},
      {"and autoAdvanceSeconds 7", {slide(after(5)), slide(), slide(after(3))}, none, 7.0f, 3, std::nullopt,
       {{5, ""}, {7, ""}, {3, ""}}},
      {"a cue at 20 after them", {slide(after(5)), slide(), slide(after(3)), slide(at(20))}, none, std::nullopt, 4,
       std::nullopt, {{5, ""}, {none, ""}, {3, ""}, {12, ""}}},
      {"a cue before its start", {slide(after(6)), slide(at(4))}, none, std::nullopt, 2, std::nullopt,
       {{6, ""}, {none, ""}}},
      {"a cue before its start, with autoAdvanceSeconds", {slide(after(6)), slide(at(4))}, none, 7.0f, 2,
       std::nullopt, {{6, ""}, {7, ""}}},
      {"a hidden 10 s slide takes no time on the clock", {slide(after(10), none, true), slide(at(5))}, none,
       std::nullopt, 2, std::nullopt, {{10, ""}, {5, ""}}},
      {"after 0 with a rehearsed 6, -2 with the default, manual 4",
       {slide(after(0), 6), slide(after(-2)), slide(SlideAdvance{"manual", 4, {}})}, 9.0, std::nullopt, 3,
       std::nullopt, {{6, ""}, {9, ""}, {4, ""}}},
      {"the deck default for every untimed slide", {slide(), slide(after(2)), slide()}, 8.0, std::nullopt, 3,
       std::nullopt, {{8, ""}, {2, ""}, {8, ""}}},
      {"transitions by name",
       {moving(" Push-Left "), moving("slide-right"), moving("ZOOM"), moving("split-h"), moving("box"),
        moving("none"), moving("sparkle"), slide(), moving("fade")},
       none, std::nullopt, 9, std::nullopt,
       {{none, "Push Di=0"}, {none, "Push Di=180"}, {none, "Fly"}, {none, "Split Dm=H M=O"}, {none, "Box M=O"},
        {none, ""}, {none, ""}, {none, ""}, {none, "Fade"}}},
      {"more pages than slides", {slide(after(5))}, none, std::nullopt, 3, std::nullopt,
       {{5, ""}, {none, ""}, {none, ""}}},
      {"fewer pages than slides", {slide(after(5)), slide(after(6)), slide(after(7))}, none, std::nullopt, 2,
       std::nullopt, {{5, ""}, {6, ""}}},
      {"slides [0, 2] puts slide 3's plan on page 2",
       {moving("fade"), slide(after(6)), slide(after(7), none, false, std::string("wipe-top"))}, none, std::nullopt,
       2, std::vector<uint64_t>{0, 2}, {{none, "Fade"}, {7, "Wipe Di=270"}}},
      {"a position past the deck leaves its page", {slide(after(5))}, none, std::nullopt, 2,
       std::vector<uint64_t>{9, 0}, {{none, ""}, {5, ""}}},
  };
  for (const Case& c : cases) {
    AppStateLock state;
    {
      auto g = state.lock();
      (*g)->manifest = Manifest{};
      (*g)->manifest->slides = c.slides;
      // Without a default the manifest gets no show settings at all, so those cases also cover a
      // deck that has none.
      if (c.deck_default) (*g)->manifest->show = ShowSetup{false, std::string("manual"), c.deck_default, {}};
    }
    // Starting from another page mode proves that /FullScreen replaces an existing entry and is
    // not just added where there was none.
    const std::string in = make_pdf({.pages = c.pages, .page_mode = "UseThumbs"});
    auto out = add_pdf_presentation_features(Bytes(in.begin(), in.end()), c.auto_advance, c.order, state);
    ASSERT_TRUE(out) << c.what << ": " << out.error();
    const std::string written(out->begin(), out->end());
    ReadPdf read(written);
    EXPECT_EQ(read.root().getKey("/PageMode").getName(), "/FullScreen") << c.what;
    std::vector<PageOut> got;
    for (QPDFObjectHandle page : read.pages()) {
      PageOut p;
      if (page.hasKey("/Dur")) p.dur = page.getKey("/Dur").getNumericValue();
      p.trans = trans_of(page);
      got.push_back(p);
    }
    // Comparing the whole list also catches a page lost or added on the way.
    EXPECT_EQ(got, c.want) << c.what;
  }
}

TEST(AddPdfPresentationFeatures, RefusalsLeaveTheBytesToThePage) {
  AppStateLock empty;
  const std::string in = make_pdf({});
  // The PDF here is a readable one, so the refusal can come from the missing deck alone. Below it
  // is the other way round: a deck is loaded, if an empty one, and the bytes are at fault.
  auto no_deck = add_pdf_presentation_features(Bytes(in.begin(), in.end()), std::nullopt, std::nullopt, empty);
  EXPECT_EQ(no_deck ? "written" : no_deck.error(), "No presentation loaded");

  AppStateLock state;
  {
    auto g = state.lock();
    (*g)->manifest = Manifest{};
  }
  const std::string junk = "not a PDF";
  auto unreadable = add_pdf_presentation_features(Bytes(junk.begin(), junk.end()), std::nullopt, std::nullopt, state);
  ASSERT_FALSE(unreadable);
  // Just the start of the sentence is fixed; the details after it are left open.
  EXPECT_EQ(unreadable.error().rfind("Not a readable PDF: ", 0), 0u) << unreadable.error();
}

}  // namespace
