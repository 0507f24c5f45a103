/*
 * Checks how a slide's transition markup is read into a playable name, a record of the original
 * settings, an advance time, notes and a hidden flag. The first test covers the element table in
 * both directions through name_for_element and transition_elements. The others assemble slide XML
 * with slide() and alternate(), pass it to read_slide_transition with a slide number, and compare
 * the result, using record() to flatten the stored settings. Broken-off markup is tested last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovra/pptx_transitions.h"

namespace {

using namespace ovra::pptx;

// The root tag is left open on purpose: slide() appends the transition and the closing tag, and
// the cut-off test uses this text without them.
const std::string kSld =
    "<p:sld xmlns:p=\"p\" xmlns:mc=\"mc\" xmlns:p14=\"p14\"><p:cSld/><p:clrMapOvr/>";

std::string slide(const std::string& transition, const std::string& sld = kSld) { return sld + transition + "</p:sld>"; }

// An empty fallback leaves out the Fallback element altogether instead of writing an empty one,
// which is what the case without a Fallback relies on.
std::string alternate(const std::string& choice, const std::string& fallback) {
  return "<mc:AlternateContent><mc:Choice Requires=\"p14\">" + choice + "</mc:Choice>" +
         (fallback.empty() ? "" : "<mc:Fallback>" + fallback + "</mc:Fallback>") + "</mc:AlternateContent>";
}

// The record as one line, in the keys' own order.
std::string record(const SlideTransition& t) {
  if (!t.record) return "none";
  const PptxTransition& r = *t.record;
  return "advanceOnClick=" + std::string(r.advance_on_click ? "true" : "false") +
         " durationMs=" + (r.duration_ms ? std::to_string(*r.duration_ms) : "null") + " effect=" + r.effect +
         " rendered=" + r.rendered.value_or("null") + " speed=" + r.speed +
         " unsupported=" + (r.unsupported ? "true" : "false");
}

TEST(PptxTransitions, ElementsReadBackByTheTable) {
  struct Case {
    std::string effect;
    std::optional<std::string_view> dir, orient;
    std::optional<std::string> name;
  };
  // A direction in the markup names the movement, while the result names the side it comes from:
  // "u" gives push-bottom and "r" gives wipe-left. Missing attributes take a default for the
  // element, such as split-h. Matching is exact, so "Fade", a fade with a direction, or a cover
  // towards a corner gives no name.
  const std::vector<Case> cases = {
      {"fade", {}, {}, "fade"},
      {"push", "u", {}, "push-bottom"},
      {"push", {}, {}, "push-left"},
      {"wipe", {}, {}, "wipe-right"},
      {"wipe", "r", {}, "wipe-left"},
      {"cover", "d", {}, "cover-top"},
      {"split", {}, "vert", "split-v"},
      {"split", {}, {}, "split-h"},
      {"blinds", {}, {}, "blinds-h"},
      {"blinds", "vert", {}, "blinds-v"},
      {"zoom", {}, {}, "zoom-out"},
      {"zoom", "in", {}, "zoom-in"},
      {"split", "in", {}, std::nullopt},
      {"cover", "lu", {}, std::nullopt},
      {"fade", "l", {}, std::nullopt},
      {"Fade", {}, {}, std::nullopt},
      {"vortex", {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect + " " + std::string(c.dir.value_or("-")) + " " + std::string(c.orient.value_or("-")));
    EXPECT_EQ(name_for_element(c.effect, c.dir, c.orient), c.name);
  }
  // Every name the table reads back is written by its own row.
  for (const TransitionElement& row : transition_elements()) {
    // Rows not marked read_back are skipped, as they make no promise that their attributes lead
    // back to their name.
    if (!row.read_back) continue;
    // The table writes an absent attribute as an empty string, but name_for_element expects an
    // empty optional for it.
    auto opt = [](std::string_view s) { return s.empty() ? std::optional<std::string_view>() : s; };
    EXPECT_EQ(name_for_element(row.element, opt(row.dir), opt(row.orient)), std::string(row.name));
  }
}

TEST(PptxTransitions, WorkedOutcomes) {
  // The notes are compared word for word, including the slide number, which is the 2 passed to the
  // reader below.
  const std::string vortex_note =
      "slide 2: PowerPoint transition vortex is not rendered here; the file's fade fallback is shown. Its original XML "
      "and timing are retained for PowerPoint export when transition settings are unchanged";
  const std::string click_note =
      "slide 2: PowerPoint disables click-to-advance; OvraDeck keeps manual navigation available. Original "
      "click/advance settings are retained for PowerPoint export while unchanged";
  struct Case {
    const char* what;
    std::string xml;
    // A name that can be played stands alone. One that cannot is written as pptx: and the effect,
    // with the rendered fallback after a bar if there is one, as in pptx:vortex|fade.
    std::optional<std::string> transition;
    std::string record;
    // In seconds, whereas the markup gives milliseconds: 5000 becomes 5.0.
    std::optional<double> advance;
    std::vector<std::string> notes;
  };
  // With a Choice and a Fallback, the effect and its duration come from the Choice, and a Fallback
  // effect is rendered only where the Choice cannot be: vortex keeps 2000 ms and shows the fade.
  // If several halves give an advance time, the first counts, so 3000 wins over 4000. Speed is
  // "fast" when not given. A transition without an effect leaves no record but still yields its
  // advance time and click note. Sound elements are passed over, and the first effect after them
  // is taken.
  const std::vector<Case> cases = {
      {"no transition", slide(""), std::nullopt, "none", std::nullopt, {}},
      {"wipe at med", slide("<p:transition spd=\"med\"><p:wipe/></p:transition>"), "wipe-right",
       "advanceOnClick=true durationMs=null effect=wipe rendered=wipe-right speed=med unsupported=false", std::nullopt, {}},
      {"vortex with a fade fallback",
       slide(alternate("<p:transition spd=\"slow\" p14:dur=\"2000\"><p14:vortex dir=\"r\"/></p:transition>",
                       "<p:transition spd=\"slow\"><p:fade/></p:transition>")),
       "pptx:vortex|fade",
       "advanceOnClick=true durationMs=2000 effect=vortex rendered=fade speed=slow unsupported=true", std::nullopt,
       {vortex_note}},
      {"push in both halves",
       slide(alternate("<p:transition p14:dur=\"1250\"><p:push dir=\"u\"/></p:transition>",
                       "<p:transition><p:push dir=\"u\"/></p:transition>")),
       "push-bottom", "advanceOnClick=true durationMs=1250 effect=push rendered=push-bottom speed=fast unsupported=false",
       std::nullopt, {}},
      {"fade through black", slide("<p:transition><p:fade thruBlk=\"1\"/></p:transition>"), "pptx:fade",
       "advanceOnClick=true durationMs=null effect=fade rendered=null speed=fast unsupported=true", std::nullopt,
       {"slide 2: PowerPoint transition fade is not rendered here; no preview effect is substituted. Its original XML and "
        "timing are retained for PowerPoint export when transition settings are unchanged"}},
      {"advance after 5 s without a click", slide("<p:transition advClick=\"0\" advTm=\"5000\"/>"), std::nullopt, "none",
       5.0, {click_note}},
      {"a Choice without a Fallback", slide(alternate("<p:transition><p:fade/></p:transition>", "")), "pptx:fade",
       "advanceOnClick=true durationMs=null effect=fade rendered=null speed=fast unsupported=true", std::nullopt,
       {"slide 2: PowerPoint transition fade is not rendered here; no preview effect is substituted. Its original XML and "
        "timing are retained for PowerPoint export when transition settings are unchanged"}},
      {"another prefix is never plain", slide("<p:transition><pp:fade xmlns:pp=\"p\"/></p:transition>"), "pptx:fade",
       "advanceOnClick=true durationMs=null effect=fade rendered=null speed=fast unsupported=true", std::nullopt,
       {"slide 2: PowerPoint transition fade is not rendered here; no preview effect is substituted. Its original XML and "
        "timing are retained for PowerPoint export when transition settings are unchanged"}},
      {"split inwards is not played", slide("<p:transition><p:split dir=\"in\"/></p:transition>"), "pptx:split",
       "advanceOnClick=true durationMs=null effect=split rendered=null speed=fast unsupported=true", std::nullopt,
       {"slide 2: PowerPoint transition split is not rendered here; no preview effect is substituted. Its original XML "
        "and timing are retained for PowerPoint export when transition settings are unchanged"}},
      {"the first advance in the document",
       slide(alternate("<p:transition advTm=\"3000\"><p:fade/></p:transition>",
                       "<p:transition advTm=\"4000\"><p:fade/></p:transition>")),
       "fade", "advanceOnClick=true durationMs=null effect=fade rendered=fade speed=fast unsupported=false", 3.0, {}},
      {"a sound before the effect",
       slide("<p:transition><p:sndAc><p:stSnd><p:snd r:embed=\"rId9\" xmlns:r=\"r\"/></p:stSnd></p:sndAc><p:push/><p:wipe/>"
             "</p:transition>"),
       "push-left", "advanceOnClick=true durationMs=null effect=push rendered=push-left speed=fast unsupported=false",
       std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlideTransition t = read_slide_transition(c.xml, 2);
    EXPECT_EQ(t.transition, c.transition);
    EXPECT_EQ(record(t), c.record);
    EXPECT_EQ(t.advance_after, c.advance);
    EXPECT_EQ(t.notes, c.notes);
    EXPECT_FALSE(t.hidden);
  }
}

TEST(PptxTransitions, AdvanceClickAndHiddenValues) {
  struct Case {
    std::string attrs;
    std::optional<double> advance;
    bool click;
  };
  // Zero is a real advance time and not the same as none, while negative and fractional values are
  // dropped. A leading plus is accepted, so "+250" gives 0.25 s. An unknown advClick value such as
  // "no" leaves clicking on.
  const std::vector<Case> cases = {
      {"advTm=\"0\"", 0.0, true},          {"advTm=\"-5\"", std::nullopt, true}, {"advTm=\"1.5\"", std::nullopt, true},
      {"advTm=\"+250\"", 0.25, true},      {"advClick=\"false\"", std::nullopt, false},
      {"advClick=\"no\"", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    SlideTransition t = read_slide_transition(slide("<p:transition " + c.attrs + "><p:fade/></p:transition>"), 1);
    EXPECT_EQ(t.advance_after, c.advance);
    // Guards the dereference on the next line; the fade in every case ensures that a record is
    // expected.
    ASSERT_TRUE(t.record);
    EXPECT_EQ(t.record->advance_on_click, c.click);
    // The fade is playable and adds no note, so the only one possible is the click note.
    EXPECT_EQ(t.notes.size(), c.click ? 0u : 1u);
  }
  // The show attribute hides the slide with "0" but not with "false", unlike advClick, which takes
  // both as off.
  EXPECT_TRUE(read_slide_transition(slide("", "<p:sld xmlns:p=\"p\" show=\"0\">"), 1).hidden);
  EXPECT_FALSE(read_slide_transition(slide("", "<p:sld xmlns:p=\"p\" show=\"false\">"), 1).hidden);
  // Only the root element hides the slide.
  EXPECT_FALSE(read_slide_transition(slide("<p:sld show=\"0\"/>"), 1).hidden);
}

TEST(PptxTransitions, MarkupCutOffKeepsWhatWasRead) {
  const std::string whole = slide("<p:transition spd=\"med\" advTm=\"2000\"><p:wipe dir=\"d\"/></p:transition><p:timing>");
  // Ends the text within the timing tag, after the transition has been closed, so its effect and
  // the 2000 ms advance must both survive.
  SlideTransition cut = read_slide_transition(whole.substr(0, whole.find("<p:timing") + 5), 1);
  EXPECT_EQ(cut.transition, std::optional<std::string>("wipe-top"));
  EXPECT_EQ(cut.advance_after, 2.0);
  // Cut inside the transition: nothing was completed, and nothing fails.
  SlideTransition inside = read_slide_transition(whole.substr(0, whole.find("<p:wipe") + 4), 1);
  // The effect tag is incomplete here, so neither a name nor a record may appear, even though the
  // transition's own tag was read whole.
  EXPECT_EQ(inside.transition, std::nullopt);
  EXPECT_FALSE(inside.record);
  EXPECT_TRUE(read_slide_transition(kSld + "<p:transition><p:fade", 1).notes.empty());
}

}  // namespace
