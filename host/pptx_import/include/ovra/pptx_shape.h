// The shape record: everything the drawing needs of one imported shape,
// already resolved to colours, points, EMU and flags, so nothing after the
// reading looks at the slide's XML again. Also the reading of one slide's
// shape tree into records, and the completion of those records from the
// slide's layout and master.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ovra/pptx_colour.h"
#include "ovra/pptx_design.h"

namespace ovra::pptx {

struct ClickAction {
  std::optional<std::string> action_uri;
  std::optional<std::string> rel_id;
  std::optional<std::string> tooltip;  // references resolved
};

struct Spacing {
  bool points = false;  // else a fraction of the line
  double value = 0;
};

struct TextRun {
  std::optional<double> size;        // points
  std::optional<double> size_scale;  // autofit scale of a run whose size is inherited
  std::optional<double> spacing;     // points
  std::string text;                  // "\n" for a line break
  std::optional<std::string> field;
  std::optional<std::string> action;
  std::optional<std::string> caps;
  std::optional<std::string> colour;
  std::optional<std::string> font;
  std::optional<std::string> math;
  std::optional<ClickAction> link;
  int32_t baseline = 0;
  bool bold = false;
  bool not_bold = false;
  bool italic = false;
  bool underline = false;
  bool link_text_colour = false;
  // Its rPr states a colour, or its link keeps the text colour.
  bool own_colour = false;
  bool strike = false;

  bool states_weight() const { return bold || not_bold; }
};

struct Paragraph {
  std::optional<double> margin_left, indent, inherited_margin;  // EMU
  std::optional<double> line_spacing_pct;
  std::optional<double> line_spacing_pts;
  std::optional<double> line_height;  // a multiple of the text size, from line_spacing_pts
  std::optional<double> end_size;
  std::optional<Spacing> space_before, space_after;
  std::vector<TextRun> runs;
  std::optional<std::string> align;
  uint8_t level = 0;
  // The paragraph's own bullet, as written.
  std::optional<std::string> bullet_char, bullet_font, auto_number, bullet_colour;
  std::optional<double> bullet_size_pct;  // a fraction of the text size
  std::optional<double> bullet_size_pts;
  uint32_t start_at = 1;
  bool no_bullet = false, has_bullet = false;
};

struct Autofit {
  double font_scale = 1;
  double line_reduction = 0;
};

struct Columns {
  uint32_t count = 2;
  double gap = 0;
};

struct LineEnd {
  std::string kind;
  std::string width = "med";
  std::string length = "med";
};

struct Shadow {
  double distance = 0, direction = 0, blur = 0;
  std::optional<std::string> colour;
};

struct PathCommand {
  char letter = 'M';
  std::vector<double> coords;
};

struct CustomPath {
  std::vector<PathCommand> commands;
  bool fill = true;
  bool stroke = true;
};

struct Entrance {
  std::string effect;
  uint32_t delay = 0, duration = 0;  // milliseconds
};

struct ChartRender {
  std::string svg, binding, series;
};

// A picture's cut edges in thousandths of a percent, as written.
struct Crop {
  double l = 0, t = 0, r = 0, b = 0;
};

struct ColourChange {
  std::optional<std::string> from, to;
};

struct CellBorder {
  std::optional<std::string> colour;
  double width = 12700;  // EMU
};

struct TableCell {
  std::array<std::optional<double>, 4> margins;  // EMU: left, right, top, bottom
  std::optional<double> size;                    // points
  std::optional<std::string> fill;
  std::array<CellBorder, 4> borders;  // left, right, top, bottom
  std::optional<std::string> align;
  std::optional<std::string> font;
  std::optional<std::string> colour;
  uint32_t grid_span = 1, row_span = 1;
  std::array<bool, 4> border_none{};
  bool bold = false, not_bold = false;
  bool merged = false;  // covered by a neighbour's span
};

enum class ShapeKind : uint8_t { shape, picture, frame, connector };

struct Shape {
  ShapeKind kind = ShapeKind::shape;
  std::optional<std::string> id;
  std::optional<std::string> group;  // the outermost enclosing group's id
  double x = 0, y = 0, cx = 0, cy = 0;  // EMU, in slide coordinates
  double rotation = 0;                  // degrees
  bool flip_h = false, flip_v = false;
  bool background = false;
  bool from_fallback = false;

  std::optional<std::string> placeholder_type;
  std::optional<std::string> placeholder_idx;
  std::array<std::optional<double>, 9> level_sizes;
  std::vector<Paragraph> paragraphs;
  std::array<std::optional<double>, 4> insets;  // left, top, right, bottom
  std::optional<std::string> anchor;
  std::optional<std::string> vert;
  bool no_wrap = false;
  std::optional<Columns> columns;
  std::optional<Autofit> autofit;
  std::optional<std::string> style_font;

  std::optional<std::string> image;
  std::optional<Crop> crop;
  std::optional<double> alpha;
  std::optional<double> bilevel;
  std::optional<std::pair<double, double>> lum;  // brightness, contrast
  bool grayscale = false;
  std::vector<std::string> duotone;
  std::optional<ColourChange> colour_change;

  std::vector<std::vector<std::string>> table_texts;
  std::vector<std::vector<TableCell>> table_cells;
  std::vector<double> grid_columns;  // EMU
  std::vector<double> row_heights;   // EMU
  std::optional<std::string> table_style;
  std::vector<std::string> table_options;
  std::optional<std::string> table_font;
  std::optional<double> table_text_size;  // points

  std::optional<std::string> fill;
  bool no_fill = false;
  bool group_fill = false;
  std::optional<Gradient> gradient;
  std::optional<std::string> style_fill;
  std::optional<std::string> line_colour;
  bool no_line = false;
  double line_width = 0;  // EMU
  std::optional<std::string> dash;
  std::optional<LineEnd> head_end, tail_end;
  std::optional<std::string> style_line;
  std::optional<std::string> geometry;
  std::optional<CustomPath> custom_path;
  std::optional<Shadow> shadow;

  std::optional<std::string> chart;
  std::optional<ChartRender> chart_render;
  std::optional<Entrance> entrance;
  std::optional<ClickAction> click;
  // Filled by the reader: a background record's text colour (the slide's tx1).
  std::optional<std::string> text_colour;
  std::optional<std::string> action;
  std::optional<std::string> pptx_id, pptx_group, od_group;
};

struct ShapeTree {
  std::vector<Shape> shapes;
  std::vector<std::string> notes;
  // The markup broke off before its end; what came before stands.
  bool broken = false;
};

inline constexpr std::string_view kFormulaNote =
    "a hand-drawn shape whose outline is worked out from formulas (drawn as a rectangle)";
inline constexpr std::string_view kCannotDrawNote =
    "a hand-drawn shape that cannot be drawn here, such as one with points far outside its box or too many of them "
    "(drawn as a rectangle)";
inline constexpr size_t kMostPathCommands = 4000;
inline constexpr size_t kMostSlidePathCommands = 20000;
// A slide holds at most this many drawn shapes; the note says how many
// more the file had.
inline constexpr size_t kMostSlideShapes = 20000;
std::string too_many_shapes_note(size_t passed_over);

// One custGeom element's text against the shape's size: its path, or the
// note saying why it is drawn as its box.
std::variant<CustomPath, std::string_view> cust_geom_path(std::string_view custom_geometry, double cx, double cy);
std::variant<double, std::string_view> cust_geom_number(std::string_view tag, std::string_view name);
// The cubic pieces of one arc from the current point, in path units.
std::vector<std::array<double, 6>> arc_to_beziers(double x, double y, double w_r, double h_r, double start, double sweep);

// One slide part's shape tree against the slide's colour table; never fails.
ShapeTree read_shape_tree(std::string_view slide, const ColourTable& table);

// A run's inherited colour from its shape's placeholder, else the shape's
// style font colour.
std::optional<std::string> placeholder_text_colour(const ColourTable& table, const Shape& shape);

std::string runs_text(const std::vector<TextRun>& runs);
std::optional<std::string> first_run_font(const std::vector<TextRun>& runs);
bool all_paragraphs_blank(const std::vector<Paragraph>& paragraphs);
// The first paragraph whose runs are not blank, trimmed; none when all are.
std::optional<std::string> first_paragraph_text(const std::vector<Paragraph>& paragraphs);
// The largest stated run size, 0 when no run states one.
double largest_run_size(const std::vector<Paragraph>& paragraphs);

// ---------------------------------------------------------------------------
// Completing a slide's records: what the slide inherits from its layout and
// master, the presentation's text defaults, and which shapes hold the
// slide's number, footer and date.

struct TextDefaults {
  double default_text_size = 18;
  std::array<double, 9> level_margins{};
};

struct SlideFields {
  std::optional<size_t> slide_number;
  std::optional<std::pair<size_t, std::string>> footer;
  struct Date {
    size_t position = 0;
    bool automatic = false;
    std::string text;
  };
  std::optional<Date> date;
};

void apply_list_style_sizes(std::vector<Shape>& shapes);
void apply_text_defaults(std::vector<Shape>& shapes, const TextDefaults& defaults);
// `layout` absent: the slide has no layout and nothing is inherited.
void apply_placeholders(std::vector<Shape>& shapes, const PlaceholderTable* layout, const PlaceholderTable* master);
void apply_size_factors(std::vector<Shape>& shapes);
void apply_point_line_spacing(std::vector<Shape>& shapes);
SlideFields find_slide_fields(const std::vector<Shape>& shapes);

}  // namespace ovra::pptx
