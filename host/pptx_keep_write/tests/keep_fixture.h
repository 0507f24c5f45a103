// Small PowerPoint packages for the merge's tests: parts as text, zipped in
// memory, and the few XML parts a presentation needs.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ovra/pptx_keep/package.h"
#include "ovra/pptx_keep_write/output_package.h"
#include "ovra/zip_write.h"

namespace keep_fixture {

using ovra::pptx::PartMap;
using ovra::pptx::PartRel;

// Doubles as the XML namespace for the r: prefix and as the stem of the relationship types that
// type() builds.
inline const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const std::string kP = "http://schemas.openxmlformats.org/presentationml/2006/main";
inline const std::string kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
// The UTF-8 bytes of U+E006, and below of U+E007, both private-use characters. They open and close
// the mark that carries a key inside a shape's name.
inline const std::string kE6 = "\xEE\x80\x86";
inline const std::string kE7 = "\xEE\x80\x87";

// For example, type("image") is kR followed by "/image".
inline std::string type(const std::string& last) { return kR + "/" + last; }

// A part that cannot be added is recorded under its name and the rest still go in. If the archive
// cannot be finished, the failure is recorded and an empty string comes back.
inline std::string zip_of(const PartMap& parts) {
  ovra::ZipWriter zip;
  for (const auto& [name, bytes] : parts) EXPECT_TRUE(zip.add(name, bytes).ok()) << name;
  auto out = zip.finish();
  EXPECT_TRUE(out.ok());
  return out.ok() ? *out : std::string();
}

inline std::string rels(const std::vector<PartRel>& list) { return ovra::pptx::write_rels(list); }

// "[Content_Types].xml" with the usual defaults and one override per name.
inline std::string content_types(const std::vector<std::pair<std::string, std::string>>& overrides) {
  // Parts without an override fall back to their extension, so a slide left out of the list would
  // be typed as plain application/xml. There is no default for jpeg.
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>";
  // Part names are passed without a leading slash, as in the part map; the slash the format wants
  // is added here.
  for (const auto& [name, t] : overrides) out += "<Override PartName=\"/" + name + "\" ContentType=\"" + t + "\"/>";
  return out + "</Types>";
}

// `before_tree` lands inside p:cSld ahead of the shapes, `after_csld` behind it. The tree's own
// group takes id 1, so shapes should start at 2.
inline std::string slide_xml(const std::string& tree, const std::string& after_csld = "",
                             const std::string& before_tree = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:sld xmlns:a=\"" + kA + "\" xmlns:r=\"" + kR +
         "\" xmlns:p=\"" + kP + "\"><p:cSld>" + before_tree +
         "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" +
         tree + "</p:spTree></p:cSld>" + after_csld + "</p:sld>";
}

// The arguments are pasted in unescaped. This lets a test put raw mark bytes into a name, but "&"
// or "<" must arrive already escaped.
inline std::string text_shape(const std::string& id, const std::string& name, const std::string& text) {
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + id + "\" name=\"" + name +
         "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>" + text +
         "</a:t></a:r></a:p></p:txBody></p:sp>";
}

// `rid` only resolves if the slide's relationships, written separately, hold the same id.
inline std::string picture(const std::string& id, const std::string& name, const std::string& rid) {
  return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + id + "\" name=\"" + name +
         "\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"" + rid +
         "\"/></p:blipFill><p:spPr/></p:pic>";
}

// `size` is the attribute text of p:sldSz, so an empty string gives a presentation whose size is
// missing.
inline std::string presentation_xml(size_t slides, const std::string& size = "cx=\"12192000\" cy=\"6858000\"",
                                    const std::string& extra = "") {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:presentation xmlns:a=\"" + kA +
                    "\" xmlns:r=\"" + kR + "\" xmlns:p=\"" + kP +
                    "\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rIdM\"/></p:sldMasterIdLst>";
  // With no slides the list is left out entirely rather than written empty.
  if (slides) {
    out += "<p:sldIdLst>";
    for (size_t i = 0; i < slides; ++i) {
      // Three slides get the ids 256, 257 and 258 with rIdS1 to rIdS3. The relationships of the
      // presentation have to use those names, and rIdM for the master.
      out += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rIdS" + std::to_string(i + 1) + "\"/>";
    }
    out += "</p:sldIdLst>";
  }
  return out + "<p:sldSz " + size + "/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>" + extra + "</p:presentation>";
}

inline const std::string kPresentationType =
    "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml";
inline const std::string kLayoutType = "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml";
inline const std::string kMasterType = "application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml";

// What a command prints, and its exit status.
inline std::pair<int, std::string> run_command(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  // A command that could not be started gives -1 and no output.
  if (!p) return {-1, out};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The number is the wait status as pclose returns it: zero is success, but on Linux an exit code
  // of 1 shows up as 256.
  return {pclose(p), out};
}

// One effect of a timing, aimed at a shape, and the timing of a slide's
// main sequence holding the effects, one click step each.
inline std::string effect(const std::string& cls, const std::string& spid, int preset = 10) {
  return "<p:par><p:cTn id=\"9\" presetID=\"" + std::to_string(preset) + "\" presetClass=\"" + cls +
         "\" presetSubtype=\"0\" fill=\"hold\" nodeType=\"afterEffect\"><p:stCondLst><p:cond delay=\"0\"/>"
         "</p:stCondLst><p:childTnLst><p:animEffect><p:cBhvr><p:cTn id=\"10\" dur=\"500\"/><p:tgtEl><p:spTgt spid=\"" +
         spid + "\"/></p:tgtEl></p:cBhvr></p:animEffect></p:childTnLst></p:cTn></p:par>";
}

// `extra` goes behind p:tnLst, still inside p:timing. An empty list of effects leaves a main
// sequence without steps.
inline std::string timing(const std::vector<std::string>& effects, const std::string& extra = "") {
  std::string out =
      "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" restart=\"never\" nodeType=\"tmRoot\">"
      "<p:childTnLst><p:seq concurrent=\"1\" nextAc=\"seek\"><p:cTn id=\"2\" dur=\"indefinite\" nodeType=\"mainSeq\">"
      "<p:childTnLst>";
  for (const std::string& e : effects) {
    out += "<p:par><p:cTn id=\"3\" fill=\"hold\"><p:stCondLst><p:cond delay=\"0\"/></p:stCondLst><p:childTnLst>" +
           e + "</p:childTnLst></p:cTn></p:par>";
  }
  return out + "</p:childTnLst></p:cTn></p:seq></p:childTnLst></p:cTn></p:par></p:tnLst>" + extra + "</p:timing>";
}

}  // namespace keep_fixture
