/*
 * Turns a slide's references to model files into the script tags that load them.
 * inject_model_viewer first passes the slide through strip_marked_block with the same markers it
 * writes itself, so a repeated run can replace its earlier block. What remains is scanned by
 * model_paths, and the block goes in just before the end of the page.
 */
#include "ovra/slide_models.h"

#include "ovra/slide_blocks.h"

namespace ovra {

namespace {

constexpr std::string_view kDotModels = "data-od-model=\"./models/";
constexpr std::string_view kModels = "data-od-model=\"models/";

std::string without_dot_models(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  // The index at sits just past the last match, so the append after the loop copies the tail, or
  // the whole text when nothing matched.
  for (size_t hit; (hit = text.find(kDotModels, at)) != std::string_view::npos; at = hit + kDotModels.size()) {
    out.append(text.substr(at, hit - at)).append(kModels);
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace

bool shows_models(std::string_view slide) { return slide.find(kModelAttribute) != std::string_view::npos; }

std::vector<std::string> model_paths(std::string_view slide) {
  const std::string text = without_dot_models(slide);
  std::vector<std::string> out;
  size_t at = 0;
  while (true) {
    size_t open = text.find(kModelAttribute, at);
    if (open == std::string::npos) break;
    size_t from = open + kModelAttribute.size();
    size_t close = text.find('"', from);
    if (close == std::string::npos) break;
    std::string value = text.substr(from, close - from);
    bool known = false;
    for (const std::string& p : out) known = known || p == value;
    // Each path is listed once, in order of first appearance, and values outside models/ are
    // skipped. The rewrite above makes ./models/a.glb and models/a.glb the same entry.
    if (value.starts_with("models/") && !known) out.push_back(std::move(value));
    at = close;
  }
  return out;
}

std::string viewer_script_tags(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& p : paths) out += "<script src=\"" + p + ".js\"></script>\n";
  return out;
}

std::string inject_model_viewer(std::string_view slide) {
  std::string text = strip_marked_block(slide, blocks::kModelViewerStart, blocks::kModelViewerEnd);
  if (!shows_models(text)) return text;
  std::string block = "\n";
  block.append(blocks::kModelViewerStart).append("\n");
  block += viewer_script_tags(model_paths(text));
  block += "<script src=\"viewer/od-model.js\"></script>\n";
  block.append(blocks::kModelViewerEnd).append("\n");
  // Searching from the end picks the last closing tag. A fragment with neither tag gets the block
  // appended.
  size_t at = text.rfind("</body>");
  if (at == std::string::npos) at = text.rfind("</html>");
  if (at == std::string::npos) return text + "\n" + block;
  text.insert(at, block);
  return text;
}

}  // namespace ovra
