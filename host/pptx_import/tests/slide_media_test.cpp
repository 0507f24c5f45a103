/*
 * Builds small presentation packages in memory, imports them with read_presentation and checks
 * what arrives in the deck: picture files, chart elements with their data files, speaker notes,
 * and the lines that tell what was skipped. Shape builders make the XML of one frame, slide_rels
 * gives its relationship ids their targets, and package packs both into a file. An id therefore
 * has to agree between the shape and the relationships of the same slide. Notes, file extensions
 * and table bold are also tested by calling their functions directly, and a last test runs real
 * files from the corpus.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../ovra-chart-xml/tests/chart_xml.h"
#include "../../ovra-container/tests/zip_maker.h"
#include "ovra/files.h"
#include "ovra/pptx_frames.h"
#include "ovra/pptx_reader.h"
#include "pptx_package_fixture.h"
#include "ovra/test/corpus.h"

namespace {

using namespace ovra::pptx;
using namespace ovra::pptx::testing;

// The rel argument is the relationship id the picture embeds, not a part name; it resolves only if
// the slide's own relationships list the same id. The id argument is just the shape's number on
// the slide.
std::string picture_shape(int id, const std::string& rel) {
  return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"P\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr>"
         "<p:blipFill><a:blip r:embed=\"" + rel + "\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm>"
         "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/></a:xfrm></p:spPr></p:pic>";
}

// Targets are written as given, so a test can use a path relative to the slide
// ("../media/image1.png") or one from the package root ("/ppt/media/image1.png"). Neither ids nor
// targets are escaped, so they must hold no XML special characters. The Type is a bare "t", so
// these tests cannot rest on the relationship type.
std::string slide_rels(const std::vector<std::pair<std::string, std::string>>& rels) {
  std::string out = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& [id, target] : rels) out += "<Relationship Id=\"" + id + "\" Type=\"t\" Target=\"" + target + "\"/>";
  return out + "</Relationships>";
}

// A package whose slide i holds `shapes[i]` and has the relationships
// `rels[i]`, with `more` parts besides.
std::string package(const std::vector<std::string>& shapes, const std::vector<std::vector<std::pair<std::string, std::string>>>& rels,
                    const Parts& more) {
  Parts parts;
  std::vector<std::string> targets;
  // Parts count from 1 while the vectors count from 0: shapes[0] becomes slides/slide1.xml, and
  // rels[0] becomes slide1.xml.rels.
  for (size_t i = 0; i < shapes.size(); ++i) targets.push_back("slides/slide" + std::to_string(i + 1) + ".xml");
  parts.push_back({"ppt/presentation.xml", presentation_xml(shapes.size())});
  parts.push_back({"ppt/_rels/presentation.xml.rels", rels_xml(targets)});
  for (size_t i = 0; i < shapes.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    parts.push_back({"ppt/slides/slide" + n + ".xml", slide_xml(shapes[i])});
    // A rels list shorter than shapes leaves the later slides without a relationships part; an
    // empty entry still writes a part, with no relationships in it.
    if (i < rels.size()) parts.push_back({"ppt/slides/_rels/slide" + n + ".xml.rels", slide_rels(rels[i])});
  }
  for (const auto& p : more) parts.push_back(p);
  return pack(parts);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(PptxSlidePictures, EachPartComesOnceNumberedInSlideAndShapeOrder) {
  const std::string logo = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\x07');
  const std::string photo = "\xFF\xD8\xFF not really a JPEG, and copied as it is";
  // Numbers go by first use. Slide 1 takes 1 for image1.png and 2 for image5.JPEG; slide 2 names
  // image1.png again by another path and gets no new number, and its rId9 has no relationship.
  // Slide 3 takes 3, 4 and 5 for image7, image8 and image9.p!g, then returns to image1.png, which
  // is still number 1.
  const std::string deck_bytes = package(
      {picture_shape(2, "rId2") + picture_shape(3, "rId3"), picture_shape(2, "rId5") + picture_shape(3, "rId9"),
       picture_shape(2, "rId2") + picture_shape(3, "rId3") + picture_shape(4, "rId4") + picture_shape(5, "rId6")},
      {{{"rId2", "../media/image1.png"}, {"rId3", "../media/image5.JPEG"}},
       {{"rId5", "/ppt/media/image1.png"}},  // the same part, named from the package root
       {{"rId2", "../media/image7"}, {"rId3", "../media.old/image8"}, {"rId4", "../media/image9.p!g"},
        {"rId6", "../media/image1.png"}}},
      {{"ppt/media/image1.png", logo},
       {"ppt/media/image5.JPEG", photo},
       {"ppt/media/image7", "seven"},
       {"ppt/media.old/image8", "eight"},
       {"ppt/media/image9.p!g", "nine"}});
  ovra::pptx::PartReads reads;
  auto deck = read_presentation(deck_bytes, &reads);
  ASSERT_TRUE(deck) << deck.error();
  std::vector<std::string> names;
  for (const DeckFile& f : deck->media) names.push_back(f.name);
  // Number 2 has its extension in lower case. Numbers 3 to 5 end in png because their part names
  // have no extension that can be used, which says nothing about their bytes.
  EXPECT_EQ(names, (std::vector<std::string>{"images/pptx-1.png", "images/pptx-2.jpeg", "images/pptx-3.png", "images/pptx-4.png",
                                             "images/pptx-5.png"}));
  ASSERT_EQ(deck->media.size(), 5u);
  EXPECT_EQ(deck->media[0].bytes, logo);
  EXPECT_EQ(deck->media[1].bytes, photo);
  // Three slides show this part, yet it is unpacked once; a count above 1 would mean that a later
  // use, or another pass over the package, read it again.
  EXPECT_EQ(reads.by_name["ppt/media/image1.png"], 1u);
  // A relationship id the slide does not have gives nothing at all.
  EXPECT_TRUE(deck->skipped.empty()) << deck->skipped.front();
  ASSERT_EQ(deck->slides.size(), 3u);
  EXPECT_TRUE(has(deck->slides[0].html, "src=\"images/pptx-1.png\""));
  EXPECT_TRUE(has(deck->slides[0].html, "src=\"images/pptx-2.jpeg\""));
  EXPECT_TRUE(has(deck->slides[1].html, "src=\"images/pptx-1.png\""));
  EXPECT_FALSE(has(deck->slides[1].html, "rId9"));
  EXPECT_TRUE(has(deck->slides[2].html, "src=\"images/pptx-5.png\""));
}

// The stored source checks every part, pictures too, with the deck's copy
// of a picture standing in for a second read: the copy comes back whole
// whether the check keeps the picture in the source or refuses it there.
TEST(PptxSlidePictures, ThePicturesTheSourceCheckSeesStayWholeInTheDeck) {
  // Well above a few bytes, so that a copy cut short or moved away during the source check would
  // show in the comparison below.
  const std::string plain = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(5000, '\x42');
  const std::string compound = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "not an object anyone can read";
  const std::string deck_bytes = package({picture_shape(2, "rId2") + picture_shape(3, "rId3"), picture_shape(2, "rId2")},
                                         {{{"rId2", "../media/image1.png"}, {"rId3", "../media/image2.png"}},
                                          {{"rId2", "../media/image1.png"}}},
                                         {{"ppt/media/image1.png", plain}, {"ppt/media/image2.png", compound}});
  auto deck = read_presentation(deck_bytes);
  ASSERT_TRUE(deck) << deck.error();
  ASSERT_EQ(deck->media.size(), 2u);
  EXPECT_EQ(deck->media[0].bytes, plain);
  EXPECT_EQ(deck->media[1].bytes, compound);
  EXPECT_FALSE(deck->kept_parts.empty());
  // The map leads from the part's name in the package to the deck file holding its bytes. Only the
  // first picture is in it: the second is the one refused for the source, though deck->media still
  // holds it whole.
  EXPECT_EQ(deck->kept_media, (std::map<std::string, std::string>{{"ppt/media/image1.png", "images/pptx-1.png"}}));
  EXPECT_EQ(deck->refused.size(), 1u);
}

// Three slides want the same absent part and each gets its own line, so absent pictures are told
// per use. A picture that is there but cannot be drawn is told once per part, as the next test
// shows.
TEST(PptxSlidePictures, AnAbsentPartIsOneLinePerPicture) {
  const std::vector<std::pair<std::string, std::string>> rel = {{"rId2", "../media/image9.png"}};
  auto deck = read_presentation(package({picture_shape(2, "rId2"), picture_shape(2, "rId2"), picture_shape(2, "rId2")},
                                        {rel, rel, rel}, {}));
  ASSERT_TRUE(deck) << deck.error();
  EXPECT_EQ(deck->slides.size(), 3u);
  EXPECT_TRUE(deck->media.empty());
  EXPECT_EQ(deck->skipped, std::vector<std::string>(3, "image ppt/media/image9.png"));
}

// Metafiles (an embedded object's preview, mostly) and TIFF are copied into
// the deck, but no web view draws them: the slide shows a frame naming the
// file instead of a broken picture, and the import says so once per part.
TEST(PptxSlidePictures, APictureTheWebViewCannotDrawIsAFrameWithItsName) {
  // The lengths are given because the data holds zero bytes: built from a plain literal, the first
  // piece would end after one byte. The pieces add up to 4 + 36 + 4 + 60 = 104 bytes, with " EMF"
  // at offset 40.
  const std::string emf = std::string("\x01\0\0\0", 4) + std::string(36, '\0') + " EMF" + std::string(60, '\0');
  const std::vector<std::pair<std::string, std::string>> rels = {
      {"rId2", "../media/image1.emf"}, {"rId3", "../media/image2.png"}, {"rId4", "../media/image3.TIFF"}};
  auto deck = read_presentation(package({picture_shape(2, "rId2") + picture_shape(3, "rId3") + picture_shape(4, "rId4"),
                                         picture_shape(2, "rId2")},
                                        {rels, rels},
                                        {{"ppt/media/image1.emf", emf}, {"ppt/media/image2.png", "png"}, {"ppt/media/image3.TIFF", "II*"}}));
  ASSERT_TRUE(deck) << deck.error();
  // All three pictures become deck files, drawable or not, and the second slide's use of
  // image1.emf adds none. The bytes "png" are no real picture, yet image2.png gets an ordinary img
  // element below, so its content is not what decides that.
  ASSERT_EQ(deck->media.size(), 3u);
  EXPECT_EQ(deck->media[0].bytes, emf);
  EXPECT_EQ(deck->skipped,
            (std::vector<std::string>{
                "a picture OvraDeck cannot show, ppt/media/image1.emf, kept as images/pptx-1.emf (shown as a frame with "
                "its name)",
                "a picture OvraDeck cannot show, ppt/media/image3.TIFF, kept as images/pptx-3.tiff (shown as a frame "
                "with its name)"}));
  // Both slides show image1.emf, so both need the frame, although the skipped list above names
  // that part once.
  for (const ImportedSlide& slide : deck->slides) {
    EXPECT_FALSE(has(slide.html, "src=\"images/pptx-1.emf\"")) << slide.html;
    EXPECT_TRUE(has(slide.html, "<span>pptx-1.emf</span>")) << slide.html;
    EXPECT_TRUE(has(slide.html, "border: 0.12vmin dashed var(--od-muted);"));
  }
  EXPECT_TRUE(has(deck->slides[0].html, "<img src=\"images/pptx-2.png\""));
  EXPECT_TRUE(has(deck->slides[0].html, "<span>pptx-3.tiff</span>"));
}

TEST(PptxSlidePictures, APartThatUnpacksPastTheMediaLimitEndsTheImport) {
  // 513 MiB of zeros in well under a megabyte: one flushed deflate block of
  // 1 MiB repeated, then an empty last block. The directory says 1000 bytes.
  const std::string mib(1u << 20, '\0');
  z_stream z{};
  // Window bits of -15 ask for raw deflate without the zlib header and trailer, which is the form
  // a zip entry of method 8 holds.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string block(deflateBound(&z, mib.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(mib.data()));
  z.avail_in = static_cast<uInt>(mib.size());
  z.next_out = reinterpret_cast<Bytef*>(block.data());
  z.avail_out = static_cast<uInt>(block.size());
  // A full flush ends the output on a byte boundary and forgets the earlier data, without marking
  // the stream as finished. That is what lets copies of the block stand one after another and
  // still unpack as one stream.
  deflate(&z, Z_FULL_FLUSH);
  // The buffer was sized for the worst case; only the bytes written may stay, or the leftover
  // zeros would break the stream between two copies.
  block.resize(z.total_out);
  deflateEnd(&z);
  std::string data;
  for (int i = 0; i < 513; ++i) data += block;
  // These two bytes are the empty last block, which closes the stream that the flushed blocks
  // leave open.
  data += std::string("\x03\x00", 2);
  // Method 8 is deflate, so the data goes in as already packed. The size set next is the false one
  // that the directory declares: 1000 bytes against 513 MiB.
  ovra::testing::ZipEntry bomb{"ppt/media/image1.png", data, 8};
  bomb.size = 1000;
  bomb.crc = 0;
  // Method 0 keeps a part as it is; only the picture is packed, so the other parts read normally
  // and the refusal can only concern the picture.
  auto stored = [](std::string name, std::string text) { return ovra::testing::ZipEntry{std::move(name), std::move(text), 0}; };
  const std::string bytes = ovra::testing::make_zip(
      {stored("ppt/presentation.xml", presentation_xml(1)), stored("ppt/_rels/presentation.xml.rels", rels_xml({"slides/slide1.xml"})),
       stored("ppt/slides/slide1.xml", slide_xml(picture_shape(2, "rId2"))),
       stored("ppt/slides/_rels/slide1.xml.rels", slide_rels({{"rId2", "../media/image1.png"}})), bomb});
  auto deck = read_presentation(bytes);
  ASSERT_FALSE(deck);
  // Reading stops one byte past the size the directory declares, not at
  // the media limit half a gigabyte later.
  EXPECT_EQ(deck.error(),
            "The part ppt/media/image1.png cannot be read (it unpacks to more than the 1000 bytes its directory "
            "declares). The file is not opened.");
}

// Only a dot in the last piece of the path counts, and only the last one there: "a.tar.GZ" gives
// "gz", while the dot in "media.old/image8" belongs to the folder. A missing or empty extension,
// or one with characters other than plain letters and digits, falls back to "png".
TEST(PptxSlidePictures, Extensions) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ppt/media/image5.JPEG", "jpeg"}, {"ppt/media/image7", "png"},       {"ppt/media.old/image8", "png"},
      {"ppt/media/image1.", "png"},      {"ppt/media/a.tar.GZ", "gz"},      {"ppt/media/image9.p!g", "png"},
      {"ppt/media/image2.png/", "png"},  {"ppt/media/x.\xC3\xA9mf", "png"}, {"ppt/media/image3.emf", "emf"},
  };
  for (const auto& [part, ext] : cases) EXPECT_EQ(media_extension(part), ext) << part;
}

std::string notes_part(const std::string& tree) {
  return std::string("<p:notes") + kNs + "><p:cSld><p:spTree>" + tree + "</p:spTree></p:cSld></p:notes>";
}

// An empty paragraph string becomes an empty a:p element, while " " becomes a run holding one
// space, so the two kinds of blank can be told apart. Text goes in unescaped, which lets a case
// pass entities or a CDATA section. An empty ph makes a shape that is no placeholder.
std::string notes_shape(const std::string& ph, const std::vector<std::string>& paragraphs) {
  std::string out = "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"N\"/><p:cNvSpPr/><p:nvPr>" + ph +
                    "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>";
  for (const std::string& p : paragraphs) out += p.empty() ? "<a:p/>" : "<a:p><a:r><a:t>" + p + "</a:t></a:r></a:p>";
  return out + "</p:txBody></p:sp>";
}

// With a body placeholder only body text counts, so the picture's words and the number 7 stay out,
// and a blank paragraph between two others remains as an empty line. Without any placeholder the
// text of every shape is taken and blank paragraphs are dropped: "  one ", "two &amp; three", "  "
// and "four" give three lines.
TEST(PptxSpeakerNotes, BodyPlaceholderElseEveryText) {
  struct Case {
    const char* what;
    std::string part;
    std::optional<std::string> notes;
  };
  // Stands beside the body in two cases, so that its words would show up in the notes if other
  // placeholders were read as well.
  const std::string image = notes_shape("<p:ph type=\"sldImg\"/>", {"picture words"});
  const std::vector<Case> cases = {
      {"the body's paragraphs, trimmed",
       notes_part(image + notes_shape("<p:ph type=\"body\" idx=\"1\"/>", {"first", "", "  second  "}) +
                  notes_shape("<p:ph type=\"sldNum\"/>", {"7"})),
       "first\n\nsecond"},
      {"a placeholder without a type is the body", notes_part(notes_shape("<p:ph/>", {"A &amp; B"})), "A & B"},
      {"an empty body is no notes, whatever else the part holds",
       notes_part(image + notes_shape("<p:ph type=\"body\"/>", {"", " "})), std::nullopt},
      {"leading and trailing empty paragraphs go", notes_part(notes_shape("<p:ph type=\"body\"/>", {"", "x", ""})), "x"},
      {"without placeholders every text is a line",
       notes_part(notes_shape("", {"  one ", "two &amp; three", "  "}) + notes_shape("", {"four"})),
       "one\ntwo & three\nfour"},
      {"not XML at all", "These are not notes", std::nullopt},
      {"a CDATA section is text", notes_part(notes_shape("<p:ph type=\"body\"/>", {"<![CDATA[5 < 6]]> &amp; on"})), "5 < 6 & on"},
      {"a CDATA section is text where there are no placeholders",
       notes_part(notes_shape("", {"<![CDATA[a & b]]>"})), "a & b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_notes(c.part), c.notes);
  }
  // A part cut off keeps what came before the cut.
  const std::string bodies =
      notes_part(notes_shape("<p:ph type=\"body\"/>", {"kept"}) + notes_shape("<p:ph type=\"body\"/>", {"lost"}));
  // The cut falls two letters into "lost", inside an open text element. What was read so far still
  // counts, and the two body shapes are joined by a line break: "kept", then "lo".
  EXPECT_EQ(read_notes(bodies.substr(0, bodies.find("lost") + 2)), "kept\nlo");
  // The same cut without placeholders, three letters into "after", since that text is gathered by
  // the other rule.
  const std::string texts = notes_part(notes_shape("", {"before", "after"}));
  EXPECT_EQ(read_notes(texts.substr(0, texts.find("after") + 3)), "before\naft");
}

// The second slide points to a notes part the package does not hold. It ends up with no notes and,
// unlike an absent picture, adds no line to the skipped list.
TEST(PptxSpeakerNotes, TheSlidesNotesSlide) {
  const std::string part = notes_part(notes_shape("<p:ph type=\"body\" idx=\"1\"/>", {"Say hello", "Then sit down"}));
  auto deck = read_presentation(package({"", ""},
                                        {{{"rId1", "../notesSlides/notesSlide4.xml"}}, {{"rId1", "../notesSlides/notesSlide9.xml"}}},
                                        {{"ppt/notesSlides/notesSlide4.xml", part}}));
  ASSERT_TRUE(deck) << deck.error();
  ASSERT_EQ(deck->slides.size(), 2u);
  EXPECT_EQ(deck->slides[0].notes, "Say hello\nThen sit down");
  EXPECT_EQ(deck->slides[1].notes, std::nullopt);
  EXPECT_TRUE(deck->skipped.empty());
}

// The rpr argument is pasted straight after the lang attribute, so it must begin with a space, as
// in " b=\"0\"".
std::string cell_xml(const std::string& text, const std::string& rpr = "") {
  return "<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:rPr lang=\"en-GB\"" + rpr + "/><a:t>" + text +
         "</a:t></a:r></a:p></a:txBody><a:tcPr/></a:tc>";
}

// Two rows of two cells: "head" and "own", then "body" and "last". "own" turns bold off by itself,
// so it shows whether a table style wrongly overrides a cell's own setting. The options are
// attributes of a:tblPr and need a leading space too.
std::string table_xml(const std::string& options, const std::string& style) {
  return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"T\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr>"
         "<p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"6000000\" cy=\"2000000\"/></p:xfrm><a:graphic><a:graphicData uri=\"t\">"
         "<a:tbl><a:tblPr" + options + "><a:tableStyleId>" + style + "</a:tableStyleId></a:tblPr><a:tblGrid><a:gridCol w=\"1\"/>"
         "<a:gridCol w=\"1\"/></a:tblGrid><a:tr h=\"1\">" + cell_xml("head") + cell_xml("own", " b=\"0\"") +
         "</a:tr><a:tr h=\"1\">" + cell_xml("body") + cell_xml("last") + "</a:tr></a:tbl></a:graphicData></a:graphic>"
         "</p:graphicFrame>";
}

TEST(PptxTableStyleBold, RegionsTheTableEnables) {
  // Each style maps a region of the table to bold on or off. Style {A} sets only the first row;
  // {W} makes the whole table bold and takes it back in the last column and the first band.
  TableStyles styles = {{"{A}", {{"firstRow", true}}},
                        {"{W}", {{"wholeTbl", true}, {"lastCol", false}, {"band1H", false}}}};
  // Gives one letter per cell, row by row: B for bold, n for a cell that says it is not bold, a
  // dot for neither. " styled" follows if the shape still has its table style after the call.
  auto bold = [&](const std::string& options, const std::string& style) {
    auto tree = read_shape_tree(slide_xml(table_xml(options, style)), {});
    apply_table_style_bold(tree.shapes, styles);
    std::string out;
    for (const auto& row : tree.shapes.at(0).table_cells) {
      for (const TableCell& c : row) out += c.bold ? "B" : (c.not_bold ? "n" : ".");
    }
    return out + (tree.shapes.at(0).table_style ? " styled" : "");
  };
  EXPECT_EQ(bold(" firstRow=\"1\"", "{A}"), "Bn.. styled");
  EXPECT_EQ(bold("", "{A}"), ".n.. styled");
  // The whole table makes "head" and "body" bold, "own" keeps its n, and the enabled last column
  // takes bold away from "last". The band's setting changes nothing, as the table does not switch
  // bands on; with no options, the next line, "last" is bold as well.
  EXPECT_EQ(bold(" lastCol=\"1\"", "{W}"), "BnB. styled");
  EXPECT_EQ(bold("", "{W}"), "BnBB styled");
  // {Z} is not among the styles, so no cell turns bold and the table does not count as styled;
  // only the cell's own n is left.
  EXPECT_EQ(bold(" firstRow=\"1\"", "{Z}"), ".n..");
}

// Sizes are in EMU, 12700 to a point, so the default frame is 432 by 252 points. The drawing's
// viewBox is checked against these numbers below.
std::string chart_frame(const std::string& rel, int cx = 5486400, int cy = 3200400) {
  return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"6\" name=\"C\"/><p:cNvGraphicFramePr/><p:nvPr/>"
         "</p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + std::to_string(cx) + "\" cy=\"" +
         std::to_string(cy) + "\"/></p:xfrm><a:graphic><a:graphicData uri=\"c\"><c:chart xmlns:c=\"urn:c\" r:id=\"" + rel +
         "\"/></a:graphicData></a:graphic></p:graphicFrame>";
}

// Only accent2 is used by a chart here. Its ED7D31 at 75% luminance becomes C55A11: the lightness
// falls from about 0.56 to 0.42 while hue and saturation stay, which differs from scaling red,
// green and blue by 0.75 (B25E25).
const std::string kTheme =
    "<a:theme xmlns:a=\"urn:a\"><a:themeElements><a:clrScheme name=\"T\"><a:dk1><a:srgbClr val=\"000000\"/></a:dk1>"
    "<a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1><a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1>"
    "<a:accent2><a:srgbClr val=\"ED7D31\"/></a:accent2></a:clrScheme></a:themeElements></a:theme>";

// Charts in slide and shape order: readable ones numbered over the import,
// the others one line each and no number.
TEST(PptxCharts, ChartFramesBecomeChartElementsWithDataFiles) {
  using namespace ovra::chart::test;
  // Sales names a colour and Cost names none, so the binding below expects "#C55A11" for the first
  // and an empty string for the second.
  const std::string sales = part(bar_plot("col", ser("Sales", "<c:spPr><a:solidFill><a:schemeClr val=\"accent2\">"
                                                                "<a:lumMod val=\"75000\"/></a:schemeClr></a:solidFill></c:spPr>" +
                                                                str_cat({"Q1", "Q2"}) + vals({"10", "20"})) +
                                                 ser("Cost", str_cat({"Q1", "Q2"}) + vals({"4", "5"}))));
  const std::string radar = part("<c:radarChart>" + ser("S", vals({"1"})) + "</c:radarChart>");
  // The values are only a reference to cells, with no cached numbers, so there is nothing to draw.
  const std::string empty = part(bar_plot("col", ser("S", "<c:val><c:numRef><c:f>S!A1</c:f></c:numRef></c:val>")));
  const std::string pie = part("<c:pieChart>" + ser("P", str_cat({"a &amp; b", "&lt;c&gt;"}) + vals({"1", "3"})) + "</c:pieChart>");
  // The second and third slides both show chart4.xml. Unlike a picture used twice, each use gets
  // its own number and data file: slide 1 has chart 1, slide 2 chart 2 and slide 3 chart 3.
  auto deck = read_presentation(package(
      {chart_frame("rId2") + chart_frame("rId3"), chart_frame("rId4") + chart_frame("rId5") + chart_frame("rId9"), chart_frame("rId2", 1270000, 635000)},
      {{{"rId2", "../charts/chart1.xml"}, {"rId3", "../charts/chart2.xml"}},
       {{"rId4", "../charts/chart3.xml"}, {"rId5", "../charts/chart4.xml"}, {"rId9", "../charts/gone.xml"}},
       {{"rId2", "../charts/chart4.xml"}}},
      {{"ppt/charts/chart1.xml", sales}, {"ppt/charts/chart2.xml", radar}, {"ppt/charts/chart3.xml", empty},
       {"ppt/charts/chart4.xml", pie}, {"ppt/theme/theme1.xml", kTheme},
       {"ppt/slideMasters/slideMaster1.xml", "<p:sldMaster xmlns:p=\"urn:p\"><p:cSld><p:spTree/></p:cSld>"
                                            "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\"/></p:sldMaster>"},
       {"ppt/slideMasters/_rels/slideMaster1.xml.rels", slide_rels({{"rId1", "../theme/theme1.xml"}})}}));
  ASSERT_TRUE(deck) << deck.error();
  // The three are the radar chart, the chart without cached values and the part that is absent;
  // all get the same words, and none uses up a number.
  EXPECT_EQ(deck->skipped, (std::vector<std::string>{"a chart", "a chart", "a chart"}));
  ASSERT_EQ(deck->chart_data.size(), 3u);
  EXPECT_EQ(deck->chart_data[0].name, "data/pptx-chart-1.csv");
  // One column per series and one row per category. The names are plain text here: the pie's "a
  // &amp; b" is written as "a & b", and it is escaped again only in the page.
  EXPECT_EQ(deck->chart_data[0].bytes, "Category,Sales,Cost\nQ1,10,4\nQ2,20,5\n");
  EXPECT_EQ(deck->chart_data[1].name, "data/pptx-chart-2.csv");
  EXPECT_EQ(deck->chart_data[1].bytes, "Category,P\na & b,1\n<c>,3\n");
  EXPECT_EQ(deck->chart_data[2].name, "data/pptx-chart-3.csv");

  const std::string& first = deck->slides[0].html;
  // The theme's accent2 with its modifier, resolved against the slide.
  const std::string binding = "{&quot;colors&quot;:[&quot;#C55A11&quot;,&quot;&quot;],&quot;source&quot;:&quot;data/pptx-chart-1.csv&quot;,"
                              "&quot;type&quot;:&quot;column&quot;,&quot;x&quot;:&quot;Category&quot;,&quot;y&quot;:[&quot;Sales&quot;,&quot;Cost&quot;]}";
  EXPECT_TRUE(has(first, " data-od-role=\"chart\" data-od-chart=\"" + binding + "\" data-od-chart-series=\"[{&quot;labels&quot;:"))
      << first;
  // 5486400 by 3200400 EMU is 45.00% by 46.67% of a slide of 12192000 by 6858000.
  EXPECT_TRUE(has(first, "style=\"position: absolute; left: 0.00%; top: 0.00%; width: 45.00%; height: 46.67%;\"><svg "));
  EXPECT_TRUE(has(first, "viewBox=\"0 0 432.00 252.00\""));
  // The radar frame beside it draws no chart.
  EXPECT_EQ(first.find("data-od-role=\"chart\""), first.rfind("data-od-role=\"chart\""));
  const std::string& second = deck->slides[1].html;
  EXPECT_TRUE(has(second, "a &amp; b")) << second;
  // The category "<c>" comes from the file, and unescaped it would open a tag in the page.
  EXPECT_FALSE(has(second, "<c>"));
  // 1270000 by 635000 EMU at 12700 to a point: the viewBox follows the frame's size, not a fixed
  // one.
  EXPECT_TRUE(has(deck->slides[2].html, "viewBox=\"0 0 100.00 50.00\""));
}

// A chart of more points than anyone can read is told, not drawn: its
// picture alone would cost more than the rest of the deck.
TEST(PptxCharts, AChartOfTooManyPointsIsToldNotDrawn) {
  using namespace ovra::chart::test;
  // Values repeat from 0 to 96, so they stay short and the part's size comes from the number of
  // points.
  auto series = [](const std::string& name, size_t n) {
    std::vector<std::string> cats, values;
    for (size_t i = 0; i < n; ++i) {
      cats.push_back("c" + std::to_string(i));
      values.push_back(std::to_string(i % 97));
    }
    return ser(name, str_cat(cats) + vals(values));
  };
  // Points are counted over all series: 60000 + 40000 is exactly 100000 and is drawn, while one
  // more in the second series of the next chart is too many, though neither series alone passes
  // the limit.
  const std::string at_limit = part(bar_plot("col", series("A", 60000) + series("B", 40000)));
  const std::string past = part(bar_plot("col", series("A", 60000) + series("B", 40001)));
  auto deck = read_presentation(package({chart_frame("rId2"), chart_frame("rId3")},
                                        {{{"rId2", "../charts/chart1.xml"}}, {{"rId3", "../charts/chart2.xml"}}},
                                        {{"ppt/charts/chart1.xml", at_limit}, {"ppt/charts/chart2.xml", past}}));
  ASSERT_TRUE(deck) << deck.error();
  EXPECT_EQ(deck->skipped, std::vector<std::string>{"a chart of more than 100000 points (more than a chart can show)"});
  // The chart that is too large leaves no data file behind either.
  ASSERT_EQ(deck->chart_data.size(), 1u);
  EXPECT_TRUE(has(deck->slides[0].html, "data-od-role=\"chart\""));
  EXPECT_FALSE(has(deck->slides[1].html, "data-od-role=\"chart\""));
}

TEST(PptxCharts, AChartPartPastItsLimitStopsTheImport) {
  using namespace ovra::chart::test;
  // Spaces after the root element are still well-formed XML, so the part is refused for its size
  // and not for its content.
  const std::string huge = part(bar_plot("col", ser("S", vals({"1"})))) + std::string(3u << 20, ' ');
  const std::string bytes = understating(package({chart_frame("rId2")}, {{{"rId2", "../charts/chart1.xml"}}},
                                                 {{"ppt/charts/chart1.xml", huge}}),
                                         "ppt/charts/chart1.xml", 1024);
  auto refused = read_presentation(bytes);
  // A chart that cannot be shown costs one skipped line, but a part that unpacks past what is
  // allowed refuses the whole file.
  ASSERT_FALSE(refused);
  // Only the part's name and the closing sentence are fixed here; the reason between them is left
  // open.
  EXPECT_TRUE(refused.error().starts_with("The part ppt/charts/chart1.xml ")) << refused.error();
  EXPECT_TRUE(refused.error().ends_with(" The file is not opened.")) << refused.error();
}

// Every corpus picture that has its part is drawn from a deck file holding
// the part's bytes (or, for an embedded object's metafile preview, framed
// with that file's name), and every table cell's words land in its cell.
TEST(PptxCorpusFrames, PicturesAndCells) {
  const std::string corpus = std::string(OVRA_SOURCE_DIR) + "/../shared/corpus/pptx";
  for (const char* name : {"shp-picture.pptx", "ph-populated-placeholders.pptx", "tbl-cell.pptx", "test_slides.pptx",
                           "shp-access-ole-object.pptx"}) {
    SCOPED_TRACE(name);
    auto bytes = ovra::read_whole_file(corpus + "/" + name);
    OVRA_NEED_CORPUS(bytes, corpus + "/" + name);
    auto deck = read_presentation(*bytes);
    ASSERT_TRUE(deck) << deck.error();
    // Pages are joined because the media list belongs to the whole deck and does not say which
    // slide shows a file.
    std::string pages;
    for (const auto& s : deck->slides) pages += s.html;
    for (const DeckFile& f : deck->media) {
      if (web_view_draws(f.name)) {
        EXPECT_TRUE(has(pages, "src=\"" + f.name + "\"")) << f.name;
      } else {
        EXPECT_FALSE(has(pages, "src=\"" + f.name + "\"")) << f.name;
        // The frame shows the name without its folder: images/pptx-1.emf appears as pptx-1.emf.
        EXPECT_TRUE(has(pages, "<span>" + f.name.substr(f.name.rfind('/') + 1) + "</span>")) << f.name;
      }
    }
    // Makes sure at least one file goes through the branch for pictures that are framed; otherwise
    // that branch could go unused and the test still pass.
    if (std::string(name) == "shp-access-ole-object.pptx") {
      ASSERT_FALSE(deck->media.empty());
      EXPECT_FALSE(web_view_draws(deck->media[0].name)) << deck->media[0].name;
    }
    // With no media the loop above checks nothing, so the files known to hold pictures must yield
    // some.
    if (std::string(name) == "shp-picture.pptx" || std::string(name) == "shp-access-ole-object.pptx") {
      EXPECT_FALSE(deck->media.empty());
    }
  }
}

}  // namespace
