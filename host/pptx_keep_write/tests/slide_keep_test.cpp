/*
 * Checks how an exported slide is matched with the slide stored at import, and what is then taken
 * over from the stored package. The Fixture builds an index, the slide HTML and the stored parts
 * from the same strings, so a slide passed in untouched matches its record. Most tests change one
 * thing and call keep_slide_step, which pairs the slide by file name, lists its unchanged shapes
 * and says why it can't be kept whole. The set of paired slides is carried from call to call, so
 * the order of calls matters. The last tests cover cutting out transitions and copying whole
 * slides with the parts they reach.
 */
#include "ovra/pptx_keep_write/slide_keep.h"

#include <gtest/gtest.h>

#include "keep_fixture.h"
#include "ovra/pptx_keep/slide_html.h"

namespace {

using namespace ovra::pptx;
using namespace keep_fixture;

// The same string has to stand in index.deck and in each data-pptx value that element() writes.
const std::string kDeck = "abcdefghij";

std::string html(const std::string& body) {
  return "<!DOCTYPE html><html><head><title>s</title></head><body><section class=\"slide\">" + body +
         "</section></body></html>";
}

// element(1, 2, "one") gives data-pptx="abcdefghij/1/2". The keys expected in unchanged are this
// value with "#0" added.
std::string element(int slide, int shape, const std::string& text) {
  return "<div data-pptx=\"" + kDeck + "/" + std::to_string(slide) + "/" + std::to_string(shape) + "\">" + text +
         "</div>";
}

// Three imported slides, as the index keeps them right after the import.
struct Fixture {
  std::vector<std::string> htmls = {html(element(1, 2, "one") + element(1, 4, "four")), html(element(2, 2, "two")),
                                    html(element(3, 4, "three"))};
  Index index;
  PartMap parts;

  // Each record is derived from the same HTML that input() later hands in. If the two came from
  // different strings, every slide would look edited and the tests would fail for the wrong
  // reason.
  Fixture() {
    index.deck = kDeck;
    index.fields = "null-fields";
    for (size_t i = 0; i < htmls.size(); ++i) {
      KeptSlide k;
      // Part and file names count from 1 while the index counts from 0, so i = 0 gives slide1.xml,
      // slide-1.html and props0.
      k.part = "ppt/slides/slide" + std::to_string(i + 1) + ".xml";
      k.file = "slide-" + std::to_string(i + 1) + ".html";
      k.body = slide_body_text(htmls[i]);
      k.props = "props" + std::to_string(i);
      index.slides.push_back(k);
      // The shapes of all slides share one map, so a lookup there does not tell which slide a
      // shape came from; only the slide number within the id does.
      for (const auto& [id, print] : shapes_by_pptx_id(htmls[i])) index.shapes[id] = print;
      // The picture refers to rId2, which the relationships written next define. Without that
      // entry a slide would count as unresolved.
      parts[k.part] = slide_xml(picture("3", "P", "rId2"));
      parts[rels_part_name(k.part)] =
          write_rels({{"rId1", type("slideLayout"), "../slideLayouts/slideLayout1.xml", false},
                      {"rId2", type("image"), "../media/image1.png", false}});
    }
  }

  SlideInput input(size_t i) const {
    return {index.slides[i].file, htmls[i], index.slides[i].props, index.slides[i].show_props};
  }
  // The package is built from the parts as they are at the time of the call, so a test must edit
  // parts before calling this.
  PptxPackage stored() const { return package_from_parts(parts); }
};

TEST(KeepDecision, AnUntouchedSlideGoesWhole) {
  Fixture f;
  std::unordered_set<size_t> paired;
  SlideKeep k = keep_slide_step(f.input(0), f.index, paired, f.stored(), f.index.fields);
  // index is the position in index.slides and number is the slide's count from 1, so the first
  // slide has 0 and 1.
  EXPECT_EQ(k.index, 0u);
  EXPECT_EQ(k.number, 1u);
  EXPECT_TRUE(k.whole);
  EXPECT_FALSE(k.anims_changed);
  // No show properties were recorded, so there is nothing to be the same as. That does not stop
  // the slide from going whole.
  EXPECT_FALSE(k.show_props_same);
  EXPECT_EQ(k.unchanged, (std::unordered_set<std::string>{kDeck + "/1/2#0", kDeck + "/1/4#0"}));
}

// Each row starts from an untouched slide 1 and makes one kind of change, so the reported reason
// can come only from that change. Except for the unknown file, the slide is still paired: not
// going whole and not being paired are separate results.
TEST(KeepDecision, WhatKeepsASlideFromGoingWhole) {
  struct Case {
    std::string name;
    std::function<void(Fixture&, SlideInput&, std::string& fields)> change;
    bool paired;
    NotWhole why;
  };
  // The sound refers to rId7, which its row defines as an external relationship. It therefore
  // resolves, and the expected reason is the transition rather than an unresolved reference.
  const std::string external_sound =
      "<p:transition><p:sndAc><p:stSnd><p:snd r:embed=\"rId7\" name=\"s\"/></p:stSnd></p:sndAc></p:transition>";
  std::vector<Case> cases = {
      {"nothing changed", [](Fixture&, SlideInput&, std::string&) {}, true, NotWhole::none},
      {"the deck's fields", [](Fixture&, SlideInput&, std::string& fields) { fields = "other"; }, true, NotWhole::fields},
      {"the slide's properties", [](Fixture&, SlideInput& in, std::string&) { in.props = "x"; }, true, NotWhole::properties},
      {"its body", [](Fixture&, SlideInput& in, std::string&) { in.html = html(element(1, 2, "one!")); }, true,
       NotWhole::edited},
      {"an empty stored body", [](Fixture& f, SlideInput&, std::string&) { f.index.slides[0].body = ""; }, true,
       NotWhole::unrecorded},
      {"show properties stored and changed",
       [](Fixture& f, SlideInput& in, std::string&) {
         // Both sides are set because the rule compares a stored value with the one passed in.
         f.index.slides[0].show_props = "a";
         in.show_props = "b";
       },
       true, NotWhole::timing},
      {"a reference without a relationship",
       [](Fixture& f, SlideInput&, std::string&) { f.parts["ppt/slides/slide1.xml"] = slide_xml(picture("3", "P", "rId9")); },
       true, NotWhole::unresolved},
      {"an empty reference, as PowerPoint writes on a jump button",
       [](Fixture& f, SlideInput&, std::string&) {
         // The jump button's empty r:id stands beside a picture that resolves. The slide must
         // still go whole, which shows that an empty reference is not treated as an unresolved
         // one.
         f.parts["ppt/slides/slide1.xml"] = slide_xml(
             "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"x\"><a:hlinkClick r:id=\"\" "
             "action=\"ppaction://hlinkshowjump?jump=nextslide\"/></p:cNvPr></p:nvSpPr></p:sp>" + picture("3", "P", "rId2"));
       },
       true, NotWhole::none},
      {"an outside transition sound",
       [&](Fixture& f, SlideInput&, std::string&) {
         f.parts["ppt/slides/slide1.xml"] = slide_xml("", external_sound);
         f.parts["ppt/slides/_rels/slide1.xml.rels"] =
             write_rels({{"rId7", type("audio"), "file:///s.wav", true}});
       },
       true, NotWhole::transition},
      {"a stored part refused", [](Fixture& f, SlideInput&, std::string&) { f.parts.erase("ppt/slides/slide1.xml"); },
       true, NotWhole::not_kept},
      {"a stored part that runs a program",
       [](Fixture& f, SlideInput&, std::string&) {
         // rId2 is defined in the fixture's relationships, so the link itself resolves and the
         // refusal comes from the action alone.
         f.parts["ppt/slides/slide1.xml"] =
             slide_xml("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"x\"><a:hlinkClick r:id=\"rId2\" "
                       "action=\"ppaction://program\"/></p:cNvPr></p:nvSpPr></p:sp>");
       },
       true, NotWhole::refused},
      {"a file the index does not know", [](Fixture&, SlideInput& in, std::string&) { in.file = "new.html"; }, false,
       NotWhole::added},
  };
  for (const Case& c : cases) {
    // A new fixture for each row keeps one row's edits out of the next.
    Fixture f;
    // The input is taken before the change, so a row that edits f.index alters only the stored
    // side of the comparison.
    SlideInput in = f.input(0);
    std::string fields = f.index.fields;
    c.change(f, in, fields);
    std::unordered_set<size_t> paired;
    // The stored package is built here, after the change, so that edits to the parts are seen.
    SlideKeep k = keep_slide_step(in, f.index, paired, f.stored(), fields);
    EXPECT_EQ(k.index.has_value(), c.paired) << c.name;
    EXPECT_EQ(k.whole, c.why == NotWhole::none) << c.name;
    // Comparing the codes makes a failure print a word such as "repeated" instead of a bare enum
    // value.
    EXPECT_EQ(not_whole_code(k.why), not_whole_code(c.why)) << c.name;
    EXPECT_EQ(k.note, c.why == NotWhole::refused ? "an action that runs a program or opens a file" : "") << c.name;
  }
}

TEST(KeepDecision, PairingAndShapesAsImported) {
  Fixture f;
  std::unordered_set<size_t> paired;
  auto stored = f.stored();
  // Slide 1 twice: the second is new.
  EXPECT_EQ(keep_slide_step(f.input(0), f.index, paired, stored, f.index.fields).index, 0u);
  // The same set is passed again, so stored slide 1 is already taken. The repeat gets no index and
  // no unchanged shapes, although its HTML is identical.
  SlideKeep again = keep_slide_step(f.input(0), f.index, paired, stored, f.index.fields);
  EXPECT_FALSE(again.index.has_value());
  EXPECT_TRUE(again.unchanged.empty());
  EXPECT_FALSE(again.whole);
  EXPECT_EQ(not_whole_code(again.why), "repeated");

  // A file two stored slides name: only the lower one is ever paired.
  Fixture twice;
  // Stored slides 2 and 3 now both name slide-2.html. The first call takes index 1, and the second
  // must not fall through to index 2.
  twice.index.slides[2].file = twice.index.slides[1].file;
  std::unordered_set<size_t> p2;
  EXPECT_EQ(keep_slide_step(twice.input(1), twice.index, p2, twice.stored(), twice.index.fields).index, 1u);
  EXPECT_FALSE(keep_slide_step(twice.input(1), twice.index, p2, twice.stored(), twice.index.fields).index.has_value());

  // The first occurrence only, and only ids of the slide's own import.
  SlideInput in = f.input(0);
  // Only the first 1/4 counts. The second repeats an id already seen, 3/4 belongs to another
  // slide, and 1/2 has new text.
  in.html = html(element(1, 4, "four") + element(1, 4, "four") + element(3, 4, "three") + element(1, 2, "changed"));
  std::unordered_set<size_t> p3;
  SlideKeep k = keep_slide_step(in, f.index, p3, stored, f.index.fields);
  EXPECT_EQ(k.unchanged, (std::unordered_set<std::string>{kDeck + "/1/4#0"}));
  SlideInput copied = f.input(0);
  // The first 1/4 has changed, and the later one that still reads "four" must not stand in for it.
  copied.html = html(element(1, 4, "x") + element(1, 4, "four"));
  std::unordered_set<size_t> p4;
  EXPECT_TRUE(keep_slide_step(copied, f.index, p4, stored, f.index.fields).unchanged.empty());

  // A shape copied onto slide 3 from slide 1 never counts there.
  SlideInput third = f.input(2);
  // The copied shape has the same text as its record in the shared map, so only the slide number
  // in its id keeps it out.
  third.html = html(element(3, 4, "three") + element(1, 2, "one"));
  std::unordered_set<size_t> p5;
  EXPECT_EQ(keep_slide_step(third, f.index, p5, stored, f.index.fields).unchanged,
            (std::unordered_set<std::string>{kDeck + "/3/4#0"}));
}

TEST(KeepDecision, AnimationsAndShowProperties) {
  Fixture f;
  auto stored = f.stored();
  SlideInput in = f.input(0);
  // The text is the same as at import; only an animation attribute is added to shape 1/2.
  in.html = html("<div data-pptx=\"" + kDeck + "/1/2\" data-od-anim=\"fade\">one</div>");
  std::unordered_set<size_t> p1;
  // No animations have been recorded for this slide yet, so the new attribute is not reported as a
  // change.
  EXPECT_FALSE(keep_slide_step(in, f.index, p1, stored, f.index.fields).anims_changed);
  // With the imported slide's animations recorded, the same input now differs, while the untouched
  // slide does not.
  f.index.slides[0].anims = slide_anims_text(f.htmls[0]);
  std::unordered_set<size_t> p2;
  EXPECT_TRUE(keep_slide_step(in, f.index, p2, stored, f.index.fields).anims_changed);
  std::unordered_set<size_t> p3;
  EXPECT_FALSE(keep_slide_step(f.input(0), f.index, p3, stored, f.index.fields).anims_changed);

  f.index.slides[0].show_props = "shown";
  SlideInput same = f.input(0);
  std::unordered_set<size_t> p4;
  SlideKeep k = keep_slide_step(same, f.index, p4, stored, f.index.fields);
  EXPECT_TRUE(k.show_props_same);
  EXPECT_TRUE(k.whole);
}

TEST(KeepDecision, Transitions) {
  // A compatibility block is accepted when its choice holds just the transition. The span then
  // covers the whole block, not the inner transition, so the choice and its fallback stay
  // together.
  const std::string block_ok =
      "<mc:AlternateContent xmlns:mc=\"m\"><mc:Choice Requires=\"p14\"><p:transition spd=\"slow\"/></mc:Choice>"
      "<mc:Fallback/></mc:AlternateContent>";
  struct Case {
    std::string name;
    std::string after;
    std::optional<std::string> span;
  } cases[] = {
      {"plain", "<p:transition spd=\"fast\"><p:fade/></p:transition>", "<p:transition spd=\"fast\"><p:fade/></p:transition>"},
      {"a compatibility block", block_ok, block_ok},
      {"a choice without children",
       "<mc:AlternateContent xmlns:mc=\"m\"><mc:Choice Requires=\"p14\"/><mc:Fallback><p:transition/></mc:Fallback>"
       "</mc:AlternateContent>",
       std::nullopt},
      {"other content in the block",
       "<mc:AlternateContent xmlns:mc=\"m\"><mc:Choice Requires=\"p14\"><p:transition/><p:timing/></mc:Choice>"
       "</mc:AlternateContent>",
       std::nullopt},
      {"none", "", std::nullopt},
  };
  for (const Case& c : cases) {
    // The row's markup is placed in a full slide, and the span must cut exactly that markup out
    // again. A choice that is empty or also holds timing gives no span, since taking the block
    // would lose or carry along something else.
    const std::string slide = slide_xml("", c.after);
    auto span = transition_span(slide);
    std::optional<std::string> got;
    if (span) got = std::string(span->of(slide));
    EXPECT_EQ(got, c.span) << c.name;
  }
  // The root has a namespace for p, an mc:Ignorable list and an unrelated attribute, to show which
  // of them the fragment takes along.
  const std::string slide =
      "<?xml version=\"1.0\"?><p:sld xmlns:p=\"" + kP + "\" xmlns:mc=\"m\" mc:Ignorable=\"p14\" other=\"1\">" +
      "<p:cSld/>" + block_ok + "</p:sld>";
  // The fragment must stand alone outside its slide, so the p namespace and mc:Ignorable move onto
  // the block. xmlns:mc is already there and isn't written twice, and other="1" is left behind.
  EXPECT_EQ(transition_fragment(slide),
            "<mc:AlternateContent xmlns:mc=\"m\" xmlns:p=\"" + kP +
                "\" mc:Ignorable=\"p14\"><mc:Choice Requires=\"p14\"><p:transition spd=\"slow\"/></mc:Choice>"
                "<mc:Fallback/></mc:AlternateContent>");
  EXPECT_EQ(transition_fragment("<!DOCTYPE x><p:sld><p:transition/></p:sld>"), std::nullopt);
}

TEST(KeepDecision, WholeSlidesCarryWhatTheyReach) {
  // Slide 1 reaches a layout, comments, slide 2 and an image. Its image already uses the id
  // rIdOvra1, so a relationship added later needs another number.
  PartMap parts = {
      {"[Content_Types].xml", content_types({{"ppt/slides/slide1.xml", std::string(kSlideType)}})},
      {"ppt/slides/slide1.xml", "<one/>"},
      {"ppt/slides/slide2.xml", "<two/>"},
      {"ppt/slides/_rels/slide1.xml.rels",
       write_rels({{"rId1", type("slideLayout"), "../slideLayouts/slideLayout1.xml", false},
                   {"rId2", type("comments"), "../comments/comment1.xml", false},
                   {"rId3", type("slide"), "slide2.xml", false},
                   {"rIdOvra1", type("image"), "../media/image1.png", false}})},
      {"ppt/slides/_rels/slide2.xml.rels",
       write_rels({{"rId1", type("slideLayout"), "../slideLayouts/slideLayout1.xml", false}})},
      {"ppt/slideLayouts/slideLayout1.xml", "<layout/>"},
      {"ppt/comments/comment1.xml", "<stored comments/>"},
      {"ppt/media/image1.png", "png"},
  };
  // The export has a comments part under the same name as the stored one but with different
  // content, so the result shows which of the two was taken.
  PartMap export_parts = {
      {"ppt/slides/slide1.xml", "<e1/>"},
      {"ppt/slides/_rels/slide1.xml.rels", write_rels({{"rId5", type("comments"), "../comments/comment1.xml", false}})},
      {"ppt/comments/comment1.xml", "<export comments/>"},
  };
  const PptxPackage stored = package_from_parts(parts);
  const PptxPackage exported = package_from_parts(export_parts);
  KeptSlide one{"ppt/slides/slide1.xml", "slide-1.html"};
  KeptSlide two{"ppt/slides/slide2.xml", "slide-2.html"};
  SlideMap stored_map{{"ppt/slides/slide1.xml", "ppt/slides/slide1.xml"}, {"ppt/slides/slide2.xml", "ppt/slides/slide2.xml"}};
  SlideMap export_map{{"ppt/slides/slide1.xml", "ppt/slides/slide1.xml"}};
  OutputPackage out;
  // Both calls write to the same output, which lets the second slide reuse the layout that the
  // first one brought.
  carry_whole_slide(out, stored, exported, one, "ppt/slides/slide1.xml", "ppt/slides/slide1.xml", stored_map, export_map);
  // The export has no slide9.xml, so this slide finds no exported comments and keeps just its
  // layout relationship.
  carry_whole_slide(out, stored, exported, two, "ppt/slides/slide2.xml", "ppt/slides/slide9.xml", stored_map, export_map);
  EXPECT_EQ(out.parts.at("ppt/slides/slide1.xml"), "<one/>");
  EXPECT_EQ(out.overrides.at("ppt/slides/slide1.xml"), kSlideType);
  // The stored comments relationship rId2 is gone and the exported one is added at the end. It
  // becomes rIdOvra2 because rIdOvra1 is taken, while the other ids stay as they were, since the
  // slide's XML refers to them.
  EXPECT_EQ(*scan_rels(out.parts.at("ppt/slides/_rels/slide1.xml.rels")),
            (std::vector<PartRel>{{"rId1", type("slideLayout"), "../slideLayouts/slideLayout1.xml", false},
                                  {"rId3", type("slide"), "slide2.xml", false},
                                  {"rIdOvra1", type("image"), "../media/image1.png", false},
                                  {"rIdOvra2", type("comments"), "../comments/comment1.xml", false}}));
  EXPECT_EQ(out.parts.at("ppt/comments/comment1.xml"), "<export comments/>");
  EXPECT_EQ(*scan_rels(out.parts.at("ppt/slides/_rels/slide2.xml.rels")),
            (std::vector<PartRel>{{"rId1", type("slideLayout"), "../slideLayouts/slideLayout1.xml", false}}));
  // Counting by the start of the name also catches a second copy stored under a longer name, so 1
  // means the two slides share one layout.
  size_t layouts = 0;
  for (const auto& [name, bytes] : out.parts) layouts += name.starts_with("ppt/slideLayouts/slideLayout1") ? 1 : 0;
  EXPECT_EQ(layouts, 1u);
}

}  // namespace
