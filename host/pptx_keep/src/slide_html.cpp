/*
 * Reduces slide HTML to canonical text, so that two versions can be compared without regard to
 * attribute order, spacing or editor state. The public functions parse the page with Gumbo, walk
 * the tree with each_element and either write elements through element_html or list animation
 * settings. text_fingerprint then hashes that text into a short string. The body text leaves out
 * generated blocks and fields, whereas the per-shape texts include them. Changing a normalising
 * rule changes the resulting fingerprints, so they no longer match ones made before.
 */
#include "ovra/pptx_keep/slide_html.h"

#include <gumbo.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "ovra/unicode_space.h"

namespace ovra::pptx {
namespace {

// Owns the Gumbo tree, and copying is disabled so that it is destroyed once. Node pointers are
// valid only while this object lives, and the tree also points into the html buffer, which must
// outlive it.
struct Parsed {
  explicit Parsed(std::string_view html)
      : output(gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size())) {}
  ~Parsed() { gumbo_destroy_output(&kGumboDefaultOptions, output); }
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;
  GumboOutput* output;
};

// Gumbo gives template elements a node type of their own, though they use the same element data.
bool is_element(const GumboNode* n) { return n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE; }

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The element's local name as the parsing algorithm gives it: lower case,
// with the SVG names' own case adjustments.
std::string local_name(const GumboElement& e) {
  GumboStringPiece piece = e.original_tag;
  // Cuts the original tag text, such as "<DIV id=a>", down to its name. The piece is empty for
  // elements the parser supplied itself, such as an implied body, and those take their name from
  // the tag number below.
  if (piece.length > 0) gumbo_tag_from_original_text(&piece);
  if (e.tag_namespace == GUMBO_NAMESPACE_SVG && piece.length > 0) {
    // Restores SVG's mixed case, so "lineargradient" comes out as "linearGradient".
    if (const char* adjusted = gumbo_normalize_svg_tagname(&piece)) return adjusted;
  }
  if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
  return lower_ascii(std::string_view(piece.data, piece.length));
}

const char* attribute(const GumboElement& e, const char* name) {
  const GumboAttribute* a = gumbo_get_attribute(&e.attributes, name);
  return a ? a->value : nullptr;
}

bool is_space_at(std::string_view s, size_t i, size_t& length) {
  auto [c, n] = detail::code_point_at(s, i);
  // Reports at least one byte even where no character can be decoded, so that split_space keeps
  // moving forward.
  length = n ? n : 1;
  return n > 0 && detail::is_unicode_space(c);
}

// Pieces between runs of white space, empty ones dropped.
std::vector<std::string_view> split_space(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0, start = 0;
  while (i < s.size()) {
    size_t n = 0;
    if (is_space_at(s, i, n)) {
      if (i > start) out.push_back(s.substr(start, i - start));
      i += n;
      start = i;
    } else {
      i += n;
    }
  }
  if (start < s.size()) out.push_back(s.substr(start));
  return out;
}

// White space at either end disappears and inner runs become one space: "  a \n b " appends "a b".
// Text made only of white space appends nothing.
void append_collapsed(std::string& out, std::string_view s) {
  bool first = true;
  for (std::string_view piece : split_space(s)) {
    if (!first) out.push_back(' ');
    first = false;
    out.append(piece);
  }
}

std::string collapsed(std::string_view s) {
  std::string out;
  append_collapsed(out, s);
  return out;
}

// Adding, changing or removing one of these attributes leaves a fingerprint as it was.
bool left_out(std::string_view name) {
  return name == "draggable" || name == "spellcheck" || name == "contenteditable" || name == "tabindex" ||
         name == "aria-selected" || name == "data-od-export-id" || name.starts_with("data-od-sel");
}

// Drops selection and editing marks, then sorts, so "b selected a" and "a b" both give "a b".
// Repeated names are kept.
std::string normal_class(std::string_view value) {
  std::vector<std::string_view> kept;
  for (std::string_view t : split_space(value)) {
    if (t == "selected" || t == "editing" || t.starts_with("od-selected") || t.starts_with("od-editing")) continue;
    kept.push_back(t);
  }
  std::sort(kept.begin(), kept.end());
  std::string out;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out.push_back(' ');
    out.append(kept[i]);
  }
  return out;
}

std::string normal_style(std::string_view value) {
  std::vector<std::string> pieces;
  size_t from = 0;
  // The bound includes the end of the value so that the last piece is handled; from then becomes
  // size + 1 and the loop ends. An empty value makes one pass and adds nothing.
  while (from <= value.size()) {
    size_t semi = value.find(';', from);
    if (semi == std::string_view::npos) semi = value.size();
    std::string_view piece = detail::trim_unicode_space(value.substr(from, semi - from));
    from = semi + 1;
    if (piece.empty()) continue;
    size_t colon = piece.find(':');
    if (colon == std::string_view::npos) {
      pieces.emplace_back(piece);
    } else {
      // Property names are lower-cased but values keep their case: "top:0; Color:  Red ;" ends up
      // as "color:Red;top:0" after the sort.
      pieces.push_back(lower_ascii(detail::trim_unicode_space(piece.substr(0, colon))) + ":" +
                       collapsed(piece.substr(colon + 1)));
    }
  }
  std::sort(pieces.begin(), pieces.end());
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) out.push_back(';');
    out += pieces[i];
  }
  return out;
}

// Elements the body fingerprint does not see: generated blocks, fields and
// everything that styles, scripts or describes the page.
bool removed_from_body(const GumboNode* n) {
  if (!is_element(n)) return false;
  const GumboElement& e = n->v.element;
  if (gumbo_get_attribute(&e.attributes, "data-od-field") || gumbo_get_attribute(&e.attributes, "data-od-generated")) {
    return true;
  }
  const std::string name = local_name(e);
  return name == "script" || name == "style" || name == "link" || name == "meta" || name == "title";
}

using Skip = bool (*)(const GumboNode*);

// Writes a node and its children in canonical form. Text is collapsed node by node, comments are
// ignored, and elements such as br get a closing tag too. The skip test applies to the starting
// node as well as to those below it; a null skip leaves nothing out.
void element_html(const GumboNode* node, std::string& out, Skip skip) {
  if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
    append_collapsed(out, node->v.text.text);
    return;
  }
  if (!is_element(node) || (skip && skip(node))) return;
  const GumboElement& e = node->v.element;
  const std::string name = local_name(e);
  std::vector<std::pair<std::string, std::string>> attrs;
  for (unsigned i = 0; i < e.attributes.length; ++i) {
    const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
    std::string_view n = a->name;
    if (left_out(n)) continue;
    std::string value;
    if (n == "class") {
      value = normal_class(a->value);
      // A class that held nothing but editing marks must compare equal to no class at all, so the
      // attribute is dropped.
      if (value.empty()) continue;
    } else if (n == "style") {
      value = normal_style(a->value);
      if (value.empty()) continue;
    } else {
      value = collapsed(a->value);
    }
    attrs.emplace_back(std::string(n), std::move(value));
  }
  // Source order is lost here on purpose: the same attributes in another order have to give the
  // same text.
  std::sort(attrs.begin(), attrs.end());
  out.push_back('<');
  out += name;
  for (const auto& [n, v] : attrs) {
    out.push_back(' ');
    out += n;
    out += "=\"";
    out += v;
    out.push_back('"');
  }
  out.push_back('>');
  for (unsigned i = 0; i < e.children.length; ++i) {
    element_html(static_cast<const GumboNode*>(e.children.data[i]), out, skip);
  }
  out += "</";
  out += name;
  out.push_back('>');
}

// Every element in document order, with whether one of its ancestors (or
// itself) is passed by `skip`.
template <class Visit>
void each_element(const GumboNode* node, Visit&& visit, bool inside_body = false) {
  if (!is_element(node) && node->type != GUMBO_NODE_DOCUMENT) return;
  const GumboVector& children = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
  bool body = inside_body;
  if (is_element(node)) {
    // A false answer skips the children of this element but not its siblings. A visitor that wants
    // a single element must therefore remember that it has found it.
    if (!visit(node, inside_body)) return;
    // The flag is raised for the children, so the body element itself is visited with inside_body
    // false.
    body = inside_body || local_name(node->v.element) == "body";
  }
  for (unsigned i = 0; i < children.length; ++i) each_element(static_cast<const GumboNode*>(children.data[i]), visit, body);
}

}  // namespace

// This is the 64-bit FNV-1a hash, good for noticing changes but not a cryptographic digest. The
// basis and prime must stay as they are for stored fingerprints to keep matching.
std::string text_fingerprint(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  static const char* hex = "0123456789abcdef";
  std::string out(16, '0');
  // Digits are filled from the right, lowest four bits first, so small values keep their leading
  // zeros and the length is 16.
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<size_t>(i)] = hex[h & 15];
  return out;
}

std::string slide_body_canonical(std::string_view html) {
  Parsed parsed(html);
  const GumboNode* body = nullptr;
  // The first body that is not itself inside (or one of) the removed elements.
  each_element(parsed.output->document, [&](const GumboNode* n, bool) {
    if (body) return false;
    if (removed_from_body(n)) return false;
    if (local_name(n->v.element) == "body") {
      body = n;
      return false;
    }
    return true;
  });
  // Happens, for example, when the body itself is marked data-od-generated; the fingerprint is
  // then that of empty text.
  if (!body) return "";
  std::string out;
  element_html(body, out, removed_from_body);
  return out;
}

std::string slide_body_text(std::string_view html) { return text_fingerprint(slide_body_canonical(html)); }

// Writes one line per animated element inside the body, as id, animation and timing joined by
// bars. An element with data-pptx "4", data-od-anim "fade" and style "color:red;
// animation-delay:1s" gives "anims:4|fade|animation-delay:1s". A slide without animations gives
// "anims:".
std::string slide_anims_canonical(std::string_view html) {
  Parsed parsed(html);
  std::string out = "anims:";
  bool first = true;
  each_element(parsed.output->document, [&](const GumboNode* n, bool inside_body) {
    const GumboElement& e = n->v.element;
    const char* anim = attribute(e, "data-od-anim");
    // Returning true keeps the walk going into the children, which may be animated themselves.
    if (!inside_body || !anim) return true;
    const char* style = attribute(e, "style");
    std::string decls;
    std::string_view s = style ? style : "";
    size_t from = 0;
    while (from <= s.size()) {
      size_t semi = s.find(';', from);
      if (semi == std::string_view::npos) semi = s.size();
      std::string_view piece = detail::trim_unicode_space(s.substr(from, semi - from));
      from = semi + 1;
      // Just the timing declarations count, in the order they were written, so a change of colour
      // or position does not register as an animation change.
      if (piece.starts_with("animation-delay") || piece.starts_with("animation-duration")) {
        if (!decls.empty()) decls.push_back(';');
        decls.append(piece);
      }
    }
    if (!first) out.push_back('\n');
    first = false;
    const char* id = attribute(e, "data-pptx");
    out += id ? id : "";
    out.push_back('|');
    out += anim;
    out.push_back('|');
    out += decls;
    return true;
  });
  return out;
}

std::string slide_anims_text(std::string_view html) { return text_fingerprint(slide_anims_canonical(html)); }

// Lists shapes in document order. A nested shape gets its own entry and also counts towards the
// fingerprint of the shape around it, and an id used twice appears twice.
std::vector<std::pair<std::string, std::string>> shapes_by_pptx_id(std::string_view html) {
  Parsed parsed(html);
  std::vector<std::pair<std::string, std::string>> out;
  each_element(parsed.output->document, [&](const GumboNode* n, bool) {
    if (const char* id = attribute(n->v.element, "data-pptx")) {
      std::string text;
      element_html(n, text, nullptr);
      out.emplace_back(id, text_fingerprint(text));
    }
    return true;
  });
  return out;
}

std::string first_pptx_element_canonical(std::string_view html) {
  Parsed parsed(html);
  std::string text;
  each_element(parsed.output->document, [&](const GumboNode* n, bool) {
    // Text doubles as the found flag. That works because element_html writes at least a pair of
    // tags for an element.
    if (!text.empty()) return false;
    if (attribute(n->v.element, "data-pptx")) element_html(n, text, nullptr);
    return text.empty();
  });
  return text;
}

}  // namespace ovra::pptx
