/*
 * Stamps metadata and slide-show settings into PDFs built in memory and checks the result in two
 * ways: by searching the raw bytes for exact spellings, and by loading the file again to look at
 * its objects. make_pdf supplies the input, props the values to stamp, and ReadPdf the view of the
 * written file. Several outputs also go through the qpdf command line tool, which must therefore
 * be installed for these tests to pass.
 */
#include "ovra/pdf_stamp.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "pdf_maker.h"

namespace {

using namespace ovra;
using ovra::testing::make_pdf;
using ovra::testing::PdfShape;
using ovra::testing::ReadPdf;

// The process id keeps test processes that run at the same time from overwriting each other's
// files.
std::string scratch(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("ovra-pdf-" + std::to_string(::getpid()) + "-" + name)).string();
}

// The scratch file is removed before returning, whatever qpdf said, so the same name can be used
// again by the next case.
bool checks(const std::string& bytes, const std::string& name) {
  const std::string path = scratch(name);
  bool ok = ovra::testing::qpdf_checks(bytes, path);
  std::filesystem::remove(path);
  return ok;
}

bool contains(const std::string& bytes, const std::string& part) { return bytes.find(part) != std::string::npos; }

// Holds the producer and the modification time fixed, so the cases differ only in title, author
// and creation date.
PdfProps props(std::string title, std::string author, std::string created) {
  return PdfProps{"OvraOffice Deck 0.8.1", "2026-03-05T10:20:30Z", std::move(title), std::move(author), "Ann Example",
                  std::move(created)};
}

// The hex form starts with the byte order mark feff. Characters beyond 16 bits become a surrogate
// pair: U+1F600 is written as d83d de00. Tab and 0x7F are ASCII but not printable, so they take
// the hex form as well.
TEST(PdfTextString, PrintableAsciiIsLiteralAnythingElseIsUtf16InHex) {
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"Plan", "(Plan)"},
      {"Caf\xC3\xA9", "<feff00430061006600e9>"},
      {"A\tB", "<feff004100090042>"},
      {"\x7F", "<feff007f>"},
      {"\xF0\x9F\x98\x80", "<feffd83dde00>"},
      {"", "()"},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf_text_string(c.text), c.written) << c.text;
}

TEST(StampPdfMetadata, WritesTheInformationDictionaryAndOneMetadataStream) {
  struct Case {
    const char* name;
    PdfShape shape;
    PdfProps props;
    std::vector<std::string> present;  // as spelled in the file
    std::vector<std::string> absent;
  };
  // The strings are searched in the raw file, so these rows also require the dictionaries and the
  // XML to be stored uncompressed.
  const Case cases[] = {
      {"accented title, fresh file", {}, props("Caf\xC3\xA9", "Ann", "2025-01-02T03:04:05Z"),
       {"/Title <feff00430061006600e9>", "/Author (Ann)", "/Producer (OvraOffice Deck 0.8.1)",
        "/Creator (OvraOffice Deck 0.8.1)", "/ModDate (D:20260305102030Z)", "/CreationDate (D:20250102030405Z)",
        "/Subtype /XML", "<pdf:Producer>OvraOffice Deck 0.8.1</pdf:Producer>"},
       {}},
      {"plain title and a tab", {}, props("Plan\tB", "Ann", "2025-01-02"),
       {"/Title <feff0050006c0061006e00090042>", "/CreationDate (D:20250102)"}, {}},
      {"an empty author removes the old one, an empty title keeps it", {.old_info = true}, props("", "", ""),
       {"/Title (Old title)", "/Keywords (kept)", "/CreationDate (D:20000101000000Z)"}, {"/Author"}},
      {"a created without zone writes no date of its own", {.old_info = true},
       props("Plan", "Ann", "2025-01-02T03:04:05"), {"/Title (Plan)", "/CreationDate (D:20000101000000Z)"},
       {"D:20250102"}},
  };
  for (const Case& c : cases) {
    const std::string in = make_pdf(c.shape);
    auto out = stamp_pdf_metadata(in, c.props);
    ASSERT_TRUE(out) << c.name << ": " << out.failure().sentence;
    for (const std::string& p : c.present) EXPECT_TRUE(contains(*out, p)) << c.name << ": " << p;
    for (const std::string& a : c.absent) EXPECT_FALSE(contains(*out, a)) << c.name << ": " << a;
    EXPECT_TRUE(checks(*out, "stamp.pdf")) << c.name;
  }
}

TEST(StampPdfMetadata, KeepsTheObjectNumbersOfTheInformationAndTheMetadataItReplaces) {
  const std::string in = make_pdf({.old_info = true, .old_metadata = true});
  // The numbers are taken from the input itself, so the test does not depend on how make_pdf
  // happens to number its objects.
  ReadPdf before(in);
  const QPDFObjGen info = before.info().getObjGen();
  const QPDFObjGen metadata = before.root().getKey("/Metadata").getObjGen();

  auto out = stamp_pdf_metadata(in, props("Plan", "Ann", ""));
  ASSERT_TRUE(out) << out.failure().sentence;
  ReadPdf after(*out);
  EXPECT_EQ(after.info().getObjGen(), info);
  QPDFObjectHandle stream = after.root().getKey("/Metadata");
  EXPECT_EQ(stream.getObjGen(), metadata);
  ASSERT_TRUE(stream.isStream());
  EXPECT_EQ(stream.getDict().getKey("/Subtype").getName(), "/XML");
  // Without a filter the XML stays readable as plain bytes in the file.
  EXPECT_FALSE(stream.getDict().hasKey("/Filter"));
  EXPECT_FALSE(contains(*out, "<old/>"));
  // Counts over all objects, not just the one the catalog names, so an old metadata stream left
  // behind unreferenced would be noticed.
  size_t streams = 0;
  for (QPDFObjectHandle o : after.pdf->getAllObjects()) {
    if (o.isStream() && o.getDict().getKey("/Type").isNameAndEquals("/Metadata")) ++streams;
  }
  EXPECT_EQ(streams, 1u);
}

TEST(StampPdfMetadata, RefusesWhatIsNotAPdfAndATimeThatIsNotW3cdtf) {
  auto junk = stamp_pdf_metadata("plain text, not a PDF", props("Plan", "Ann", ""));
  ASSERT_FALSE(junk);
  EXPECT_FALSE(junk.failure().sentence.empty());
  PdfProps late = props("Plan", "Ann", "");
  late.modified = "yesterday";
  // The input here is a sound PDF, so the refusal can only come from the time.
  EXPECT_EQ(stamp_pdf_metadata(make_pdf({}), late).failure().sentence, "yesterday is not a W3CDTF time");
}

TEST(ApplyPdfPresentation, StampsFullScreenTransitionsAndDurationsPageByPage) {
  const std::string in = make_pdf({.pages = 3, .page_mode = "UseOutlines"});
  PdfPresentationPlan plan;
  // The 0 is a real direction and must be written as /Di 0; the fields left as nullopt must not
  // appear at all.
  plan.pages.push_back({PdfTransition{"Push", 0, std::nullopt, std::nullopt}, 5.0f});
  plan.pages.push_back({PdfTransition{"Split", std::nullopt, "H", "O"}, std::nullopt});
  plan.pages.push_back({std::nullopt, std::nullopt});
  plan.pages.push_back({std::nullopt, 9.0f});  // past the last page: unused
  auto written = apply_pdf_presentation(in, plan);
  ASSERT_TRUE(written) << written.failure().sentence;
  const std::string out_text(written->begin(), written->end());
  const std::string* out = &out_text;
  EXPECT_TRUE(contains(*out, "/PageMode /FullScreen"));
  EXPECT_FALSE(contains(*out, "UseOutlines"));
  // The plan holds no length for a transition, so the 0.4 comes from apply_pdf_presentation
  // itself. /Dur is the page's own display time, taken from the plan.
  EXPECT_TRUE(contains(*out, "/D 0.4"));
  EXPECT_TRUE(contains(*out, "/Dur 5"));
  EXPECT_TRUE(checks(*out, "present.pdf"));

  ReadPdf read(*out);
  auto pages = read.pages();
  // The plan has four entries for three pages; the extra one must not add a page, and the indexing
  // below relies on this count.
  ASSERT_EQ(pages.size(), 3u);
  QPDFObjectHandle push = pages[0].getKey("/Trans");
  EXPECT_EQ(push.getKey("/Type").getName(), "/Trans");
  EXPECT_EQ(push.getKey("/S").getName(), "/Push");
  EXPECT_EQ(push.getKey("/Di").getIntValue(), 0);
  EXPECT_FALSE(push.hasKey("/Dm"));
  EXPECT_DOUBLE_EQ(pages[0].getKey("/Dur").getNumericValue(), 5.0);
  QPDFObjectHandle split = pages[1].getKey("/Trans");
  EXPECT_EQ(split.getKey("/Dm").getName(), "/H");
  EXPECT_EQ(split.getKey("/M").getName(), "/O");
  EXPECT_FALSE(split.hasKey("/Di"));
  EXPECT_FALSE(pages[1].hasKey("/Dur"));
  EXPECT_FALSE(pages[2].hasKey("/Trans"));
  EXPECT_FALSE(pages[2].hasKey("/Dur"));
}

TEST(ApplyPdfPresentation, RefusalsNameWhatWentWrong) {
  PdfPresentationPlan plan;
  auto junk = apply_pdf_presentation("%PDF-1.4 and nothing after", plan);
  ASSERT_FALSE(junk);
  // Finding the text at position 0 makes this a prefix test; what follows the colon is left open.
  EXPECT_EQ(junk.failure().sentence.rfind("Not a readable PDF: ", 0), 0u) << junk.failure().sentence;

  // A trailer whose Root is written in place instead of as a reference.
  std::string direct = make_pdf({});
  const std::string ref = "/Root 1 0 R";
  // The last match is the one in the trailer, which stands after the cross-reference table, so the
  // changed length moves no object away from its recorded offset.
  const size_t at = direct.rfind(ref);
  ASSERT_NE(at, std::string::npos);
  direct.replace(at, ref.size(), "/Root <<>>  ");
  auto no_catalog = apply_pdf_presentation(direct, plan);
  ASSERT_FALSE(no_catalog);
  EXPECT_EQ(no_catalog.failure().sentence.rfind("PDF has no catalog: ", 0), 0u) << no_catalog.failure().sentence;
}

}  // namespace
