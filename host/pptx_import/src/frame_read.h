// Inside the walk of a slide's shape tree: what a picture brings to the
// open record (its id, crop and colour adjustments), a background picture,
// and a table's grid, rows and cells with their flattened text. The walk
// hands over the events that are theirs; `open` is its element stack as it
// stands for the event (a start's ancestors, an end's ancestors).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/pptx_shape.h"

namespace ovra::pptx {

class FrameReading {
 public:
  using Stack = std::vector<std::string_view>;

  // True when the start (or empty) tag was one of these rules'.
  bool start(Shape* shape, std::string_view tag, std::string_view local, bool empty, const Stack& open,
             std::vector<std::string>& notes, std::vector<Shape>& backgrounds);
  void end(Shape* shape, std::string_view local);
  // Text or a resolved reference while no run is open.
  void text(std::string_view piece, const Stack& open);
  // A finished colour inside a picture's blip.
  void picture_colour(Shape& shape, const std::optional<std::string>& value, const Stack& open);
  // A finished colour inside a cell's properties.
  void cell_colour(const std::optional<std::string>& value);
  // A paragraph that ends inside a cell goes into the cell's text; false
  // when no cell is open.
  bool cell_paragraph(Shape& shape, const Paragraph& paragraph, const Stack& open);

 private:
  void end_cell();
  void end_row(Shape* shape);

  TableCell cell_;
  std::string cell_text_;
  bool cell_has_text_ = false;
  std::optional<int> border_;  // the open border's side
  std::vector<std::string> row_texts_;
  std::vector<TableCell> row_cells_;
  std::optional<std::string> style_id_;
};

}  // namespace ovra::pptx
