/*
 * Finds, renames and drops relationship references in part text, in two ways. The textual scan,
 * each_r_ref, hands out value offsets in ascending order, and its callers copy the text between
 * them byte for byte. rewrite_rel_refs parses the XML instead and goes by namespace, so it also
 * sees references under a prefix other than r and refuses text it cannot read. The scan compares
 * ids as raw bytes, the parser as decoded values.
 */
#include "ovra/pptx_keep_write/rel_refs.h"

#include "ovra/pptx_keep/package.h"
#include "ovra/pptx_keep_write/xml_scan.h"
#include "ovra/utf8.h"
#include "ovra/xml/attributes.h"
#include "ovra/xml/names.h"
#include "ovra/xml/reader.h"

namespace ovra::pptx {
namespace {

bool ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Calls `each(value_start, value_end)` for every reference the textual scan
// sees. An empty value names no relationship (PowerPoint writes one on every
// jump button, sound and video) and is passed over. One pass: after " r:"
// only letters and digits may stand before the `="`, so the walk never looks
// past the first other character, and once no closing quote is left, no
// later reference can have one.
template <class Each>
void each_r_ref(std::string_view text, Each&& each) {
  size_t pos = 0;
  while (true) {
    size_t hit = text.find(" r:", pos);
    if (hit == std::string_view::npos) return;
    size_t k = hit + 3;
    while (k < text.size() && ascii_alnum(text[k])) ++k;
    if (k + 1 >= text.size() || text[k] != '=' || text[k + 1] != '"') {
      pos = hit + 3;
      continue;
    }
    size_t from = k + 2;
    size_t close = text.find('"', from);
    if (close == std::string_view::npos) return;
    if (close > from) each(from, close);
    // The next search starts at the closing quote, so text inside a value is not taken for a
    // reference.
    pos = close;
  }
}

}  // namespace

std::vector<std::string> scan_r_refs(std::string_view text) {
  std::vector<std::string> out;
  each_r_ref(text, [&](size_t from, size_t to) { out.emplace_back(text.substr(from, to - from)); });
  return out;
}

std::string rename_r_refs(std::string_view text, const Renames& renames) {
  if (renames.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  each_r_ref(text, [&](size_t from, size_t to) {
    // Ids are looked up as they stood in the input and the output is not scanned again, so a swap
    // of a to b and b to a comes out right.
    auto it = renames.find(std::string(text.substr(from, to - from)));
    if (it == renames.end()) return;
    out.append(text, copied, from - copied);
    out += it->second;
    copied = to;
  });
  out.append(text, copied);
  return out;
}

// Answers null when nothing had to be cut, so a caller can tell an untouched text from a changed
// one. Cuts arrive in text order and do not overlap, which the copy loop at the end relies on.
std::optional<std::string> drop_unresolved_r_refs(std::string_view text, const std::unordered_set<std::string>& ids) {
  struct Cut {
    size_t from = 0;
    size_t to = 0;
  };
  std::vector<Cut> cuts;
  each_r_ref(text, [&](size_t from, size_t to) {
    if (!cuts.empty() && from < cuts.back().to) return;  // inside an element already cut
    if (ids.contains(std::string(text.substr(from, to - from)))) return;
    const size_t open = text.rfind('<', from);
    // Words that only read like a reference are no business of ours.
    if (open == std::string_view::npos || text.find('>', open) < from) return;
    const std::string_view name = local_name(text.substr(open));
    // These two elements are cut whole, up to the end of the self-closing tag or of the end tag.
    // If no end is found, control falls through and only the value is cut.
    if (name == "externalData" || name == "userShapes") {
      const size_t gt = text.find('>', to);
      if (gt != std::string_view::npos && text[gt - 1] == '/') {
        cuts.push_back({open, gt + 1});
        return;
      }
      if (auto close = element_close(text, open)) {
        const size_t end = text.find('>', *close);
        if (end != std::string_view::npos) {
          cuts.push_back({open, end + 1});
          return;
        }
      }
    }
    // Only the value goes, leaving an empty one such as r:embed="", which the scan passes over.
    cuts.push_back({from, to});
  });
  if (cuts.empty()) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (const Cut& c : cuts) {
    out.append(text, copied, c.from - copied);
    copied = c.to;
  }
  out.append(text, copied);
  return out;
}

// With a null map this only checks and collects: found gets the non-empty references in document
// order, repeats included, and the text comes out as it went in. With a map, one reference missing
// from it fails the whole call.
std::optional<RewrittenRefs> rewrite_rel_refs(std::string_view text, const Renames* renames) {
  RewrittenRefs answer;
  answer.text.reserve(text.size());
  xml::Reader reader(text);
  xml::Namespaces scopes;
  xml::Event e;
  while (reader.next(e)) {
    switch (e.kind) {
      case xml::Kind::doctype:
        return std::nullopt;
      case xml::Kind::end:
        if (!is_valid_utf8(answer.text)) return std::nullopt;
        return answer;
      case xml::Kind::end_tag:
        scopes.leave();
        answer.text += reader.bytes_of(e);
        break;
      case xml::Kind::start_tag:
      case xml::Kind::empty_tag: {
        if (!scopes.enter(text, e)) return std::nullopt;
        // (value start, value end including its closing quote, new value)
        struct Change {
          size_t quote = 0;
          size_t after = 0;
          std::string value;
        };
        std::vector<Change> changes;
        xml::Attributes walk(text, e);
        xml::Attribute a;
        while (walk.next(a)) {
          if (a.repeated || !is_valid_utf8(a.name)) return std::nullopt;
          if (a.name == "xmlns" || a.name.starts_with("xmlns:")) continue;
          auto resolved = scopes.attribute(a.name);
          if (!resolved.declared) return std::nullopt;
          auto value = decode_attr_value(a.value);
          if (!value) return std::nullopt;
          if (resolved.uri != kRelationshipsNamespace || value->empty()) continue;
          answer.found.push_back(*value);
          if (!renames) continue;
          auto it = renames->find(*value);
          if (it == renames->end()) return std::nullopt;
          // Both quotes are replaced along with the value, so single quotes become double ones. A
          // value of 4 bytes at offset 10 gives quote 9 and after 15.
          changes.push_back({a.value_start - 1, a.value_start + a.value.size() + 1, it->second});
        }
        if (walk.failed()) return std::nullopt;
        size_t copied = e.start;
        for (const Change& c : changes) {
          answer.text.append(text, copied, c.quote - copied);
          answer.text += '"';
          answer.text += escape_attr(c.value);
          answer.text += '"';
          copied = c.after;
        }
        answer.text.append(text, copied, e.end - copied);
        // An empty tag has no end tag to leave its scope, so that happens here.
        if (e.kind == xml::Kind::empty_tag) scopes.leave();
        break;
      }
      default:
        answer.text += reader.bytes_of(e);
        break;
    }
  }
  // The reader stopped before an end event, so the text could not be read through.
  return std::nullopt;
}

}  // namespace ovra::pptx
