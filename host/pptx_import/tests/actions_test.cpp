/*
 * Checks how PowerPoint click actions become deck actions, from single calls up to whole files.
 * The first test feeds action and relationship pairs straight to the reader, and the second
 * applies links to runs and shapes and compares the notes and the written attributes. The third
 * imports a small package built in memory, and the last imports corpus files. Notes are compared
 * in order in the second and third tests, so the sequence in which words and shapes are handled
 * matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ovra/files.h"
#include "ovra/pptx_actions.h"
#include "ovra/pptx_reader.h"
#include "pptx_package_fixture.h"
#include "ovra/test/corpus.h"

namespace {

using namespace ovra::pptx;
using namespace ovra::pptx::testing;

// The last entry is the fourth slide although its file name says 7, so a link to it must give
// "slide:#4": the position in this list counts, not the number in the name.
const std::vector<std::string> kSlides = {"ppt/slides/slide1.xml", "ppt/slides/slide2.xml", "ppt/slides/slide3.xml",
                                          "ppt/slides/slide7.xml"};

TEST(PptxActions, HyperlinksAsDeckActions) {
  // The targets cover surrounding spaces, mixed-case schemes, an entity to decode, an unknown
  // entity, schemes that are not carried over, and a slide name absent from kSlides.
  const Relationships rels = {
      {"rWeb", " HTTPS://Example.test/?a&amp;b "}, {"rMail", "mailto:ann@example.test"}, {"rFtp", "ftp://example.test/f"},
      {"rFile", "file:///etc/passwd"},             {"rFour", "slide7.xml"},              {"rOut", "slide9.xml"},
      {"rShort", "http:/"},                        {"rBad", "http://x/&bogus;"},
  };
  // An empty rel means that the click names no relationship at all, unlike "rMissing", which names
  // one that rels does not hold.
  struct Case {
    std::optional<std::string> action, rel;
    std::optional<std::string> value;
  };
  // Without an action, the relationship target decides: web and mail targets become "url:" values,
  // trimmed and with entities decoded, while an unknown entity leaves the target as written. With
  // an action, its text decides: a slide jump needs a relationship that leads to a listed slide,
  // and a show jump ignores the relationship, as "lastslide" with rWeb shows. The match is
  // case-sensitive here, so the upper-case slide jump gives nothing.
  const std::vector<Case> cases = {
      {std::nullopt, "rWeb", "url:HTTPS://Example.test/?a&b"},
      {std::nullopt, "rMail", "url:mailto:ann@example.test"},
      {std::nullopt, "rBad", "url:http://x/&bogus;"},
      {std::nullopt, "rFtp", std::nullopt},
      {std::nullopt, "rFile", std::nullopt},
      {std::nullopt, "rShort", std::nullopt},
      {std::nullopt, "rMissing", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {"ppaction://hlinksldjump", "rFour", "slide:#4"},
      {"ppaction://hlinksldjump", "rOut", std::nullopt},
      {"ppaction://hlinksldjump", "rWeb", std::nullopt},
      {"ppaction://hlinksldjump", std::nullopt, std::nullopt},
      {"PPACTION://HLINKSLDJUMP", "rFour", std::nullopt},
      {"ppaction://hlinkshowjump?jump=nextslide", std::nullopt, "next"},
      {"ppaction://hlinkshowjump?jump=previousslide", std::nullopt, "previous"},
      {"ppaction://hlinkshowjump?jump=firstslide", std::nullopt, "first"},
      {"ppaction://hlinkshowjump?jump=lastslide", "rWeb", "last"},
      {"ppaction://hlinkshowjump?jump=endshow", std::nullopt, std::nullopt},
      {"ppaction://hlinkshowjump?jump=", std::nullopt, std::nullopt},
      {"ppaction://program", "rWeb", std::nullopt},
      {"ppaction://hlinkshowjump?jump=n\xC3\xA9xt", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Names the failing row in the output, with "-" standing for an absent part.
    SCOPED_TRACE(c.action.value_or("-") + " " + c.rel.value_or("-"));
    EXPECT_EQ(read_click_action({c.action, c.rel, std::nullopt}, rels, "ppt/slides", kSlides), c.value);
  }
  // Unlike the reader above, this check ignores case and a leading space, as the Macro row shows.
  // Ending the show has no deck action but does not count as running a program either.
  for (auto [action, runs] : std::vector<std::pair<std::optional<std::string>, bool>>{
           {"ppaction://program", true}, {" PPAction://Macro?name=x", true}, {"ppaction://ole?verb=0", true},
           {"ppaction://hlinkfile", true}, {"ppaction://hlinkshowjump?jump=endshow", false}, {std::nullopt, false}}) {
    EXPECT_EQ(runs_a_program(action), runs) << action.value_or("-");
  }
}

TEST(PptxActions, LinksOnWordsAndShapes) {
  // Builds a run whose tip is two spaces, so the attribute check further down can show that a
  // blank tip is left out.
  auto linked = [](std::optional<std::string> action, std::optional<std::string> rel, bool own_colour) {
    TextRun r;
    r.text = "words";
    r.link = ClickAction{std::move(action), std::move(rel), "  "};
    r.own_colour = own_colour;
    if (own_colour) r.colour = "#112233";
    else r.colour = "#445566";  // from the placeholder: not its own
    return r;
  };
  Shape s;
  s.paragraphs.push_back(Paragraph{});
  // In order: a link that takes the link colour, one that keeps its own colour, a program, and a
  // target that has no deck action.
  s.paragraphs[0].runs = {linked(std::nullopt, "rWeb", false), linked(std::nullopt, "rWeb", true),
                          linked("ppaction://program", std::nullopt, false), linked(std::nullopt, "rFtp", false)};
  // The odd case is deliberate input: the shape must still be reported as a program, not as an
  // action without an equivalent.
  s.click = ClickAction{"PPACTION://Program", std::nullopt, std::nullopt};
  Shape jump;
  jump.click = ClickAction{"ppaction://hlinkshowjump?jump=endshow", std::nullopt, std::nullopt};
  Shape next;
  next.click = ClickAction{"ppaction://hlinkshowjump?jump=nextslide", std::nullopt, " Go on "};
  std::vector<Shape> shapes{s, jump, next};
  const Relationships rels = {{"rWeb", "https://example.test"}, {"rFtp", "ftp://example.test"}};
  const ColourTable colours = {{"hlink", "#0563C1"}};
  std::vector<std::string> notes;
  // Words come before shapes because both calls append to the same notes, and the comparison below
  // expects the two word notes first.
  apply_word_links(shapes, rels, "ppt/slides", kSlides, colours, notes);
  apply_shape_actions(shapes, rels, "ppt/slides", kSlides, notes);
  const auto& runs = shapes[0].paragraphs[0].runs;
  EXPECT_EQ(runs[0].action, std::optional<std::string>("url:https://example.test"));
  EXPECT_TRUE(runs[0].underline);
  // The "hlink" entry replaces a colour that came from the placeholder; the next run set its own
  // colour and keeps it.
  EXPECT_EQ(runs[0].colour, std::optional<std::string>("#0563C1"));
  EXPECT_EQ(runs[1].colour, std::optional<std::string>("#112233"));
  EXPECT_EQ(runs[2].action, std::nullopt);
  EXPECT_FALSE(runs[2].underline);
  // Dropping an action must not drop the words that carried it.
  EXPECT_EQ(runs[2].text, "words");
  EXPECT_EQ(shapes[0].action, std::nullopt);
  EXPECT_EQ(shapes[1].action, std::nullopt);
  EXPECT_EQ(shapes[2].action, std::optional<std::string>("next"));
  // Compares the whole list, so a repeated or extra note fails as well as a missing one.
  EXPECT_EQ(notes, (std::vector<std::string>{std::string(kWordsProgramNote), std::string(kWordsNoEquivalentNote),
                                             std::string(kShapeProgramNote), std::string(kShapeNoEquivalentNote)}));
  // A blank tip is not written; any other tip is written whole.
  EXPECT_EQ(action_attributes(runs[0].action, runs[0].link), " data-od-action=\"url:https://example.test\"");
  EXPECT_EQ(action_attributes(shapes[2].action, shapes[2].click), " data-od-action=\"next\" data-od-action-tip=\" Go on \"");
  // A tip on its own writes nothing, because it belongs to an action and this one has none.
  EXPECT_EQ(action_attributes(std::nullopt, shapes[2].click), "");
  // Quotes and angle brackets in the value must be escaped, or they would end the attribute early.
  EXPECT_EQ(action_attributes(std::string("url:http://x/?a=\"<b>\""), std::nullopt),
            " data-od-action=\"url:http://x/?a=&quot;&lt;b&gt;&quot;\"");
}

TEST(PptxActions, ThroughTheImport) {
  // Returns one shape as XML. The click markup goes inside cNvPr, which makes it the shape's own
  // action; a link on words is passed within the words argument instead.
  auto sp = [](int id, const std::string& click, const std::string& words) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"S\">" + click +
           "</p:cNvPr><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" "
           "cy=\"100\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:p>" + words + "</a:p></p:txBody></p:sp>";
  };
  const std::string jump = "<a:hlinkClick r:id=\"rJ\" action=\"ppaction://hlinksldjump\" tooltip=\"To three\"/>";
  // The relationship id is present but empty, so the action text alone has to identify this click.
  const std::string program = "<a:hlinkClick r:id=\"\" action=\"ppaction://program\"/>";
  // Shape 2 jumps to a slide, shape 3 carries a program on both the shape and its words, and shape
  // 4 links its words to a site.
  const std::string slide1 =
      sp(2, jump, "<a:r><a:rPr lang=\"en\"/><a:t>Jump</a:t></a:r>") +
      sp(3, program, "<a:r><a:rPr lang=\"en\">" + program + "</a:rPr><a:t>Run it</a:t></a:r>") +
      sp(4, "", "<a:r><a:rPr lang=\"en\"><a:hlinkClick r:id=\"rW\"/></a:rPr><a:t>Site</a:t></a:r>");
  // The target of rJ has no folder, so the import must resolve it against ppt/slides to find the
  // third slide.
  Parts parts{{"ppt/presentation.xml", presentation_xml(3)},
              {"ppt/_rels/presentation.xml.rels", rels_xml({"slides/slide1.xml", "slides/slide2.xml", "slides/slide3.xml"})},
              {"ppt/slides/slide1.xml", slide_xml(slide1)},
              {"ppt/slides/_rels/slide1.xml.rels",
               "<Relationships xmlns=\"r\"><Relationship Id=\"rJ\" Type=\"t\" Target=\"slide3.xml\"/>"
               "<Relationship Id=\"rW\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
               "Target=\"https://example.test/a?b=1&amp;c=2\" TargetMode=\"External\"/>"
               "</Relationships>"},
              {"ppt/slides/slide2.xml", slide_xml("")},
              {"ppt/slides/slide3.xml", slide_xml("")}};
  auto deck = read_presentation(pack(parts));
  ASSERT_TRUE(deck) << deck.error();
  const std::string& html = deck->slides[0].html;
  // The data-pptx value ends in "/1/2", matching the first slide and the shape id 2 passed to sp.
  EXPECT_NE(html.find("data-pptx=\"" + deck->import_id + "/1/2\" data-od-action=\"slide:#3\" data-od-action-tip=\"To three\""),
            std::string::npos)
      << html;
  // The target is stored with "&amp;" and must appear with a single "&amp;" here; escaping it
  // without decoding first would give "&amp;amp;".
  EXPECT_NE(html.find("<span data-od-action=\"url:https://example.test/a?b=1&amp;c=2\"><span style=\""), std::string::npos)
      << html;
  // The program action must leave no trace in the markup, while the words it was attached to stay.
  EXPECT_EQ(html.find("program"), std::string::npos);
  EXPECT_NE(html.find("Run it"), std::string::npos);
  EXPECT_EQ(deck->skipped, (std::vector<std::string>{std::string(kWordsProgramNote), std::string(kShapeProgramNote)}));
}

}  // namespace

namespace {

const std::string kCorpus = std::string(OVRA_SOURCE_DIR) + "/../shared/corpus/pptx/";

// An unreadable file and a failed import both give nullopt, so a caller cannot tell which one
// happened.
std::optional<ImportedDeck> corpus_deck(const std::string& name) {
  auto bytes = ovra::read_whole_file(kCorpus + name);
  if (!bytes) return std::nullopt;
  auto deck = read_presentation(*bytes);
  if (!deck) return std::nullopt;
  return std::move(*deck);
}

TEST(PptxActions, RealFiles) {
  for (auto [file, target] : std::vector<std::pair<std::string, std::string>>{
           {"ext-rels.pptx", "https://github.com/scanny/python-pptx"}, {"txt-text.pptx", "http://yahoo.com"}}) {
    SCOPED_TRACE(file);
    auto deck = corpus_deck(file);
    OVRA_NEED_CORPUS(deck, kCorpus + file);
    const std::string& html = deck->slides[0].html;
    // Searches for the action span directly followed by a style span, so it also pins how the two
    // are nested.
    const size_t at = html.find("<span data-od-action=\"url:" + target + "\"><span style=\"");
    ASSERT_NE(at, std::string::npos) << html;
    // Cuts from the action span to the ">" that closes the inner style span, so the checks below
    // cannot match styling from elsewhere on the slide. The assertion before it matters, since
    // substr throws when given npos.
    const std::string style = html.substr(at, html.find('>', html.find("<span style", at)) - at);
    EXPECT_NE(style.find("text-decoration: underline;"), std::string::npos) << style;
    EXPECT_NE(style.find("color: #0000FF;"), std::string::npos) << style;
  }
  auto movie = corpus_deck("shp-movie-props.pptx");
  OVRA_NEED_CORPUS(movie, kCorpus + "shp-movie-props.pptx");
  // The file's own parts are kept with the deck, so the action goes back with them.
  EXPECT_NE(std::find(movie->skipped.begin(), movie->skipped.end(),
                      "a click action OvraDeck has no equivalent for (not shown here; kept in the PowerPoint original)"),
            movie->skipped.end());
  // Pairs with the note above: the action is missing from the HTML, yet the deck still holds parts
  // of the original file.
  EXPECT_FALSE(movie->kept_parts.empty());
  EXPECT_EQ(movie->slides[0].html.find("data-od-anim"), std::string::npos);
  EXPECT_EQ(movie->slides[0].html.find("data-od-action"), std::string::npos);
}

}  // namespace
