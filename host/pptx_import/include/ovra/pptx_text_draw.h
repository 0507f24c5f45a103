// Drawing a shape's text body: its paragraphs as headings, paragraphs and
// lists with their spacing and markers, its box (padding, wrapping,
// columns, vertical writing, anchoring) and whether it shrinks to fit.
// Every length is in vmin of the slide's height, so text scales with the
// slide page.
#pragma once

#include <string>
#include <vector>

#include "ovra/pptx_shape.h"

namespace ovra::pptx {

struct TextBodyHtml {
  std::string role;      // "title", "body" or "shape"
  bool heading = false;  // plain paragraphs are h1, else p
  std::string box_style;  // pieces for the end of the element's style, each after a space
  std::string content;
  std::string fit;  // empty, or ` data-od-fit="..."`
};

// The text body of a record of kind shape on a slide `slide_height` EMU high.
TextBodyHtml draw_text_body(const Shape& shape, double slide_height);

// One run: a line break, an equation, or its text in its styles.
std::string run_html(const TextRun& run, double slide_height);
// Every run with text, side by side.
std::string draw_runs(const std::vector<TextRun>& runs, double slide_height);

// The marker of a bullet list item, quoted for a CSS string in a style
// attribute: symbol-font code points become the characters they draw.
std::string bullet_marker(const std::string& bullet_char, const std::optional<std::string>& bullet_font);

}  // namespace ovra::pptx
