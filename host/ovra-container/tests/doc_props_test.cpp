/*
 * Checks how the core and app properties of an Office package are written, first as XML strings
 * and then inside whole zip files. The string tests hand a part to rewrite_core_xml or
 * patch_app_xml and compare the answer, or the error, with exact text. The package tests build a
 * zip in memory or read one from the corpus, pass it through set_package_properties and compare
 * the entries before and after: raw_entries gives their packed bytes, entry_text their unpacked
 * text. Many tests of both kinds take their values from props(), so a change there shifts the
 * expected strings in many places.
 */
#include <zip.h>

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ovra/files.h"
#include "ovra/generator.h"
#include "ovra/meta.h"
#include "ovra/xml/reader.h"
#include "ovra/zip_read.h"
#include "zip_maker.h"
#include "ovra/test/corpus.h"
#include "ovra/test/xml_check.h"

namespace {

using ovra::CoreProps;

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
const std::string kCore = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
const std::string kDc = "http://purl.org/dc/elements/1.1/";
const std::string kDcTerms = "http://purl.org/dc/terms/";
const std::string kXsi = "http://www.w3.org/2001/XMLSchema-instance";
// Starts with a space, so it can follow a tag name directly, as in "<cp:coreProperties" + kAllNs.
// It is built from the constants above and must stay below them, since strings at namespace scope
// are initialized in the order they are defined.
const std::string kAllNs = " xmlns:cp=\"" + kCore + "\" xmlns:dc=\"" + kDc + "\" xmlns:dcterms=\"" + kDcTerms +
                           "\" xmlns:xsi=\"" + kXsi + "\"";

// The creator is left unset on purpose of the expected texts: an input's dc:creator then keeps its
// old value, and none is added where it is missing. The title holds & and <, > so that each
// comparison also covers escaping, as "New &amp; &lt;T&gt;".
CoreProps props() {
  CoreProps p;
  p.title = "New & <T>";
  p.last_modified_by = "Ann";
  p.created = "2024-01-02T03:04:05Z";
  p.modified = "2024-03-05T10:20:30Z";
  return p;
}

// An owned element is known by its namespace, not by its prefix. With dc bound to "urn:other",
// dc:title is left alone and the new title goes under a freshly declared dcx. Missing fields are
// appended at the end of the root in the order title, lastModifiedBy, created, modified.
// Namespaces the root lacks are declared after the ones it has.
TEST(CoreProperties, RewriteKeepsWhatItDoesNotOwn) {
  struct Case {
    const char* what;
    std::string in;
    // Left empty for the one input that must be refused, a self-closed root; the loop then expects
    // the error text instead of a result.
    std::string out;
  };
  const std::string created = "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-01-02T03:04:05Z</dcterms:created>";
  const std::string modified = "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2024-03-05T10:20:30Z</dcterms:modified>";
  const std::vector<Case> cases = {
      {"each owned element takes its new text in place, the rest stays",
       kDecl + "\n<cp:coreProperties" + kAllNs +
           "><!-- kept --><dc:title>Old</dc:title><dc:creator>Bo</dc:creator><cp:lastModifiedBy>Cy</cp:lastModifiedBy>"
           "<cp:revision>3</cp:revision><dcterms:created xsi:type=\"dcterms:W3CDTF\">2020-01-01T00:00:00Z</dcterms:created>"
           "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2020-01-02T00:00:00Z</dcterms:modified></cp:coreProperties>",
       kDecl + "\n<cp:coreProperties" + kAllNs +
           "><!-- kept --><dc:title>New &amp; &lt;T&gt;</dc:title><dc:creator>Bo</dc:creator>"
           "<cp:lastModifiedBy>Ann</cp:lastModifiedBy><cp:revision>3</cp:revision>" + created + modified +
           "</cp:coreProperties>"},
      {"a root declaring only cp gains the others and the missing fields in order",
       "<cp:coreProperties xmlns:cp=\"" + kCore + "\"><cp:revision>1</cp:revision></cp:coreProperties>",
       "<cp:coreProperties xmlns:cp=\"" + kCore + "\" xmlns:dc=\"" + kDc + "\" xmlns:dcterms=\"" + kDcTerms +
           "\" xmlns:xsi=\"" + kXsi + "\"><cp:revision>1</cp:revision><dc:title>New &amp; &lt;T&gt;</dc:title>"
           "<cp:lastModifiedBy>Ann</cp:lastModifiedBy>" + created + modified + "</cp:coreProperties>"},
      {"dc bound elsewhere gives the prefix dcx",
       "<cp:coreProperties xmlns:cp=\"" + kCore + "\" xmlns:dc=\"urn:other\" xmlns:dcterms=\"" + kDcTerms +
           "\" xmlns:xsi=\"" + kXsi + "\"><dc:title>Not ours</dc:title></cp:coreProperties>",
       "<cp:coreProperties xmlns:cp=\"" + kCore + "\" xmlns:dc=\"urn:other\" xmlns:dcterms=\"" + kDcTerms +
           "\" xmlns:xsi=\"" + kXsi + "\" xmlns:dcx=\"" + kDc +
           "\"><dc:title>Not ours</dc:title><dcx:title>New &amp; &lt;T&gt;</dcx:title>"
           "<cp:lastModifiedBy>Ann</cp:lastModifiedBy>" + created + modified + "</cp:coreProperties>"},
      {"the root's own prefix stays on appended elements",
       "<p:coreProperties xmlns:p=\"" + kCore + "\" xmlns:dc=\"" + kDc + "\" xmlns:t=\"" + kDcTerms +
           "\" xmlns:i=\"" + kXsi + "\"/>",
       ""},
      {"an empty title tag gets the title; a second title stays as it was",
       "<cp:coreProperties" + kAllNs + "><dc:title a=\"1\"/><dc:title>Second</dc:title></cp:coreProperties>",
       "<cp:coreProperties" + kAllNs + "><dc:title a=\"1\">New &amp; &lt;T&gt;</dc:title><dc:title>Second</dc:title>"
           "<cp:lastModifiedBy>Ann</cp:lastModifiedBy>" + created + modified + "</cp:coreProperties>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto out = ovra::rewrite_core_xml(c.in, props());
    if (c.out.empty()) {
      EXPECT_FALSE(out.ok());
      EXPECT_EQ(out.error(), "core.xml root is empty: p:coreProperties");
    } else {
      // Has to stop the test on failure, because the next line reads the value out of the result.
      ASSERT_TRUE(out.ok()) << out.error();
      EXPECT_EQ(*out, c.out);
    }
  }

  // With the p prefix and a content the root is written as it stood.
  auto p = ovra::rewrite_core_xml("<p:coreProperties xmlns:p=\"" + kCore + "\" xmlns:dc=\"" + kDc + "\" xmlns:t=\"" +
                                      kDcTerms + "\" xmlns:i=\"" + kXsi + "\"></p:coreProperties>",
                                  props());
  ASSERT_TRUE(p.ok()) << p.error();
  // The root binds the terms namespace to t and the schema instance to i, so both prefixes must
  // show up in the new element. The one inside the attribute's value follows too: t:W3CDTF, not
  // dcterms:W3CDTF.
  EXPECT_NE(p->find("<p:lastModifiedBy>Ann</p:lastModifiedBy><t:created i:type=\"t:W3CDTF\">"), std::string::npos)
      << *p;
}

TEST(CoreProperties, DatesAndAbsentFields) {
  // The old date differs from every date given below, so the result shows whether it was kept or
  // replaced.
  const std::string in = "<cp:coreProperties" + kAllNs +
                         "><dcterms:created xsi:type=\"dcterms:W3CDTF\">2001-01-01</dcterms:created></cp:coreProperties>";
  CoreProps p;
  p.modified = "2024-03-05T10:20:30Z";
  // No created: the old one stays, none is added; lastModifiedBy is always written.
  auto kept = ovra::rewrite_core_xml(in, p);
  // The title is unset here and no title element appears, while the saver, an empty string, still
  // yields an empty element.
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(*kept, "<cp:coreProperties" + kAllNs +
                       "><dcterms:created xsi:type=\"dcterms:W3CDTF\">2001-01-01</dcterms:created>"
                       "<cp:lastModifiedBy></cp:lastModifiedBy><dcterms:modified xsi:type=\"dcterms:W3CDTF\">"
                       "2024-03-05T10:20:30Z</dcterms:modified></cp:coreProperties>");
  // A created that is no W3CDTF date gives way to the modified time.
  p.created = "yesterday";
  auto replaced = ovra::rewrite_core_xml(in, p);
  ASSERT_TRUE(replaced.ok());
  // The pattern runs up to the closing created tag because the modified element carries the same
  // time; a search for the time alone would succeed even if created had kept its old text.
  EXPECT_NE(replaced->find("W3CDTF\">2024-03-05T10:20:30Z</dcterms:created>"), std::string::npos) << *replaced;
}

// The namespace alone does not make a root acceptable: it needs a prefix, so the default-namespace
// form fails while the p prefix in the test above passes. Where the input is cut also matters.
// Inside cp:revision, which is not rewritten, the message is that there is no root element; inside
// dc:title, which is, it says the part ends inside an element.
TEST(CoreProperties, PartsItCannotUnderstandAreErrors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<coreProperties xmlns=\"" + kCore + "\"/>", "core.xml root is empty: coreProperties"},
      {"<coreProperties xmlns=\"" + kCore + "\"></coreProperties>", "core.xml is not cp:coreProperties"},
      {"<!DOCTYPE x><cp:coreProperties" + kAllNs + "></cp:coreProperties>", "core.xml has a doctype"},
      {"<cp:coreProperties" + kAllNs + "><cp:revision>cut", "core.xml has no root element"},
      {"<cp:coreProperties" + kAllNs + "><dc:title>old", "core.xml ends inside an element"},
      {"", "core.xml has no root element"},
      {"<cp:coreProperties xmlns:cp=\"" + kCore + "\" xmlns:dc=\"urn:a\" xmlns:dc=\"urn:b\"></cp:coreProperties>",
       "the attribute xmlns:dc is given twice"},
      {"<cp:coreProperties xmlns:cp=\"" + kCore + "\" xmlns::=\"" + kDc + "\"></cp:coreProperties>",
       "core.xml declares xmlns::, which names no prefix"},
      {"<cp:coreProperties xmlns:cp=\"" + kCore + "\" xmlns:d:c=\"" + kDcTerms + "\"></cp:coreProperties>",
       "core.xml declares xmlns:d:c, which names no prefix"},
      // A tag "<!dc:title>" would read as markup, not as an element.
      {"<cp:coreProperties xmlns:cp=\"" + kCore + "\" xmlns:!dc=\"" + kDc + "\"></cp:coreProperties>",
       "core.xml declares xmlns:!dc, which names no prefix"},
      {"<cp:coreProperties xmlns:cp=\"" + kCore + "\" xmlns:1d=\"" + kDc + "\"></cp:coreProperties>",
       "core.xml declares xmlns:1d, which names no prefix"},
  };
  CoreProps p = props();
  for (const auto& [in, error] : cases) {
    auto out = ovra::rewrite_core_xml(in, p);
    ASSERT_FALSE(out.ok()) << in;
    // Messages are compared whole, so rewording one in the library means changing it here as well.
    EXPECT_EQ(out.error(), error) << in;
  }
}

// Unlike a rewritten part, which keeps the declarations it came with, a fresh one gets a fixed
// set, including dcmitype, which no element here uses. No line break follows the XML declaration.
TEST(CoreProperties, FreshPartIsOneLine) {
  CoreProps p = props();
  p.creator = "";  // present though empty
  EXPECT_EQ(ovra::write_core_xml(p),
            kDecl + "<cp:coreProperties xmlns:cp=\"" + kCore + "\" xmlns:dc=\"" + kDc + "\" xmlns:dcterms=\"" +
                kDcTerms + "\" xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"" + kXsi +
                "\"><dc:title>New &amp; &lt;T&gt;</dc:title><dc:creator></dc:creator>"
                "<cp:lastModifiedBy>Ann</cp:lastModifiedBy><dcterms:created xsi:type=\"dcterms:W3CDTF\">"
                "2024-01-02T03:04:05Z</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">"
                "2024-03-05T10:20:30Z</dcterms:modified></cp:coreProperties>");
}

// Company and AppVersion are removed, and so is a second Application; other elements such as
// Slides stay. An Application with a start and an end tag keeps its place and its attributes and
// only changes its text. A self-closed one is dropped with its attributes and a new one is added
// at the end, under the root's prefix if it has one. The root's namespace may be unfamiliar or
// absent.
TEST(AppProperties, OnlyTheNewApplicationStays) {
  const std::string ns = " xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\"";
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"<Properties" + ns + "><Company>C</Company><Slides>3</Slides><Application x=\"1\">Old</Application>"
       "<AppVersion>16.0</AppVersion><Application>Again</Application></Properties>",
       "<Properties" + ns + "><Slides>3</Slides><Application x=\"1\">A &amp; B</Application></Properties>"},
      {"<ep:Properties xmlns:ep=\"urn:ep\"><ep:Slides>3</ep:Slides></ep:Properties>",
       "<ep:Properties xmlns:ep=\"urn:ep\"><ep:Slides>3</ep:Slides><ep:Application>A &amp; B</ep:Application>"
       "</ep:Properties>"},
      {"<Properties><Application a=\"1\"/><Company/></Properties>",
       "<Properties><Application>A &amp; B</Application></Properties>"},
  };
  for (const auto& c : cases) {
    auto out = ovra::patch_app_xml(c.in, "A & B");
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(*out, c.out);
  }
  const std::string fresh =
      kDecl +
      "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
      "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
      "<Application>A &amp; B</Application></Properties>";
  // With no old part the answer is a fresh one. The loop below expects the same text for a part
  // that cannot be patched, so rewrite_app_xml has no failure to report where patch_app_xml
  // returns an error.
  EXPECT_EQ(ovra::rewrite_app_xml(std::nullopt, "A & B"), fresh);
  // In turn: a wrong root that closes itself, a wrong root with an end tag, a part cut off inside
  // Application, and a doctype before a root that would otherwise do.
  for (const char* broken : {"<Other/>", "<Other></Other>", "<Properties><Application>", "<!DOCTYPE p><Properties/>"}) {
    EXPECT_FALSE(ovra::patch_app_xml(broken, "A & B").ok()) << broken;
    EXPECT_EQ(ovra::rewrite_app_xml(std::string_view(broken), "A & B"), fresh) << broken;
  }
}

// A deck's title, author or saver holding what XML does not allow (they
// arrive by paste) still makes parts every reader accepts: the text is
// written without those characters, and the rest of it stays.
TEST(PropertiesParts, LeaveOutWhatXmlDoesNotAllow) {
  // Between the letters of "Title" stand three control characters and the UTF-8 forms of U+FFFE
  // and U+FFFF, none of which XML 1.0 allows. The literal is split before the "e" because that
  // letter is a hex digit and would be read as part of the \xBE escape.
  const std::string bad = "T\x01i\x0Bt\x1Fl\xEF\xBF\xBE" "e\xEF\xBF\xBF]]><";
  // What remains of the text above once the five characters are gone, with > and < escaped. The >
  // matters after ]], since "]]>" may not stand in character data as it is.
  const std::string written = "Title]]&gt;&lt;";
  CoreProps p = props();
  p.title = bad;
  p.creator = bad;
  p.last_modified_by = bad;
  ovra::XmpInfo x;
  x.producer = bad;
  x.modify_date = "2024-03-05T10:20:30Z";
  x.title = bad;
  x.creator = bad;
  x.last_saved_by = bad;
  // Has a title and a creator but no lastModifiedBy, so the rewrite must filter the text both when
  // it replaces an element and when it appends one.
  const std::string core = "<cp:coreProperties xmlns:cp=\"" + kCore + "\" xmlns:dc=\"" + kDc +
                           "\"><dc:title>Old</dc:title><dc:creator>Old</dc:creator></cp:coreProperties>";
  const std::string app = "<Properties><Application>Old</Application></Properties>";
  struct Case {
    const char* what;
    std::string text;
    // The core parts carry the text three times: title, creator and lastModifiedBy. In the XMP
    // packet four fields hold it but it is written six times, so some values appear in more than
    // one property.
    size_t times;  // how often the text is written
  };
  auto rewritten = ovra::rewrite_core_xml(core, p);
  auto patched = ovra::patch_app_xml(app, bad);
  ASSERT_TRUE(rewritten.ok()) << rewritten.error();
  ASSERT_TRUE(patched.ok()) << patched.error();
  const std::vector<Case> cases = {
      {"a fresh core part", ovra::write_core_xml(p), 3},
      {"a core part rewritten", *rewritten, 3},
      {"a fresh app part", ovra::rewrite_app_xml(std::nullopt, bad), 1},
      {"an app part rewritten", *patched, 1},
      {"an XMP packet", ovra::xmp_packet(x), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Comes before the count because a part could contain the expected text and still be
    // malformed; an empty answer means no fault was found.
    EXPECT_EQ(ovra::testing::xml_fault(c.text), "") << c.text;
    size_t seen = 0;
    for (size_t at = c.text.find(written); at != std::string::npos; at = c.text.find(written, at + 1)) ++seen;
    EXPECT_EQ(seen, c.times) << c.text;
  }
}

TEST(W3cdtfDate, AcceptedFormsBecomePdfDates) {
  // A date may stand alone, but a time needs its seconds and a zone, either Z or an offset with a
  // colon. Outer spaces are ignored, a small t is accepted and a fraction is dropped if it has
  // digits: "2024-03-05t10:20:30.123+01:30" becomes D:20240305102030+01'30', with the offset's
  // colon turned into PDF's apostrophes.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"2024-03-05", "D:20240305"},
      {" 2024-03-05 ", "D:20240305"},
      {"2024-03-05T10:20:30Z", "D:20240305102030Z"},
      {"2024-03-05t10:20:30.123+01:30", "D:20240305102030+01'30'"},
      {"2024-13-00T10:20:30-05:00", "D:20241300102030-05'00'"},  // only digits are tested
      {"2024-03-05T10:20:30", std::nullopt},
      {"2024-03-05T10:20Z", std::nullopt},
      {"2024-3-5", std::nullopt},
      {"2024-03-05T10:20:30.Z", std::nullopt},
      {"2024-03-05T10:20:30+0130", std::nullopt},
      {"2024-03-05x", std::nullopt},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(ovra::w3cdtf_date(in), want) << in;
}

// ---------------------------------------------------------------------------
// Whole packages.

struct RawEntry {
  std::string name;
  int method;
  // The checksum zip keeps of the unpacked data, so it stays the same even if an entry is
  // compressed again; only the packed bytes show that.
  uint32_t crc;
  // The entry's bytes as they lie in the archive, still compressed if the method says so.
  std::string packed;
};

// Lists the entries in archive order, which lets callers compare two packages index by index.
std::vector<RawEntry> raw_entries(const std::string& bytes) {
  std::vector<RawEntry> out;
  auto zip = ovra::ZipArchive::open_memory(bytes);
  EXPECT_TRUE(zip.ok());
  // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
  // above and the function leaves by hand with an empty list.
  if (!zip) return out;
  for (uint64_t i = 0; i < zip->count(); ++i) {
    zip_stat_t st;
    zip_stat_index(zip->handle(), i, 0, &st);
    std::string packed(st.comp_size, '\0');
    // The flag makes libzip hand out the stored bytes without inflating them, which is why the
    // buffer is sized by comp_size and a full read must return exactly that many.
    zip_file_t* f = zip_fopen_index(zip->handle(), i, ZIP_FL_COMPRESSED);
    EXPECT_NE(f, nullptr);
    if (f) {
      EXPECT_EQ(zip_fread(f, packed.data(), packed.size()), static_cast<zip_int64_t>(packed.size()));
      zip_fclose(f);
    }
    out.push_back({st.name, st.comp_method, st.crc, packed});
  }
  return out;
}

std::string entry_text(const std::string& bytes, const std::string& name) {
  // An entry that is missing or too large for read_small_entry gives "(none)", so a comparison
  // with real XML fails visibly and callers can test for absence.
  return ovra::read_small_entry(bytes, name).value_or("(none)");
}

TEST(PackageProperties, RewritesTheTwoPartsAndCopiesTheRestAsPacked) {
  using ovra::testing::deflate_entry;
  const std::string pkg = ovra::testing::make_zip({
      deflate_entry("[Content_Types].xml", "<Types/>"),
      {"ppt/media/image1.png", "\x89PNG not really"},
      deflate_entry("docProps/core.xml", "<cp:coreProperties xmlns:cp=\"" + kCore + "\"/>"),
      deflate_entry("docProps/app.xml", "<Properties><Application>Other</Application></Properties>"),
      deflate_entry("ppt/slides/slide1.xml", "<p:sld/>"),
  });
  auto out = ovra::set_package_properties(pkg, "OvraOffice Deck 1.0", props());
  ASSERT_TRUE(out.ok()) << out.error();
  auto before = raw_entries(pkg);
  auto after = raw_entries(*out);
  // The loop below indexes both lists by the same i, so unequal lengths must end the test here.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].name, before[i].name);
    // The rewritten parts are only held to their name and position, as their content is meant to
    // change.
    if (before[i].name.starts_with("docProps/")) continue;
    EXPECT_EQ(after[i].method, before[i].method) << before[i].name;
    EXPECT_EQ(after[i].crc, before[i].crc) << before[i].name;
    EXPECT_EQ(after[i].packed, before[i].packed) << before[i].name;
  }
  // The core part was an empty root: it could not be understood and is fresh.
  EXPECT_EQ(entry_text(*out, "docProps/core.xml"), ovra::write_core_xml(props()));
  EXPECT_EQ(entry_text(*out, "docProps/app.xml"),
            "<Properties><Application>OvraOffice Deck 1.0</Application></Properties>");

  // A package without the properties parts gets none.
  const std::string bare = ovra::testing::make_zip({deflate_entry("ppt/presentation.xml", "<p/>")});
  auto bare_out = ovra::set_package_properties(bare, "X", props());
  ASSERT_TRUE(bare_out.ok());
  // The single entry that went in is the single one that comes out.
  ASSERT_EQ(raw_entries(*bare_out).size(), 1u);
}

// What one export writes, the next export over that file reads again: a
// second pass finds everything the first wrote and adds nothing, whatever
// namespaces the file came with.
TEST(PackageProperties, ASecondPassChangesNothing) {
  using ovra::testing::deflate_entry;
  // The first two can be rewritten in place. In the second, dc names another namespace, so the
  // first pass adds a dcx:title, and the next pass has to recognize it instead of appending
  // another. The last two declare prefixes that rewrite_core_xml refuses, so the part is replaced
  // by a fresh one.
  const std::vector<std::string> cores = {
      "<cp:coreProperties" + kAllNs + "><dc:title>Old</dc:title><cp:revision>3</cp:revision></cp:coreProperties>",
      "<cp:coreProperties xmlns:cp=\"" + kCore + "\" xmlns:dc=\"urn:not-dc\"><dc:title>x</dc:title></cp:coreProperties>",
      "<cp:coreProperties xmlns:cp=\"" + kCore + "\" xmlns::=\"" + kDc + "\"></cp:coreProperties>",
      "<cp:coreProperties xmlns:cp=\"" + kCore + "\" xmlns:d:c=\"" + kDcTerms + "\"></cp:coreProperties>",
  };
  for (const std::string& core : cores) {
    auto once = ovra::set_package_properties(ovra::testing::make_zip({deflate_entry("docProps/core.xml", core)}), "X", props());
    ASSERT_TRUE(once.ok()) << core << ": " << once.error();
    auto twice = ovra::set_package_properties(*once, "X", props());
    ASSERT_TRUE(twice.ok()) << core << ": " << twice.error();
    const std::string written = entry_text(*once, "docProps/core.xml");
    EXPECT_EQ(entry_text(*twice, "docProps/core.xml"), written) << core;
    // Every element name it wrote is a plain or prefixed name.
    ovra::xml::Reader reader(written);
    ovra::xml::Event e;
    while (reader.next(e) && e.kind != ovra::xml::Kind::end) {
      // Had a prefix such as "d:c" been taken over, a name like d:c:created with two colons would
      // turn up here.
      if (e.is_tag()) { EXPECT_LE(std::count(e.name.begin(), e.name.end(), ':'), 1) << written; }
    }
    EXPECT_FALSE(reader.failed()) << written;
  }
}

// Text that is not UTF-8 fails the whole call, whereas a core part that is merely not understood
// is replaced by a fresh one. The index in the message counts bytes from zero: <, a and > take 0
// to 2, so 0xFF is at 3.
TEST(PackageProperties, FailsWholeOnTextThatIsNotUtf8OrANonZip) {
  const std::string bad = ovra::testing::make_zip({{"docProps/core.xml", "<a>\xFF</a>"}});
  auto out = ovra::set_package_properties(bad, "X", props());
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), "invalid utf-8 sequence of 1 bytes from index 3");
  auto not_zip = ovra::set_package_properties("plain text", "X", props());
  ASSERT_FALSE(not_zip.ok());
  EXPECT_EQ(not_zip.error(), "not a readable zip package: the file is too short");
}

TEST(PackageProperties, SmallEntriesOnly) {
  ovra::testing::ZipEntry big{"big.bin", "x"}, fits{"fits.bin", std::string(1048576, 'y')};
  // The entry holds one byte but states a size one above the 1048576 that fits.bin has exactly.
  // The limit is therefore inclusive, and the refusal needs no large data.
  big.size = 1048577;
  const std::string pkg = ovra::testing::make_zip({big, fits});
  EXPECT_EQ(ovra::read_small_entry(pkg, "big.bin"), std::nullopt);
  EXPECT_EQ(ovra::read_small_entry(pkg, "fits.bin").value_or("").size(), 1048576u);
  EXPECT_EQ(ovra::read_small_entry(pkg, "none.bin"), std::nullopt);
  EXPECT_EQ(ovra::read_small_entry("not a zip at all, no", "big.bin"), std::nullopt);
}

// A folder that cannot be opened gives an empty list, which the caller passes to OVRA_NEED_CORPUS.
std::vector<std::string> corpus_files() {
  std::vector<std::string> files;
  if (DIR* dir = ::opendir(OVRA_PPTX_CORPUS)) {
    while (dirent* e = ::readdir(dir)) {
      std::string n = e->d_name;
      if (n.ends_with(".pptx")) files.push_back(std::string(OVRA_PPTX_CORPUS) + "/" + n);
    }
    ::closedir(dir);
  }
  // readdir promises no order; sorting makes each run visit the files in the same sequence.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(PackageProperties, EveryRealPresentationKeepsItsOtherEntries) {
  auto files = corpus_files();
  OVRA_NEED_CORPUS(!files.empty(), OVRA_PPTX_CORPUS);
  const std::string app = ovra::generator_name("Deck", OVRA_VERSION);
  ASSERT_EQ(app, std::string("OvraOffice Deck ") + OVRA_VERSION);
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    auto bytes = ovra::read_whole_file(path);
    ASSERT_TRUE(bytes.ok());
    auto once = ovra::set_package_properties(*bytes, app, props());
    ASSERT_TRUE(once.ok()) << once.error();
    // Starts again from the original bytes, not from the first result: the point is that equal
    // input gives equal output, down to the last byte of the archive.
    auto twice = ovra::set_package_properties(*bytes, app, props());
    ASSERT_TRUE(twice.ok());
    // A plain == inside EXPECT_TRUE keeps a failure from printing two whole packages.
    EXPECT_TRUE(*once == *twice);

    auto before = raw_entries(*bytes);
    auto after = raw_entries(*once);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      ASSERT_EQ(after[i].name, before[i].name);
      // Exactly two names are exempt, so anything else under docProps, such as a thumbnail, must
      // be copied as packed.
      if (before[i].name == "docProps/core.xml" || before[i].name == "docProps/app.xml") continue;
      EXPECT_EQ(after[i].method, before[i].method);
      EXPECT_EQ(after[i].crc, before[i].crc);
      EXPECT_TRUE(after[i].packed == before[i].packed) << before[i].name;
    }
    const std::string core = entry_text(*once, "docProps/core.xml");
    // Leaves the whole file, its app part included, when there is no core part to look at.
    if (core == "(none)") continue;
    ovra::xml::Reader r(core);
    ovra::xml::Event e;
    // The empty body only drives the reader to the end, so that failed() below speaks for the
    // entire part.
    while (r.next(e) && e.kind != ovra::xml::Kind::end) {
    }
    EXPECT_FALSE(r.failed()) << r.error().text();
    // The patterns start at the > of the opening tag because real files may bind other prefixes to
    // these namespaces.
    for (const char* field : {">New &amp; &lt;T&gt;</", ">Ann</", ">2024-01-02T03:04:05Z</", ">2024-03-05T10:20:30Z</"}) {
      EXPECT_NE(core.find(field), std::string::npos) << field << " in " << core;
    }
    const std::string app_xml = entry_text(*once, "docProps/app.xml");
    if (app_xml != "(none)") {
      EXPECT_NE(app_xml.find("Application>" + app + "</"), std::string::npos) << app_xml;
    }
  }
}

}  // namespace
