// Office Math, as PowerPoint writes equations into slides, turned into a
// MathML math element that the web view typesets. The mapping is element by
// element; nothing is guessed from layout.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ovra/pptx_shape.h"

namespace ovra::pptx {

struct OmmlNode {
  std::string name;  // local name
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<OmmlNode> children;
  std::string text;
};

// Deeper equations give no result, so no input can exhaust the stack.
inline constexpr size_t kMostOmmlDepth = 256;

// One start tag as a node without children.
OmmlNode parse_omml(std::string_view tag);
std::string convert_omml_element(const OmmlNode& node);
// An m:oMath or m:oMathPara fragment as MathML; none when it cannot be read
// or holds nothing to show.
std::optional<std::string> omml_to_mathml(std::string_view omml, bool display);

// An equation run on a slide: its MathML with the Office Math kept beside
// it, or the "[equation]" box when it does not convert.
std::string equation_html(std::string_view omml);

// A slide's equations nested deeper than any is converted, emptied before
// the slide is read (the slide's reader would stop at them, losing the rest
// of the slide) and put back into their runs afterwards, so they keep their
// source and show as unconverted.
struct SetAsideEquations {
  std::string text;  // the slide with those equations emptied
  std::vector<std::pair<std::string, std::string>> originals;  // content, end tag
  size_t copied = 0;
};
SetAsideEquations set_aside_deep_equations(std::string_view slide);
void restore_deep_equations(std::vector<Shape>& shapes, const SetAsideEquations& set_aside);

}  // namespace ovra::pptx
