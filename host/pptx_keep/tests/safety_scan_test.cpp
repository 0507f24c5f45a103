/*
 * Runs small in-memory packages through the scan that decides what of a PowerPoint original may be
 * kept. The answer is either one failure text, which refuses the whole package, or the kept parts
 * with a note for what was left out. Each case starts from one sound base package, changes a part
 * or two and compares the answer as a single line of text. Further tests cover the size limits,
 * the rewriting of relationship lists and the lines that report the notes to the user.
 */
#include "ovra/pptx_keep/safety_scan.h"

#include <gtest/gtest.h>

namespace {

using namespace ovra::pptx;

constexpr const char* kSlideType = "application/vnd.openxmlformats-officedocument.presentationml.slide+xml";
constexpr const char* kNotesType = "application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml";
constexpr const char* kLayoutType = "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml";
constexpr const char* kMainType = "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml";
constexpr const char* kHyperlink = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";

// Names are given without their leading slash, which is added here. Nothing is escaped, so neither
// names nor types may hold quotes or ampersands. The Defaults cover rels, xml and png; a part with
// another extension, such as .bin, has no type unless it is listed.
std::string types(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::string t = R"(<Types xmlns="t"><Default Extension="rels" ContentType="r"/><Default Extension="xml" ContentType="application/xml"/>)"
                  R"(<Default Extension="png" ContentType="image/png"/>)";
  for (const auto& [name, type] : overrides) t += "<Override PartName=\"/" + name + "\" ContentType=\"" + type + "\"/>";
  return t + "</Types>";
}

// Uses the package's own writer, so a list built here already has the exact bytes the scan is
// expected to write.
std::string rels(const std::vector<PartRel>& list) { return write_rels(list); }

// A package of one slide with its notes and layout.
PartMap base() {
  // No relationship here reaches image1.png, and the package still earns no note; cases below
  // point new relationships at it. The escape \x89 ends before P, which is not a hex digit, so the
  // part starts with the single byte 0x89.
  return {
      {"[Content_Types].xml", types({{"ppt/presentation.xml", kMainType},
                                     {"ppt/slides/slide1.xml", kSlideType},
                                     {"ppt/notesSlides/notesSlide1.xml", kNotesType},
                                     {"ppt/slideLayouts/slideLayout1.xml", kLayoutType}})},
      {"_rels/.rels", rels({{"rId1", "x/officeDocument", "ppt/presentation.xml", false}})},
      {"ppt/presentation.xml", "<p:presentation/>"},
      {"ppt/_rels/presentation.xml.rels", rels({{"rId2", "x/slide", "slides/slide1.xml", false}})},
      {"ppt/slides/slide1.xml", "<p:sld/>"},
      {"ppt/slides/_rels/slide1.xml.rels", rels({{"rId1", "x/slideLayout", "../slideLayouts/slideLayout1.xml", false},
                                                 {"rId2", "x/notesSlide", "../notesSlides/notesSlide1.xml", false}})},
      {"ppt/notesSlides/notesSlide1.xml", "<p:notes/>"},
      {"ppt/slideLayouts/slideLayout1.xml", "<p:sldLayout/>"},
      {"ppt/media/image1.png", "\x89PNG"},
  };
}

// Takes the map by value, so a case changes its own copy and calls can be nested to change several
// parts. An existing part is replaced, a new name is added.
PartMap with(PartMap parts, const std::string& name, const std::string& bytes) {
  parts[name] = bytes;
  return parts;
}

PartMap without(PartMap parts, const std::string& name) {
  parts.erase(name);
  return parts;
}

// The action goes in unescaped. The prefixes p, a and r are declared nowhere, which the scan's
// check for well-formed XML accepts.
std::string link(const std::string& action) { return "<p:x><a:hlinkClick r:id=\"\" action=\"" + action + "\"/></p:x>"; }

// Flattens both kinds of answer into one comparable text: a failure gets the prefix "fails: ",
// notes are joined with ", " in their order, and an empty list of notes becomes "clean".
std::string outcome(ScanAnswer a) {
  if (auto* failure = std::get_if<std::string>(&a)) return "fails: " + *failure;
  std::string out;
  for (const std::string& n : std::get<ScanKept>(a).notes) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "clean" : out;
}

// The place of a problem decides its weight. Broken XML in ppt/custom.xml costs a note, but in
// ppt/presentation.xml it refuses the package; a program action costs a note in a notes slide,
// refuses the package in a layout and earns nothing in a slide.
TEST(SafetyScan, WhatEachPackageEarns) {
  const std::string slide_rels = "ppt/slides/_rels/slide1.xml.rels";
  struct Case {
    const char* what;
    PartMap parts;
    std::string expected;
  };
  // Action texts and progId values are compared without regard to case or surrounding spaces, and
  // an object without a progId counts as a package object. A backslash makes even an inside target
  // count as outside, while a target that names no part passes. The linked macro project is
  // suspect both by its name and by its relationship, yet gives one note. Unreadable links refuse
  // the package when they belong to slide1.xml, but not when slide9.xml, their part, does not
  // exist.
  const Case cases[] = {
      {"nothing at all", {}, "fails: its list of content types could not be read"},
      {"no content types", without(base(), "[Content_Types].xml"), "fails: its list of content types could not be read"},
      {"content types with a document type", with(base(), "[Content_Types].xml", "<!DOCTYPE t><Types/>"),
       "fails: its list of content types could not be read"},
      {"a clean package", base(), "clean"},
      {"an ActiveX part, named in any case", with(base(), "PPT/ActiveX/activeX1.xml", "<ax/>"), "an ActiveX control"},
      {"a macro project by name", with(base(), "ppt/media/vbaProject.bin", "x"), "macros"},
      {"a macro project by content type",
       with(with(base(), "ppt/other.bin", "x"), "[Content_Types].xml",
            types({{"ppt/presentation.xml", kMainType}, {"ppt/other.bin", "application/VbaProject"}})),
       "macros"},
      {"an XML part that is not XML", with(base(), "ppt/custom.xml", "not <xml"), "a part that is not well-formed XML"},
      {"a broken presentation part", with(base(), "ppt/presentation.xml", "<p:presentation>"),
       "fails: a part that is not well-formed XML in ppt/presentation.xml"},
      {"a macro action in a notes slide", with(base(), "ppt/notesSlides/notesSlide1.xml", link(" PPACTION://MACRO?x")),
       "an action that runs a program or opens a file"},
      {"the same action in a slide", with(base(), "ppt/slides/slide1.xml", link(" PPACTION://MACRO?x")), "clean"},
      {"the same action in a layout", with(base(), "ppt/slideLayouts/slideLayout1.xml", link("ppaction://program")),
       "fails: an action that runs a program or opens a file in ppt/slideLayouts/slideLayout1.xml"},
      {"a jump to another slide", with(base(), "ppt/notesSlides/notesSlide1.xml", link("ppaction://hlinkshowjump?jump=next")),
       "clean"},
      {"a package object", with(base(), "ppt/notesSlides/notesSlide1.xml", "<p:oleObj progId=\"Package\"/>"),
       "an embedded package object"},
      {"a package object between spaces", with(base(), "ppt/notesSlides/notesSlide1.xml", "<p:oleObj progId=\" package \"/>"),
       "an embedded package object"},
      {"an object without a class", with(base(), "ppt/notesSlides/notesSlide1.xml", "<p:oleObj/>"), "an embedded package object"},
      {"an ordinary object", with(base(), "ppt/notesSlides/notesSlide1.xml", "<p:oleObj progId=\"Excel.Sheet.12\"/>"), "clean"},
      {"a web link", with(base(), slide_rels, rels({{"rId9", kHyperlink, " HTTPS://x", true}})), "clean"},
      {"a link to a file", with(base(), slide_rels, rels({{"rId9", kHyperlink, "file:///c:/x", true}})),
       "a link to outside the file"},
      {"a web address on another type", with(base(), slide_rels, rels({{"rId9", "x/image", "https://x", true}})),
       "a link to outside the file"},
      {"an inside link with a backslash", with(base(), slide_rels, rels({{"rId9", "x/image", "..\\media\\image1.png", false}})),
       "a link to outside the file"},
      {"an inside link to nothing", with(base(), slide_rels, rels({{"rId9", "x/image", "../media/none.png", false}})), "clean"},
      {"a link to a macro project", with(with(base(), "ppt/vbaProject.bin", "x"), "ppt/_rels/presentation.xml.rels",
                                         rels({{"rId9", "x/vbaProject", "vbaProject.bin", false}})),
       "macros"},
      {"a control relationship", with(base(), slide_rels, rels({{"rId9", "x/control", "../media/image1.png", false}})),
       "an ActiveX control"},
      {"links that cannot be read", with(base(), slide_rels, "<Relationships><Relationship a:b=\"c\"/></Relationships>"),
       "fails: a list of links in it could not be read"},
      {"unreadable links of no part", with(base(), "ppt/slides/_rels/slide9.xml.rels", "broken"), "clean"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(scan_pptx_package(c.parts)), c.expected) << c.what;
}

TEST(SafetyScan, TheLimitsComeFirst) {
  PartMap many = base();
  // The base has 9 parts, so i starts at 9 and the loop ends with exactly kMostKeptParts, which is
  // still allowed. The added parts are empty, so the byte limit plays no role.
  for (size_t i = many.size(); i < kMostKeptParts; ++i) many["ppt/media/m" + std::to_string(i) + ".png"] = "";
  EXPECT_EQ(outcome(scan_pptx_package(many)), "clean");
  many["ppt/media/one-more.png"] = "";
  EXPECT_EQ(outcome(scan_pptx_package(many)), "fails: the original is too large");

  PartMap big = base();
  // What the base leaves of the byte limit goes into one part, so the sum is exactly
  // kMostKeptBytes and passes. Only the parts' contents count, not their names; the single byte
  // added afterwards goes over.
  size_t rest = kMostKeptBytes;
  for (const auto& [name, bytes] : big) rest -= bytes.size();
  big["ppt/media/big.png"] = std::string(rest, '\0');
  EXPECT_EQ(outcome(scan_pptx_package(big)), "clean");
  big["ppt/media/byte.png"] = "x";
  EXPECT_EQ(outcome(scan_pptx_package(std::move(big))), "fails: the original is too large");
}

TEST(SafetyScan, RefusedPartsTakeTheirLinksAndEveryListIsWrittenAgain) {
  // The content types list does not name slide2.xml, so it has only the Default type for xml, and
  // it is refused for its broken text.
  PartMap parts = with(base(), "ppt/slides/slide2.xml", "broken <");
  parts["ppt/slides/_rels/slide2.xml.rels"] = rels({{"rId1", "x/slideLayout", "../slideLayouts/slideLayout1.xml", false}});
  // Single quotes and a line break keep this list from matching the writer's form by chance, so
  // the comparison below proves it was written again. Its rId3 points at the refused slide and has
  // to go with it.
  parts["ppt/_rels/presentation.xml.rels"] =
      "<Relationships xmlns='r'>\n <Relationship Id='rId2' Type='x/slide' Target='slides/slide1.xml'/>"
      "<Relationship Id='rId3' Type='x/slide' Target='slides/slide2.xml'/></Relationships>";
  ScanAnswer answer = scan_pptx_package(parts);
  ASSERT_TRUE(std::holds_alternative<ScanKept>(answer)) << outcome(answer);
  const ScanKept& kept = std::get<ScanKept>(answer);
  // The lost relationship list and the dropped rId3 add no notes of their own.
  EXPECT_EQ(kept.notes, std::vector<std::string>{"a part that is not well-formed XML"});
  EXPECT_FALSE(kept.parts.contains("ppt/slides/slide2.xml"));
  EXPECT_FALSE(kept.parts.contains("ppt/slides/_rels/slide2.xml.rels"));
  for (const auto& [name, bytes] : kept.parts) {
    if (!name.ends_with(".rels")) continue;
    auto list = scan_rels(bytes);
    ASSERT_TRUE(list.has_value()) << name;
    EXPECT_EQ(bytes, write_rels(*list)) << name;
  }
  EXPECT_EQ(kept.parts.at("ppt/_rels/presentation.xml.rels"), rels({{"rId2", "x/slide", "slides/slide1.xml", false}}));
  EXPECT_EQ(kept.parts.at("ppt/media/image1.png"), "\x89PNG");
}

TEST(RefusalLines, OneLinePerNoteInFirstOrderWithItsCount) {
  EXPECT_EQ(refusal_lines({"macros", "an ActiveX control", "macros", "macros"}),
            (std::vector<std::string>{"macros 3 times (not kept, for safety)", "an ActiveX control (not kept, for safety)"}));
  EXPECT_TRUE(refusal_lines({}).empty());
  // Notes are counted together only when they are equal byte for byte; a capital letter or a
  // trailing space makes a separate line.
  EXPECT_EQ(refusal_lines({"Macros", "macros", "macros "}).size(), 3u);
  EXPECT_EQ(refusal_lines({"the PowerPoint original (x)"}),
            std::vector<std::string>{"the PowerPoint original (x) (not kept, for safety)"});
}

}  // namespace
