// The shape tree of one slide as the plain first drawing needs it: each
// shape's identity, placeholder, frame and group, and its text as
// paragraphs of runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra::pptx {

struct Run {
  std::string text;
  std::optional<double> size;  // points
  bool is_break = false;
};

struct Paragraph {
  std::vector<Run> runs;
};

enum class ShapeKind { plain, picture, frame, connector };

struct Shape {
  ShapeKind kind = ShapeKind::plain;
  std::optional<std::string> id;
  std::optional<std::string> group_id;  // the top-level group it belongs to
  std::optional<std::string> placeholder_type;
  std::optional<std::string> placeholder_idx;
  double x = 0, y = 0, width = 0, height = 0;  // EMU
  std::vector<Paragraph> paragraphs;
};

struct ShapeTree {
  std::vector<Shape> shapes;
  // The markup broke off before its end; what came before stands.
  bool broken = false;
};

ShapeTree read_shape_tree(std::string_view slide);

// The first paragraph whose runs are not blank, trimmed; none when all are.
std::optional<std::string> first_paragraph_text(const std::vector<Paragraph>& paragraphs);
// The largest stated run size, 0 when no run states one.
double largest_run_size(const std::vector<Paragraph>& paragraphs);

}  // namespace ovra::pptx
