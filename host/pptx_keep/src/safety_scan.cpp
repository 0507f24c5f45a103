/*
 * Decides which parts and links of a PowerPoint package can be kept, takes out the rest and
 * collects notes on what was found. scan_pptx_package drives the work: it checks sizes, reads the
 * content types, judges parts by name, type and content, then judges the links between the parts
 * that are left. That order matters, since links are judged against the removed names and the
 * remaining parts. A bad core part or an unreadable list refuses the whole package with a text,
 * while other finds cost just the part or link. refusal_lines turns the collected notes into
 * counted lines.
 */
#include "ovra/pptx_keep/safety_scan.h"

#include <array>
#include <unordered_map>
#include <unordered_set>

#include "ovra/active_content.h"
#include "ovra/unicode_space.h"
#include "ovra/utf8.h"
#include "ovra/xml/attributes.h"
#include "ovra/xml/names.h"

namespace ovra::pptx {
namespace {

using xml::Event;
using xml::Kind;

// These phrases end up inside longer messages, before " in <part>" or " (not kept, for safety)",
// so they are worded as noun phrases without a full stop.
constexpr std::string_view kNotWellFormed = "a part that is not well-formed XML";
constexpr std::string_view kRunsProgram = "an action that runs a program or opens a file";
constexpr std::string_view kPackageObject = "an embedded package object";
constexpr std::string_view kUnreadableObject = "an embedded object that could not be read";
constexpr std::string_view kOutside = "a link to outside the file";
constexpr std::string_view kMacros = "macros";
constexpr std::string_view kActiveX = "an ActiveX control";

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::string trimmed_lower(std::string_view s) { return lower_ascii_copy(detail::trim_unicode_space(s)); }

std::string_view trim_leading_space(std::string_view s) {
  while (!s.empty()) {
    auto [c, length] = detail::code_point_at(s, 0);
    if (length == 0 || !detail::is_unicode_space(c)) return s;
    s.remove_prefix(length);
  }
  return s;
}

// The last segment must match a table entry in full, ignoring ASCII case: a type ending in
// "/vbaProject" earns the macros note, while a longer segment that merely begins with "control"
// passes.
std::optional<std::string_view> refused_type(std::string_view type) {
  static const std::array<std::pair<std::string_view, std::string_view>, 8> kTypes = {{
      {"control", kActiveX},
      {"activexcontrol", kActiveX},
      {"activexcontrolbinary", kActiveX},
      {"vbaproject", kMacros},
      {"wordvbadata", kMacros},
      {"vbaprojectsignature", kMacros},
      {"vbaprojectsignaturev3", kMacros},
      {"vbaprojectsignatureagile", kMacros},
  }};
  const std::string last = lower_ascii_copy(type_last_segment(type));
  for (const auto& [segment, note] : kTypes) {
    if (last == segment) return note;
  }
  return std::nullopt;
}

// The note one relationship earns, "" to keep it, none to drop it quietly.
std::optional<std::string_view> judge_rel(const PartRel& r, const std::string& base, const PartMap& parts,
                                          const std::unordered_set<std::string>& refused) {
  // Stays empty for an external link, which names no part of the package.
  std::string resolved;
  if (!r.external) {
    resolved = r.target.starts_with('/') ? r.target.substr(1) : resolve_part_path(base, r.target);
    // Tested first, so a link to a part that was already noted and removed goes quietly instead of
    // adding a second note.
    if (refused.contains(resolved)) return std::nullopt;
    // Comes before the lookup in parts; otherwise an internal link with a target such as "file:x"
    // would count as merely missing and be dropped without a note.
    if (contains(r.target, ":") || contains(r.target, "\\")) return kOutside;
    if (!parts.contains(resolved)) return std::nullopt;
  }
  if (auto note = refused_type(r.type)) return note;
  if (r.external) {
    const std::string lower = lower_ascii_copy(trim_leading_space(r.target));
    const bool web = lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("mailto:");
    // Web and mail addresses pass for hyperlinks alone. An external image at an https address
    // falls through to kOutside.
    if (web && lower_ascii_copy(type_last_segment(r.type)) == "hyperlink") return "";
    return kOutside;
  }
  const std::string_view trimmed = detail::trim_unicode_space(r.target);
  if (contains(trimmed, ":") || contains(trimmed, "\\") || trimmed.starts_with("//")) return kOutside;
  // name_refusal returns an owned string that dies with this scope, so the result is mapped back
  // to a constant that the returned view can point to.
  if (auto note = name_refusal(resolved)) return *note == kMacros ? kMacros : kActiveX;
  return "";
}

// The part a relationships part belongs to ("" for the package), or none.
std::optional<std::string> rels_source(const std::string& name) {
  if (name == "_rels/.rels") return std::string();
  const size_t at = name.rfind("_rels/");
  if (at == std::string::npos) return std::nullopt;
  // Skips the six characters of "_rels/". For "ppt/_rels/presentation.xml.rels", at is 4, file
  // becomes "presentation.xml" and the result is "ppt/presentation.xml".
  const std::string_view rest = std::string_view(name).substr(at + 6);
  if (!rest.ends_with(".rels")) return std::nullopt;
  const std::string_view file = rest.substr(0, rest.size() - 5);
  if (contains(file, "/")) return std::nullopt;
  return name.substr(0, at) + std::string(file);
}

}  // namespace

// Finds the first attribute whose local name matches, whatever its prefix. No value with failed
// unset means the attribute is absent; failed set means the tag or the value could not be read, so
// callers must test failed before they use the result.
std::optional<std::string> attr_value(std::string_view input, const Event& tag, std::string_view name, bool& failed) {
  failed = false;
  xml::Attributes walk(input, tag);
  xml::Attribute a;
  while (walk.next(a)) {
    if (a.repeated) break;
    if (xml::local_after_first(a.name) != name) continue;
    auto value = decode_attr_value(a.value);
    if (!value) failed = true;
    return value;
  }
  failed = walk.failed() || a.repeated;
  return std::nullopt;
}

// Returns the first reason to refuse the part, or none once the reader reports the end of the
// text. A doctype is refused like broken XML.
std::optional<std::string> check_xml_part(std::string_view text) {
  xml::Reader reader(text);
  Event e;
  while (reader.next(e)) {
    if (e.kind == Kind::end) return std::nullopt;
    if (e.kind == Kind::doctype) return std::string(kNotWellFormed);
    if (!e.is_tag()) continue;
    const std::string_view local = xml::local_after_first(e.name);
    bool failed = false;
    if (local == "hlinkClick" || local == "hlinkHover" || local == "hlinkMouseOver") {
      auto action = attr_value(text, e, "action", failed);
      if (failed) return std::string(kNotWellFormed);
      // A link without an action attribute is fine here; its target is judged with the
      // relationships.
      if (!action) continue;
      const std::string lower = trimmed_lower(*action);
      for (std::string_view prefix : {"ppaction://program", "ppaction://ole", "ppaction://macro", "ppaction://hlinkfile"}) {
        if (lower.starts_with(prefix)) return std::string(kRunsProgram);
      }
    } else if (local == "oleObj") {
      auto prog = attr_value(text, e, "progId", failed);
      if (failed) return std::string(kNotWellFormed);
      // An object that does not say what made it is treated as a package, as is one with a blank
      // progId.
      if (!prog) return std::string(kPackageObject);
      const std::string lower = trimmed_lower(*prog);
      if (lower.empty() || lower.starts_with("package")) return std::string(kPackageObject);
    }
  }
  // Reached when the reader stops without an end event.
  return std::string(kNotWellFormed);
}

std::optional<std::string> name_refusal(std::string_view name) {
  const std::string lower = lower_ascii_copy(name);
  // The "/vbaproject" test catches names that the endings miss, such as
  // "ppt/vbaProjectSignature.bin".
  if (lower.ends_with("vbaproject.bin") || lower.ends_with("vbadata.xml") || contains(lower, "/vbaproject")) {
    return std::string(kMacros);
  }
  if (lower.starts_with("ppt/activex/")) return std::string(kActiveX);
  return std::nullopt;
}

// Either the name or the declared type is enough, so XML stored under another extension is still
// checked.
bool is_xml_part(std::string_view name, std::string_view content_type) {
  const std::string lower = lower_ascii_copy(name);
  return lower.ends_with(".xml") || lower.ends_with(".rels") || lower_ascii_copy(content_type).ends_with("xml");
}

// The presentation cannot do without these parts: scan_pptx_package refuses the whole package when
// one of them earns a note, rather than removing it.
bool is_core_part(std::string_view name, std::string_view content_type) {
  if (name == "[Content_Types].xml" || name == "ppt/presentation.xml") return true;
  const std::string type = lower_ascii_copy(content_type);
  return type.ends_with("presentationml.slidemaster+xml") || type.ends_with("presentationml.slidelayout+xml") ||
         type.ends_with("officedocument.theme+xml") || contains(type, "presentation.main+xml");
}

ScanAnswer scan_pptx_package(PartMap parts) {
  // 1. Limits, before anything is read as text.
  if (parts.size() > kMostKeptParts) return std::string(kTooLarge);
  uint64_t total = 0;
  for (const auto& [name, bytes] : parts) {
    // The running total is tested after each part, so the sum stops at the first part that passes
    // the limit. A total of exactly kMostKeptBytes is accepted.
    total += bytes.size();
    if (total > kMostKeptBytes) return std::string(kTooLarge);
  }
  // 2. Content types.
  auto types_part = parts.find("[Content_Types].xml");
  if (types_part == parts.end()) return std::string("its list of content types could not be read");
  auto types = read_content_types(utf8_lossy(types_part->second));
  if (!types) return std::string("its list of content types could not be read");

  ScanKept kept;
  std::unordered_set<std::string> refused;
  // 3. Parts.
  for (auto it = parts.begin(); it != parts.end();) {
    const std::string& name = it->first;
    // Relationships parts wait for step 4, when it is known which parts are gone. The content
    // types were read in step 2.
    if (name.ends_with(".rels") || name == "[Content_Types].xml") {
      ++it;
      continue;
    }
    const std::string type = content_type_of(*types, name).value_or("");
    std::optional<std::string> note = name_refusal(name);
    if (!note) {
      const std::string lower = lower_ascii_copy(type);
      if (contains(lower, "vbaproject") || contains(lower, "vbadata") || contains(lower, "ms-office.vba")) {
        note = std::string(kMacros);
      } else if (contains(lower, "activex")) {
        note = std::string(kActiveX);
      }
    }
    const bool xml_part = is_xml_part(name, type);
    const bool core = is_core_part(name, type);
    std::string text;
    if (!note && xml_part) {
      text = utf8_lossy(it->second);
      if (!is_well_formed(text)) note = std::string(kNotWellFormed);
    }
    // Slides skip this check for actions and objects, but they must still be well-formed and they
    // still go through detect_active_content.
    if (!note && xml_part && !lower_ascii_copy(type).ends_with("presentationml.slide+xml")) note = check_xml_part(text);
    if (!note && !core) {
      if (auto verdict = detect_active_content(type, it->second, kMostKeptParts)) {
        switch (*verdict) {
          case ActiveContent::macros: note = std::string(kMacros); break;
          case ActiveContent::package_object: note = std::string(kPackageObject); break;
          case ActiveContent::unreadable: note = std::string(kUnreadableObject); break;
        }
      }
    }
    if (!note) {
      ++it;
      continue;
    }
    if (core) return *note + " in " + name;
    // name refers to the key inside the map, so it has to be copied before erase destroys the
    // entry.
    refused.insert(name);
    kept.notes.push_back(std::move(*note));
    it = parts.erase(it);
  }
  // 4. Relationships parts, each written again from what it keeps.
  std::vector<std::string> rels_names;
  // The names are collected first because the next loop erases from parts, which would upset a
  // walk over the same map.
  for (const auto& [name, bytes] : parts) {
    if (name.ends_with(".rels")) rels_names.push_back(name);
  }
  for (const std::string& name : rels_names) {
    auto source = rels_source(name);
    // A list whose owner is absent or was removed in step 3 has nothing to belong to. An empty
    // source is the package itself and stays.
    if (!source || (!source->empty() && !parts.contains(*source))) {
      parts.erase(name);
      continue;
    }
    auto rels = scan_rels(utf8_lossy(parts[name]));
    if (!rels) return std::string("a list of links in it could not be read");
    const size_t slash = source->rfind('/');
    // Relative targets are resolved from the owner's folder: "ppt/slides/slide1.xml" gives
    // "ppt/slides", and a part at the root gives an empty base.
    const std::string base = slash == std::string::npos ? std::string() : source->substr(0, slash);
    std::vector<PartRel> retained;
    for (PartRel& r : *rels) {
      auto verdict = judge_rel(r, base, parts, refused);
      if (!verdict) continue;
      if (verdict->empty()) {
        retained.push_back(std::move(r));
      } else {
        // Repeated notes are kept as they come, because refusal_lines needs them for its counts.
        kept.notes.emplace_back(*verdict);
      }
    }
    parts[name] = write_rels(retained);
  }
  kept.parts = std::move(parts);
  return kept;
}

std::string refusal_line(std::string_view note, size_t count) {
  if (count == 1) return std::string(note) + " (not kept, for safety)";
  return std::string(note) + " " + std::to_string(count) + " times (not kept, for safety)";
}

// Groups equal notes in order of first appearance. The notes "macros", "an ActiveX control",
// "macros" give "macros 2 times (not kept, for safety)" and then "an ActiveX control (not kept,
// for safety)". The order vector is needed because the hash map keeps none.
std::vector<std::string> refusal_lines(const std::vector<std::string>& notes) {
  std::vector<std::string> order;
  std::unordered_map<std::string, size_t> counts;
  for (const std::string& note : notes) {
    auto [it, fresh] = counts.try_emplace(note, 0);
    if (fresh) order.push_back(note);
    ++it->second;
  }
  std::vector<std::string> lines;
  lines.reserve(order.size());
  for (const std::string& note : order) lines.push_back(refusal_line(note, counts[note]));
  return lines;
}

}  // namespace ovra::pptx
