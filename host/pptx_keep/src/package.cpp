/*
 * Unpacks a .pptx into a map of parts under size limits and reads the two kinds of XML that tie
 * the parts together, content types and relationships. Both readers first run a well-formedness
 * pass over the whole text and then walk it again for values, so a fault anywhere gives no answer
 * instead of half a table. Relationship lists can be written back as text, and targets resolved to
 * part names that match the map's keys.
 */
#include "ovra/pptx_keep/package.h"

#include <algorithm>
#include <limits>

#include "ovra/bounded.h"
#include "ovra/utf8.h"
#include "ovra/xml/attributes.h"
#include "ovra/xml/names.h"
#include "ovra/xml/reader.h"
#include "ovra/xml/text.h"
#include "ovra/zip_read.h"

namespace ovra::pptx {
namespace {

using xml::Event;
using xml::Kind;

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim_white(std::string_view s) {
  while (!s.empty() && is_white(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_white(s.back())) s.remove_suffix(1);
  return s;
}

// Stops at the largest value instead of wrapping round, since a wrapped total would look small and
// pass the package limit.
uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// One entry, counted as it unpacks, under the package's limits.
Result<std::string> read_entry(BoundedPackage& package, uint64_t index, const std::string& name) {
  const Limits& limits = package.limits;
  const uint64_t limit = limit_for(limits, name);
  const uint64_t packed = package.archive.declared_packed_size(index);
  std::string bytes;
  // The declared size is only the archive's own claim, so the advance allocation is capped at 64
  // MiB; larger parts grow as their bytes arrive.
  bytes.reserve(static_cast<size_t>(std::min<uint64_t>(package.archive.declared_size(index), 64u << 20)));
  auto read = package.archive.stream(index, limit, [&](std::string_view chunk) { bytes.append(chunk); });
  if (!read) return read.failure();
  Refusal r;
  // This and the tests below measure the bytes that really came out, not the size the entry
  // declares.
  if (bytes.size() > limit) {
    r.kind = Refusal::Kind::part_too_large;
    r.part = name;
    r.limit = limit;
    return fail(r.text());
  }
  if (ratio_exceeded(limits, packed, bytes.size())) {
    r.kind = Refusal::Kind::ratio_too_high;
    r.part = name;
    r.packed = packed;
    r.unpacked = bytes.size();
    r.ratio = limits.ratio;
    return fail(r.text());
  }
  package.unpacked_total = saturating_add(package.unpacked_total, bytes.size());
  // The total lives in the package and runs across entries, so many parts that each pass their own
  // limit can still be refused together.
  if (package.unpacked_total > limits.package_bytes) {
    r.kind = Refusal::Kind::package_too_large;
    r.total = package.unpacked_total;
    r.limit = limits.package_bytes;
    return fail(r.text());
  }
  return bytes;
}

}  // namespace

// Changes A to Z only and ignores the locale, so the bytes of multi-byte UTF-8 characters stay as
// they are and keys come out the same on each machine.
std::string lower_ascii_copy(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view type_last_segment(std::string_view type) {
  size_t slash = type.rfind('/');
  return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

// Checks the archive as a whole before unpacking anything, then reads entry by entry. The first
// failure ends the read, so a caller gets a complete package or an error.
Result<PptxPackage> open_pptx_package(std::string_view bytes) {
  auto archive = ZipArchive::open_memory(bytes);
  if (!archive) return archive.failure();
  auto checked = check_package(std::move(*archive), Limits{});
  if (!checked) return fail(checked.refusal().text());
  BoundedPackage& package = checked.value();
  PartMap parts;
  const uint64_t count = package.archive.count();
  for (uint64_t i = 0; i < count; ++i) {
    const std::string name = package.archive.name(i);
    // Comes before the folder test, so a folder entry that cannot be opened also fails the
    // package.
    if (Status opened = package.archive.open_entry(i, false); !opened) return opened.failure();
    if (name.ends_with('/') || name.ends_with('\\')) continue;
    auto part = read_entry(package, i, name);
    if (!part) return part.failure();
    // Plain assignment lets a later entry replace an earlier one of the same name, though the
    // bytes of both have counted towards the total.
    parts[name] = std::move(*part);
  }
  return package_from_parts(std::move(parts));
}

PptxPackage package_from_parts(PartMap parts) {
  PptxPackage package;
  // The content types are parsed while the map is still here, before it is moved into the package.
  // If they cannot be read, both tables stay empty and the parts are kept all the same.
  if (auto types = parts.find("[Content_Types].xml"); types != parts.end()) {
    if (auto read = read_content_types(utf8_lossy(types->second))) package.content_types = std::move(*read);
  }
  package.parts = std::move(parts);
  return package;
}

// Both tables hold lowercase keys, so the name is lowered first: "ppt/media/Image1.PNG" is looked
// up as "ppt/media/image1.png" among the overrides, then as "png" among the defaults. A name with
// a leading "/" would miss its override, as the keys have none.
std::optional<std::string> content_type_of(const ContentTypes& types, std::string_view name) {
  const std::string lower = lower_ascii_copy(name);
  if (!types.overrides.empty()) {
    if (auto it = types.overrides.find(lower); it != types.overrides.end()) return it->second;
  }
  if (!types.defaults.empty()) {
    size_t dot = lower.rfind('.');
    const std::string ext = dot == std::string::npos ? lower : lower.substr(dot + 1);
    if (auto it = types.defaults.find(ext); it != types.defaults.end()) return it->second;
  }
  return std::nullopt;
}

std::optional<std::string> content_type_of(const PptxPackage& package, std::string_view name) {
  return content_type_of(package.content_types, name);
}

// Counts the elements at top level. A start tag has already raised the depth when it is seen, so a
// root shows depth 1, while an empty tag leaves it at 0. "<a/><b/>" counts two roots and fails,
// and so does text without an element. A reader fault ends the loop and reaches the last return.
bool is_well_formed(std::string_view text) {
  xml::Reader reader(text);
  Event e;
  size_t roots = 0;
  while (reader.next(e)) {
    switch (e.kind) {
      case Kind::start_tag:
        if (reader.depth() == 1) ++roots;
        break;
      case Kind::empty_tag:
        if (reader.depth() == 0) ++roots;
        break;
      case Kind::doctype:
        return false;
      case Kind::end:
        return roots == 1 && reader.depth() == 0;
      default:
        break;
    }
  }
  return false;
}

std::optional<std::string> decode_attr_value(std::string_view raw) {
  if (!is_valid_utf8(raw)) return std::nullopt;
  return xml::decode(raw);
}

std::optional<ContentTypes> read_content_types(std::string_view text) {
  if (!is_well_formed(text)) return std::nullopt;
  ContentTypes types;
  xml::Reader reader(text);
  Event e;
  while (reader.next(e)) {
    if (e.kind == Kind::end) return types;
    if (!e.is_tag()) continue;
    // The keys are views into the text, which outlives the map; the values are decoded copies.
    std::unordered_map<std::string_view, std::string> attrs;
    xml::Attributes walk(text, e);
    xml::Attribute a;
    while (walk.next(a)) {
      auto value = decode_attr_value(a.value);
      if (!value) return std::nullopt;
      // Prefixes are dropped, so two attributes with the same local name share one slot and the
      // later value stays.
      attrs[xml::local_after_first(a.name)] = std::move(*value);
    }
    if (walk.failed()) return std::nullopt;
    const std::string_view local = xml::local_after_first(e.name);
    auto content = attrs.find("ContentType");
    // Passes over elements that carry no type, such as the root; an entry that lacks its name or
    // extension is skipped likewise and does not spoil the table.
    if (content == attrs.end()) continue;
    if (local == "Override") {
      auto part = attrs.find("PartName");
      if (part == attrs.end()) continue;
      // Part names are written with a leading "/" in the file but without one in the map, so
      // "/ppt/Presentation.xml" is stored as "ppt/presentation.xml".
      std::string_view key = part->second;
      while (!key.empty() && key.front() == '/') key.remove_prefix(1);
      types.overrides[lower_ascii_copy(key)] = content->second;
    } else if (local == "Default") {
      auto ext = attrs.find("Extension");
      if (ext == attrs.end()) continue;
      types.defaults[lower_ascii_copy(ext->second)] = content->second;
    }
  }
  return std::nullopt;
}

// Stricter than the content types reader: one bad attribute on one Relationship voids the whole
// list. A missing attribute is no fault and leaves its field empty.
std::optional<std::vector<PartRel>> scan_rels(std::string_view text) {
  if (!is_well_formed(text)) return std::nullopt;
  std::vector<PartRel> rels;
  xml::Reader reader(text);
  Event e;
  while (reader.next(e)) {
    if (e.kind == Kind::end) return rels;
    if (!e.is_tag() || xml::local_after_first(e.name) != "Relationship") continue;
    PartRel rel;
    xml::Attributes walk(text, e);
    xml::Attribute a;
    while (walk.next(a)) {
      // The test covers each attribute, not just the four used below, so a namespace declaration
      // such as xmlns:a on a Relationship also voids the list.
      if (a.name.find(':') != std::string_view::npos || a.repeated) return std::nullopt;
      auto value = decode_attr_value(a.value);
      if (!value) return std::nullopt;
      if (a.name == "Id") {
        rel.id = std::move(*value);
      } else if (a.name == "Type") {
        rel.type = std::move(*value);
      } else if (a.name == "Target") {
        rel.target = std::move(*value);
      } else if (a.name == "TargetMode") {
        // Case and surrounding white space do not matter, so " EXTERNAL " counts. Any other value,
        // or no attribute, means a target inside the package.
        rel.external = lower_ascii_copy(trim_white(*value)) == "external";
      }
    }
    if (walk.failed()) return std::nullopt;
    rels.push_back(std::move(rel));
  }
  return std::nullopt;
}

std::string rels_part_name(std::string_view name) {
  size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return "_rels/" + std::string(name) + ".rels";
  return std::string(name.substr(0, slash)) + "/_rels/" + std::string(name.substr(slash + 1)) + ".rels";
}

// A missing relationships part and an unreadable one both give an empty list; a caller that must
// tell them apart has to use scan_rels itself.
std::vector<PartRel> rels_of(const PartMap& parts, std::string_view name) {
  auto it = parts.find(rels_part_name(name));
  if (it == parts.end()) return {};
  auto rels = scan_rels(utf8_lossy(it->second));
  return rels ? std::move(*rels) : std::vector<PartRel>{};
}

// Joins folder and target segment by segment: "ppt/slides" with "../media/image1.png" drops
// "slides" and gives "ppt/media/image1.png". Whether such a part exists is not checked.
std::string resolve_part_path(std::string_view folder, std::string_view target) {
  while (!target.empty() && target.front() == '/') target.remove_prefix(1);
  // Tested once leading slashes are gone, so "/ppt/media/a.png" and "ppt/media/a.png" agree.
  // Joined to the folder, the second would become "ppt/slides/ppt/media/a.png".
  if (target.starts_with("ppt/") || target.starts_with("docProps/")) return std::string(target);
  std::vector<std::string_view> parts;
  auto each_segment = [](std::string_view s, auto&& each) {
    size_t from = 0;
    // The <= lets an empty text or one ending in "/" yield a last empty segment, which both
    // callers skip. After it, from is past the end and the loop stops.
    while (from <= s.size()) {
      size_t slash = s.find('/', from);
      if (slash == std::string_view::npos) slash = s.size();
      each(s.substr(from, slash - from));
      from = slash + 1;
    }
  };
  each_segment(folder, [&](std::string_view seg) {
    if (!seg.empty()) parts.push_back(seg);
  });
  each_segment(target, [&](std::string_view seg) {
    if (seg.empty() || seg == ".") return;
    if (seg == "..") {
      // At the package root there is nothing left to drop, so extra ".." segments are ignored and
      // the path cannot climb above the root.
      if (!parts.empty()) parts.pop_back();
      return;
    }
    parts.push_back(seg);
  });
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

// Apostrophes may stay because write_rels puts its values in double quotes.
std::string escape_attr(std::string_view text) { return xml::escape(text, xml::Quotes::apostrophe_kept); }

std::string write_rels(const std::vector<PartRel>& rels) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const PartRel& r : rels) {
    out += "<Relationship Id=\"" + escape_attr(r.id) + "\" Type=\"" + escape_attr(r.type) + "\" Target=\"" +
           escape_attr(r.target) + "\"";
    // Written for external targets only, as scan_rels takes a missing mode as internal; the flag
    // thus survives writing and reading again.
    if (r.external) out += " TargetMode=\"External\"";
    out += "/>";
  }
  out += "</Relationships>";
  return out;
}

}  // namespace ovra::pptx
