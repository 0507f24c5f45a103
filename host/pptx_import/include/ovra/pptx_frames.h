// Pictures, tables and speaker notes of imported slides: the picture and
// table drawing, the table style's bold on the cells, each picture part
// copied into the deck once, and a slide's notes taken from its notes
// slide.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/pptx_design.h"
#include "ovra/pptx_draw.h"
#include "ovra/pptx_reader.h"
#include "ovra/pptx_shape.h"

namespace ovra::pptx {

// What a picture adds to its element: style properties, the content (the
// picture and the hidden recolour filter) and ` data-od-recolour="..."`.
struct PictureDrawing {
  std::string style;
  std::string content;
  std::string recolour;
};
PictureDrawing draw_picture(const Shape& shape, const MediaMap& media);

// A table frame's content: one HTML table.
std::string draw_table(const Shape& shape, double slide_height);

// Cells that state no weight of their own take it from the table style's
// regions that apply to them; a style the presentation lacks is dropped.
void apply_table_style_bold(std::vector<Shape>& shapes, const TableStyles& styles);

// The deck file extension of a media part: its ASCII letters and digits
// after the last "." of its file name, lower-cased, else "png".
std::string media_extension(std::string_view part);

// Whether the web view draws a picture file of this name: metafiles,
// TIFF and the other formats PowerPoint keeps that no browser draws are
// shown as a plain frame with the file's name instead of a broken picture.
bool web_view_draws(std::string_view file_name);

// A part's bytes, or none when it cannot be had.
using PartReader = std::function<std::optional<std::string>(const std::string&)>;

// The pictures one slide's records name, copied into `media` once per
// part for the whole import (`media_files` remembers them): relationship
// id to deck file name. A part that is absent adds "image {part}"; one the
// web view cannot draw is copied all the same and adds one line saying so.
MediaMap extract_slide_pictures(const std::vector<Shape>& shapes, const std::map<std::string, std::string>& rels,
                                const std::string& folder, std::map<std::string, std::string>& media_files,
                                std::vector<DeckFile>& media, std::vector<std::string>& skipped,
                                const PartReader& read_part);

// Every chart frame of one slide, in record order, read with the chart
// library against the slide's colour table: a readable chart gets its
// picture, binding and series in `chart_render` and adds its data file to
// `chart_data` ("data/pptx-chart-{n}.csv", n counting over the import); one
// that cannot be read, or whose series are all empty, adds "a chart"; one
// of more points than a chart can show (over all its series) is not drawn
// and adds `too_many_points_note`.
inline constexpr size_t kMostChartPoints = 100000;
std::string too_many_points_note();
void read_slide_charts(std::vector<Shape>& shapes, const std::map<std::string, std::string>& rels,
                       const std::string& folder, const ColourTable& table, std::vector<DeckFile>& chart_data,
                       std::vector<std::string>& skipped, const PartReader& read_part);

// A notes slide's text: its body placeholder's paragraphs, or every text
// of a part without placeholders; none when that is blank.
std::optional<std::string> read_notes(std::string_view notes_part);

}  // namespace ovra::pptx
