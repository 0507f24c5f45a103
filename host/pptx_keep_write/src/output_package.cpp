/*
 * Carries parts and what they link to from a source package into the output, and turns the output
 * into a zip. `copy_part` walks the relationships and asks a rule about each internal link: copy
 * the target, point it at a part already placed, or drop it. A memo keyed by origin and source
 * name makes shared parts go out once and lets cycles end. The path helpers translate between
 * targets relative to a part and full part names, and `write_content_types` uses up the output, so
 * it must be the last call.
 */
#include "ovra/pptx_keep_write/output_package.h"

#include <charconv>

#include "ovra/squeeze.h"
#include "ovra/zip_write.h"

namespace ovra::pptx {
namespace {

// The name a copy of `name` takes: the name itself while neither it nor its
// relationships part is taken, else "{stem}-{n}{extension}" from n = 2.
std::string free_name(const OutputPackage& out, const std::string& name) {
  if (!out.parts.contains(name) && !out.parts.contains(rels_part_name(name))) return name;
  std::string stem = name;
  std::string ext;
  size_t dot = name.rfind('.');
  // A dot right after a slash begins the name and is no extension. "ppt/media/image1.png" becomes
  // "ppt/media/image1-2.png", while "_rels/.rels" would become "_rels/.rels-2".
  if (dot != std::string::npos && !(dot > 0 && name[dot - 1] == '/')) {
    stem = name.substr(0, dot);
    ext = name.substr(dot);
  }
  for (uint64_t n = 2;; ++n) {
    std::string candidate = stem + "-" + std::to_string(n) + ext;
    if (!out.parts.contains(candidate)) return candidate;
  }
}

bool is_slide_link(const PartRel& r) { return type_last_segment(r.type) == "slide"; }

// A slide missing from the map is not in the output, so a link to it is dropped.
RelAction follow_slide(const SlideMap& slides, const std::string& target) {
  auto it = slides.find(target);
  if (it == slides.end()) return DropIt{};
  return Retarget{it->second};
}

// Empty segments are skipped: "ppt//media/" gives "ppt" and "media", and an empty path gives
// nothing.
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  size_t from = 0;
  while (from <= path.size()) {
    size_t slash = path.find('/', from);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > from) out.push_back(path.substr(from, slash - from));
    from = slash + 1;
  }
  return out;
}

std::string_view folder_of(std::string_view name) {
  size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

// A decimal floating-point number and nothing else: an optional sign,
// digits with an optional fraction and exponent, or inf, infinity and nan
// in any case.
std::optional<double> parse_decimal(std::string_view s) {
  std::string_view body = s;
  // `std::from_chars` does not take a leading plus, so it is removed here. A second sign must then
  // be refused by hand, or "+-5" would read as -5.
  if (body.starts_with('+')) {
    body.remove_prefix(1);
    if (body.starts_with('-') || body.starts_with('+')) return std::nullopt;
  }
  if (body.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  // The whole text must be used up, so "12px" is no number; a value out of range is refused too.
  if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
  // "nan(...)" reads too; only the bare word is a number here.
  if (body.find('(') != std::string_view::npos) return std::nullopt;
  return value;
}

constexpr std::string_view kSectionsId = "{521415D9-36F7-43E2-AB2F-B90AF26B5E84}";

}  // namespace

// Without a content type, an override set earlier under this name stays in force, and a name that
// has none falls under the defaults by extension.
void put_part(OutputPackage& out, const std::string& name, std::string bytes, std::optional<std::string> content_type) {
  if (content_type) out.overrides[name] = std::move(*content_type);
  out.parts[name] = std::move(bytes);
}

std::optional<std::string> copy_part(OutputPackage& out, Origin origin, const PptxPackage& source,
                                     const std::string& name, const RelRule& rule) {
  // The memo does not know the rule: a part copied once keeps the links its first copy was given,
  // whatever rule a later call brings.
  if (auto it = out.copied.find({origin, name}); it != out.copied.end()) return it->second;
  if (!source.parts.contains(name)) return std::nullopt;

  // Depth first, as a recursion would go, with the frames on the heap: a
  // long chain of parts must not exhaust the stack.
  struct Frame {
    std::string name;
    std::string out_name;
    bool has_rels = false;
    std::vector<PartRel> rels;
    size_t next = 0;
    std::vector<PartRel> carried;
  };
  // The name is claimed and the memo filled before any relationship is followed. A master and a
  // layout that link to each other would otherwise be copied without end, and the empty part keeps
  // others from taking the name meanwhile.
  auto begin = [&](const std::string& part) {
    Frame f;
    f.name = part;
    f.out_name = free_name(out, part);
    out.copied[{origin, part}] = f.out_name;
    out.parts[f.out_name] = std::string();
    f.has_rels = source.parts.contains(rels_part_name(part));
    if (f.has_rels) f.rels = rels_of(source.parts, part);
    return f;
  };
  // Id and type stay, because the bytes are copied unchanged and name their links by id. Only the
  // target is worked out anew, from the name the copy took.
  auto carry = [](Frame& f, const std::string& sub) {
    const PartRel& r = f.rels[f.next];
    f.carried.push_back({r.id, r.type, relative_target(f.out_name, sub), false});
  };

  std::vector<Frame> stack;
  stack.push_back(begin(name));
  std::string answer;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.rels.size()) {
      const PartRel& r = f.rels[f.next];
      if (r.external) {
        f.carried.push_back(r);
        ++f.next;
        continue;
      }
      std::string target = rel_target_part(f.name, r.target);
      RelAction action = rule(r, target);
      if (std::holds_alternative<CopyIt>(action)) {
        // This also finds parts still on the stack, whose output names are already fixed.
        if (auto it = out.copied.find({origin, target}); it != out.copied.end()) {
          carry(f, it->second);
        } else if (source.parts.contains(target)) {
          // Growing the stack can move its frames, which leaves `f` and `r` dangling. The parent's
          // `next` stays on this link until the child is done, as `carry` reads the link from
          // there.
          stack.push_back(begin(target));  // `f` is not used past this point
          continue;
        }
      } else if (auto* to = std::get_if<Retarget>(&action)) {
        carry(f, to->part);
      }
      // A target that the rule drops, or that the source does not hold, passes here without being
      // carried, so the copy has no relationship for it.
      ++f.next;
      continue;
    }
    // Written only once all links are settled, in place of the empty part. The relationships part
    // is named after the copy, and it is written even if no link was left.
    put_part(out, f.out_name, source.parts.at(f.name), content_type_of(source, f.name));
    if (f.has_rels) put_part(out, rels_part_name(f.out_name), write_rels(f.carried), std::nullopt);
    std::string done = std::move(f.out_name);
    stack.pop_back();
    if (stack.empty()) {
      answer = std::move(done);
    } else {
      Frame& parent = stack.back();
      carry(parent, done);
      ++parent.next;
    }
  }
  return answer;
}

// The rule keeps a reference to the map, which must outlive it; this holds for all three rules
// that take a map.
RelRule map_slide_rels(const SlideMap& slides) {
  return [&slides](const PartRel& r, const std::string& target) -> RelAction {
    if (is_slide_link(r)) return follow_slide(slides, target);
    return CopyIt{};
  };
}

RelRule map_slide_rels_drop_comments(const SlideMap& slides) {
  return [&slides](const PartRel& r, const std::string& target) -> RelAction {
    if (is_slide_link(r)) return follow_slide(slides, target);
    std::string_view last = type_last_segment(r.type);
    if (last == "comments" || last == "commentAuthors") return DropIt{};
    if (r.type.ends_with("/authors") || r.type.ends_with("/modernComment")) return DropIt{};
    return CopyIt{};
  };
}

// The notes master's name is held by the rule itself. Without one, the source's notes master is
// copied like any other part.
RelRule map_slide_rels_and_notes_master(const SlideMap& slides, std::optional<std::string> notes_master) {
  return [&slides, notes_master = std::move(notes_master)](const PartRel& r, const std::string& target) -> RelAction {
    if (is_slide_link(r)) return follow_slide(slides, target);
    if (type_last_segment(r.type) == "notesMaster" && notes_master) return Retarget{*notes_master};
    return CopyIt{};
  };
}

RelRule follow_all() {
  return [](const PartRel&, const std::string&) -> RelAction { return CopyIt{}; };
}

// A leading slash means the target counts from the package root, so `from_part` plays no role;
// otherwise it counts from that part's folder.
std::string rel_target_part(std::string_view from_part, std::string_view target) {
  if (target.starts_with('/')) {
    while (target.starts_with('/')) target.remove_prefix(1);
    return std::string(target);
  }
  return resolve_part_path(folder_of(from_part), target);
}

std::string relative_target(std::string_view from, std::string_view to) {
  std::vector<std::string_view> f = segments(folder_of(from));
  std::vector<std::string_view> t = segments(to);
  size_t shared = 0;
  // The file name is kept out of the shared prefix, so it is always written. From
  // "ppt/slides/slide1.xml" to "ppt/media/image1.png" only "ppt" is shared, which gives
  // "../media/image1.png".
  const size_t most = t.empty() ? 0 : t.size() - 1;
  while (shared < f.size() && shared < most && f[shared] == t[shared]) ++shared;
  std::string out;
  for (size_t i = shared; i < f.size(); ++i) {
    if (!out.empty()) out += '/';
    out += "..";
  }
  for (size_t i = shared; i < t.size(); ++i) {
    if (!out.empty()) out += '/';
    out += t[i];
  }
  return out;
}

// Takes the lowest free number, so gaps are filled: with "rIdKept1" and "rIdKept3" in use the
// answer is "rIdKept2".
std::string new_rel_id(const std::vector<PartRel>& rels, std::string_view prefix) {
  for (uint64_t n = 1;; ++n) {
    std::string candidate = std::string(prefix) + std::to_string(n);
    bool used = false;
    for (const PartRel& r : rels) {
      if (r.id == candidate) {
        used = true;
        break;
      }
    }
    if (!used) return candidate;
  }
}

Result<std::string> write_content_types(OutputPackage&& out) {
  std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  for (const auto& [name, type] : out.overrides) {
    // Relationships parts are covered by the default for their extension.
    if (name.ends_with(".rels")) continue;
    types += "<Override PartName=\"/" + escape_attr(name) + "\" ContentType=\"" + escape_attr(type) + "\"/>";
  }
  types += "</Types>";

  ZipWriter zip;
  if (auto s = zip.add_owned("[Content_Types].xml", std::move(types)); !s.ok()) return s.failure();
  for (auto& [name, bytes] : out.parts) {
    // The list built above is already in the zip, and a second entry of that name must not follow.
    if (name == "[Content_Types].xml") continue;
    // Pictures and media go as they are: deflating them again would take
    // most of the merge's time and save nothing.
    const bool deflate = worth_deflating(name, bytes);
    if (auto s = zip.add_owned(name, std::move(bytes), deflate); !s.ok()) return s.failure();
  }
  out.parts.clear();
  return zip.finish();
}

// Reads the first sldSz tag. A missing part, tag or attribute, or a value that is no number, gives
// none rather than a partial size.
std::optional<std::pair<double, double>> read_slide_size(const PartMap& parts) {
  auto it = parts.find("ppt/presentation.xml");
  if (it == parts.end()) return std::nullopt;
  std::string text = lossy_text(it->second);
  auto tags = start_tags(text, "sldSz");
  if (tags.empty()) return std::nullopt;
  auto cx = tag_attr(tags.front(), "cx");
  auto cy = tag_attr(tags.front(), "cy");
  if (!cx || !cy) return std::nullopt;
  auto x = parse_decimal(*cx);
  auto y = parse_decimal(*cy);
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

std::optional<Span> sections_ext(std::string_view text) {
  size_t from = 0;
  while (true) {
    size_t at = text.find("<p:ext ", from);
    if (at == std::string_view::npos) return std::nullopt;
    size_t gt = text.find('>', at);
    if (gt == std::string_view::npos) return std::nullopt;
    // The id is looked for in the start tag alone, so an id deeper inside an extension does not
    // match the outer one. The range ends just behind the closing tag's ">", ready to be cut or
    // replaced whole.
    if (text.substr(at, gt - at).find(kSectionsId) != std::string_view::npos) {
      auto close = element_close(text, at);
      if (!close) return std::nullopt;
      size_t end = text.find('>', *close);
      if (end == std::string_view::npos) return std::nullopt;
      return Span{at, end + 1};
    }
    from = gt;
  }
}

}  // namespace ovra::pptx
