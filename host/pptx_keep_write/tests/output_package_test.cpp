/*
 * Pins down how a saved presentation package is put together: parts copied with what their
 * relationships reach, the content types and zip written, the presentation part merged, and shape
 * marks stripped. Most tests run a table of cases through one function and compare exact text. The
 * copy test instead carries state through one OutputPackage, whose parts, overrides and copied
 * record decide what the next copy_part call returns, so the order of its calls matters. The zip
 * test writes a real file and reads it back with the system's unzip and zipinfo, which must be
 * installed.
 */
#include "ovra/pptx_keep_write/output_package.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <unistd.h>
#include <fstream>

#include "keep_fixture.h"
#include "ovra/pptx_keep_write/presentation_merge.h"
#include "ovra/pptx_keep_write/shape_marks.h"

namespace {

using namespace ovra::pptx;
using namespace keep_fixture;

// Going out, the folders both names share are dropped and one "../" is written for each folder
// left in the source: from ppt/slides to docProps nothing is shared, so two. An empty source
// stands for the package root, so the target is the full part name.
TEST(OutputPackage, TargetsBothWays) {
  struct Case {
    std::string from, to, target;
  } cases[] = {
      {"ppt/slides/slide1.xml", "ppt/media/image2.png", "../media/image2.png"},
      {"ppt/presentation.xml", "ppt/slides/slide3.xml", "slides/slide3.xml"},
      {"ppt/slides/slide1.xml", "ppt/slides/slide1.xml", "slide1.xml"},
      {"ppt/slides/slide1.xml", "docProps/thumbnail.jpeg", "../../docProps/thumbnail.jpeg"},
      {"", "ppt/presentation.xml", "ppt/presentation.xml"},
  };
  // The same target text is the expected result one way and the input the other way, so the two
  // functions must stay exact inverses on these cases.
  for (const Case& c : cases) {
    EXPECT_EQ(relative_target(c.from, c.to), c.target) << c.from << " " << c.to;
    EXPECT_EQ(rel_target_part(c.from, c.target), c.to) << c.from << " " << c.target;
  }
  // Checked one way only, since relative_target would not write this form. Leading slashes mean
  // the package root, and both are taken off before the name is used.
  EXPECT_EQ(rel_target_part("ppt/slides/slide1.xml", "//ppt/media/a.png"), "ppt/media/a.png");
}

// The fresh id takes the lowest free number from 1 upwards: with 1 and 3 taken it fills the gap
// with 2. Ids are compared by exact case, so RIDOVRA1 does not block rIdOvra1.
TEST(OutputPackage, FreshRelationshipIds) {
  struct Case {
    std::vector<std::string> ids;
    std::string fresh;
  } cases[] = {{{"rIdOvra1", "rIdOvra3"}, "rIdOvra2"}, {{}, "rIdOvra1"}, {{"RIDOVRA1"}, "rIdOvra1"},
               {{"rIdOvra1", "rIdOvra2"}, "rIdOvra3"}};
  for (const Case& c : cases) {
    std::vector<PartRel> list;
    for (const auto& id : c.ids) list.push_back({id, "t", "x", false});
    EXPECT_EQ(new_rel_id(list, "rIdOvra"), c.fresh);
  }
}

// The slide's relationships cover the different outcomes of a copy: a picture that exists, an
// outside link, another slide, a picture with no part behind it, and the slide itself. The picture
// points at itself to catch endless copying, README has no extension, and bad.xml has a
// relationships part that cannot be parsed.
PptxPackage source_package() {
  PartMap parts = {
      {"[Content_Types].xml", content_types({{"ppt/slides/slide1.xml", std::string(kSlideType)}})},
      {"ppt/slides/slide1.xml", "<slide/>"},
      {"ppt/slides/_rels/slide1.xml.rels",
       rels({{"rId1", type("image"), "../media/image1.png", false},
             {"rId2", type("hyperlink"), "https://example.com/a&b'c", true},
             {"rId3", type("slide"), "slide2.xml", false},
             {"rId4", type("image"), "../media/missing.png", false},
             {"rId5", type("slide"), "slide1.xml", false}})},
      {"ppt/media/image1.png", "PNG1"},
      {"ppt/media/_rels/image1.png.rels", rels({{"rIdSelf", type("image"), "image1.png", false}})},
      {"ppt/slides/slide2.xml", "<slide2/>"},
      {"ppt/media/README", "plain"},
      {"ppt/media/bad.xml", "<bad/>"},
      {"ppt/media/_rels/bad.xml.rels", "not xml"},
  };
  return package_from_parts(parts);
}

TEST(OutputPackage, CopiesOncePerOriginWithWhatTheRelationshipsReach) {
  const PptxPackage source = source_package();
  OutputPackage out;
  // The slide is mapped to slide9 although its copy will be named slide1. That difference shows
  // that rId5 takes its new target from the map and not from the name the copy was given.
  SlideMap slides{{"ppt/slides/slide1.xml", "ppt/slides/slide9.xml"}};
  auto first = copy_part(out, kStored, source, "ppt/slides/slide1.xml", map_slide_rels(slides));
  ASSERT_EQ(first, "ppt/slides/slide1.xml");
  // A repeated call for the same origin and part answers from the copied record, so no
  // slide1-2.xml appears.
  EXPECT_EQ(copy_part(out, kStored, source, "ppt/slides/slide1.xml", map_slide_rels(slides)), first);
  EXPECT_EQ(out.parts.at("ppt/slides/slide1.xml"), "<slide/>");
  EXPECT_EQ(out.overrides.at("ppt/slides/slide1.xml"), std::string(kSlideType));
  // The content type travels with the part as an override under the copy's name, for a picture
  // reached through a relationship as well as for the part asked for.
  EXPECT_EQ(out.overrides.at("ppt/media/image1.png"), "image/png");
  auto carried = scan_rels(out.parts.at("ppt/slides/_rels/slide1.xml.rels"));
  ASSERT_TRUE(carried.has_value());
  // The picture copied, the outside link as it was, the unexported slide
  // and the missing picture left out, the exported slide pointed at anew.
  EXPECT_EQ(*carried, (std::vector<PartRel>{{"rId1", type("image"), "../media/image1.png", false},
                                            {"rId2", type("hyperlink"), "https://example.com/a&b'c", true},
                                            {"rId5", type("slide"), "slide9.xml", false}}));
  // A part reaching itself is copied once and names its own file.
  EXPECT_EQ(*scan_rels(out.parts.at("ppt/media/_rels/image1.png.rels")),
            (std::vector<PartRel>{{"rIdSelf", type("image"), "image1.png", false}}));
  // Looks at the raw text because scan_rels undoes the escaping. The ampersand has to be escaped
  // in an attribute, while the apostrophe may stay as it is.
  EXPECT_NE(out.parts.at("ppt/slides/_rels/slide1.xml.rels").find("a&amp;b'c"), std::string::npos);

  // The same part from the other origin is a second copy under a new name.
  EXPECT_EQ(copy_part(out, kExport, source, "ppt/media/image1.png", follow_all()), "ppt/media/image1-2.png");
  // With the copied record emptied but the parts kept, the picture counts as new while image1.png
  // and image1-2.png are both taken, so the number goes on to 3. With the record left in place the
  // answer would be image1-2.png again.
  OutputPackage other = out;
  other.copied.clear();
  EXPECT_EQ(copy_part(other, kExport, source, "ppt/media/image1.png", follow_all()), "ppt/media/image1-3.png");
  EXPECT_EQ(copy_part(out, kExport, source, "ppt/media/README", follow_all()), "ppt/media/README");
  // A further origin finds the name taken. With no extension to put the number before, it goes at
  // the end of the name.
  EXPECT_EQ(copy_part(out, 2, source, "ppt/media/README", follow_all()), "ppt/media/README-2");
  // A part the source does not have gives no name instead of an error, so callers must check the
  // result before using it.
  EXPECT_EQ(copy_part(out, kExport, source, "ppt/media/none.png", follow_all()), std::nullopt);

  // A relationships part that does not read gives the copy one with none.
  EXPECT_EQ(copy_part(out, kExport, source, "ppt/media/bad.xml", follow_all()), "ppt/media/bad.xml");
  // The copy still gets a relationships part of its own, written out with an empty list, and none
  // of the unreadable text is carried over.
  EXPECT_EQ(out.parts.at("ppt/media/_rels/bad.xml.rels"), write_rels({}));

  // A part whose relationships part name is taken gets a new name.
  OutputPackage taken;
  // Only the relationships name is occupied here; image1.png itself is free. Both names have to be
  // free together, because the second follows from the first and the copy would otherwise
  // overwrite what is there.
  taken.parts["ppt/media/_rels/image1.png.rels"] = "x";
  EXPECT_EQ(copy_part(taken, kStored, source, "ppt/media/image1.png", follow_all()), "ppt/media/image1-2.png");
}

// A rule gets a relationship and its resolved target and answers copy, retarget or drop. All three
// rules treat slides alike: slide2 is in the map and is pointed at slide1, slide3 is not and is
// dropped. They differ on comment parts and their authors, and on the notes master.
TEST(OutputPackage, TheThreeRules) {
  SlideMap slides{{"ppt/slides/slide2.xml", "ppt/slides/slide1.xml"}};
  // Flattens the variant to text so that one table can hold all outcomes. Whatever is neither a
  // copy nor a retarget reads as "drop", so a new kind of action would need its own branch here.
  auto kind = [](const RelAction& a) -> std::string {
    if (std::holds_alternative<CopyIt>(a)) return "copy";
    if (auto* r = std::get_if<Retarget>(&a)) return "to " + r->part;
    return "drop";
  };
  // The last three fields are the expected answers of the three rules for the same relationship.
  // The type "Slide" with a capital is copied even though its target is in the map, so types are
  // matched by exact case.
  struct Case {
    std::string type;
    std::string target;
    std::string plain, no_comments, notes_master;
  } cases[] = {
      {type("slide"), "ppt/slides/slide2.xml", "to ppt/slides/slide1.xml", "to ppt/slides/slide1.xml",
       "to ppt/slides/slide1.xml"},
      {type("slide"), "ppt/slides/slide3.xml", "drop", "drop", "drop"},
      {type("comments"), "ppt/comments/c1.xml", "copy", "drop", "copy"},
      {type("commentAuthors"), "ppt/commentAuthors.xml", "copy", "drop", "copy"},
      {"http://schemas.microsoft.com/office/2018/10/relationships/authors", "ppt/authors.xml", "copy", "drop", "copy"},
      {"http://schemas.microsoft.com/office/2018/10/relationships/modernComment", "ppt/c.xml", "copy", "drop",
       "copy"},
      {type("notesMaster"), "ppt/notesMasters/notesMaster1.xml", "copy", "copy", "to ppt/notesMasters/nm.xml"},
      {type("Slide"), "ppt/slides/slide2.xml", "copy", "copy", "copy"},
      {type("image"), "ppt/media/a.png", "copy", "copy", "copy"},
  };
  for (const Case& c : cases) {
    // The relationship's own target is a filler; the rules must decide by the resolved part name
    // passed as the second argument.
    PartRel r{"rId1", c.type, "x", false};
    EXPECT_EQ(kind(map_slide_rels(slides)(r, c.target)), c.plain) << c.type;
    EXPECT_EQ(kind(map_slide_rels_drop_comments(slides)(r, c.target)), c.no_comments) << c.type;
    EXPECT_EQ(kind(map_slide_rels_and_notes_master(slides, "ppt/notesMasters/nm.xml")(r, c.target)), c.notes_master)
        << c.type;
  }
  // With no notes master part to point at, the third rule falls back to copying the one the
  // relationship names.
  PartRel nm{"rId1", type("notesMaster"), "x", false};
  EXPECT_EQ(kind(map_slide_rels_and_notes_master(slides, std::nullopt)(nm, "n")), "copy");
}

// Seven puts fill six names, since a.bin is put twice and the later bytes win. The package is then
// checked three ways: read back by the project's own reader, listed by unzip, and listed in detail
// by zipinfo.
TEST(OutputPackage, TheFinishedZip) {
  OutputPackage out;
  put_part(out, "ppt/slides/slide1.xml", "<s/>", std::string(kSlideType));
  // This override must not show up in the written types, as the Default for "rels" already covers
  // the part. The upper-case X.RELS below keeps its override, so the extension is matched by exact
  // case.
  put_part(out, "ppt/slides/_rels/slide1.xml.rels", write_rels({}), std::string("application/rels-here"));
  put_part(out, "ppt/X.RELS", "upper", std::string("x/upper"));
  // Whatever is stored under this name is replaced when the types are written, so the stale text
  // must not survive.
  put_part(out, "[Content_Types].xml", "stale", std::nullopt);
  put_part(out, "a.bin", "bytes", std::nullopt);
  put_part(out, "a.bin", "again", std::nullopt);  // an earlier override stays, none here
  // A picture is compressed already: stored as it is, though its bytes here
  // would shrink.
  put_part(out, "ppt/media/image1.png", std::string(4000, 'p'), std::nullopt);
  auto bytes = write_content_types(std::move(out));
  ASSERT_TRUE(bytes.ok()) << bytes.error();

  auto package = open_pptx_package(*bytes);
  ASSERT_TRUE(package.ok());
  EXPECT_EQ(package->parts.at("a.bin"), "again");
  const std::string types = package->parts.at("[Content_Types].xml");
  // The whole text is compared, so the order counts too: overrides follow the byte order of the
  // part names, which puts "X" before "s". The parts put without a type, a.bin and the picture,
  // get no entry.
  EXPECT_EQ(types,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/ppt/X.RELS\" ContentType=\"x/upper\"/>"
            "<Override PartName=\"/ppt/slides/slide1.xml\" ContentType=\"" +
                std::string(kSlideType) + "\"/></Types>");

  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("ovra-keep-zip-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "out.pptx";
  // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
  // before unzip opens the file.
  std::ofstream(file, std::ios::binary) << *bytes;
  // Lists bare names in archive order. That is byte order again, with "[" sorting before the
  // lower-case letters, so the content types come first.
  auto [rc1, names] = run_command("unzip -Z1 '" + file.string() + "'");
  EXPECT_EQ(rc1, 0);
  EXPECT_EQ(names,
            "[Content_Types].xml\na.bin\nppt/X.RELS\nppt/media/image1.png\nppt/slides/_rels/slide1.xml.rels\n"
            "ppt/slides/slide1.xml\n");
  auto [rc2, listing] = run_command("zipinfo '" + file.string() + "'");
  EXPECT_EQ(rc2, 0);
  size_t entries = 0;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    // Skips zipinfo's header and summary lines, which name no entry. A part added to this test
    // under another folder must be added here as well, or it goes unchecked.
    if (line.find("ppt/") == std::string::npos && line.find("a.bin") == std::string::npos &&
        line.find("[Content_Types]") == std::string::npos) {
      continue;
    }
    ++entries;
    // Entries under media/ must show the stored method and all others a deflate one. The leading
    // space ties the match to the start of the method column.
    EXPECT_NE(line.find(line.find("media/") == std::string::npos ? " def" : " stor"), std::string::npos) << line;
    // The first moment a zip timestamp can hold. A fixed time keeps the output from depending on
    // the clock.
    EXPECT_NE(line.find("80-Jan-01 00:00"), std::string::npos) << line;
    // An ordinary file wherever it is unpacked, not one nobody may read.
    EXPECT_TRUE(line.starts_with("-rw-r--r--")) << line;
  }
  // Guards the loop above: had no line matched, its checks would have passed without looking at
  // anything.
  EXPECT_EQ(entries, 6u) << listing;
  std::filesystem::remove_all(dir);
}

// The whole attribute value has to be a number: "10in", a leading space, a double sign or a
// missing cy gives no size at all. Either quote, an exponent and a single sign are accepted, so
// 2.5e1 reads as 25. The range is not checked, and -2 comes through.
TEST(OutputPackage, SlideSize) {
  struct Case {
    std::string tag;
    std::optional<std::pair<double, double>> size;
  } cases[] = {
      {"<p:sldSz cx=\"12192000\" cy=\"6858000\"/>", std::pair{12192000.0, 6858000.0}},
      {"<p:sldSz cx='10' cy='2.5e1'/>", std::pair{10.0, 25.0}},
      {"<p:sldSz cx=\"+10\" cy=\"-2\"/>", std::pair{10.0, -2.0}},
      {"<p:sldSz cx=\"10in\" cy=\"6858000\"/>", std::nullopt},
      {"<p:sldSz cx=\" 10\" cy=\"6858000\"/>", std::nullopt},
      {"<p:sldSz cx=\"10\"/>", std::nullopt},
      {"<p:sldSz cx=\"+-1\" cy=\"1\"/>", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_slide_size({{"ppt/presentation.xml", "<p:presentation>" + c.tag + "</p:presentation>"}}), c.size)
        << c.tag;
  }
  // Kept out of the table because NaN compares unequal to itself. A size that was found may
  // therefore still be infinite or not a number, which callers have to allow for.
  auto inf = read_slide_size({{"ppt/presentation.xml", "<p:sldSz cx=\"INF\" cy=\"nan\"/>"}});
  ASSERT_TRUE(inf.has_value());
  EXPECT_TRUE(std::isinf(inf->first));
  EXPECT_TRUE(std::isnan(inf->second));
  EXPECT_EQ(read_slide_size({}), std::nullopt);
}

// The right uri alone is not enough, as the element closed without content shows. In the last case
// the tag p:extuse merely begins like p:ext; it must be passed over and the real element behind it
// found.
TEST(OutputPackage, TheSectionsExtension) {
  const std::string sections =
      "<p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\"><p14:sectionLst xmlns:p14=\"x\"/></p:ext>";
  struct Case {
    std::string text;
    std::optional<std::string> found;
  } cases[] = {
      {"<p:extLst><p:ext uri=\"{other}\"><a/></p:ext>" + sections + "</p:extLst>", sections},
      {"<p:extLst><p:ext uri=\"{521415d9-36f7-43e2-ab2f-b90af26b5e84}\"><a/></p:ext></p:extLst>", std::nullopt},
      {"<p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\"/>", std::nullopt},
      {"<p:extuse " + sections, sections},
  };
  for (const Case& c : cases) {
    auto span = sections_ext(c.text);
    std::optional<std::string> got;
    // The span holds positions, not text, so it must be applied to the same string it was found
    // in.
    if (span) got = std::string(span->of(c.text));
    EXPECT_EQ(got, c.found) << c.text;
  }
}

// Holds one named section, so that in a merged result it can be told from the stored sections,
// whose list is empty.
const std::string kSections =
    "<p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\"><p14:sectionLst xmlns:p14=\"s\"><p14:section "
    "name=\"A\"/></p14:sectionLst></p:ext>";

// The expected text is built from the stored one by two edits, the new slide list in place of the
// old and the custom shows taken out, so any other changed byte fails. Slide ids are numbered
// afresh from 256, the lowest the format allows, giving 256 and 257 for two slides.
TEST(PresentationMerge, TheSlideListIsReplacedAndNothingElse) {
  const std::string stored = presentation_xml(5, "cx=\"1\" cy=\"2\"",
                                              "<p:custShowLst><p:custShow name=\"x\" id=\"0\"/></p:custShowLst>");
  const std::string merged =
      merge_presentation_part(stored, "", {"rIdOvraSlide1", "rIdOvraSlide2"}, std::nullopt);
  const std::string list =
      "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rIdOvraSlide1\"/><p:sldId id=\"257\" r:id=\"rIdOvraSlide2\"/></p:sldIdLst>";
  std::string expected = stored;
  auto old = element_span(expected, "p:sldIdLst");
  expected.replace(old->start, old->end - old->start, list);
  // Searched for only after the replacement, since the new list may differ in length and shift
  // everything behind it.
  auto shows = element_span(expected, "p:custShowLst");
  expected.erase(shows->start, shows->end - shows->start);
  EXPECT_EQ(merged, expected);
}

// A stored slide list is replaced where it stands. Without one, the new list goes behind the last
// of the master lists, else before the slide size, else at the very start. A notes master list is
// added only if there is a slide master list to follow and none is stored yet. Stored sections are
// removed in any case, and the export's, if it has them, take their place at the end.
TEST(PresentationMerge, WhereThingsGo) {
  // Serves as the expected list and, in some cases, as the stored one. Its id s1 is the one passed
  // to each merge below, so replacing it there yields the same text and leaves the other edits
  // visible.
  const std::string list = "<p:sldIdLst><p:sldId id=\"256\" r:id=\"s1\"/></p:sldIdLst>";
  const std::string masters = "<p:sldMasterIdLst><p:sldMasterId r:id=\"m\"/></p:sldMasterIdLst>";
  // The stored list carries the id n and the one the merge would write carries rIdOvraNotesMaster,
  // so the result shows which of the two was kept.
  const std::string notes = "<p:notesMasterIdLst><p:notesMasterId r:id=\"n\"/></p:notesMasterIdLst>";
  const std::string handouts = "<p:handoutMasterIdLst><p:handoutMasterId r:id=\"h\"/></p:handoutMasterIdLst>";
  const std::string nm = "<p:notesMasterIdLst><p:notesMasterId r:id=\"rIdOvraNotesMaster\"/></p:notesMasterIdLst>";
  const std::string size = "<p:sldSz cx=\"1\" cy=\"1\"/>";
  const std::string x_sections = "<p:presentation><p:extLst>" + kSections + "</p:extLst></p:presentation>";
  const std::string old_sections =
      "<p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\"><p14:sectionLst xmlns:p14=\"s\"/></p:ext>";
  const std::string other_ext = "<p:ext uri=\"{other}\"><o/></p:ext>";
  struct Case {
    std::string name, stored, exported;
    std::optional<std::string> notes_master;
    std::string merged;
  } cases[] = {
      {"behind the list that ends last", "<p:presentation>" + masters + handouts + size + "</p:presentation>", "",
       std::nullopt, "<p:presentation>" + masters + handouts + list + size + "</p:presentation>"},
      {"before the size", "<p:presentation>" + size + "</p:presentation>", "", std::nullopt,
       "<p:presentation>" + list + size + "</p:presentation>"},
      {"at the start", "<p:presentation/>", "", std::nullopt, list + "<p:presentation/>"},
      {"a notes master list behind the masters", "<p:presentation>" + masters + size + "</p:presentation>", "",
       "rIdOvraNotesMaster", "<p:presentation>" + masters + nm + list + size + "</p:presentation>"},
      {"a stored notes master list stays", "<p:presentation>" + masters + notes + size + "</p:presentation>", "",
       "rIdOvraNotesMaster", "<p:presentation>" + masters + notes + list + size + "</p:presentation>"},
      {"no masters, no notes master list", "<p:presentation>" + size + "</p:presentation>", "",
       "rIdOvraNotesMaster", "<p:presentation>" + list + size + "</p:presentation>"},
      {"stored sections go with none exported",
       "<p:presentation>" + list + "<p:extLst>" + old_sections + other_ext + "</p:extLst></p:presentation>", "",
       std::nullopt, "<p:presentation>" + list + "<p:extLst>" + other_ext + "</p:extLst></p:presentation>"},
      {"the export's sections last in the stored list",
       "<p:presentation>" + list + "<p:extLst>" + old_sections + other_ext + "</p:extLst></p:presentation>",
       x_sections, std::nullopt,
       "<p:presentation>" + list + "<p:extLst>" + other_ext + kSections + "</p:extLst></p:presentation>"},
      {"a list with attributes gets a second one",
       "<p:presentation>" + list + "<p:extLst a=\"1\">" + other_ext + "</p:extLst></p:presentation>", x_sections,
       std::nullopt,
       "<p:presentation>" + list + "<p:extLst a=\"1\">" + other_ext + "</p:extLst><p:extLst>" + kSections +
           "</p:extLst></p:presentation>"},
      {"an inner list is not the presentation's",
       "<p:presentation>" + list + "<p:sldMasterIdLst><p:sldMasterId><p:extLst>" + other_ext +
           "</p:extLst></p:sldMasterId></p:sldMasterIdLst><p:extLst>" + other_ext + "</p:extLst></p:presentation>",
       x_sections, std::nullopt,
       "<p:presentation>" + list + "<p:sldMasterIdLst><p:sldMasterId><p:extLst>" + other_ext +
           "</p:extLst></p:sldMasterId></p:sldMasterIdLst><p:extLst>" + other_ext + "</p:extLst><p:extLst>" +
           kSections + "</p:extLst></p:presentation>"},
      {"an empty stored part", "", x_sections, std::nullopt, list + "<p:extLst>" + kSections + "</p:extLst>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(merge_presentation_part(c.stored, c.exported, {"s1"}, c.notes_master), c.merged) << c.name;
  }
  // With no slides the list element is still written, empty, even into empty text.
  EXPECT_EQ(merge_presentation_part("", "", {}, std::nullopt), "<p:sldIdLst></p:sldIdLst>");
}

// Only the slide parts are rewritten. The relationships, notes and picture parts contain mark
// bytes too and must come out byte for byte as they went in.
TEST(ShapeMarks, ThePackageWithoutMarks) {
  // C3 opens a two-byte UTF-8 sequence, but "(" cannot continue it. That one byte becomes U+FFFD
  // and the bracket stays.
  const std::string bad_utf8 = "<p:sld>\xC3(</p:sld>";
  // The mark in slide1 runs from kE6 to kE7 and goes together with both delimiters, leaving the
  // name T. The picture's bytes are given with their length, 8, because the zero byte in the
  // middle would otherwise end the string after four.
  PartMap parts = {
      {"[Content_Types].xml", content_types({{"ppt/slides/slide1.xml", std::string(kSlideType)}})},
      {"ppt/slides/slide1.xml", "<p:cNvPr name=\"T" + kE6 + "d/1/2#0" + kE7 + "\"/>"},
      {"ppt/slides/slide2.xml", bad_utf8},
      {"ppt/slides/_rels/slide1.xml.rels", "keep " + kE6 + "x" + kE7},
      {"ppt/notesSlides/notesSlide1.xml", "note " + kE6 + "x" + kE7},
      {"ppt/media/image1.png", std::string("\x89PNG\0\xEE\x80\x86", 8)},
  };
  auto bytes = strip_pptx_marks(zip_of(parts));
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  auto package = open_pptx_package(*bytes);
  ASSERT_TRUE(package.ok());
  EXPECT_EQ(package->parts.at("ppt/slides/slide1.xml"), "<p:cNvPr name=\"T\"/>");
  EXPECT_EQ(package->parts.at("ppt/slides/slide2.xml"), "<p:sld>\xEF\xBF\xBD(</p:sld>");
  for (const char* same : {"ppt/slides/_rels/slide1.xml.rels", "ppt/notesSlides/notesSlide1.xml", "ppt/media/image1.png"}) {
    EXPECT_EQ(package->parts.at(same), parts.at(same)) << same;
  }
  EXPECT_EQ(content_type_of(*package, "ppt/media/image1.png"), "image/png");
  EXPECT_TRUE(slide_parts_marked(package_from_parts(parts)));
  // False although the notes and relationships parts still hold marks, because the question
  // concerns slide parts alone.
  EXPECT_FALSE(slide_parts_marked(*package));
  auto broken = strip_pptx_marks(std::string_view("not a zip"));
  ASSERT_FALSE(broken.ok());
  // Just the start of the message is fixed; the detail after the colon is left open.
  EXPECT_TRUE(broken.error().starts_with("i/o error: not a readable zip package: ")) << broken.error();
}

}  // namespace
