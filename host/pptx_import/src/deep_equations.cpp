/*
 * Takes equations nested deeper than kMostOmmlDepth out of a slide's markup before it is read and
 * puts them back into the finished shapes afterwards. The first pass leaves an empty, numbered
 * element in each one's place and keeps the content in a list; the second finds the number in a
 * run's math and splices the content in. Both calls must use the same SetAsideEquations, since the
 * number is an index into its list.
 */
#include "ovra/omml.h"

namespace ovra::pptx {
namespace {

// The leading space lets it follow directly on the name or attributes of an opening tag.
constexpr std::string_view kMarker = " ovra-set-aside=\"";

// The deepest nesting of elements in a stretch of markup, counted without
// reading it as XML.
size_t nesting_depth(std::string_view markup) {
  size_t depth = 0, deepest = 0;
  for (size_t i = markup.find('<'); i != std::string_view::npos; i = markup.find('<', i + 1)) {
    if (i + 1 >= markup.size()) break;
    const char next = markup[i + 1];
    if (next == '/') {
      // A stray closing tag must not wrap the unsigned depth.
      if (depth) --depth;
      continue;
    }
    if (next == '?' || next == '!') continue;
    const size_t close = markup.find('>', i);
    if (close == std::string_view::npos) break;
    // Self-closing tags add no level, so "<a><b/><c></c></a>" counts as 2.
    if (markup[close - 1] != '/' && ++depth > deepest) deepest = depth;
    i = close;
  }
  return deepest;
}

}  // namespace

SetAsideEquations set_aside_deep_equations(std::string_view slide) {
  SetAsideEquations out;
  size_t from = 0;
  for (size_t at = slide.find(":oMath", from); at != std::string_view::npos; at = slide.find(":oMath", from)) {
    // Accepts a match only as the name in an opening tag: closing tags fail on the slash before
    // the prefix, and oMathPara fails on the letter after the name.
    const size_t lt = slide.rfind('<', at);
    const size_t name_end = at + 6;
    if (lt == std::string_view::npos || name_end >= slide.size() ||
        slide.substr(lt + 1, at - lt - 1).find_first_of(" \t\r\n/>") != std::string_view::npos ||
        (slide[name_end] != '>' && slide[name_end] != ' ' && slide[name_end] != '\t' && slide[name_end] != '\r' &&
         slide[name_end] != '\n')) {
      from = name_end;
      continue;
    }
    const size_t tag_end = slide.find('>', name_end);
    if (tag_end == std::string_view::npos || slide[tag_end - 1] == '/') {
      from = name_end;
      continue;
    }
    const std::string closing = "</" + std::string(slide.substr(lt + 1, name_end - lt - 1)) + ">";
    const size_t end = slide.find(closing, tag_end);
    if (end == std::string_view::npos) break;
    const std::string_view inner = slide.substr(tag_end + 1, end - tag_end - 1);
    // The added one counts the oMath element itself.
    if (nesting_depth(inner) + 1 > kMostOmmlDepth) {
      // Copies up to but not including the ">", so the tag keeps its attributes; a plain first
      // case becomes <m:oMath ovra-set-aside="0"></m:oMath>.
      out.text.append(slide.substr(out.copied, tag_end - out.copied));
      out.text += std::string(kMarker) + std::to_string(out.originals.size()) + "\">" + closing;
      out.originals.push_back({std::string(inner), closing});
      out.copied = end + closing.size();
    }
    from = end + closing.size();
  }
  if (out.originals.empty()) return {std::string(slide), {}, 0};
  out.text.append(slide.substr(out.copied));
  return out;
}

void restore_deep_equations(std::vector<Shape>& shapes, const SetAsideEquations& set_aside) {
  if (set_aside.originals.empty()) return;
  for (Shape& s : shapes) {
    for (Paragraph& p : s.paragraphs) {
      for (TextRun& r : p.runs) {
        if (!r.math) continue;
        const size_t at = r.math->find(kMarker);
        if (at == std::string::npos) continue;
        const size_t digits = at + kMarker.size();
        const size_t quote = r.math->find('"', digits);
        if (quote == std::string::npos) continue;
        size_t k = 0;
        for (size_t i = digits; i < quote; ++i) k = k * 10 + static_cast<size_t>((*r.math)[i] - '0');
        if (k >= set_aside.originals.size()) continue;
        const auto& [inner, closing] = set_aside.originals[k];
        // Replaces everything from the marker to the end of the string, which includes the empty
        // element's closing tag.
        r.math->replace(at, std::string::npos, ">" + inner + closing);
      }
    }
  }
}

}  // namespace ovra::pptx
