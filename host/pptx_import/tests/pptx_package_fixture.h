// PowerPoint packages made in tests: a presentation part listing the given
// slides, its relationships, and the slide parts, packed for real.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ovra/zip_write.h"

namespace ovra::pptx::testing {

using Parts = std::vector<std::pair<std::string, std::string>>;

// The same package with one entry's sizes in both headers replaced, so its
// directory says less than its stream holds.
inline std::string understating(std::string bytes, const std::string& name, uint32_t size) {
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  for (size_t at = 0; (at = bytes.find(name, at)) != std::string::npos; at += name.size()) {
    if (at >= 46 && bytes.compare(at - 46, 4, "PK\x01\x02") == 0) put32(at - 46 + 24, size);
    if (at >= 30 && bytes.compare(at - 30, 4, "PK\x03\x04") == 0) put32(at - 30 + 22, size);
  }
  return bytes;
}

// The content type PowerPoint gives a part, by where it stands.
inline std::string part_content_type(const std::string& name) {
  const std::string pml = "application/vnd.openxmlformats-officedocument.presentationml.";
  auto in = [&](const char* folder) { return name.starts_with(folder) && name.ends_with(".xml"); };
  if (name == "ppt/presentation.xml") return pml + "presentation.main+xml";
  if (in("ppt/slides/")) return pml + "slide+xml";
  if (in("ppt/slideLayouts/")) return pml + "slideLayout+xml";
  if (in("ppt/slideMasters/")) return pml + "slideMaster+xml";
  if (in("ppt/notesSlides/")) return pml + "notesSlide+xml";
  if (in("ppt/theme/")) return "application/vnd.openxmlformats-officedocument.theme+xml";
  return "";
}

// Packed as PowerPoint packs: a presentation gets a content types part
// (after the test's own parts) when the test gives none, so that what the
// import keeps of it stands for the test's parts alone.
inline std::string pack(const Parts& parts) {
  ovra::ZipWriter writer;
  bool typed = false, presentation = false;
  std::string types = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  for (const auto& [name, bytes] : parts) {
    typed = typed || name == "[Content_Types].xml";
    presentation = presentation || name == "ppt/presentation.xml";
    if (std::string type = part_content_type(name); !type.empty()) {
      types += "<Override PartName=\"/" + name + "\" ContentType=\"" + type + "\"/>";
    }
  }
  for (const auto& [name, bytes] : parts) {
    if (!writer.add(name, bytes)) return "";
  }
  if (presentation && !typed && !writer.add("[Content_Types].xml", types + "</Types>")) return "";
  auto out = writer.finish();
  return out ? *out : "";
}

inline const char* kNs =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

// A presentation part: the slide list (ids from 256, relationships rId2 on)
// and whatever else `more` adds inside the root.
inline std::string presentation_xml(size_t slides, const std::string& more = "") {
  std::string out = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:presentation") + kNs + ">";
  if (slides) {
    out += "<p:sldIdLst>";
    for (size_t i = 0; i < slides; ++i) {
      out += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" + std::to_string(2 + i) + "\"/>";
    }
    out += "</p:sldIdLst>";
  }
  return out + more + "</p:presentation>";
}

inline std::string rels_xml(const std::vector<std::string>& targets) {
  std::string out = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (size_t i = 0; i < targets.size(); ++i) {
    out += "<Relationship Id=\"rId" + std::to_string(2 + i) +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide\" Target=\"" +
           targets[i] + "\"/>";
  }
  return out + "</Relationships>";
}

// One text shape: its id, placeholder type (or none), top, and paragraphs
// given as raw run texts (each paragraph a list of runs; "\n" is a break).
inline std::string text_shape(int id, const std::string& ph, long top, const std::vector<std::vector<std::string>>& paras,
                              int size = 0) {
  std::string out = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"S\"/><p:cNvSpPr/><p:nvPr>";
  if (!ph.empty()) out += "<p:ph type=\"" + ph + "\"/>";
  out += "</p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"0\" y=\"" + std::to_string(top) +
         "\"/><a:ext cx=\"100\" cy=\"100\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/>";
  for (const auto& runs : paras) {
    if (runs.empty()) {
      out += "<a:p/>";
      continue;
    }
    out += "<a:p>";
    for (const std::string& r : runs) {
      if (r == "\n") {
        out += "<a:br/>";
      } else {
        out += "<a:r><a:rPr lang=\"en-US\"" + (size ? " sz=\"" + std::to_string(size * 100) + "\"" : std::string()) +
               "/><a:t>" + r + "</a:t></a:r>";
      }
    }
    out += "</a:p>";
  }
  return out + "</p:txBody></p:sp>";
}

inline std::string slide_xml(const std::string& shapes) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:sld") + kNs +
         "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
         "<p:grpSpPr/>" +
         shapes + "</p:spTree></p:cSld></p:sld>";
}

// A package of `slides` slides whose slide i holds `shapes[i]`.
inline std::string deck_of(const std::vector<std::string>& shapes, const std::string& more = "") {
  Parts parts;
  std::vector<std::string> targets;
  for (size_t i = 0; i < shapes.size(); ++i) targets.push_back("slides/slide" + std::to_string(i + 1) + ".xml");
  parts.push_back({"ppt/presentation.xml", presentation_xml(shapes.size(), more)});
  parts.push_back({"ppt/_rels/presentation.xml.rels", rels_xml(targets)});
  for (size_t i = 0; i < shapes.size(); ++i) {
    parts.push_back({"ppt/slides/slide" + std::to_string(i + 1) + ".xml", slide_xml(shapes[i])});
  }
  return pack(parts);
}

}  // namespace ovra::pptx::testing
