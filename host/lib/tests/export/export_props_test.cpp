/*
 * Checks that an exported file takes its document properties from the open deck, the installed
 * identity and a fixed clock. The target path picks the treatment: PDF output is searched as raw
 * bytes, PowerPoint output is unzipped and its core and app parts are read back, and other files
 * must come out as they went in. The identity source is shared by the whole process, so a test
 * that expects its values holds an Identity for as long as it runs. Warnings go to stderr, which
 * the tests capture around the stamping call.
 */
#include "ovra/export_props.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "deck_fixtures.h"
#include "ovra/manifest.h"
#include "ovra/meta.h"
#include "pdf_maker.h"

namespace {

using namespace ovra;
using namespace ovra::testing;

bool has(const std::string& bytes, const std::string& part) { return bytes.find(part) != std::string::npos; }

// 2026-03-05T10:20:30Z
const auto kNow = std::chrono::system_clock::from_time_t(1772706030);

// The identity start-up installs, for the length of one test.
struct Identity {
  // The source is global, so the destructor has to clear it again; otherwise a later test in the
  // same process would still stamp this program and this name.
  Identity() { set_document_identity_source([] { return DocumentIdentity{"OvraOffice Deck 0.8.1", "Sam Saver"}; }); }
  ~Identity() { set_document_identity_source(nullptr); }
};

// Title and author are stored untrimmed, so that a test can show the trimming happens while
// stamping. An empty created leaves the manifest without a creation time.
AppState deck(std::string title, std::string author, std::optional<std::string> created) {
  AppState s;
  s.manifest = Manifest{};
  s.manifest->title = std::move(title);
  s.manifest->author.name = std::move(author);
  s.manifest->created = std::move(created);
  return s;
}

TEST(StampExportProperties, PdfTakesTheDecksTrimmedValuesAndTheIdentity) {
  Identity identity;
  // The input has properties of its own, which tells a replaced value from a kept one: with no
  // deck the old title stays while the author entry is gone.
  const std::string pdf = make_pdf({.old_info = true});
  struct Case {
    const char* what;
    AppState state;
    const char* target;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // The accented title shows the text encoding: feff marks UTF-16 with the high byte first, then
  // 0043 0061 0066 00e9 are the four letters, while plain ASCII such as Ann stays readable. A time
  // in UTC maps digit for digit, 2025-01-02T03:04:05Z to D:20250102030405Z. Without a zone the
  // deck's time is not used: the date expected there is neither the deck's nor the clock's.
  Case cases[] = {
      {"a deck", deck("  Caf\xC3\xA9 ", "  Ann  ", "2025-01-02T03:04:05Z"), "/x/talk.pdf",
       {"/Title <feff00430061006600e9>", "/Author (Ann)", "/Producer (OvraOffice Deck 0.8.1)",
        "/CreationDate (D:20250102030405Z)", "/ModDate (D:20260305102030Z)", "<ovra:lastSavedBy>Sam Saver<"},
       {"Old author"}},
      {"no deck: the times are now, no title, no author", AppState{}, "/x/TALK.PDF",
       {"/Title (Old title)", "/CreationDate (D:20260305102030Z)", "/ModDate (D:20260305102030Z)"}, {"/Author"}},
      {"a created without a zone", deck("Plan", "Ann", "2025-01-02T03:04:05"), "/x/talk.pdf",
       {"/Title (Plan)", "/CreationDate (D:20000101000000Z)"}, {}},
  };
  for (Case& c : cases) {
    ::testing::internal::CaptureStderr();
    const std::string out = stamp_export_properties(c.state, c.target, pdf, kNow);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.what;
    for (const std::string& p : c.present) EXPECT_TRUE(has(out, p)) << c.what << ": " << p;
    for (const std::string& a : c.absent) EXPECT_FALSE(has(out, a)) << c.what << ": " << a;
  }
}

TEST(StampExportProperties, OtherFilesAndUnreadablePdfsAreWrittenAsMade) {
  const AppState state = deck("Plan", "Ann", std::nullopt);
  struct Case {
    const char* target;
    std::string warning;
  };
  // The last extension decides, so talk.pdf.bak passes in silence although its name contains .pdf.
  // The same text under a .pdf target is tried as a PDF, fails and brings the warning.
  const Case cases[] = {
      {"/x/notes.txt", ""},
      {"/x/notes", ""},
      {"/x/talk.pdf.bak", ""},
      {"/x/talk.pdf", "[ovradeck:warn] export: the file's properties were not set ("},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    const std::string out = stamp_export_properties(state, c.target, "not a PDF at all", kNow);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "not a PDF at all") << c.target;
    if (c.warning.empty()) {
      EXPECT_EQ(said, "") << c.target;
    } else {
      // A backward search from position 0 can match at the start alone, which makes this a prefix
      // test. The reason between the brackets is left open.
      EXPECT_EQ(said.rfind(c.warning, 0), 0u) << said;
      EXPECT_NE(said.find("); written as made\n"), std::string::npos) << said;
    }
  }
}

std::string core_xml(const std::string& creator, const std::string& created) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<dc:creator>" + creator + "</dc:creator>"
         "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + created + "</dcterms:created>"
         "</cp:coreProperties>";
}

TEST(StampExportProperties, PowerPointTakesTheDeckUnlessItCarriesTheKeptSource) {
  Identity identity;
  TempDir folder;
  const std::string kept = core_xml("Original Author", "2019-05-06T07:08:09Z");
  // The kept part must be on disk, and the store must point at its folder, for the second case to
  // have something to match.
  put_file(folder / "pptx/docProps/core.xml", kept);
  AppState state = deck("Plan", "  Ann  ", "2025-01-02T03:04:05Z");
  state.store.where = DeckFolder{folder.path};

  struct Case {
    const char* what;
    std::string core;
    std::vector<std::string> present;
  };
  // Both packages are stamped with the same deck. In the first, creator and creation time give way
  // to the deck's trimmed Ann and its 2025 date. In the second the part equals the kept one, so
  // its author and 2019 date survive. The save time and Sam Saver are expected in both.
  const Case cases[] = {
      {"the export's own core part", core_xml("Page writer", "2024-01-01T00:00:00Z"),
       {"<dc:creator>Ann</dc:creator>", "2025-01-02T03:04:05Z", "2026-03-05T10:20:30Z", "Sam Saver"}},
      {"the kept source's core part, byte for byte", kept,
       {"<dc:creator>Original Author</dc:creator>", "2019-05-06T07:08:09Z", "2026-03-05T10:20:30Z", "Sam Saver"}},
  };
  for (const Case& c : cases) {
    const std::string package = make_zip({{"[Content_Types].xml", "<Types/>"},
                                          {"docProps/core.xml", c.core},
                                          {"docProps/app.xml", "<Properties><Application>PptxGenJS</Application></Properties>"},
                                          {"ppt/presentation.xml", "<p:presentation/>"}});
    ::testing::internal::CaptureStderr();
    // The upper-case extension must be recognised as PowerPoint too.
    const std::string out = stamp_export_properties(state, "/x/Talk.PPTX", package, kNow);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.what;
    auto app = read_small_entry(out, "docProps/app.xml");
    ASSERT_TRUE(app) << c.what;
    EXPECT_TRUE(has(*app, "<Application>OvraOffice Deck 0.8.1</Application>")) << *app;
    auto core = read_small_entry(out, "docProps/core.xml");
    ASSERT_TRUE(core) << c.what;
    for (const std::string& p : c.present) EXPECT_TRUE(has(*core, p)) << c.what << ": " << p << "\n" << *core;
    // Parts that hold no properties must survive the repacking; a lost entry would be an empty
    // optional and fail here as well.
    EXPECT_EQ(read_small_entry(out, "ppt/presentation.xml"), std::optional<std::string>("<p:presentation/>"));
  }
}

}  // namespace
