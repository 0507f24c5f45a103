// What the host adds to a PDF the page's writer made: the document
// properties (the information dictionary and an XMP metadata stream) and
// the presentation features (full-screen opening, page transitions and
// display durations). Both work on the file's bytes in memory and answer
// the whole document written again; nothing of the input changes unless the
// whole rewrite succeeds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/result.h"

namespace ovra {

// ---- Document properties -----------------------------------------------------

struct PdfProps {
  std::string generator;
  std::string modified;  // W3CDTF date-time, UTC
  std::string title;     // empty: an existing Title stays
  std::string author;    // empty: an existing Author is removed
  std::optional<std::string> last_saver;
  std::string created;   // as stored; written only when it is a W3CDTF time
};

// The string object's bytes as written into the file: "(Plan)" for text of
// printable ASCII only, else "<FEFF…>", the whole text as UTF-16BE with its
// byte-order mark, in hexadecimal.
std::string pdf_text_string(std::string_view text);

// Sets Producer, Creator, ModDate, Title, Author and CreationDate in the
// information dictionary (keeping its other entries and its object number)
// and points the catalog's Metadata at an uncompressed XMP stream, in the
// place of the one it named. The error is the PDF library's text, or
// "{modified} is not a W3CDTF time".
Result<std::string> stamp_pdf_metadata(std::string_view pdf, const PdfProps& props);

// ---- Presentation features -----------------------------------------------------

struct PdfTransition {
  std::string style;                     // S
  std::optional<int> angle;              // Di, counterclockwise degrees
  std::optional<std::string> dimension;  // Dm
  std::optional<std::string> motion;     // M
};

// What one page receives; a page with neither is left untouched.
struct PdfPagePlan {
  std::optional<PdfTransition> transition;
  std::optional<float> duration;  // Dur, seconds
};

struct PdfPresentationPlan {
  // In page order: the first plan is the first page's. Pages past the end
  // are left as they are, plans past the last page are unused.
  std::vector<PdfPagePlan> pages;
  float transition_seconds = 0.4f;  // D of every transition
  bool full_screen = true;          // the catalog's PageMode
};

// "Not a readable PDF: {error}", "PDF has no catalog: {error}" (the
// trailer's Root missing or not a reference) or "Failed to write PDF: {error}".
Result<std::vector<uint8_t>> apply_pdf_presentation(std::string_view pdf, const PdfPresentationPlan& plan);

}  // namespace ovra
