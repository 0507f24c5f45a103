// Office Math, as PowerPoint writes equations into slides, turned into a
// MathML math element that the web view typesets. The mapping is element by
// element; nothing is guessed from layout.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

}  // namespace ovra::pptx
