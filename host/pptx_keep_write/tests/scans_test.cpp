/*
 * Checks the text scanners that the slide writer rests on, mostly as tables of small inputs with
 * the exact expected result. The XmlScan cases find elements, children, start tags and attributes
 * as offsets or slices of the original string. The ShapeMarks cases read shape ids, take marks out
 * of names and drop references to absent shapes. The RelRefs cases list, rename or remove
 * relationship references, first by plain text matching and then by a rewrite that understands
 * namespaces. No state is shared between tests, and a malformed input is expected to give an empty
 * result.
 */
#include <gtest/gtest.h>

#include "ovra/pptx_keep_write/rel_refs.h"
#include "ovra/pptx_keep_write/shape_marks.h"
#include "ovra/pptx_keep_write/xml_scan.h"

namespace {

using namespace ovra::pptx;

// These are the UTF-8 bytes of U+E006 and U+E007, two private-use characters. E6 opens a mark and
// E7 closes it, and both share their first two bytes with neighbours such as U+E000.
const std::string E6 = "\xEE\x80\x86";
const std::string E7 = "\xEE\x80\x87";

// The result is the offset of the "<" of the matching end tag, counted from the start of the text,
// not from the element. In the first row <a> takes 0 to 2 and <b/> takes 3 to 6, so </a> is at 7.
// A self-closed element has no end tag and gives nullopt, as does any wrong nesting inside it.
TEST(XmlScan, ElementCloseFindsTheEndTagOfTheElementAsked) {
  struct Case {
    std::string text;
    size_t start;
    std::optional<size_t> close;
  } cases[] = {
      {"<a><b/></a>", 0, 7},
      {"<a/>", 0, std::nullopt},
      {"<a><b></c></a>", 0, std::nullopt},
      {"x<a>t<!--c--><b>z</b></a>", 1, 21},
      {"<a><b>", 0, std::nullopt},
      {"<r><a></a><a></a></r>", 3, 6},
      {"</a>", 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(element_close(c.text, c.start), c.close) << c.text;
}

// The name must end where the tag name ends: asking for p:ext must pass over <p:extLst>, which
// merely begins with it. A space before the ">" still counts as the same name.
TEST(XmlScan, ElementSpanTakesOnlyTheExactName) {
  struct Case {
    std::string text;
    std::string name;
    std::optional<std::string> found;
  } cases[] = {
      {"<p:extLst><p:ext uri=\"u\"/></p:extLst>", "p:ext", "<p:ext uri=\"u\"/>"},
      {"<p:extLst></p:extLst>", "p:ext", std::nullopt},
      {"<p:sldIdLst/>", "p:sldIdLst", "<p:sldIdLst/>"},
      {"<p:sldIdLst ><p:sldId/></p:sldIdLst>", "p:sldIdLst", "<p:sldIdLst ><p:sldId/></p:sldIdLst>"},
      // Only the first is tried.
      {"<p:a><b></p:a><p:a></p:a>", "p:a", std::nullopt},
      {"<p:a", "p:a", std::nullopt},
      {"<x:a></x:a>", "p:a", std::nullopt},
  };
  for (const Case& c : cases) {
    auto span = element_span(c.text, c.name);
    std::optional<std::string> got;
    // A span holds a position rather than text, so it has to be applied to the same string that
    // was searched.
    if (span) got = std::string(span->of(c.text));
    EXPECT_EQ(got, c.found) << c.text;
  }
}

// Text and spaces between children are skipped, and <z/> is not listed by itself because it lies
// inside the span of <y>.
TEST(XmlScan, ChildSpansAreTheDirectChildren) {
  const std::string text = "<r> <x/>text<y><z/></y></r>";
  auto spans = child_spans(text, 0);
  // This has to stop the test on failure, since the next lines index into the spans.
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].of(text), "<x/>");
  EXPECT_EQ(spans[1].of(text), "<y><z/></y>");
  EXPECT_TRUE(child_spans("<r>text</r>", 0).empty());
  EXPECT_TRUE(child_spans("<r/>", 0).empty());
}

// Matching goes by local name with whatever prefix, but still by the whole name: sldId finds two
// tags here and does not count sldIdLst.
TEST(XmlScan, StartTagsAndLocalNamesAreTextual) {
  const std::string list = "<p:sldIdLst><p:sldId id=\"256\" r:id=\"a\"/><p:sldId id=\"257\" r:id=\"b\"/></p:sldIdLst>";
  EXPECT_EQ(start_tags(list, "sldId").size(), 2u);
  ASSERT_EQ(start_tags(list, "sldIdLst").size(), 1u);
  EXPECT_EQ(start_tags(list, "sldIdLst")[0], "<p:sldIdLst>");
  // The scan does not know about comments, so a tag written inside one is counted like any other.
  EXPECT_EQ(start_tags("<!-- a > <p:sldId/> -->", "sldId").size(), 1u);
  // The second tag never reaches its ">", so only the first is counted.
  EXPECT_EQ(start_tags("<a:sldId/><p:sldId", "sldId").size(), 1u);
  // The part after the last colon wins, so "a:b:sldId" gives "sldId". An end tag gives an empty
  // name, which keeps it from being taken for a start tag.
  struct Case {
    std::string tag;
    std::string local;
  } names[] = {{"<p:sp>", "sp"}, {"<p:sp/>", "sp"}, {"p:cNvPr id=\"2\"", "cNvPr"}, {"</p:sp>", ""},
               {"<a:b:sldId x>", "sldId"}, {"<sldId>", "sldId"}};
  for (const Case& c : names) EXPECT_EQ(local_name(c.tag), c.local) << c.tag;
}

// Entities are decoded in one pass: "&amp;lt;" becomes "&lt;" and must not go on to become "<". An
// attribute is recognised only after a space, so neither a tab nor the tail of a longer name such
// as xcx matches. An unclosed double quote gives nullopt instead of letting the scan pick up the
// later v='x'.
TEST(XmlScan, TagAttributesDecodeOnce) {
  struct Case {
    std::string tag;
    std::string name;
    std::optional<std::string> value;
  } cases[] = {
      {"<p:sldSz cx=\"9144000\" cy=\"6858000\"/>", "cx", "9144000"},
      {"<p:sldSz cx='9144000' cy='6858000'/>", "cy", "6858000"},
      {"<p:sldSz cx=\"9144000\"/>", "type", std::nullopt},
      {"<a v=\"&amp;lt;\"/>", "v", "&lt;"},
      {"<a v=\"&quot;&apos;&gt;\"/>", "v", "\"'>"},
      {"<a v=\"open v='x'/>", "v", std::nullopt},
      {"<a\tv=\"x\"/>", "v", std::nullopt},
      {"<a xcx=\"1\"/>", "cx", std::nullopt},
      {"<a r:id=\"rId1\"/>", "r:id", "rId1"},
  };
  for (const Case& c : cases) EXPECT_EQ(tag_attr(c.tag, c.name), c.value) << c.tag;
}

// One leading plus and leading zeros are accepted; a minus, spaces, hex or an empty string are
// not. The largest accepted value is 2^64 - 1, and one more must be refused rather than wrap round
// to 0.
TEST(ShapeMarks, TheNumberRule) {
  struct Case {
    std::string text;
    std::optional<uint64_t> id;
  } cases[] = {{"+7", 7},   {"7", 7},          {"-7", std::nullopt},
               {"7 ", std::nullopt},  {"0x7", std::nullopt}, {"", std::nullopt},
               {"+", std::nullopt},   {"18446744073709551616", std::nullopt},
               {"18446744073709551615", UINT64_MAX},         {"0012", 12}};
  for (const Case& c : cases) EXPECT_EQ(parse_shape_id(c.text), c.id) << c.text;
}

TEST(ShapeMarks, ShapeEntriesTakeTheFirstNumericId) {
  auto entry = shape_entry("<p:sp><p:nvSpPr><p:cNvPr id=\"0012\" name=\"a\"/></p:nvSpPr></p:sp>");
  ASSERT_TRUE(entry.has_value());
  // The id is kept as the parsed number written out again, so "0012" and "12" name the same shape.
  EXPECT_EQ(entry->id, "12");
  // Four direct children, of which only the group gives an entry. Shape 5 is nested in the group,
  // the connector has no id, and the tree's own properties carry id 1 but are not a shape.
  const std::string tree =
      "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/></p:nvGrpSpPr><p:grpSpPr/>"
      "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"4\" name=\"g\"/></p:nvGrpSpPr><p:sp><p:nvSpPr><p:cNvPr id=\"5\"/></p:nvSpPr></p:sp></p:grpSp>"
      "<p:cxnSp><p:nvCxnSpPr><p:cNvPr name=\"c\"/></p:nvCxnSpPr></p:cxnSp></p:spTree>";
  auto shapes = tree_shapes(tree, child_spans(tree, 0));
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].id, "4");
}

// A mark runs from an opening character to the next closing one. An empty key still counts, an
// opening without a close gives nothing, and a second opening inside a mark becomes part of the
// key.
TEST(ShapeMarks, MarksInNames) {
  struct Case {
    std::string name;
    std::vector<std::string> keys;
  } cases[] = {{E6 + "k1" + E7 + E6 + "k2" + E7, {"k1", "k2"}},
               {E6 + E7, {""}},
               {E6 + "x", {}},
               {"Title" + E6 + "d/1/2#0" + E7, {"d/1/2#0"}},
               {E6 + "a" + E6 + "b" + E7, {"a" + E6 + "b"}}};
  for (const Case& c : cases) EXPECT_EQ(shape_name_marks(c.name), c.keys) << c.name;
  // The list form answers for each name in its place, so a shape without a name gives an empty
  // list and the later results keep their positions.
  EXPECT_EQ(shape_name_marks(std::vector<std::optional<std::string>>{std::nullopt, E6 + "k" + E7}),
            (std::vector<std::vector<std::string>>{{}, {"k"}}));
}

// A complete mark goes with its key and the text around it joins up. A stray closing character is
// removed alone, while an unclosed opening takes the rest of the string with it. Other characters
// that start with the same bytes, and a cut-off \xEE, must come through unchanged.
TEST(ShapeMarks, StrippingAMark) {
  struct Case {
    std::string text;
    std::string stripped;
  } cases[] = {{"Title" + E6 + "2/5/7" + E7, "Title"},
               {"a" + E7 + "b", "ab"},
               {"a" + E6 + "b", "a"},
               {"plain \xEE\x80\x80 text", "plain \xEE\x80\x80 text"},
               {"x" + E6 + "k" + E7 + "y" + E6 + "j" + E7 + "z", "xyz"},
               {"\xEE", "\xEE"}};
  for (const Case& c : cases) EXPECT_EQ(strip_pptx_mark(c.text), c.stripped) << c.text;
}

// The set holds the ids that do not count as targets. A spid passes if it is a number outside that
// set, so the list with 4 and 9 passes because of 9, and an empty list does not.
TEST(ShapeMarks, SpidTargets) {
  IdSet none;
  IdSet four{4};
  EXPECT_TRUE(parse_spid("<p:spTgt spid=\"3\"/>", none));
  EXPECT_FALSE(parse_spid("<p:spTgt/>", none));
  EXPECT_FALSE(parse_spid("<p:spTgt spid=\"x\"/>", none));
  EXPECT_FALSE(parse_spid("<p:spTgt spid=\"4\"/>", four));
  EXPECT_TRUE(parse_spid("<p:spTgt spid=\"5\"/>", four));
  EXPECT_TRUE(parse_spid(std::vector<std::string_view>{"<p:spTgt spid=\"4\"/>", "<p:spTgt spid=\"9\"/>"}, four));
  EXPECT_FALSE(parse_spid(std::vector<std::string_view>{}, none));
}

// An end stays only if its id parses as a number and is in the set of present shapes. That is why
// an end with no id or with id "x" goes too, and why the empty set removes both ends.
TEST(ShapeMarks, ConnectorEndsToMissingShapesGo) {
  const std::string kept = "<a:stCxn id=\"4\" idx=\"0\"/>";
  const std::string gone = "<a:endCxn id=\"9\" idx=\"2\"/>";
  struct Case {
    std::string text;
    IdSet present;
    std::string after;
  } cases[] = {
      {"<p:x>" + kept + gone + "</p:x>", {4}, "<p:x>" + kept + "</p:x>"},
      {"<p:x>" + kept + gone + "</p:x>", {}, "<p:x></p:x>"},
      // Written with an end tag, the end ends there, not at the next "/>".
      {"<a:stCxn id=\"9\" idx=\"0\"></a:stCxn><a:endCxn id=\"4\" idx=\"1\"/>", {4},
       "<a:endCxn id=\"4\" idx=\"1\"/>"},
      {"<a:stCxn idx=\"0\"/><a:stCxn id=\"x\"/><a:stCxn id=\"4\"/>", {4}, "<a:stCxn id=\"4\"/>"},
  };
  for (const Case& c : cases) EXPECT_EQ(prune_connector_ends(c.text, c.present), c.after) << c.text;
}

// The pattern is a space, "r:", a name, then an equals sign and a double quote with nothing
// between them. Spaces round the equals sign, single quotes or a hyphen in the name break the
// match. Since it knows nothing of tags, it also matches inside slide text, and repeated ids are
// reported as often as they occur.
TEST(RelRefs, TheTextualScan) {
  struct Case {
    std::string text;
    std::vector<std::string> refs;
  } cases[] = {
      {"<a:blip r:embed=\"rId2\"/><c:chart r:id=\"rId7\"/>", {"rId2", "rId7"}},
      {"<a x r:=\"v\"/>", {"v"}},
      {"<a r:id = \"x\"/>", {}},
      {"<a r:id='x'/>", {}},
      {"<a r:i-d=\"x\"/>", {}},
      {"<a r:id=\"never", {}},
      {"<a r:id=\"a\" r:id=\"a\"/>", {"a", "a"}},
      {"<a:t> r:x=\"in text\"</a:t>", {"in text"}},
      // PowerPoint's jump buttons, sounds and videos name no relationship.
      {"<a:hlinkClick r:id=\"\" action=\"ppaction://hlinkshowjump?jump=nextslide\"/><a r:embed=\"rId1\"/>", {"rId1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(scan_r_refs(c.text), c.refs) << c.text;
  // An id that the map does not hold is left as it is, unlike in the namespace-aware rewrite
  // below, which fails on it.
  EXPECT_EQ(rename_r_refs("<a:blip r:embed=\"rId2\"/><a:hlinkClick r:id=\"rId3\"/>", {{"rId2", "rIdKept1"}}),
            "<a:blip r:embed=\"rIdKept1\"/><a:hlinkClick r:id=\"rId3\"/>");
  EXPECT_EQ(rename_r_refs("<a r:id=\"rId2\"/>", {}), "<a r:id=\"rId2\"/>");
}

// The second argument lists the ids that do resolve, here rId1 alone. On a picture the reference
// is emptied and the element stays, but externalData and userShapes are removed whole, children
// included. nullopt means nothing had to change, and an already empty reference is not a reason to
// change anything.
TEST(RelRefs, ReferencesToNothingAreTakenOut) {
  struct Case {
    std::string text;
    std::optional<std::string> after;
  } cases[] = {
      {"<a:blip r:embed=\"rId1\"/><a:hlinkClick r:id=\"\"/>", std::nullopt},
      {"<a:blip r:embed=\"rId9\"/><a:blip r:embed=\"rId1\"/>", "<a:blip r:embed=\"\"/><a:blip r:embed=\"rId1\"/>"},
      {"<c:x/><c:externalData r:id=\"rId9\"><c:autoUpdate val=\"0\"/></c:externalData><c:y/>", "<c:x/><c:y/>"},
      {"<c:externalData r:id=\"rId9\"/><c:userShapes r:id=\"rId8\"/><c:userShapes r:id=\"rId1\"/>",
       "<c:userShapes r:id=\"rId1\"/>"},
      // What only reads like a reference, in a slide's words, stays.
      {"<a:t>say r:id=\"rId9\" here</a:t>", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(drop_unresolved_r_refs(c.text, {"rId1"}), c.after) << c.text;
}

TEST(RelRefs, TheNamespaceAwareRewrite) {
  const std::string r = std::string(kRelationshipsNamespace);
  // The relationships namespace is bound to q on the root and to r further down, so both
  // references can be found only by following the declarations. The single quotes show whether a
  // tag was written anew.
  const std::string text = "<p:x xmlns:p=\"p\" xmlns:q=\"" + r + "\"><p:snd q:embed='rId1' name=\"a&amp;b\"/>" +
                           "<!-- kept --><p:y xmlns:r=\"" + r + "\" r:id=\"rId2\"/></p:x>";
  // A null map asks only for the list of references, and the text must come back byte for byte,
  // single quotes included.
  auto found = rewrite_rel_refs(text, nullptr);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->found, (std::vector<std::string>{"rId1", "rId2"}));
  EXPECT_EQ(found->text, text);

  Renames renames{{"rId1", "rIdKept1"}, {"rId2", "rIdKept2"}};
  // The changed attribute comes back in double quotes, while the comment and the escaped "&amp;"
  // stay as written.
  auto renamed = rewrite_rel_refs(text, &renames);
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(renamed->text, "<p:x xmlns:p=\"p\" xmlns:q=\"" + r + "\"><p:snd q:embed=\"rIdKept1\" name=\"a&amp;b\"/>" +
                               "<!-- kept --><p:y xmlns:r=\"" + r + "\" r:id=\"rIdKept2\"/></p:x>");

  // Once a map is given it must cover each reference found. The partial map lacks rId2, and an
  // empty map is not the same as a null one, so both calls fail instead of leaving an old id in
  // place.
  Renames partial{{"rId1", "rIdKept1"}};
  Renames empty;
  EXPECT_FALSE(rewrite_rel_refs(text, &partial).has_value());
  EXPECT_FALSE(rewrite_rel_refs(text, &empty).has_value());
  // In turn: an undeclared prefix, a DOCTYPE, an undefined entity, a wrong end tag and a repeated
  // attribute.
  for (const std::string bad : {"<p:x z:a=\"1\"/>", "<!DOCTYPE x><x/>", "<x a=\"&zz;\"/>", "<x></y>", "<x a=\"1\" a=\"2\"/>"}) {
    EXPECT_FALSE(rewrite_rel_refs(bad, nullptr).has_value()) << bad;
  }
  // An empty reference names no relationship, so it is not listed and even an empty map has
  // nothing to cover.
  const std::string unnamed = "<p:x xmlns:r=\"" + r + "\"><p:snd r:embed=\"\" name=\"a\"/></p:x>";
  auto nothing_named = rewrite_rel_refs(unnamed, &empty);
  ASSERT_TRUE(nothing_named.has_value());
  EXPECT_TRUE(nothing_named->found.empty());
  EXPECT_EQ(nothing_named->text, unnamed);
  auto none = rewrite_rel_refs("<x a=\"1\"/>", &empty);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->found.empty());
}

}  // namespace
