// The last steps of reading one slide that concern its pictures, tables
// and notes: the table style's bold on the cells, every picture part copied
// into the deck once for the whole import, and the speaker notes.
#include <string>

#include "ovra/pptx_frames.h"
#include "ovra/unicode_space.h"
#include "walk.h"

namespace ovra::pptx {
namespace {

bool region_applies(const std::string& region, const Shape& table, size_t r, size_t rows, size_t c, size_t columns) {
  if (region == "wholeTbl") return true;
  auto enabled = [&](std::string_view name) {
    for (const std::string& o : table.table_options) {
      if (o == name) return true;
    }
    return false;
  };
  if (region == "firstRow") return r == 0 && enabled(region);
  if (region == "lastRow") return r + 1 == rows && enabled(region);
  if (region == "firstCol") return c == 0 && enabled(region);
  if (region == "lastCol") return c + 1 == columns && enabled(region);
  return false;
}

bool ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A reference's character; none for an unknown name or the NUL that no
// XML text may hold.
std::string reference_text(std::string_view name) {
  auto r = resolve_entity(name);
  if (!r || *r == std::string(1, '\0')) return "";
  return *r;
}

// Text, a CDATA section (character data written another way) or a
// reference, and the characters it stands for.
bool is_character_data(const xml::Event& e) {
  return e.kind == xml::Kind::text || e.kind == xml::Kind::cdata || e.kind == xml::Kind::reference;
}
std::string character_data(const xml::Event& e) {
  return e.kind == xml::Kind::reference ? reference_text(e.name) : std::string(e.body);
}

// Pass one: the paragraphs of the shapes whose placeholder is the notes
// body. None when the part has no placeholder at all.
std::optional<std::string> placeholder_notes(std::string_view part) {
  Walker w(part);
  bool placeholder_seen = false;
  std::optional<std::string> type;
  std::vector<std::optional<std::string>> paragraphs;
  std::vector<std::string> notes;
  while (w.next()) {
    const xml::Event& e = w.event();
    if (w.start()) {
      if (w.local() == "sp" && !w.empty()) {
        type.reset();
        paragraphs.clear();
      } else if (w.local() == "ph") {
        type = xml_attr(w.tag(), "type").value_or("body");
        placeholder_seen = true;
      } else if (w.local() == "p" && w.inside("sp")) {
        paragraphs.emplace_back(std::string());
      }
    } else if (w.end()) {
      if (w.local() == "sp" && type == std::optional<std::string>("body")) append_trimmed_texts(paragraphs, notes);
    } else if (is_character_data(e) && w.parent() == "t" && w.inside("sp") && !paragraphs.empty()) {
      *paragraphs.back() += character_data(e);
    }
  }
  // A body cut off by the end of the part keeps what it had.
  if (w.inside("sp") && type == std::optional<std::string>("body")) append_trimmed_texts(paragraphs, notes);
  if (!placeholder_seen) return std::nullopt;
  std::string joined;
  for (size_t i = 0; i < notes.size(); ++i) joined += (i ? "\n" : "") + notes[i];
  const size_t first = joined.find_first_not_of('\n');
  joined = first == std::string::npos ? "" : joined.substr(first, joined.find_last_not_of('\n') + 1 - first);
  return joined;
}

// Pass two, for a part without placeholders: every text element's words,
// trimmed, on a line of their own. A text element is taken whole, with its
// references, so "A &amp; B" stays one line.
std::string every_text(std::string_view part) {
  Walker w(part);
  std::string notes;
  std::optional<std::string> open_text;
  auto flush = [&] {
    if (!open_text) return;
    std::string_view trimmed = detail::trim_unicode_space(*open_text);
    if (!trimmed.empty()) {
      if (!notes.empty() && notes.back() != '\n') notes += '\n';
      notes += trimmed;
    }
    open_text.reset();
  };
  while (w.next()) {
    const xml::Event& e = w.event();
    if (w.start() && w.local() == "t" && !w.empty()) {
      flush();
      open_text.emplace();
    } else if (w.end() && w.local() == "t") {
      flush();
    } else if (is_character_data(e) && w.parent() == "t" && open_text) {
      *open_text += character_data(e);
    }
  }
  flush();
  return notes;
}

}  // namespace

void apply_table_style_bold(std::vector<Shape>& shapes, const TableStyles& styles) {
  for (Shape& s : shapes) {
    if (!s.table_style) continue;
    auto style = styles.find(*s.table_style);
    if (style == styles.end()) {
      s.table_style.reset();
      continue;
    }
    const size_t rows = s.table_cells.size();
    for (size_t r = 0; r < rows; ++r) {
      auto& row = s.table_cells[r];
      for (size_t c = 0; c < row.size(); ++c) {
        TableCell& cell = row[c];
        if (cell.bold || cell.not_bold) continue;
        bool bold = false;
        for (const auto& [region, on] : style->second) {
          if (region_applies(region, s, r, rows, c, row.size())) bold = on;
        }
        cell.bold = bold;
      }
    }
  }
}

std::string media_extension(std::string_view part) {
  const size_t slash = part.rfind('/');
  std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
  const size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == file.size()) return "png";
  std::string ext(file.substr(dot + 1));
  for (char& c : ext) {
    // Only letters and digits make a deck file name every store accepts.
    if (!ascii_alnum(c)) return "png";
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

bool web_view_draws(std::string_view file_name) {
  static constexpr std::string_view kUndrawn[] = {"emf", "wmf", "emz", "wmz", "tif", "tiff", "wdp", "hdp", "jxr", "pict", "pct", "eps"};
  const std::string ext = media_extension(file_name);
  for (std::string_view u : kUndrawn) {
    if (ext == u) return false;
  }
  return true;
}

MediaMap extract_slide_pictures(const std::vector<Shape>& shapes, const std::map<std::string, std::string>& rels,
                                const std::string& folder, std::map<std::string, std::string>& media_files,
                                std::vector<DeckFile>& media, std::vector<std::string>& skipped,
                                const PartReader& read_part) {
  MediaMap pictures;
  if (rels.empty()) return pictures;
  for (const Shape& s : shapes) {
    if (s.kind != ShapeKind::picture || !s.image) continue;
    auto rel = rels.find(*s.image);
    if (rel == rels.end()) continue;
    const std::string part = resolve_part_path(folder, rel->second);
    if (auto known = media_files.find(part); known != media_files.end()) {
      pictures[*s.image] = known->second;
      continue;
    }
    auto bytes = read_part(part);
    if (!bytes) {
      skipped.push_back("image " + part);
      continue;
    }
    std::string name = "images/pptx-" + std::to_string(media.size() + 1) + "." + media_extension(part);
    if (!web_view_draws(name)) {
      skipped.push_back("a picture OvraDeck cannot show, " + part + ", kept as " + name +
                        " (shown as a frame with its name)");
    }
    media_files.emplace(part, name);
    pictures[*s.image] = name;
    media.push_back(DeckFile{std::move(name), std::move(*bytes)});
  }
  return pictures;
}

std::optional<std::string> read_notes(std::string_view notes_part) {
  std::string notes;
  if (auto from_placeholder = placeholder_notes(notes_part)) notes = std::move(*from_placeholder);
  else notes = every_text(notes_part);
  if (detail::trim_unicode_space(notes).empty()) return std::nullopt;
  return notes;
}

}  // namespace ovra::pptx
