/*
 * Checks splice_kept_slide, which takes a freshly exported slide and puts back the stored slide's
 * shapes, background, transition and timing where the deck left them unchanged. Stored builds the
 * stored package, Export the new slide with marks in its shape names, index_of ties stored shape
 * ids to deck elements, and keep_of says which elements are unchanged. The helper splice() runs
 * them together and returns what the call wrote: the output parts, the relationships, the notes
 * and the result. Trees are mostly compared as whole strings, so shape order, ids and relationship
 * ids are all pinned at once.
 */
#include "ovra/pptx_keep_write/splice.h"

#include <gtest/gtest.h>

#include "keep_fixture.h"
#include "ovra/pptx_keep_write/shape_marks.h"
#include "ovra/pptx_keep_write/xml_scan.h"

namespace {

using namespace ovra::pptx;
using namespace keep_fixture;

const std::string kDeck = "abcdefghij";

// With id "41" this gives "abcdefghij/1/41#0". The index's member lists hold the same text without
// the "#0", so the two forms must change together.
std::string key(const std::string& id) { return kDeck + "/1/" + id + "#0"; }
// A key as it travels inside a shape's name, between the two marker strings. The expected trees
// hold the names without it, so a splice has to cut it out even of shapes it does not replace.
std::string mark(const std::string& id) { return kE6 + key(id) + kE7; }

// The members are passed as finished XML. Their ids share one number range with the group's own,
// which is why renumbering tests expect a group and its members to take consecutive ids.
std::string group(const std::string& id, const std::string& members) {
  return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + id +
         "\" name=\"Group\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" + members + "</p:grpSp>";
}

const std::string kStoredTitle = text_shape("2", "Title 1", "Old title");
const std::string kStoredPicture = picture("3", "Picture 2", "rId2");
// Member id 42 is the largest id in the stored tree, so whenever this group is carried, the first
// export shape that needs a fresh id gets 43.
const std::string kStoredGroup = group("4", text_shape("41", "A", "a") + text_shape("42", "B", "b"));
const std::string kStoredFooter = text_shape("5", "Footer 4", "footer");
const std::string kStoredTransition = "<p:transition spd=\"slow\"><p:fade/></p:transition>";
// Both targets, the picture and the group, have to be back under their ids for this timing to be
// carried.
const std::string kStoredTiming = timing({effect("entr", "3"), effect("entr", "4")});

// The stored slide: a title (2), a picture (3) by rId2, a group (4) of two,
// a footer the deck shows through its fields, a transition and a timing
// on 3 and 4.
struct Stored {
  // The order of the pieces matters: the expected trees list the carried shapes in this order.
  std::string tree = kStoredTitle + kStoredPicture + kStoredGroup + kStoredFooter;
  std::string after = kStoredTransition + kStoredTiming;
  // Text placed ahead of the shape tree; the background test puts its p:bg here.
  std::string before_tree;
  // The picture's rId2 resolves here. The export uses the same id for a different image, so a
  // carried shape cannot keep the stored id.
  std::vector<PartRel> rels = {{"rId1", type("slideLayout"), "../slideLayouts/slideLayout1.xml", false},
                               {"rId2", type("image"), "../media/image1.png", false}};
  // The bytes differ from the "export picture" that splice() puts under the same name, so a test
  // can tell which image ended up where.
  PartMap extra = {{"ppt/media/image1.png", "stored picture"}};

  // Works on a copy of the extra parts and reads the fields at call time, so a test can change a
  // field and build again from the same object. The slide, its relationships and the content types
  // are written last and win over an extra part of the same name.
  PptxPackage package() const {
    PartMap parts = extra;
    parts["ppt/slides/slide1.xml"] = slide_xml(tree, after, before_tree);
    parts["ppt/slides/_rels/slide1.xml.rels"] = write_rels(rels);
    parts["[Content_Types].xml"] = content_types({{"ppt/slides/slide1.xml", std::string(kSlideType)}});
    return package_from_parts(parts);
  }
};

// The ids in `drawn` are the stored shapes the export draws anew. Stored shapes that are neither
// drawn nor furniture are expected back without any mark, so passing an empty list turns a test's
// shapes into undrawn ones.
Index index_of(std::vector<std::string> drawn = {"2", "3", "4"}) {
  Index index;
  index.deck = kDeck;
  KeptSlide k;
  k.part = "ppt/slides/slide1.xml";
  k.file = "slide-1.html";
  k.drawn = std::move(drawn);
  // Shape 4 stands for two deck elements, 41 and 42, so both must be unchanged before the group
  // can come back.
  k.members = {{"2", {kDeck + "/1/2"}}, {"3", {kDeck + "/1/3"}}, {"4", {kDeck + "/1/41", kDeck + "/1/42"}}};
  // The footer is not in the default drawn list. As furniture it stays out of the result, because
  // the export brings its own footer field.
  k.furniture = {"5"};
  index.slides.push_back(k);
  return index;
}

// Takes bare ids and stores full keys, so "2" becomes "abcdefghij/1/2#0", the same text the marks
// carry. The defaults cover every element in the index's member lists, which makes the plain call
// mean that no drawn shape changed.
SlideKeep keep_of(std::vector<std::string> unchanged = {"2", "3", "41", "42"}) {
  SlideKeep keep;
  keep.index = 0;
  keep.number = 1;
  for (const auto& id : unchanged) keep.unchanged.insert(key(id));
  // With this set to false the export's transition stays and no note is given, as TransitionNotes
  // checks.
  keep.show_props_same = true;
  return keep;
}

// A push where the stored slide has a fade, so finding this text in a result shows whose
// transition it is.
const std::string kExportTransition = "<p:transition><p:push/></p:transition>";

// The export's slide as the page draws the deck slide: every shape from an
// imported element marked, its own footer field unmarked.
struct Export {
  // Shape ids and element ids part ways here: the group arrives as two loose shapes with ids 4 and
  // 5, marked 41 and 42. The ids 4 and 5 also belong to the stored group and footer, so ids alone
  // cannot match the two slides.
  std::string tree = text_shape("2", "Title" + mark("2"), "Old title") + picture("3", "Pic" + mark("3"), "rId2") +
                     text_shape("4", "A" + mark("41"), "a") + text_shape("5", "B" + mark("42"), "b") +
                     text_shape("6", "Footer", "page 1");
  // The effect aims at the unmarked footer, shape 6. When that shape is renumbered, an export
  // timing that survives has to follow it.
  std::string after = kExportTransition + timing({effect("entr", "6")});
  std::string before_tree;
  std::string xml() const { return slide_xml(tree, after, before_tree); }
};

// Same ids and targets as the stored slide's, though image1.png holds other bytes in the output
// package. A carried picture therefore needs both a new relationship id and a new part name.
std::vector<PartRel> export_rels() {
  return {{"rId1", type("slideLayout"), "../slideLayouts/slideLayout1.xml", false},
          {"rId2", type("image"), "../media/image1.png", false}};
}

// The splice changes out, rels and notes in place. The relationships start as the export's, so
// whatever lies past the first two was added by the splice.
struct Spliced {
  OutputPackage out;
  std::vector<PartRel> rels = export_rels();
  std::vector<std::string> notes;
  SpliceResult result;
};

// The empty slide map means that no stored slide has a counterpart in the export, which matters
// for links between slides.
Spliced splice(const Stored& stored, const Export& exported, const SlideKeep& keep, const Index& index = index_of(),
           const SlideMap& slides = {}) {
  Spliced run;
  // The export's own picture took the stored one's name first.
  run.out.parts["ppt/media/image1.png"] = "export picture";
  const PptxPackage package = stored.package();
  run.result = splice_kept_slide(run.out, package, index, keep, exported.xml(), "ppt/slides/slide1.xml", run.rels,
                                 slides, run.notes);
  return run;
}

// The text without the pieces a splice may change.
std::string outside(std::string text) {
  for (const char* name : {"p:spTree", "p:bg", "p:transition", "p:timing"}) {
    while (auto span = element_span(text, name)) text.erase(span->start, span->end - span->start);
  }
  return text;
}

// Gives an empty string when there is no shape tree, so a comparison fails with a readable
// difference instead of reading an empty optional.
std::string tree_of(const std::string& text) {
  auto span = element_span(text, "p:spTree");
  return span ? std::string(span->of(text)) : std::string();
}

// The properties that open the shape tree itself. They take id 1, which is why fresh shape ids
// begin at 2.
std::string header() { return "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>"; }

// Inserts the declarations before the first ">", so the transition must have an opening tag that
// is not self-closing. The order a, r, p is part of the expected text.
std::string fragment_of(const std::string& transition) {
  // The stored transition with the slide root's declarations on it.
  return transition.substr(0, transition.find('>')) + " xmlns:a=\"" + kA + "\" xmlns:r=\"" + kR + "\" xmlns:p=\"" +
         kP + "\"" + transition.substr(transition.find('>'));
}

TEST(Splice, OnlyFieldsChangedPutsEveryDrawnShapeBack) {
  Spliced run = splice(Stored{}, Export{}, keep_of());
  const SpliceResult& r = run.result;
  // Title, picture and group count as one each. The group's members are not counted separately,
  // and the footer is the export's.
  EXPECT_EQ(r.shapes, 3u);
  EXPECT_FALSE(r.lost.has_value());
  EXPECT_TRUE(run.notes.empty());
  const std::string picture_back = picture("3", "Picture 2", "rIdKept1");
  // The footer had id 6 in the export and becomes 43, one past the group's member 42. The picture
  // differs from the stored one just in its relationship id.
  EXPECT_EQ(tree_of(r.xml), "<p:spTree>" + header() + kStoredTitle + picture_back + kStoredGroup +
                                text_shape("43", "Footer", "page 1") + "</p:spTree>");
  EXPECT_EQ(outside(r.xml), outside(Export{}.xml()));
  EXPECT_EQ(r.xml.find(kE6), std::string::npos);
  // The stored transition, then the stored timing behind it.
  EXPECT_NE(r.xml.find("</p:cSld>" + fragment_of(kStoredTransition) + kStoredTiming + "</p:sld>"), std::string::npos)
      << r.xml;
  // One relationship is added, for the picture. The stored slide's layout relationship is not
  // brought along, since the export has its own.
  ASSERT_EQ(run.rels.size(), 3u);
  EXPECT_EQ(run.rels[2], (PartRel{"rIdKept1", type("image"), "../media/image1-2.png", false}));
  // The name image1.png was already taken by the export's picture, so the stored bytes land beside
  // it under a numbered name.
  EXPECT_EQ(run.out.parts.at("ppt/media/image1-2.png"), "stored picture");
}

TEST(Splice, ChangedShapesAreTheExportsWithIds) {
  // Each case drops one element from the unchanged set and gives the whole tree expected, along
  // with whether the stored timing survives.
  struct Case {
    std::string name;
    std::vector<std::string> unchanged;
    std::string tree;
    bool timing_carried;
  } cases[] = {
      // A moved member: the group stays out, both its shapes get fresh ids.
      {"a moved member", {"2", "3", "42"},
       "<p:spTree>" + header() + kStoredTitle + picture("3", "Picture 2", "rIdKept1") + text_shape("4", "A", "a") +
           text_shape("5", "B", "b") + text_shape("6", "Footer", "page 1") + "</p:spTree>",
       false},
      // A moved picture keeps id 3, so the timing still finds it.
      {"a moved picture", {"2", "41", "42"},
       "<p:spTree>" + header() + kStoredTitle + picture("3", "Pic", "rId2") + kStoredGroup +
           text_shape("43", "Footer", "page 1") + "</p:spTree>",
       true},
  };
  for (const Case& c : cases) {
    Spliced run = splice(Stored{}, Export{}, keep_of(c.unchanged));
    EXPECT_EQ(tree_of(run.result.xml), c.tree) << c.name;
    // A timing is either carried or reported as lost; this line and the next check both sides of
    // that.
    EXPECT_EQ(run.result.lost.has_value(), !c.timing_carried) << c.name;
    EXPECT_EQ(run.result.xml.find(kStoredTiming) != std::string::npos, c.timing_carried) << c.name;
  }
}

// An edited title is the export's shape, but still the slide's title; the
// slide number the deck shows through its fields is still the slide's
// number placeholder.
TEST(Splice, ShapesStandingForPlaceholdersKeepThem) {
  // Builds a stored shape whose p:nvPr holds the given placeholder element, the piece that has to
  // move over to the export's shape.
  const auto placeholder = [](const std::string& id, const std::string& name, const std::string& ph) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + id + "\" name=\"" + name +
           "\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr>" + ph +
           "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>x</a:t></a:r></a:p></p:txBody></p:sp>";
  };
  Stored stored;
  stored.tree = placeholder("2", "Title 1", "<p:ph type=\"title\"/>") + kStoredPicture +
                placeholder("5", "Slide Number Placeholder 4", "<p:ph type=\"sldNum\" sz=\"quarter\" idx=\"12\"/>");
  stored.after = "";
  Export exported;
  // The title's key is left out of the unchanged set below, so this new text must win. "Words"
  // stands for nothing stored and shows that a plain shape gets no placeholder.
  exported.tree = text_shape("2", "Title" + mark("2"), "New title") + picture("3", "Pic" + mark("3"), "rId2") +
                  text_shape("6", "Slide Number", "1") + text_shape("7", "Words", "w");
  exported.after = "";
  Index index = index_of({"2", "3"});
  const std::string tree = tree_of(splice(stored, exported, keep_of({"3"}), index).result.xml);
  // The 9 is the length of "<p:nvPr/>". The shape must contain that text, because replace throws
  // when find has returned npos.
  const auto with_ph = [](const std::string& shape, const std::string& ph) {
    std::string out = shape;
    out.replace(out.find("<p:nvPr/>"), 9, "<p:nvPr>" + ph + "</p:nvPr>");
    return out;
  };
  // The stored number placeholder had id 5 but is not carried, so 5 is free: the export's number
  // field takes 4 and "Words" takes 5.
  EXPECT_EQ(tree, "<p:spTree>" + header() + with_ph(text_shape("2", "Title", "New title"), "<p:ph type=\"title\"/>") +
                      picture("3", "Picture 2", "rIdKept1") +
                      with_ph(text_shape("4", "Slide Number", "1"), "<p:ph type=\"sldNum\" sz=\"quarter\" idx=\"12\"/>") +
                      text_shape("5", "Words", "w") + "</p:spTree>");
}

TEST(Splice, ExportIdsComeAfterTheCarriedOnes) {
  Stored stored;
  stored.tree = kStoredTitle + text_shape("5", "Undrawn", "u") + text_shape("9", "Undrawn", "v");
  stored.after = "";
  Index index = index_of({"2"});
  // Shape 5 would otherwise count as furniture and stay out. Cleared, it is an undrawn shape that
  // has to be carried.
  index.slides[0].furniture.clear();
  Export exported;
  exported.tree = text_shape("2", "T" + mark("2"), "Old title") + text_shape("7", "N", "n") +
                  group("8", text_shape("9", "M", "m"));
  exported.after = "";
  Spliced run = splice(stored, exported, keep_of({"2"}), index);
  // Undrawn shapes come first, then the title in the export's place. The largest carried id is 9,
  // so the new ones run 10, 11, 12 in document order, with a group numbered before its member.
  EXPECT_EQ(tree_of(run.result.xml), "<p:spTree>" + header() + text_shape("5", "Undrawn", "u") +
                                         text_shape("9", "Undrawn", "v") + kStoredTitle + text_shape("10", "N", "n") +
                                         group("11", text_shape("12", "M", "m")) + "</p:spTree>");

  // With nothing carried they start at 2.
  stored.tree = "";
  // No key is unchanged and the stored tree is empty, so the title is the export's as well, with
  // its mark removed.
  Spliced none = splice(stored, exported, keep_of({}), index);
  EXPECT_EQ(tree_of(none.result.xml), "<p:spTree>" + header() + text_shape("2", "T", "Old title") +
                                          text_shape("3", "N", "n") + group("4", text_shape("5", "M", "m")) +
                                          "</p:spTree>");

  // Past the largest id there is, the smallest free ones.
  stored.tree = text_shape("18446744073709551615", "Undrawn", "u") + text_shape("3", "Undrawn", "v");
  // The undrawn shape holds 2^64 - 1, so counting on from the largest id is impossible. With 3
  // taken as well, the free ids are handed out as 2, 4, 5 and 6.
  Spliced top = splice(stored, exported, keep_of({}), index);
  EXPECT_EQ(tree_of(top.result.xml), "<p:spTree>" + header() + text_shape("18446744073709551615", "Undrawn", "u") +
                                         text_shape("3", "Undrawn", "v") + text_shape("2", "T", "Old title") +
                                         text_shape("4", "N", "n") + group("5", text_shape("6", "M", "m")) +
                                         "</p:spTree>");
}

TEST(Splice, TheStoredTimingAndTheExports) {
  // The group deleted in the deck while an exit aimed at it: the stored
  // timing is dropped and its effects counted; the export's stays.
  Stored exit_on_group;
  // One entrance and one exit, so the count expected below shows that just the exit is counted.
  exit_on_group.after = kStoredTransition + timing({effect("entr", "3"), effect("exit", "4")});
  Export without_group;
  without_group.tree = text_shape("2", "Title" + mark("2"), "Old title") + picture("3", "Pic" + mark("3"), "rId2");
  without_group.after = kExportTransition + timing({effect("entr", "3")});
  Spliced dropped = splice(exit_on_group, without_group, keep_of({"2", "3"}));
  ASSERT_TRUE(dropped.result.lost.has_value());
  EXPECT_EQ(dropped.result.lost->exits, 1u);
  // The export's timing named its picture 3, which is the stored one now.
  EXPECT_NE(dropped.result.xml.find(timing({effect("entr", "3")})), std::string::npos);

  // Animations edited in the deck: dropped although every target is there.
  SlideKeep edited = keep_of();
  // The shapes are all unchanged here, so this flag alone makes the splice prefer the export's
  // timing.
  edited.anims_changed = true;
  Spliced changed = splice(Stored{}, Export{}, edited);
  ASSERT_TRUE(changed.result.lost.has_value());
  // The loss is reported even with a count of zero, so a caller has to test for the value's
  // presence and not for the number.
  EXPECT_EQ(changed.result.lost->exits, 0u);
  // The export's effect aimed at its footer, shape 6, and must be rewritten to 43 along with that
  // shape.
  EXPECT_NE(changed.result.xml.find(timing({effect("entr", "43")})), std::string::npos) << changed.result.xml;

  // An export timing that names a shape with no place in the result goes.
  Export stray;
  // No export shape has id 77. The edited flag keeps the stored timing out too, so the result must
  // have no timing at all.
  stray.after = kExportTransition + timing({effect("entr", "77")});
  Spliced gone = splice(Stored{}, stray, edited);
  EXPECT_EQ(gone.result.xml.find("<p:timing"), std::string::npos);

  // No stored timing: nothing lost whatever the export's.
  Stored plain;
  plain.after = "";
  EXPECT_FALSE(splice(plain, Export{}, keep_of()).result.lost.has_value());

  // A carried timing goes before the slide's own extension list.
  Stored with_ext;
  with_ext.after = kStoredTiming;
  Export ext;
  // The export has neither transition nor timing here, so there is nothing to replace and the
  // carried timing needs a place found for it.
  ext.after = "<p:extLst><p:ext uri=\"{x}\"/></p:extLst>";
  Spliced placed = splice(with_ext, ext, keep_of());
  EXPECT_NE(placed.result.xml.find("</p:cSld>" + kStoredTiming + "<p:extLst>"), std::string::npos)
      << placed.result.xml;
}

TEST(Splice, TransitionNotes) {
  // The stored transition is tried under different conditions; export_transition_stays is true
  // where it cannot or must not come back. The notes are compared as a whole list, so an
  // unexpected extra note fails too.
  struct Case {
    std::string name;
    std::string stored_after;
    PartMap extra;
    bool show_props_same;
    std::vector<std::string> notes;
    bool export_transition_stays;
  } cases[] = {
      {"media missing",
       "<p:transition><p:sndAc><p:stSnd><p:snd r:embed=\"rId3\" name=\"s\"/></p:stSnd></p:sndAc></p:transition>", {},
       true, {std::string(kTransitionMediaNote)}, true},
      {"an outside sound", "<p:transition><p:sndAc><p:stSnd><p:snd r:embed=\"rId4\"/></p:stSnd></p:sndAc></p:transition>",
       {}, true, {std::string(kTransitionRefsNote)}, true},
      {"mixed block",
       "<mc:AlternateContent xmlns:mc=\"m\"><mc:Choice Requires=\"p14\"><p:transition/><p:x/></mc:Choice>"
       "</mc:AlternateContent>",
       {}, true, {std::string(kMixedTransitionNote)}, true},
      {"show properties changed",
       "<mc:AlternateContent xmlns:mc=\"m\"><mc:Choice Requires=\"p14\"><p:transition/><p:x/></mc:Choice>"
       "</mc:AlternateContent>",
       {}, false, {}, true},
      {"a sound carried", "<p:transition><p:sndAc><p:stSnd><p:snd r:embed=\"rId3\"/></p:stSnd></p:sndAc></p:transition>",
       {{"ppt/media/sound1.wav", "RIFF"}}, true, {}, false},
  };
  for (const Case& c : cases) {
    Stored stored;
    stored.after = c.stored_after;
    // Both relationships exist in each case. What separates "media missing" from "a sound carried"
    // is whether the sound's part is in the package.
    stored.rels.push_back({"rId3", type("audio"), "../media/sound1.wav", false});
    stored.rels.push_back({"rId4", type("audio"), "file:///x.wav", true});
    for (const auto& [n, b] : c.extra) stored.extra[n] = b;
    SlideKeep keep = keep_of();
    keep.show_props_same = c.show_props_same;
    Spliced run = splice(stored, Export{}, keep);
    EXPECT_EQ(run.notes, c.notes) << c.name;
    EXPECT_EQ(run.result.xml.find(kExportTransition) != std::string::npos, c.export_transition_stays) << c.name;
    if (!c.export_transition_stays) {
      // The carried picture already holds rIdKept1, so the sound gets the next id, both in the XML
      // and as the last relationship added.
      EXPECT_NE(run.result.xml.find("r:embed=\"rIdKept2\""), std::string::npos) << run.result.xml;
      EXPECT_EQ(run.rels.back(), (PartRel{"rIdKept2", type("audio"), "../media/sound1.wav", false}));
    }
  }
}

TEST(Splice, LinksThatGetNoRelationshipNameNoneOfTheSlides) {
  // A stored shape (undrawn) linking to a slide that is not exported, and
  // one with an outside link.
  Stored stored;
  // This link uses rId2, an id that also exists in the export's relationships but names its
  // picture there.
  const std::string linked =
      "<p:sp><p:nvSpPr><p:cNvPr id=\"7\" name=\"L\"><a:hlinkClick r:id=\"rId2\" action=\"ppaction://hlinksldjump\"/>"
      "</p:cNvPr><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>";
  const std::string outside_link =
      "<p:sp><p:nvSpPr><p:cNvPr id=\"8\" name=\"W\"><a:hlinkClick r:id=\"rId6\"/></p:cNvPr><p:cNvSpPr/><p:nvPr/>"
      "</p:nvSpPr><p:spPr/></p:sp>";
  stored.tree = linked + outside_link;
  stored.after = "";
  stored.rels = {{"rId2", type("slide"), "slide2.xml", false}, {"rId6", type("hyperlink"), "https://x.org/", true}};
  Export exported;
  exported.tree = text_shape("2", "N", "n");
  exported.after = "";
  // Nothing is drawn, so both stored shapes are carried as undrawn ones. The outside link comes
  // second in the tree yet gets rIdKept1; the slide link has no target to name and gets the id
  // after it.
  Spliced run = splice(stored, exported, keep_of({}), index_of({}));
  // rId2 would name the export's picture; the link takes an id of its own.
  const std::string tree = tree_of(run.result.xml);
  EXPECT_EQ(tree.find("r:id=\"rId2\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("r:id=\"rIdKept2\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("r:id=\"rIdKept1\""), std::string::npos) << tree;
  // Two relationships from the export and one for the outside link; rIdKept2 appears in the tree
  // but has no entry here.
  ASSERT_EQ(run.rels.size(), 3u);
  EXPECT_EQ(run.rels[2], (PartRel{"rIdKept1", type("hyperlink"), "https://x.org/", true}));

  // Exported, the slide is pointed at under a new id.
  Spliced mapped = splice(stored, exported, keep_of({}), index_of({}), {{"ppt/slides/slide2.xml", "ppt/slides/slide5.xml"}});
  ASSERT_EQ(mapped.rels.size(), 4u);
  EXPECT_EQ(mapped.rels[2], (PartRel{"rIdKept1", type("slide"), "slide5.xml", false}));
}

TEST(Splice, StoredShapesThatAreUnsafeOrNameMissingPartsStayOut) {
  // A jump button names no relationship (an empty id, as PowerPoint writes
  // it): it comes back; a program's and a missing picture's do not.
  const std::string jump =
      "<p:sp><p:nvSpPr><p:cNvPr id=\"9\" name=\"J\"><a:hlinkClick r:id=\"\" "
      "action=\"ppaction://hlinkshowjump?jump=nextslide\"/></p:cNvPr></p:nvSpPr></p:sp>";
  Stored stored;
  // Its relationship id is empty just as the jump button's is, so the action text is what sets the
  // two apart.
  stored.tree = "<p:sp><p:nvSpPr><p:cNvPr id=\"7\" name=\"R\"><a:hlinkClick r:id=\"\" action=\"ppaction://program\"/>"
                "</p:cNvPr></p:nvSpPr></p:sp>" +
                picture("8", "Missing", "rId9") + jump;
  stored.after = "";
  Export exported;
  exported.tree = "";
  exported.after = "";
  Spliced run = splice(stored, exported, keep_of({}), index_of({}));
  // One note in all: the program action is reported, while the picture without a relationship is
  // left out silently.
  EXPECT_EQ(run.notes, (std::vector<std::string>{"an action that runs a program or opens a file"}));
  EXPECT_EQ(tree_of(run.result.xml), "<p:spTree>" + header() + jump + "</p:spTree>");
}

TEST(Splice, TheBackground) {
  Stored stored;
  const std::string bg = "<p:bg><p:bgPr><a:blipFill><a:blip r:embed=\"rId2\"/></a:blipFill></p:bgPr></p:bg>";
  stored.before_tree = bg;
  stored.tree = "";
  stored.after = "";
  Export exported;
  exported.before_tree = "<p:bg><p:bgPr><a:solidFill/></p:bgPr></p:bg>";
  // The export draws the deck's background as an ordinary picture shape with a mark of its own.
  // When the stored background comes back this shape has to go, or it would cover it.
  exported.tree = picture("2", "Background" + kE6 + kDeck + "/1/bg#0" + kE7, "rId2") + text_shape("3", "N", "n");
  exported.after = "";
  SlideKeep keep = keep_of({});
  // The background has its own key beside the elements' keys, and it is the one thing unchanged in
  // this test.
  keep.unchanged.insert(kDeck + "/1/bg#0");
  Spliced run = splice(stored, exported, keep, index_of({}));
  EXPECT_NE(run.result.xml.find("<p:cSld><p:bg><p:bgPr><a:blipFill><a:blip r:embed=\"rIdKept1\"/></a:blipFill>"
                                "</p:bgPr></p:bg><p:spTree>"),
            std::string::npos)
      << run.result.xml;
  // The background picture's id 2 is free again, so N moves from 3 to 2.
  EXPECT_EQ(tree_of(run.result.xml), "<p:spTree>" + header() + text_shape("2", "N", "n") + "</p:spTree>");

  // Without a stored background the result has none.
  stored.before_tree = "";
  // The key is still unchanged, so the stored slide decides: its lack of a background also removes
  // the export's solid fill.
  Spliced none = splice(stored, exported, keep, index_of({}));
  EXPECT_EQ(none.result.xml.find("<p:bg>"), std::string::npos);
}

TEST(Splice, AnExportSlideWithoutATree) {
  // Calls splice_kept_slide directly because the helper puts a picture into the output first, and
  // the last check needs the parts to start empty.
  OutputPackage out;
  std::vector<PartRel> rels = export_rels();
  std::vector<std::string> notes;
  const PptxPackage stored = Stored{}.package();
  // The mark sits in the slide's name here, so cutting marks out must reach beyond shape names and
  // work without a tree.
  const std::string xml = "<p:sld><p:cSld name=\"" + mark("2") + "\"/></p:sld>";
  auto r = splice_kept_slide(out, stored, index_of(), keep_of(), xml, "ppt/slides/slide1.xml", rels, {}, notes);
  EXPECT_EQ(r.xml, "<p:sld><p:cSld name=\"\"/></p:sld>");
  EXPECT_EQ(r.shapes, 0u);
  // With no tree the timing's targets have no place, so the stored timing counts as lost, and
  // neither relationships nor media may be added for shapes that were never put back.
  ASSERT_TRUE(r.lost.has_value());
  EXPECT_EQ(rels.size(), 2u);
  EXPECT_TRUE(out.parts.empty());
}

}  // namespace
