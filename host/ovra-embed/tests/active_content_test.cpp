/*
 * Checks the verdict of detect_active_content against compound files and zips built in memory.
 * Small helpers produce workbook records, CompObj streams and containers, and one table pairs each
 * input with the verdict it must give. Several inputs have more than one trait, which pins the
 * order of the checks as well as the checks themselves. A second test cuts a macro workbook at
 * many lengths and limits which verdicts may come out.
 */
#include "ovra/active_content.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfb_writer.h"
#include "zip_maker.h"

namespace {

using ovra::ActiveContent;
using ovra::testing::build_cfb;
using ovra::testing::CfbSpec;
using Verdict = std::optional<ActiveContent>;

constexpr std::array<uint8_t, 16> kPackageClass = {0x0C, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                   0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::array<uint8_t, 16> kOtherClass = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Same layout that scan_biff walks: a two-byte id, a two-byte data length, then the data.
std::string record(uint16_t id, const std::string& data) {
  std::string r;
  ovra::testing::put_le(r, id, 2);
  ovra::testing::put_le(r, data.size(), 2);
  return r + data;
}

// A sheet entry (BoundSheet8) whose sheet type byte is `type`.
std::string sheet(uint8_t type) { return record(0x0085, std::string("\0\0\0\0\0", 5) + char(type) + "\x01S"); }

// The default class id is neither zero nor the package class, so a case gets past both class
// checks unless it passes its own.
std::string cfb(std::vector<ovra::testing::CfbEntry> entries, std::array<uint8_t, 16> clsid = kOtherClass) {
  CfbSpec spec;
  spec.root_clsid = clsid;
  spec.entries = std::move(entries);
  return build_cfb(spec);
}

std::string comp_obj(const std::string& user, const std::string& prog) {
  std::string s(32, '\0');
  ovra::testing::put_at(s, 28, user.size(), 4);
  // Four zero bytes are a clipboard marker of 0, so parse_comp_obj expects the ProgID's length
  // right after them.
  s += user + std::string(4, '\0');
  std::string p(4, '\0');
  ovra::testing::put_at(p, 0, prog.size(), 4);
  return s + p + prog;
}

std::string zip_of(std::vector<std::string> names, const std::string& tail = "") {
  std::vector<ovra::testing::ZipEntry> entries;
  for (auto& n : names) entries.push_back({std::move(n), "x"});
  return ovra::testing::make_zip(entries, tail);
}

TEST(ActiveContent, Verdicts) {
  const std::string native = std::string("\x01Ole10Native", 12);
  const std::string compobj = std::string("\x01" "CompObj", 8);
  std::string unreadable_cfb = cfb({{"Workbook", 2, "x"}});
  // Clears the byte order mark but leaves the signature, so the file still goes to the compound
  // file judge and fails there.
  ovra::testing::put_at(unreadable_cfb, 28, 0, 2);
  std::string cut_workbook = cfb({{"Workbook", 2, sheet(2)}});
  {
    ovra::testing::CfbLayout layout;
    CfbSpec spec;
    spec.root_clsid = kOtherClass;
    spec.entries = {{"Workbook", 2, sheet(2)}};
    cut_workbook = build_cfb(spec, &layout);
    // The file is the header and four sectors, 2560 bytes in all. A stated size of 3000 is above
    // the cap that judge_compound_file passes, so the stream is refused before its chain is
    // followed.
    ovra::testing::put_at(cut_workbook, layout.entry_offset(0) + 120, 3000, 4);  // more than is there
  }
  ovra::testing::ZipEntry locked{"a.xml", "x"};
  locked.encrypted = true;
  const std::string encrypted_zip = ovra::testing::make_zip({locked});
  std::vector<std::string> many;
  // One entry more than the limit of 20000 given in the loop below; a count equal to the limit
  // would be accepted.
  for (int i = 0; i < 20001; ++i) many.push_back("p" + std::to_string(i));

  struct Case {
    const char* what;
    std::string type;
    std::string bytes;
    Verdict want;
  };
  // The package class case also has a VBA storage, and the password case also has a macro sheet
  // after the password record. Swapping either pair of checks in the detector would change these
  // verdicts.
  const std::vector<Case> cases = {
      {"a macro-enabled content type, whatever the bytes",
       "application/vnd.ms-powerpoint.presentation.MACROENABLED.main+xml", "", ActiveContent::macros},
      {"the package class wins over a VBA project", "", cfb({{"_VBA_PROJECT_CUR", 1, ""}}, kPackageClass),
       ActiveContent::package_object},
      {"a storage named macros in capitals", "", cfb({{"MACROS", 1, ""}}), ActiveContent::macros},
      {"a chart sheet, then a macro sheet", "", cfb({{"Workbook", 2, sheet(2) + sheet(1)}}), ActiveContent::macros},
      {"a VBA module sheet in a Book stream", "", cfb({{"Book", 2, sheet(6)}}), ActiveContent::macros},
      {"a password record before the sheets", "", cfb({{"Workbook", 2, record(0x002F, "xx") + sheet(1)}}),
       ActiveContent::unreadable},
      {"a last record past the end", "", cfb({{"Workbook", 2, sheet(0) + record(0x0085, "\0\0\0\0\0\x01").substr(0, 8)}}),
       std::nullopt},
      {"a workbook stream that cannot be read", "", cut_workbook, ActiveContent::unreadable},
      {"a compound file that cannot be read", "", unreadable_cfb, ActiveContent::unreadable},
      {"OLE1 without CompObj", "", cfb({{native, 2, "data"}}), ActiveContent::package_object},
      {"OLE1 naming another class", "", cfb({{native, 2, "data"}, {compobj, 2, comp_obj("Bitmap Image", "Paint.Picture")}}),
       std::nullopt},
      {"OLE1 naming another class with no class id", "",
       cfb({{native, 2, "data"}, {compobj, 2, comp_obj("Bitmap Image", "Paint.Picture")}}, {}),
       ActiveContent::package_object},
      {"OLE1 whose user type is Package after spaces", "",
       cfb({{native, 2, "data"}, {compobj, 2, comp_obj("  Package", "x")}}), ActiveContent::package_object},
      {"OLE1 whose user type only contains the word", "",
       cfb({{native, 2, "data"}, {compobj, 2, comp_obj("My Package", "x")}}), std::nullopt},
      {"OLE1 with a broken CompObj", "", cfb({{native, 2, "data"}, {compobj, 2, "short"}}),
       ActiveContent::package_object},
      {"a plain compound file", "", cfb({{"Contents", 2, "abc"}}), std::nullopt},
      {"a zip with a VBA project", "", zip_of({"[Content_Types].xml", "xl/vbaProject.bin"}), ActiveContent::macros},
      {"a zip with an ActiveX control", "", zip_of({"word/activeX/activeX1.xml"}), ActiveContent::macros},
      {"a zip with a macro sheet", "", zip_of({"xl/macrosheets/sheet1.xml"}), ActiveContent::macros},
      {"a zip of ordinary worksheets", "", zip_of({"xl/worksheets/sheet1.xml"}), std::nullopt},
      {"a zip of 20,001 entries", "", zip_of(many), ActiveContent::unreadable},
      {"a zip followed by stray bytes", "", zip_of({"a.xml"}, std::string(70000, 'z')), ActiveContent::unreadable},
      {"a zip whose entry cannot be opened", "", encrypted_zip, ActiveContent::unreadable},
      {"three bytes", "", "PK\x03", std::nullopt},
      {"a picture", "image/png", "\x89PNG\r\n\x1a\n....", std::nullopt},
  };
  for (const auto& c : cases) {
    // All cases share the one EXPECT_EQ below, so the trace is what names the failing case.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ovra::detect_active_content(c.type, c.bytes, 20000), c.want);
  }
}

TEST(ActiveContent, CutCompoundFilesNeverCrash) {
  // Each sheet record is 12 bytes, and the 5000 zeros between them read as 1250 empty records of 4
  // bytes, so the scan lands exactly on the macro sheet. At 5024 bytes the stream is above the
  // cutoff of 4096 and lies in regular sectors, which many of the cuts go through.
  const std::string whole = cfb({{"Workbook", 2, sheet(2) + std::string(5000, '\0') + sheet(1)},
                                 {std::string("\x01Ole10Native", 12), 2, "data"}});
  ASSERT_EQ(ovra::detect_active_content("", whole, 20000), ActiveContent::macros);
  // Starting at 8 keeps the signature whole, so each cut is judged as a compound file.
  for (size_t cut = 8; cut < whole.size(); cut += 61) {
    auto v = ovra::detect_active_content("", std::string_view(whole).substr(0, cut), 20000);
    // A package_object verdict would fail here. The Workbook entry stands before the Ole10Native
    // entry in the directory, so a cut cannot leave the second without the first, and a workbook
    // stream is read whole or reported as unreadable.
    EXPECT_TRUE(v == ActiveContent::unreadable || v == ActiveContent::macros || !v) << cut;
  }
}

}  // namespace
