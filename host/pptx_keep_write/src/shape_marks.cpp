/*
 * Reads shape ids and the marks carried in shape names, and cuts out marks and connector ends that
 * must not stay. parse_shape_id is the one reading of an id, shared by shape entries, animation
 * targets and connector ends, so they agree on what counts as a number. A mark is text between
 * kMarkOpen and kMarkClose; it is listed from a name or stripped from whole slide parts when a
 * package is written again. The tests against a set of present ids treat an empty set as holding
 * no shape.
 */
#include "ovra/pptx_keep_write/shape_marks.h"

#include "ovra/pptx_keep_write/output_package.h"

namespace ovra::pptx {

std::optional<uint64_t> parse_shape_id(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so the value cannot wrap: after 1844674407370955161 a digit 5
    // still fits, giving the largest value, while 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Tags without a readable id leave no gap, so positions in the result need not match positions in
// tags.
std::vector<uint64_t> shape_ids(const std::vector<std::string_view>& tags) {
  std::vector<uint64_t> out;
  for (std::string_view tag : tags) {
    auto value = tag_attr(tag, "id");
    if (!value) continue;
    if (auto id = parse_shape_id(*value)) out.push_back(*id);
  }
  return out;
}

std::optional<ShapeEntry> shape_entry(std::string_view xml) {
  auto ids = shape_ids(start_tags(xml, "cNvPr"));
  if (ids.empty()) return std::nullopt;
  // The entry goes by the first readable id in the piece, written anew in decimal, so "+7" and
  // "007" both become "7".
  return ShapeEntry{std::to_string(ids.front()), std::string(xml)};
}

std::vector<ShapeEntry> tree_shapes(std::string_view text, const std::vector<Span>& children) {
  std::vector<ShapeEntry> out;
  for (const Span& child : children) {
    std::string_view piece = child.of(text);
    std::string_view local = local_name(piece);
    // These hold the tree's own properties; nvGrpSpPr has a cNvPr inside and would otherwise pass
    // for a shape.
    if (local == "grpSpPr" || local == "nvGrpSpPr") continue;
    if (auto entry = shape_entry(piece)) out.push_back(std::move(*entry));
  }
  return out;
}

std::vector<std::string> shape_name_marks(std::string_view name) {
  std::vector<std::string> out;
  size_t at = 0;
  while (true) {
    size_t open = name.find(kMarkOpen, at);
    if (open == std::string_view::npos) break;
    size_t from = open + kMarkOpen.size();
    size_t close = name.find(kMarkClose, from);
    // An opening mark with no closing one ends the search; marks found before it still count.
    if (close == std::string_view::npos) break;
    out.emplace_back(name.substr(from, close - from));
    at = close + kMarkClose.size();
  }
  return out;
}

std::vector<std::vector<std::string>> shape_name_marks(const std::vector<std::optional<std::string>>& names) {
  std::vector<std::vector<std::string>> out;
  out.reserve(names.size());
  // A missing name gives an empty list, which keeps the result index for index with names.
  for (const auto& name : names) out.push_back(name ? shape_name_marks(*name) : std::vector<std::string>{});
  return out;
}

// The text between an opening and a closing mark goes along with the marks. An opening mark left
// unclosed takes everything up to the end, and a stray closing mark just disappears.
std::string strip_pptx_mark(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inside = false;
  size_t at = 0;
  while (at < text.size()) {
    // Both marks are EE 80 86/87; EE never stands inside another character.
    size_t hit = text.find('\xEE', at);
    if (hit == std::string_view::npos) {
      if (!inside) out.append(text, at);
      break;
    }
    if (!inside) out.append(text, at, hit - at);
    const bool is_mark =
        hit + 2 < text.size() && text[hit + 1] == '\x80' && (text[hit + 2] == '\x86' || text[hit + 2] == '\x87');
    if (is_mark) {
      inside = text[hit + 2] == '\x86';
      at = hit + 3;
    } else {
      // Only the EE byte is handled here; the rest of its character is copied by the next round.
      if (!inside) out += text[hit];
      at = hit + 1;
    }
  }
  return out;
}

namespace {

bool is_slide_part(std::string_view name) { return name.starts_with("ppt/slides/") && name.ends_with(".xml"); }

bool has_mark(std::string_view bytes) {
  return bytes.find(kMarkOpen) != std::string_view::npos || bytes.find(kMarkClose) != std::string_view::npos;
}

}  // namespace

bool slide_parts_marked(const PptxPackage& package) {
  for (const auto& [name, bytes] : package.parts) {
    if (is_slide_part(name) && has_mark(bytes)) return true;
  }
  return false;
}

Result<std::string> strip_pptx_marks(PptxPackage package) {
  OutputPackage out;
  for (auto& [name, bytes] : package.parts) {
    if (name == "[Content_Types].xml") continue;
    auto type = content_type_of(package, name);
    if (is_slide_part(name)) {
      put_part(out, name, strip_pptx_mark(lossy_text(bytes)), std::move(type));
    } else {
      put_part(out, name, std::move(bytes), std::move(type));
    }
  }
  return write_content_types(std::move(out));
}

Result<std::string> strip_pptx_marks(std::string_view bytes) {
  auto package = open_pptx_package(bytes);
  if (!package) return package.failure();
  return strip_pptx_marks(std::move(*package));
}

// True for a readable spid that no present shape has; a missing or unreadable one gives false.
// With present {4, 7}, spid 9 gives true and spid 7 false.
bool parse_spid(std::string_view tag, const IdSet& present) {
  auto value = tag_attr(tag, "spid");
  if (!value) return false;
  auto id = parse_shape_id(*value);
  if (!id) return false;
  return present.empty() || !present.contains(*id);
}

bool parse_spid(const std::vector<std::string_view>& tags, const IdSet& present) {
  for (std::string_view tag : tags) {
    if (parse_spid(tag, present)) return true;
  }
  return false;
}

namespace {

// Keeps an element whose id is in present and drops the others, those without a readable id
// included. Where an element's end cannot be found, the walk stops and the remaining text is
// copied as it is.
std::string prune_pass(std::string_view text, std::string_view name, const IdSet& present) {
  const std::string pattern = "<" + std::string(name);
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (true) {
    size_t hit = text.find(pattern, at);
    if (hit == std::string_view::npos) break;
    size_t gt = text.find('>', hit + pattern.size());
    if (gt == std::string_view::npos) break;
    size_t end = 0;
    if (text[gt - 1] == '/') {
      end = gt + 1;
    } else {
      // Written with an end tag: the element ends there, not at some later
      // "/>" of another element.
      auto close = element_close(text, hit);
      if (!close) break;
      size_t close_gt = text.find('>', *close);
      if (close_gt == std::string_view::npos) break;
      end = close_gt + 1;
    }
    std::string_view tag = text.substr(hit, gt + 1 - hit);
    std::optional<uint64_t> id;
    if (auto value = tag_attr(tag, "id")) id = parse_shape_id(*value);
    out.append(text, at, hit - at);
    if (id && !present.empty() && present.contains(*id)) out.append(text, hit, end - hit);
    at = end;
  }
  out.append(text, at);
  return out;
}

}  // namespace

std::string prune_connector_ends(std::string_view text, const IdSet& present) {
  std::string first = prune_pass(text, "a:stCxn", present);
  return prune_pass(first, "a:endCxn", present);
}

}  // namespace ovra::pptx
