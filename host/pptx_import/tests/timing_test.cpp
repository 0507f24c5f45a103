/*
 * Checks how slide timing XML becomes entrance animations, from parsing one millisecond value up
 * to the attributes in the imported page. Most tests build their markup in two stages: effect()
 * writes one effect from an Fx, and timing() wraps such strings into click steps and a whole
 * slide. read_pptx_timing turns that text into the entrances that play plus counters of what was
 * lost, and played() flattens the entrances into one string to compare. One test goes through a
 * packed presentation and looks in the HTML, and the last holds the entrance table against a
 * shared JSON file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovra/files.h"
#include "ovra/json/value.h"
#include "ovra/pptx_anim.h"
#include "ovra/pptx_reader.h"
#include "pptx_package_fixture.h"

namespace {

using namespace ovra::pptx;

// The defaults describe a plain 500 ms fade on click for shape 4, so a test names only what
// differs. Designated initialisers must follow the declaration order, so moving a field breaks the
// calls below.
struct Fx {
  std::string cls = "entr";
  int preset = 10;
  int subtype = 0;
  std::string node = "clickEffect";
  // An empty id writes a target element with no shape in it.
  std::string spid = "4";
  // One inner behaviour is written per entry, so two entries give two durations inside the same
  // effect.
  std::vector<std::string> durs = {"500"};
  std::string delay = "0";
  bool by_paragraph = false;
};

// One effect as PowerPoint writes it: its own cTn with the start
// condition, and inner behaviours carrying the durations.
std::string effect(const Fx& f) {
  std::string out = "<p:par><p:cTn id=\"9\" presetID=\"" + std::to_string(f.preset) + "\" presetClass=\"" + f.cls +
                    "\" presetSubtype=\"" + std::to_string(f.subtype) + "\" fill=\"hold\" nodeType=\"" + f.node +
                    "\"><p:stCondLst><p:cond delay=\"" + f.delay + "\"/></p:stCondLst><p:childTnLst>";
  for (const std::string& d : f.durs) {
    out += "<p:animEffect><p:cBhvr><p:cTn id=\"10\" dur=\"" + d + "\"/><p:tgtEl>";
    // The paragraph range sits inside the shape target, so by_paragraph has no effect when spid is
    // empty.
    if (!f.spid.empty()) {
      out += "<p:spTgt spid=\"" + f.spid + "\">" + (f.by_paragraph ? "<p:txEl><p:pRg st=\"0\" end=\"0\"/></p:txEl>" : "") +
             "</p:spTgt>";
    }
    out += "</p:tgtEl></p:cBhvr></p:animEffect>";
  }
  return out + "</p:childTnLst></p:cTn></p:par>";
}

// Each group of effects in one click step of the main sequence, and
// effects of an interactive sequence after it.
std::string timing(const std::vector<std::string>& main, const std::vector<std::string>& trigger = {}) {
  std::string out = "<p:sld xmlns:p=\"p\"><p:cSld/><p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" "
                    "restart=\"never\" nodeType=\"tmRoot\"><p:childTnLst><p:seq concurrent=\"1\" nextAc=\"seek\">"
                    "<p:cTn id=\"2\" dur=\"indefinite\" nodeType=\"mainSeq\"><p:childTnLst>";
  // Each string becomes one click step, whose outer condition waits with an indefinite delay.
  // Effects that should share a click must therefore be concatenated into one string, not passed
  // as separate entries.
  for (const std::string& step : main) {
    out += "<p:par><p:cTn id=\"3\" fill=\"hold\"><p:stCondLst><p:cond delay=\"indefinite\"/></p:stCondLst><p:childTnLst>"
           "<p:par><p:cTn id=\"4\" fill=\"hold\"><p:stCondLst><p:cond delay=\"0\"/></p:stCondLst><p:childTnLst>" +
           step + "</p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par>";
  }
  out += "</p:childTnLst></p:cTn></p:seq>";
  for (const std::string& t : trigger) {
    out += "<p:seq><p:cTn id=\"20\" nodeType=\"interactiveSeq\"><p:childTnLst><p:par><p:cTn id=\"21\"><p:childTnLst>" + t +
           "</p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:seq>";
  }
  return out + "</p:childTnLst></p:cTn></p:par></p:tnLst></p:timing></p:sld>";
}

// Writes each entrance as id:name@start+duration with a trailing space, so the expected strings
// end in a space too. Order counts, because entries are joined as they stand in the list.
std::string played(const ImportedAnimations& a) {
  std::string out;
  for (const PlayedEntrance& p : a.played) {
    out += p.spid + ":" + p.effect_name + "@" + std::to_string(p.start_ms) + "+" + std::to_string(p.duration_ms) + " ";
  }
  return out;
}

TEST(PptxTiming, ValuesOfDelayAndDuration) {
  struct Case {
    std::string value;
    bool valid;
    uint32_t ms;
  };
  // Fractions are cut off (1500.7 gives 1500), surrounding blanks are ignored, and anything above
  // one hour, infinity included, is held at 3600000. Negative, empty, indefinite and NaN values
  // are invalid and come with 0 ms, which the flag tells apart from a real "0".
  const std::vector<Case> cases = {
      {"1500.7", true, 1500}, {"1e3", true, 1000},    {"7200000", true, 3600000}, {"inf", true, 3600000},
      {" 250 ", true, 250},   {"0", true, 0},         {"-1", false, 0},           {"", false, 0},
      {"indefinite", false, 0}, {"nan", false, 0},    {"+40", true, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(parse_timing_ms(c.value), std::make_pair(c.valid, c.ms));
  }
}

// A click is laid out as starting when the previous step has ended. In the second case the fade
// runs from 0 to 1000 and the rise has a 250 ms delay, so it starts at 1250.
TEST(PptxTiming, MainSequenceAsOneTimeline) {
  struct Case {
    const char* what;
    std::string xml;
    std::string played;
    // The initialisers count exits, emphasis, paths, other and restarted, in that order. Restarted
    // counts played entrances that had waited for a click, and also the one built by paragraph
    // although it is a withEffect.
    AnimationsLost lost;
  };
  // With and after: shape 5 runs 1000 to 1500, shape 6 starts with it plus 100 at 1100 and ends at
  // 1400, and shape 7 follows the later end, 1500 + 50 = 1550. Two inner durations of 500 stay
  // 500, so they are not added up. In "what does not play", the six others are the repeated
  // entrance of shape 4, the one without a target, subtype 3, preset 14, the media call and the
  // triggered entrance; the triggered exit makes the exits two.
  const std::vector<Case> cases = {
      {"no timing", "<p:sld xmlns:p=\"p\"><p:cSld/></p:sld>", "", {}},
      {"fly in from the left on click",
       timing({effect({.preset = 2, .subtype = 8, .durs = {"500", "500"}})}), "4:fly-in-left@0+500 ", {0, 0, 0, 0, 1}},
      {"fade then rise, each on click",
       timing({effect({.preset = 10, .spid = "4", .durs = {"1000"}}),
               effect({.preset = 42, .spid = "5", .durs = {"500"}, .delay = "250"})}),
       "4:fade-in@0+1000 5:rise@1250+500 ", {0, 0, 0, 0, 2}},
      {"with and after the previous effect",
       timing({effect({.preset = 10, .spid = "4", .durs = {"1000"}}),
               effect({.preset = 42, .spid = "5", .durs = {"500"}}) +
                   effect({.preset = 47, .node = "withEffect", .spid = "6", .durs = {"300"}, .delay = "100"}) +
                   effect({.preset = 17, .node = "afterEffect", .spid = "7", .durs = {"300"}, .delay = "50"})}),
       "4:fade-in@0+1000 5:rise@1000+500 6:sink@1100+300 7:stretch@1550+300 ", {0, 0, 0, 0, 2}},
      {"appear plays at once; indefinite durations give the default",
       timing({effect({.preset = 1, .spid = "4", .durs = {"1"}}),
               effect({.preset = 17, .spid = "5", .durs = {"indefinite", "0"}})}),
       "4:fade-in@0+0 5:stretch@0+500 ", {0, 0, 0, 0, 2}},
      {"what does not play",
       timing({effect({.preset = 10, .spid = "4"}), effect({.preset = 10, .spid = "4"}), effect({.preset = 10, .spid = ""}),
               effect({.preset = 2, .subtype = 3, .spid = "5"}), effect({.preset = 14, .spid = "6"}),
               effect({.cls = "exit", .spid = "7"}), effect({.cls = "emph", .spid = "8"}),
               effect({.cls = "path", .spid = "9"}), effect({.cls = "mediacall", .spid = "10"})},
              {effect({.preset = 10, .spid = "11"}), effect({.cls = "exit", .spid = "11"})}),
       "4:fade-in@0+500 ", {2, 1, 1, 6, 1}},
      {"an emphasis before an entrance moves it",
       timing({effect({.cls = "emph", .preset = 6, .spid = "4", .durs = {"2000"}}) +
               effect({.preset = 10, .node = "afterEffect", .spid = "5", .durs = {"500"}})}),
       "5:fade-in@2000+500 ", {0, 1, 0, 0, 0}},
      {"by paragraph counts as restarted",
       timing({effect({.preset = 10, .node = "withEffect", .spid = "4", .by_paragraph = true})}), "4:fade-in@0+500 ",
       {0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportedAnimations a = read_pptx_timing(c.xml);
    EXPECT_EQ(played(a), c.played);
    EXPECT_EQ(a.lost, c.lost) << a.lost.exits << " " << a.lost.emphasis << " " << a.lost.paths << " " << a.lost.other
                              << " " << a.lost.restarted;
  }
  // Another prefix than p: the timing is not found at all.
  std::string other = timing({effect({})});
  // Renames the opening and the closing tag alike. The search can resume at the same position
  // because the replaced text no longer matches, which also ends the loop.
  for (size_t at = other.find("p:timing"); at != std::string::npos; at = other.find("p:timing", at)) other.replace(at, 1, "q");
  EXPECT_EQ(played(read_pptx_timing(other)), "");
}

TEST(PptxTiming, CutOffTimingKeepsWhatWasRead) {
  const std::string whole = timing({effect({.spid = "4"}), effect({.spid = "5"})});
  // The cut falls inside the second effect's target tag, before its id, so that effect never gets
  // a shape while the first is already complete.
  const size_t second = whole.find("spid=\"5\"");
  ImportedAnimations a = read_pptx_timing(whole.substr(0, second));
  EXPECT_EQ(played(a), "4:fade-in@0+500 ");
}

TEST(PptxTiming, TheFirstTwoThousandEffectsAreRead) {
  // Builds n effects in which only the last is an entrance and the others are exits. Whether that
  // last one plays shows exactly where reading stops.
  auto many = [](size_t n) {
    std::vector<std::string> steps;
    for (size_t i = 0; i < n; ++i) steps.push_back(effect({.cls = i + 1 == n ? "entr" : "exit", .spid = std::to_string(i)}));
    return timing(steps);
  };
  ImportedAnimations at_cap = read_pptx_timing(many(kMostTimedEffects));
  EXPECT_EQ(at_cap.played.size(), 1u);
  EXPECT_EQ(at_cap.lost.exits, kMostTimedEffects - 1);
  // One effect more pushes the entrance beyond the limit: the exits fill all the places and
  // nothing plays. The limit thus counts effects of every class here, not just those that play.
  ImportedAnimations past = read_pptx_timing(many(kMostTimedEffects + 1));
  EXPECT_EQ(past.played.size(), 0u);
  EXPECT_EQ(past.lost.exits, kMostTimedEffects);
}

TEST(PptxTiming, EntrancesAreDrawnOnTheirShapesAndGroupMembers) {
  using namespace ovra::pptx::testing;
  auto sp = [](int id) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"S\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
           "<p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/></a:xfrm>"
           "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></p:spPr></p:sp>";
  };
  // The animation targets group 7, while the ids looked up later are those of its members 8 and 9.
  const std::string group =
      "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"7\" name=\"G\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" + sp(8) +
      sp(9) + "</p:grpSp>";
  std::string page = slide_xml(sp(4) + group + sp(5));
  const std::string t = timing({effect({.preset = 2, .subtype = 8, .spid = "4"}),
                                effect({.preset = 10, .spid = "7", .durs = {"1000"}})});
  // Only the timing element is taken out of the generated slide and spliced in before the page's
  // closing tag, since timing() returns a complete slide of its own.
  page.insert(page.find("</p:sld>"), t.substr(t.find("<p:timing"), t.find("</p:sld>") - t.find("<p:timing")));
  Parts parts{{"ppt/presentation.xml", presentation_xml(1)},
              {"ppt/_rels/presentation.xml.rels", rels_xml({"slides/slide1.xml"})},
              {"ppt/slides/slide1.xml", page}};
  auto deck = read_presentation(pack(parts));
  // Must stop the test on failure, because the lines after it dereference the deck.
  ASSERT_TRUE(deck) << deck.error();
  const std::string& html = deck->slides[0].html;
  // Finds the tag by import id, slide number and shape id, then returns the effect name with its
  // delay and duration. The text starts at data-pptx, so the animation attributes are seen only if
  // they follow it in the same tag. "missing", "none" and "untimed" keep the different failures
  // apart in the test output.
  auto anim_of = [&](const std::string& id) {
    size_t at = html.find("data-pptx=\"" + deck->import_id + "/1/" + id + "\"");
    if (at == std::string::npos) return std::string("missing");
    size_t close = html.find('>', at);
    std::string tag = html.substr(at, close - at);
    size_t a = tag.find("data-od-anim=\"");
    if (a == std::string::npos) return std::string("none");
    // 14 is the length of the attribute name with its equals sign and opening quote.
    std::string name = tag.substr(a + 14, tag.find('"', a + 14) - a - 14);
    size_t d = tag.find("animation-delay: ");
    // Ends at the second semicolon after the delay, which keeps both declarations and drops the
    // final semicolon.
    return name + (d == std::string::npos ? std::string(" untimed") : " " + tag.substr(d, tag.find(';', tag.find(';', d) + 1) - d));
  };
  EXPECT_EQ(anim_of("4"), "fly-in-left animation-delay: 0.00s; animation-duration: 0.50s");
  // Both members take the group's timing: the second click starts after the 500 ms fly-in, hence a
  // delay of 0.50s.
  EXPECT_EQ(anim_of("8"), "fade-in animation-delay: 0.50s; animation-duration: 1.00s");
  EXPECT_EQ(anim_of("9"), "fade-in animation-delay: 0.50s; animation-duration: 1.00s");
  EXPECT_EQ(anim_of("5"), "none");
}

TEST(PptxTiming, TheEntranceTableIsThePagesToo) {
  auto text = ovra::read_whole_file(std::string(OVRA_SOURCE_DIR) + "/tests/shared/entrances.json");
  ASSERT_TRUE(text.ok()) << text.error();
  auto table = ovra::json::parse(*text);
  ASSERT_TRUE(table.ok()) << table.error();
  const auto& rows = (*table)["rows"];
  const auto ours = entrance_effects();
  // The sizes must agree before the loop, which indexes both tables with the same i. The order of
  // the rows therefore matters as well as their content.
  ASSERT_EQ(rows.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    const auto& row = rows[i];
    EXPECT_EQ(row["presetID"].get<uint32_t>(), ours[i].preset_id) << i;
    // A subtype given as text must be "any" and corresponds to an empty optional in the C++ table;
    // otherwise it is a number that must be equal.
    if (row["subtype"].is_string()) {
      EXPECT_EQ(row["subtype"].get<std::string>(), "any") << i;
      EXPECT_FALSE(ours[i].subtype.has_value()) << i;
    } else {
      EXPECT_EQ(std::optional<uint32_t>(row["subtype"].get<uint32_t>()), ours[i].subtype) << i;
    }
    EXPECT_EQ(row["effect"].get<std::string>(), ours[i].effect) << i;
  }
}

}  // namespace
