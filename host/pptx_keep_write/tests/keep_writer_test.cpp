/*
 * Runs write_kept_pptx end to end on a small three-slide deck and checks the written package part
 * by part. Source builds the stored presentation, Export the package made of the current slides,
 * and Deck the index and slide inputs that say what changed since the import. The three have to
 * agree on slide numbers, part names, the shape id 2 and the deck key in the marks, or nothing
 * would match. merge() feeds them in and reopens the result, so tests look at parts and
 * relationships instead of zip bytes. Stored and exported parts hold different words, which shows
 * where a written part came from.
 */
#include "ovra/pptx_keep_write/keep_writer.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "keep_fixture.h"
#include "ovra/pptx_keep/slide_html.h"
#include "ovra/pptx_keep_write/shape_marks.h"

namespace {

using namespace ovra::pptx;
using namespace keep_fixture;

// First piece of each key: "abcdefghij/3/2" is this deck, its slide 3 and the shape with id 2.
const std::string kDeck = "abcdefghij";

std::string html(const std::string& body) {
  return "<!DOCTYPE html><html><head></head><body><section class=\"slide\">" + body + "</section></body></html>";
}
// The title of a slide as HTML. Its key must equal the one Deck lists under member "2".
std::string element(size_t slide, const std::string& text) {
  return "<h1 data-pptx=\"" + kDeck + "/" + std::to_string(slide) + "/2\">" + text + "</h1>";
}
// The same key as element() gives, with "#0" behind it and the two private-use characters around
// it. The export appends this to a shape's name.
std::string mark(size_t slide) { return kE6 + kDeck + "/" + std::to_string(slide) + "/2#0" + kE7; }

const std::string kMasterXml = "<p:sldMaster xmlns:p=\"" + kP + "\">stored master</p:sldMaster>";
// `kind` is the type a layout is chosen by, and `who` is text that tells a stored layout from an
// exported one.
std::string layout_xml(const std::string& kind, const std::string& who) {
  return "<p:sldLayout xmlns:p=\"" + kP + "\" type=\"" + kind + "\">" + who + "</p:sldLayout>";
}

// Kept apart from the chart around it, so a test can expect this data unchanged after the chart
// has lost a link.
const std::string kChartData =
    "<c:chart><c:plotArea><c:barChart><c:ser><c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>3</c:v></c:pt>"
    "</c:numCache></c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart>";
// Two references leave the chart: rId1 to a workbook and rId2 to a drawing. Only the drawing
// exists as a part, so one link has to go and the other has to stay.
const std::string kStoredChart = "<c:chartSpace xmlns:c=\"c\" xmlns:r=\"" + kR + "\">" + kChartData +
                                 "<c:externalData r:id=\"rId1\"><c:autoUpdate val=\"0\"/></c:externalData>"
                                 "<c:userShapes r:id=\"rId2\"/></c:chartSpace>";

// The stored source of a three-slide presentation.
struct Source {
  // Equal to the size in Export by default. A test that changes only one of the two makes them
  // differ.
  std::string size = "cx=\"12192000\" cy=\"6858000\"";
  std::string presentation_type = kPresentationType;
  // When false, the second layout has the type "obj" and the source holds no blank layout at all.
  bool blank_layout = true;
  // An empty relationship id or part is not made up for this flag: parts() adds both the
  // relationship and the master together.
  bool notes_master = false;
  std::string extra_presentation;
  std::string slide3_after;  // behind slide 3's p:cSld
  // Slide 1 also jumps to slide 2 and holds a chart whose workbook the
  // import did not keep, with a drawing of its own.
  bool chart_and_jump = false;

  // Builds a fresh map on each call, so a test may change the one it gets without touching
  // another.
  PartMap parts() const {
    PartMap p;
    std::vector<std::pair<std::string, std::string>> types = {{"ppt/presentation.xml", presentation_type},
                                                              {"ppt/slideMasters/slideMaster1.xml", kMasterType},
                                                              {"ppt/slideLayouts/slideLayout1.xml", kLayoutType},
                                                              {"ppt/slideLayouts/slideLayout2.xml", kLayoutType}};
    for (int i = 1; i <= 3; ++i) types.push_back({"ppt/slides/slide" + std::to_string(i) + ".xml", std::string(kSlideType)});
    p["[Content_Types].xml"] = content_types(types);
    // The external rId4 is there to be dropped from the package's relationships, while the
    // external rIdX of the presentation below is expected to survive.
    p["_rels/.rels"] = rels({{"rId1", type("officeDocument"), "ppt/presentation.xml", false},
                             {"rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                              "docProps/core.xml", false},
                             {"rId3", type("extended-properties"), "docProps/app.xml", false},
                             {"rId4", type("hyperlink"), "https://example.com/", true}});
    p["docProps/core.xml"] = "<core/>";
    p["docProps/app.xml"] = "<stored app/>";
    p["ppt/presentation.xml"] = presentation_xml(3, size, extra_presentation);
    std::vector<PartRel> pres = {{"rIdM", type("slideMaster"), "slideMasters/slideMaster1.xml", false},
                                 {"rIdT", type("theme"), "theme/theme1.xml", false},
                                 {"rIdCA", type("commentAuthors"), "commentAuthors.xml", false},
                                 {"rIdX", type("hyperlink"), "https://example.org/", true}};
    // The names rIdS1 to rIdS3 are those presentation_xml() writes into the slide list.
    for (int i = 1; i <= 3; ++i) pres.push_back({"rIdS" + std::to_string(i), type("slide"), "slides/slide" + std::to_string(i) + ".xml", false});
    if (notes_master) {
      pres.push_back({"rIdN", type("notesMaster"), "notesMasters/notesMaster1.xml", false});
      p["ppt/notesMasters/notesMaster1.xml"] = "<stored notes master/>";
    }
    p["ppt/_rels/presentation.xml.rels"] = rels(pres);
    p["ppt/commentAuthors.xml"] = "<stored authors/>";
    p["ppt/theme/theme1.xml"] = "<stored theme/>";
    p["ppt/slideMasters/slideMaster1.xml"] = kMasterXml;
    // The master lists the title layout first and the second layout after it. This order matters
    // when no layout is blank, as the first one is then used for new slides.
    p["ppt/slideMasters/_rels/slideMaster1.xml.rels"] =
        rels({{"rId1", type("slideLayout"), "../slideLayouts/slideLayout1.xml", false},
              {"rId2", type("slideLayout"), "../slideLayouts/slideLayout2.xml", false},
              {"rId3", type("theme"), "../theme/theme1.xml", false}});
    p["ppt/slideLayouts/slideLayout1.xml"] = layout_xml("title", "stored title layout");
    p["ppt/slideLayouts/slideLayout2.xml"] = layout_xml(blank_layout ? "blank" : "obj", "stored second layout");
    for (int i = 1; i <= 2; ++i) {
      p["ppt/slideLayouts/_rels/slideLayout" + std::to_string(i) + ".xml.rels"] =
          rels({{"rId1", type("slideMaster"), "../slideMasters/slideMaster1.xml", false}});
    }
    // The export has a part of the same name with other bytes, so the merge must rename one of
    // them.
    p["ppt/media/image1.png"] = "stored picture";
    for (size_t i = 1; i <= 3; ++i) {
      const std::string n = std::to_string(i);
      std::string tree = text_shape("2", "Title " + n, "Slide " + n + " text");
      // The layout has to stay the first entry, because slide 3 changes r[0] below and the tests
      // read the layout from there.
      std::vector<PartRel> r = {{"rId1", type("slideLayout"), "../slideLayouts/slideLayout1.xml", false}};
      if (i == 1) {
        tree += picture("3", "P", "rId2");
        r.push_back({"rId2", type("image"), "../media/image1.png", false});
        // Slide 2 is missing from the current deck and slide 3 is still in it, so slide 1 has one
        // link to lose and one to keep. The slide's XML refers to rId3 only with `chart_and_jump`
        // set.
        r.push_back({"rId3", type("slide"), "slide2.xml", false});
        r.push_back({"rId4", type("slide"), "slide3.xml", false});
        r.push_back({"rId5", type("comments"), "../comments/comment1.xml", false});
        p["ppt/comments/comment1.xml"] = "<stored comments/>";
        if (chart_and_jump) {
          tree += "<p:sp><p:nvSpPr><p:cNvPr id=\"4\" name=\"Jump\"><a:hlinkClick r:id=\"rId3\" "
                  "action=\"ppaction://hlinksldjump\"/></p:cNvPr><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>"
                  "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"5\" name=\"Chart\"/><p:cNvGraphicFramePr/><p:nvPr/>"
                  "</p:nvGraphicFramePr><p:xfrm/><a:graphic><a:graphicData><c:chart xmlns:c=\"c\" r:id=\"rId6\"/>"
                  "</a:graphicData></a:graphic></p:graphicFrame>";
          r.push_back({"rId6", type("chart"), "../charts/chart1.xml", false});
          p["ppt/charts/chart1.xml"] = kStoredChart;
          // The workbook named by rId1 is deliberately not added to the map, which leaves this
          // relationship without its part.
          p["ppt/charts/_rels/chart1.xml.rels"] =
              rels({{"rId1", type("package"), "../embeddings/Microsoft_Excel_Sheet1.xlsx", false},
                    {"rId2", type("chartUserShapes"), "../drawings/drawing1.xml", false}});
          p["ppt/drawings/drawing1.xml"] = "<c:userShapes xmlns:c=\"c\"/>";
        }
      }
      // Slide 3 alone uses the second layout, so a test can see that a spliced slide kept its own.
      if (i == 3) r[0].target = "../slideLayouts/slideLayout2.xml";
      p["ppt/slides/slide" + n + ".xml"] = slide_xml(tree, i == 3 ? slide3_after : "");
      p["ppt/slides/_rels/slide" + n + ".xml.rels"] = rels(r);
    }
    return p;
  }
};

// The background element of slide 3, as the import draws it.
const std::string kBackground = "<div data-pptx=\"" + kDeck + "/3/bg\"></div>";

// The deck as imported, and as it is now: slide 1 untouched, a new slide,
// slide 3 with its title edited (and, with `background`, its background
// element as imported).
struct Deck {
  std::vector<std::string> imported;
  Index index;
  std::vector<SlideInput> inputs;

  // With `background`, the same element stands in both the imported and the current slide 3, so
  // only the title differs between them.
  explicit Deck(bool background = false) {
    const std::string bg = background ? kBackground : "";
    imported = {html(element(1, "Slide 1 text")), html(element(2, "Slide 2 text")), html(bg + element(3, "Slide 3 text"))};
    index.deck = kDeck;
    index.fields = "null";
    for (size_t i = 0; i < imported.size(); ++i) {
      KeptSlide k;
      k.part = "ppt/slides/slide" + std::to_string(i + 1) + ".xml";
      k.file = "slide-" + std::to_string(i + 1) + ".html";
      k.drawn = {"2"};
      // Shape 2 was drawn and belongs to the element whose key ends in "/2", the tie between the
      // stored XML and the HTML.
      k.members = {{"2", {kDeck + "/" + std::to_string(i + 1) + "/2"}}};
      // The body text and the shape prints come from the imported HTML through the library's own
      // functions. An input with the same HTML therefore compares equal to them.
      k.body = slide_body_text(imported[i]);
      k.props = "p";
      index.slides.push_back(k);
      for (const auto& [id, print] : shapes_by_pptx_id(imported[i])) index.shapes[id] = print;
    }
    // The file names decide the pairing: slide-1.html and slide-3.html are in the index,
    // slide-new.html is not. No input is named slide-2.html, which makes slide 2 a deleted one.
    // All carry the props "p" of the index, so props are no reason for a change.
    inputs = {{"slide-1.html", imported[0], "p", ""},
              {"slide-new.html", html("<p>new</p>"), "p", ""},
              {"slide-3.html", html(bg + element(3, "Slide 3 text, edited")), "p", ""}};
  }
};

// The export the page builds of those three slides.
struct Export {
  std::string size = "cx=\"12192000\" cy=\"6858000\"";
  // Adds a notes slide to the second, new slide. The notes master is in the package either way.
  bool notes = false;
  bool comments = true;
  // Takes the place of the whole tag, so a test can leave out r:id or name a relationship that
  // does not exist.
  std::string first_sld_id;  // replaces the first p:sldId when set
  // Slide 3 drawn with its background as a picture marked with the
  // background's key, and a picture of its own.
  bool background_picture = false;

  // Part names follow the export's own count: its slide2.xml is the new slide, not the stored
  // slide 2. Several names collide with stored parts on purpose.
  std::string bytes() const {
    PartMap p;
    p["[Content_Types].xml"] = content_types({{"ppt/presentation.xml", kPresentationType},
                                               {"ppt/slides/slide1.xml", std::string(kSlideType)},
                                               {"ppt/slides/slide2.xml", std::string(kSlideType)},
                                               {"ppt/slides/slide3.xml", std::string(kSlideType)}});
    p["_rels/.rels"] = rels({{"rId1", type("officeDocument"), "ppt/presentation.xml", false},
                             {"rId2", type("extended-properties"), "docProps/app.xml", false}});
    p["docProps/app.xml"] = "<export app/>";
    std::string pres = "<p:presentation xmlns:r=\"" + kR + "\" xmlns:p=\"" + kP +
                       "\"><p:sldMasterIdLst><p:sldMasterId r:id=\"rId1\"/></p:sldMasterIdLst>"
                       "<p:notesMasterIdLst><p:notesMasterId r:id=\"rId9\"/></p:notesMasterIdLst><p:sldIdLst>";
    for (int i = 1; i <= 3; ++i) {
      // The slides get ids 256 to 258 and rId2 to rId4, since rId1 is the master.
      std::string tag = "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"rId" + std::to_string(i + 1) + "\"/>";
      pres += i == 1 && !first_sld_id.empty() ? first_sld_id : tag;
    }
    pres += "</p:sldIdLst><p:sldSz " + size + "/></p:presentation>";
    p["ppt/presentation.xml"] = pres;
    std::vector<PartRel> pr = {{"rId1", type("slideMaster"), "slideMasters/slideMaster1.xml", false},
                               {"rId9", type("notesMaster"), "notesMasters/notesMaster1.xml", false}};
    for (int i = 1; i <= 3; ++i) pr.push_back({"rId" + std::to_string(i + 1), type("slide"), "slides/slide" + std::to_string(i) + ".xml", false});
    p["ppt/_rels/presentation.xml.rels"] = rels(pr);
    p["ppt/slideMasters/slideMaster1.xml"] = "<export master/>";
    p["ppt/slideMasters/_rels/slideMaster1.xml.rels"] =
        rels({{"rId1", type("slideLayout"), "../slideLayouts/slideLayout1.xml", false}});
    p["ppt/slideLayouts/slideLayout1.xml"] = layout_xml("title", "export layout");
    p["ppt/slideLayouts/_rels/slideLayout1.xml.rels"] =
        rels({{"rId1", type("slideMaster"), "../slideMasters/slideMaster1.xml", false}});
    p["ppt/notesMasters/notesMaster1.xml"] = "<export notes master/>";
    p["ppt/media/image1.png"] = "export picture";
    if (comments) p["ppt/commentAuthors.xml"] = "<export authors/>";
    // The titles of slides 1 and 3 carry the mark of their stored shape. Slide 2 has none, as
    // nothing in it came from the import.
    std::vector<std::string> trees = {text_shape("2", "Title 1" + mark(1), "Slide 1 text"),
                                      text_shape("2", "New", "new") + picture("3", "Pic", "rId2"),
                                      text_shape("2", "Title 3" + mark(3), "Slide 3 text, edited")};
    if (background_picture) {
      // The background picture comes first in the tree, so it lies behind the other shapes. Its
      // key "/3/bg" matches the element in kBackground, and the ids 4 and 5 stay clear of the
      // title's 2.
      trees[2] = picture("4", "Background" + kE6 + kDeck + "/3/bg#0" + kE7, "rId5") + trees[2] +
                 picture("5", "Own", "rId6");
      p["ppt/media/image-3-1.jpeg"] = "the background as a picture";
      p["ppt/media/image-3-2.png"] = "a picture of the slide's own";
    }
    for (size_t i = 1; i <= 3; ++i) {
      const std::string n = std::to_string(i);
      std::vector<PartRel> r = {{"rId1", type("slideLayout"), "../slideLayouts/slideLayout1.xml", false}};
      if (i == 1 && comments) {
        r.push_back({"rId2", type("comments"), "../comments/comment1.xml", false});
        p["ppt/comments/comment1.xml"] = "<export comments/>";
      }
      if (i == 2) {
        r.push_back({"rId2", type("image"), "../media/image1.png", false});
        // The link goes to the export's third slide, which must still be reached after the slides
        // have been written out.
        r.push_back({"rId3", type("slide"), "slide3.xml", false});
        if (notes) {
          r.push_back({"rId4", type("notesSlide"), "../notesSlides/notesSlide1.xml", false});
          p["ppt/notesSlides/notesSlide1.xml"] = "<notes/>";
          // A notes slide refers both to its notes master and back to its slide, so the merge has
          // two targets to get right.
          p["ppt/notesSlides/_rels/notesSlide1.xml.rels"] =
              rels({{"rId1", type("notesMaster"), "../notesMasters/notesMaster1.xml", false},
                    {"rId2", type("slide"), "../slides/slide2.xml", false}});
        }
      }
      if (i == 3 && background_picture) {
        r.push_back({"rId5", type("image"), "../media/image-3-1.jpeg", false});
        r.push_back({"rId6", type("image"), "../media/image-3-2.png", false});
      }
      p["ppt/slides/slide" + n + ".xml"] = slide_xml(trees[i - 1]);
      p["ppt/slides/_rels/slide" + n + ".xml.rels"] = rels(r);
    }
    return zip_of(p);
  }
};

// A written package opened again, beside the report of the run that made it.
struct Merged {
  PptxPackage package;
  KeepReport report;
  std::vector<PartRel> rels(const std::string& part) const { return rels_of(package.parts, part); }
  std::string text(const std::string& part) const {
    // A missing part reads as "(none)", so a comparison fails with a clear text instead of
    // throwing.
    auto it = package.parts.find(part);
    return it == package.parts.end() ? std::string("(none)") : it->second;
  }
};

// Records a failure and returns an empty Merged when the write does not succeed. Tests that expect
// an error or a refusal to merge call write_kept_pptx themselves.
Merged merge(const Source& source, const Export& exported, const Deck& deck = Deck{}) {
  auto result = write_kept_pptx(exported.bytes(), deck.index, source.parts(), deck.inputs, deck.index.fields);
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
  if (!result.ok()) return {};
  auto package = open_pptx_package(result->data);
  EXPECT_TRUE(package.ok());
  return {package.ok() ? std::move(*package) : PptxPackage{}, result->report};
}

TEST(KeepWriter, WholeNewAndSplicedSlides) {
  const Source source;
  Merged m = merge(source, Export{});
  // Slide 1 is unchanged and taken whole, the added slide is fresh, and slide 3 with its new title
  // is spliced. Together they cover each of the three ways once.
  EXPECT_EQ(m.report.whole, 1u);
  EXPECT_EQ(m.report.fresh, 1u);
  EXPECT_EQ(m.report.spliced, 1u);
  EXPECT_EQ(m.report.shapes, 0u);
  EXPECT_EQ(m.report.not_kept, std::nullopt);
  EXPECT_TRUE(m.report.refused.empty());
  // Each slide not written whole, in file order, with the decision's reason.
  EXPECT_EQ(m.report.slides, (std::vector<SlideOutcome>{{2, "new", "added", std::nullopt},
                                                         {3, "spliced", "edited", std::nullopt}}));
  const PartMap stored = source.parts();
  // The bytes can stay equal although a link is dropped, because this slide's XML never refers to
  // the dropped id.
  EXPECT_EQ(m.text("ppt/slides/slide1.xml"), stored.at("ppt/slides/slide1.xml"));
  // The list is renumbered with relationship names of the merge's own, so the stored rIdS names
  // are gone from it.
  const std::string presentation = m.text("ppt/presentation.xml");
  EXPECT_NE(presentation.find("<p:sldIdLst><p:sldId id=\"256\" r:id=\"rIdOvraSlide1\"/><p:sldId id=\"257\" "
                              "r:id=\"rIdOvraSlide2\"/><p:sldId id=\"258\" r:id=\"rIdOvraSlide3\"/></p:sldIdLst>"),
            std::string::npos)
      << presentation;
  // Every relationship of the presentation names a part of the output.
  for (const PartRel& r : m.rels("ppt/presentation.xml")) {
    // An external target is an address, not a part, and has nothing to be looked up.
    if (r.external) continue;
    EXPECT_TRUE(m.package.parts.contains(rel_target_part("ppt/presentation.xml", r.target))) << r.target;
  }
  // The whole slide: its picture and links; its link to slide 2 (not in
  // the export) is gone, the one to slide 3 points at that slide's part,
  // and its comments are the export's.
  EXPECT_EQ(m.rels("ppt/slides/slide1.xml"),
            (std::vector<PartRel>{{"rId1", type("slideLayout"), "../slideLayouts/slideLayout1.xml", false},
                                  {"rId2", type("image"), "../media/image1.png", false},
                                  {"rId4", type("slide"), "slide3.xml", false},
                                  {"rIdOvra1", type("comments"), "../comments/comment1.xml", false}}));
  EXPECT_EQ(m.text("ppt/comments/comment1.xml"), "<export comments/>");
  // The stored picture keeps its name; it is the export's picture of the same name that moves to
  // image1-2.png.
  EXPECT_EQ(m.text("ppt/media/image1.png"), "stored picture");
  // The new slide: the blank layout, its picture under a free name, its
  // link to the export's third slide.
  EXPECT_EQ(m.rels("ppt/slides/slide2.xml"),
            (std::vector<PartRel>{{"rId1", type("slideLayout"), "../slideLayouts/slideLayout2.xml", false},
                                  {"rId2", type("image"), "../media/image1-2.png", false},
                                  {"rId3", type("slide"), "slide3.xml", false}}));
  EXPECT_EQ(m.text("ppt/media/image1-2.png"), "export picture");
  // The spliced slide keeps its own layout; its edited title is the
  // export's, without the mark.
  EXPECT_EQ(m.rels("ppt/slides/slide3.xml")[0].target, "../slideLayouts/slideLayout2.xml");
  // The closing quote right behind "Title 3" is the point: with the mark still in place the text
  // would not match.
  EXPECT_NE(m.text("ppt/slides/slide3.xml").find("name=\"Title 3\""), std::string::npos);
  // No part of the package may hold a mark. A third layout would mean the export's layout had been
  // brought in beside the stored two.
  for (const auto& [name, bytes] : m.package.parts) {
    EXPECT_EQ(bytes.find(kE6), std::string::npos) << name;
    EXPECT_FALSE(name.starts_with("ppt/slideLayouts/slideLayout3")) << name;
  }
  // The export has parts under these same names, so equal text shows they did not overwrite the
  // stored ones.
  EXPECT_EQ(m.text("ppt/slideLayouts/slideLayout1.xml"), layout_xml("title", "stored title layout"));
  EXPECT_EQ(m.text("ppt/slideMasters/slideMaster1.xml"), kMasterXml);
  // Package and presentation relationships.
  EXPECT_EQ(m.text("docProps/app.xml"), "<export app/>");
  // The core properties come from the stored source, since the export has none.
  EXPECT_EQ(m.text("docProps/core.xml"), "<core/>");
  // The stored package had an external hyperlink at this level, which must not be carried over.
  for (const PartRel& r : m.rels("")) EXPECT_FALSE(r.external) << r.target;
  const auto pres = m.rels("ppt/presentation.xml");
  EXPECT_TRUE(std::any_of(pres.begin(), pres.end(), [](const PartRel& r) { return r.id == "rIdX" && r.external; }));
  EXPECT_TRUE(std::any_of(pres.begin(), pres.end(), [](const PartRel& r) {
    return r.id == "rIdOvraAuthors" && r.target == "commentAuthors.xml";
  }));
  // The comments written are the export's, so the authors have to be too. The stored relationship
  // gives way to rIdOvraAuthors.
  EXPECT_FALSE(std::any_of(pres.begin(), pres.end(), [](const PartRel& r) { return r.id == "rIdCA"; }));
  EXPECT_EQ(m.text("ppt/commentAuthors.xml"), "<export authors/>");
  // The export always brings a notes master, but no slide here has notes, so it must not be
  // written.
  EXPECT_FALSE(m.package.parts.contains("ppt/notesMasters/notesMaster1.xml"));
  // The content types: the slides and the presentation typed.
  EXPECT_EQ(content_type_of(m.package, "ppt/slides/slide2.xml"), kSlideType);
  EXPECT_EQ(content_type_of(m.package, "ppt/presentation.xml"), kPresentationType);
}

// The splice takes out the picture the export drew of an unchanged
// background; nothing names its part any more, so neither it nor its
// relationship is written. The slide's own picture is.
TEST(KeepWriter, APictureTheSpliceTakesOutIsNotWritten) {
  Export exported;
  exported.background_picture = true;
  // Deck(true) is needed along with the flag: only when the background element is the same as at
  // import does it count as unchanged, and the export's picture of it is taken out.
  Merged m = merge(Source{}, exported, Deck(true));
  EXPECT_EQ(m.report.spliced, 1u);
  const std::string slide = m.text("ppt/slides/slide3.xml");
  EXPECT_EQ(slide.find("Background"), std::string::npos) << slide;
  // The picture keeps the id it had in the export, so the XML and the relationship list below must
  // both say rId6.
  EXPECT_NE(slide.find("r:embed=\"rId6\""), std::string::npos) << slide;
  EXPECT_EQ(m.rels("ppt/slides/slide3.xml"),
            (std::vector<PartRel>{{"rId1", type("slideLayout"), "../slideLayouts/slideLayout2.xml", false},
                                  {"rId6", type("image"), "../media/image-3-2.png", false}}));
  EXPECT_FALSE(m.package.parts.contains("ppt/media/image-3-1.jpeg"));
  EXPECT_EQ(m.text("ppt/media/image-3-2.png"), "a picture of the slide's own");
  // The list of content types must not name the dropped part either.
  EXPECT_FALSE(content_type_of(m.package, "ppt/media/image-3-1.jpeg").has_value());
}

TEST(KeepWriter, SlideSizes) {
  // The widths mark the limit exactly. 12201144 and 12182856 lie 9144 from the stored 12192000 and
  // still merge, while 12201145 is one further and does not. The height 6848855 is 9145 below
  // 6858000 and fails as well. A size that is no number never matches.
  struct Case {
    std::string size;
    bool merged;
  } cases[] = {
      {"cx=\"12201144\" cy=\"6866144\"", true},
      {"cx=\"12182856\" cy=\"6849856\"", true},
      {"cx=\"12201145\" cy=\"6858000\"", false},
      {"cx=\"12192000\" cy=\"6848855\"", false},
      {"cx=\"nan\" cy=\"6858000\"", false},
  };
  for (const Case& c : cases) {
    Export exported;
    exported.size = c.size;
    auto result = write_kept_pptx(exported.bytes(), Deck{}.index, Source{}.parts(), Deck{}.inputs, "null");
    // A different size is no error: the call succeeds, and `not_kept` gives the reason.
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(!result->report.not_kept.has_value(), c.merged) << c.size;
    if (c.merged) continue;
    // The full report is compared, so no count may be left over from work begun before the sizes
    // were found to differ.
    EXPECT_EQ(result->report, not_used_report("the slide size changed", 3)) << c.size;
    auto package = open_pptx_package(result->data);
    ASSERT_TRUE(package.ok());
    // The marks must be gone even when nothing stored is used, which the plain "Title 1" below
    // confirms.
    EXPECT_FALSE(slide_parts_marked(*package));
    EXPECT_NE(package->parts.at("ppt/slides/slide1.xml").find("name=\"Title 1\""), std::string::npos);
  }
  // Both without a size merge; one without does not.
  Source no_size;
  // This leaves p:sldSz without cx and cy on the stored side, and the same is done to the export
  // next.
  no_size.size = "";
  Export no_export_size;
  no_export_size.size = "";
  EXPECT_FALSE(write_kept_pptx(no_export_size.bytes(), Deck{}.index, no_size.parts(), Deck{}.inputs, "null")
                   ->report.not_kept.has_value());
  EXPECT_EQ(write_kept_pptx(Export{}.bytes(), Deck{}.index, no_size.parts(), Deck{}.inputs, "null")->report.not_kept,
            "the slide size changed");
}

TEST(KeepWriter, Failures) {
  // The scan runs first: a source it refuses whole wins over the size.
  PartMap refused = Source{}.parts();
  // The tag is cut off, so the list cannot be read. The tiny export size set below would alone
  // give a successful result with `not_kept`, so the error shows which check came first.
  refused["[Content_Types].xml"] = "<Types";
  Export resized;
  resized.size = "cx=\"1\" cy=\"1\"";
  auto scan = write_kept_pptx(resized.bytes(), Deck{}.index, refused, Deck{}.inputs, "null");
  ASSERT_FALSE(scan.ok());
  EXPECT_EQ(scan.error(), "its list of content types could not be read");

  Export short_list;
  // An entry without r:id names no slide part, so only two of the export's three slides count.
  short_list.first_sld_id = "<p:sldId id=\"256\"/>";
  auto count = write_kept_pptx(short_list.bytes(), Deck{}.index, Source{}.parts(), Deck{}.inputs, "null");
  ASSERT_FALSE(count.ok());
  EXPECT_EQ(count.error(), "the export has 2 slides and the deck 3");
  // Here the id is present, but no relationship has it, and the count comes out the same.
  short_list.first_sld_id = "<p:sldId id=\"256\" r:id=\"rId77\"/>";
  EXPECT_EQ(write_kept_pptx(short_list.bytes(), Deck{}.index, Source{}.parts(), Deck{}.inputs, "null").error(),
            "the export has 2 slides and the deck 3");

  auto unreadable = write_kept_pptx("not a zip", Deck{}.index, Source{}.parts(), Deck{}.inputs, "null");
  ASSERT_FALSE(unreadable.ok());
  // Only the start of the message is compared, as the rest depends on what the zip code reports.
  EXPECT_TRUE(unreadable.error().starts_with("i/o error: not a readable zip package: ")) << unreadable.error();
}

TEST(KeepWriter, LayoutsNotesMastersAndTypes) {
  // No blank layout: the master's first.
  Source no_blank;
  no_blank.blank_layout = false;
  // The new slide is slide2.xml in the output, and its first relationship is its layout.
  EXPECT_EQ(merge(no_blank, Export{}).rels("ppt/slides/slide2.xml")[0].target, "../slideLayouts/slideLayout1.xml");

  // A stored source without a notes master, and a new slide with notes.
  Export with_notes;
  with_notes.notes = true;
  // The source has no notes master, so the export's is written and linked to the presentation
  // under a name of the merge's own.
  Merged notes = merge(Source{}, with_notes);
  const auto pres = notes.rels("ppt/presentation.xml");
  auto nm = std::find_if(pres.begin(), pres.end(), [](const PartRel& r) { return r.id == "rIdOvraNotesMaster"; });
  // Stops the test here when the relationship is missing, since the next line reads through the
  // iterator.
  ASSERT_NE(nm, pres.end());
  EXPECT_EQ(nm->target, "notesMasters/notesMaster1.xml");
  EXPECT_EQ(notes.text("ppt/notesMasters/notesMaster1.xml"), "<export notes master/>");
  // The position matters as well as the entry: the format wants the notes master list directly
  // behind the slide masters.
  EXPECT_NE(notes.text("ppt/presentation.xml")
                .find("</p:sldMasterIdLst><p:notesMasterIdLst><p:notesMasterId r:id=\"rIdOvraNotesMaster\"/>"
                      "</p:notesMasterIdLst>"),
            std::string::npos);
  EXPECT_EQ(*scan_rels(notes.text("ppt/notesSlides/_rels/notesSlide1.xml.rels")),
            (std::vector<PartRel>{{"rId1", type("notesMaster"), "../notesMasters/notesMaster1.xml", false},
                                  {"rId2", type("slide"), "../slides/slide2.xml", false}}));

  // With a stored notes master, the notes slide points at it.
  Source stored_notes;
  // A presentation has a single notes master, so the stored one stays and the export's is left
  // out, along with the extra relationship.
  stored_notes.notes_master = true;
  Merged kept = merge(stored_notes, with_notes);
  EXPECT_EQ(kept.text("ppt/notesMasters/notesMaster1.xml"), "<stored notes master/>");
  const auto kept_pres = kept.rels("ppt/presentation.xml");
  EXPECT_FALSE(std::any_of(kept_pres.begin(), kept_pres.end(), [](const PartRel& r) { return r.id == "rIdOvraNotesMaster"; }));

  // A macro-enabled stored presentation is written plain.
  Source macros;
  // Only the declared type of the presentation part changes here. The written file has to carry
  // the ordinary type.
  macros.presentation_type = "application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml";
  EXPECT_EQ(content_type_of(merge(macros, Export{}).package, "ppt/presentation.xml"), kPresentationType);

  // Without the export's comment authors, no authors at all.
  Export quiet;
  // This takes away both the authors part and the comments of slide 1, while the stored source
  // still has its own of each.
  quiet.comments = false;
  Merged no_authors = merge(Source{}, quiet);
  EXPECT_FALSE(no_authors.package.parts.contains("ppt/commentAuthors.xml"));
  // What remains is the layout, the picture and the link to slide 3. The stored comments must not
  // come back in place of the export's.
  EXPECT_EQ(no_authors.rels("ppt/slides/slide1.xml").size(), 3u);
}

TEST(KeepWriter, RefusedLinesAndTheStoredAppProperties) {
  PartMap parts = Source{}.parts();
  // The part is added without any relationship to it and is still reported, while the merge itself
  // goes through.
  parts["ppt/vbaProject.bin"] = "macros";
  auto result = write_kept_pptx(Export{}.bytes(), Deck{}.index, parts, Deck{}.inputs, "null");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->report.refused, (std::vector<std::string>{"macros (not kept, for safety)"}));

  // The export without application properties: the stored ones.
  Export exported;
  // The export is opened again to take one part out. Its relationship to docProps/app.xml stays
  // behind in the package, now without a target.
  auto bytes = exported.bytes();
  auto package = open_pptx_package(bytes);
  ASSERT_TRUE(package.ok());
  package->parts.erase("docProps/app.xml");
  auto merged = write_kept_pptx(zip_of(package->parts), Deck{}.index, Source{}.parts(), Deck{}.inputs, "null");
  ASSERT_TRUE(merged.ok()) << merged.error();
  // The stored text shows that the properties fell back to the source instead of being left out.
  EXPECT_EQ(open_pptx_package(merged->data)->parts.at("docProps/app.xml"), "<stored app/>");
}

// Every reference a written part holds names one of that part's
// relationships: the whole slide's jump to a slide the export leaves out
// names none, and the chart whose workbook the original did not keep loses
// its link to it, keeping its own data and its drawing.
TEST(KeepWriter, NoWrittenPartNamesARelationshipItLacks) {
  Source source;
  source.chart_and_jump = true;
  Merged m = merge(source, Export{});
  EXPECT_EQ(m.report.whole, 1u);
  // Catches attributes with the r: prefix and captures the id between the quotes. The declaration
  // xmlns:r does not match, because no space stands right before its "r:".
  const std::regex reference(" r:[A-Za-z0-9]+=\"([^\"]*)\"");
  for (const auto& [name, bytes] : m.package.parts) {
    // Relationship lists end in ".rels" and are skipped; only the parts that use them are
    // searched.
    if (!name.ends_with(".xml")) continue;
    std::set<std::string> ids;
    for (const PartRel& r : m.rels(name)) ids.insert(r.id);
    for (std::sregex_iterator it(bytes.begin(), bytes.end(), reference), end; it != end; ++it) {
      const std::string id = (*it)[1];
      // An empty id is allowed, as that is how a reference to a dropped relationship is written.
      EXPECT_TRUE(id.empty() || ids.contains(id)) << name << " names " << id;
    }
  }
  // The whole c:externalData element is gone, including its child, while the data and the
  // drawing's rId2 are untouched.
  EXPECT_EQ(m.text("ppt/charts/chart1.xml"), "<c:chartSpace xmlns:c=\"c\" xmlns:r=\"" + kR + "\">" + kChartData +
                                                 "<c:userShapes r:id=\"rId2\"/></c:chartSpace>");
  EXPECT_EQ(m.text("ppt/drawings/drawing1.xml"), "<c:userShapes xmlns:c=\"c\"/>");
  const std::string slide = m.text("ppt/slides/slide1.xml");
  // The jump led to slide 2, which is no longer there. Its attribute is emptied in place and the
  // element with its action remains, so unlike in the first test this slide's bytes do change.
  EXPECT_NE(slide.find("<a:hlinkClick r:id=\"\" action=\"ppaction://hlinksldjump\"/>"), std::string::npos) << slide;
  // A reference whose relationship is kept must not be touched.
  EXPECT_NE(slide.find("<c:chart xmlns:c=\"c\" r:id=\"rId6\"/>"), std::string::npos) << slide;
}

TEST(KeepWriter, AnimationsTheFileLoses) {
  // `dropped`, `changed` and `exits` are the counts expected in the report. The second case aims
  // at id 9, which no shape of slide 3 has, so its exit effect counts once as dropped and once
  // among the lost exits.
  struct Case {
    std::string name;
    std::string timing;
    bool anims_edited;
    uint64_t dropped, changed, exits;
  } cases[] = {
      // The title PowerPoint animated is the export's now but keeps its id.
      {"carried", timing({effect("entr", "2")}), false, 0, 0, 0},
      {"a shape gone", timing({effect("exit", "9")}), false, 1, 0, 1},
      {"animations edited", timing({effect("entr", "2")}), true, 0, 1, 0},
  };
  for (const Case& c : cases) {
    Source source;
    // Placed on slide 3 because that is the slide the merge splices.
    source.slide3_after = c.timing;
    Deck deck;
    if (c.anims_edited) {
      // The index records the animations of the imported slide, which had none, and the current
      // title then gains one. Its text is the same as in the other cases, so only the animation
      // sets this case apart.
      deck.index.slides[2].anims = slide_anims_text(deck.imported[2]);
      deck.inputs[2].html = html("<h1 data-pptx=\"" + kDeck + "/3/2\" data-od-anim=\"fly\">Slide 3 text, edited</h1>");
    }
    Merged m = merge(source, Export{}, deck);
    EXPECT_EQ(m.report.animations_dropped, c.dropped) << c.name;
    EXPECT_EQ(m.report.animations_changed, c.changed) << c.name;
    EXPECT_EQ(m.report.animations_lost.exits, c.exits) << c.name;
    // Each case has a single effect, so losing it takes the whole p:timing with it. Only the
    // carried case may still have one.
    EXPECT_EQ(m.text("ppt/slides/slide3.xml").find("<p:timing>") != std::string::npos, c.dropped + c.changed == 0)
        << c.name;
  }
}

}  // namespace
