// What must hold for any slide part the PowerPoint import reads, as the
// slide fuzzer checks it and its replay test repeats it: the slide, packed
// as the one slide of a small package, is read without a crash; a refusal
// is one sentence; a page drawn from it carries no script, no frame or
// plugin element, no event handler attribute and no script address.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

#include "ovra/pptx_reader.h"
#include "ovra/zip_write.h"

namespace ovra::pptx::testing {

inline std::string one_slide_package(std::string_view slide) {
  static const std::string presentation =
      "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\""
      " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/></p:sldIdLst></p:presentation>";
  static const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide\""
      " Target=\"slides/slide1.xml\"/></Relationships>";
  ovra::ZipWriter writer;
  if (!writer.add("ppt/presentation.xml", presentation, false) ||
      !writer.add("ppt/_rels/presentation.xml.rels", rels, false) ||
      !writer.add("ppt/slides/slide1.xml", slide, false)) {
    return "";
  }
  auto out = writer.finish();
  return out ? *out : "";
}

inline std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The first thing wrong with the markup of a drawn page, or "". Text
// between tags is escaped by the drawing, so every "<" opens a tag here.
inline std::string unsafe_markup(std::string_view html) {
  const std::string low = lowered(html);
  for (std::string_view bad : {"<script", "<iframe", "<frame", "<object", "<embed", "javascript:", "vbscript:"}) {
    if (low.find(bad) != std::string::npos) return "the page holds " + std::string(bad);
  }
  size_t at = 0;
  while ((at = low.find('<', at)) != std::string::npos) {
    size_t i = at + 1;
    while (i < low.size() && (std::isalnum(static_cast<unsigned char>(low[i])) || low[i] == '-' || low[i] == ':')) ++i;
    // Attribute names up to the tag's end, quoted values passed over.
    while (i < low.size() && low[i] != '>') {
      const char c = low[i];
      if (c == '"' || c == '\'') {
        const size_t close = low.find(c, i + 1);
        if (close == std::string::npos) return "a quoted value that never ends";
        i = close + 1;
        continue;
      }
      if (std::isspace(static_cast<unsigned char>(c)) || c == '/') {
        ++i;
        if (low.compare(i, 2, "on") == 0) {
          size_t j = i + 2;
          while (j < low.size() && std::isalpha(static_cast<unsigned char>(low[j]))) ++j;
          if (j > i + 2 && j < low.size() && (low[j] == '=' || std::isspace(static_cast<unsigned char>(low[j])))) {
            return "an event handler attribute " + low.substr(i, j - i);
          }
        }
        continue;
      }
      ++i;
    }
    at = i;
  }
  return "";
}

inline std::string broken_slide(std::string_view slide) {
  const std::string package = one_slide_package(slide);
  if (package.empty()) return "";  // more than a package holds
  auto deck = read_presentation(package);
  if (!deck) {
    if (deck.error().empty()) return "an empty refusal";
    if (deck.error().find('\n') != std::string::npos) return "a refusal of more than one line";
    return "";
  }
  if (deck->slides.size() != 1) return "a deck of " + std::to_string(deck->slides.size()) + " slides from one";
  if (std::string bad = unsafe_markup(deck->slides[0].html); !bad.empty()) return bad;
  return "";
}

}  // namespace ovra::pptx::testing
