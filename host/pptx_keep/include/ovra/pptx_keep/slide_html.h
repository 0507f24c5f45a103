// Fingerprints of a slide file's markup: its body without the generated
// blocks and scripts, its animated elements, and each element drawn from a
// source shape. The text is parsed the way a browser parses it, and each
// element written in one normalised form, so that what the editor changes
// without meaning to (attribute order, selection classes, spacing inside
// styles, a self-closed image) leaves the fingerprint alone.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovra::pptx {

// The normalised text of the slide's body, generated blocks, fields,
// scripts, styles, links, metas and titles removed; "" without a body.
std::string slide_body_canonical(std::string_view html);
std::string slide_body_text(std::string_view html);  // its fingerprint

// "anims:" and one line per animated element in the body, joined by line
// feeds: "{data-pptx}|{data-od-anim}|{animation-delay and -duration}".
std::string slide_anims_canonical(std::string_view html);
std::string slide_anims_text(std::string_view html);  // its fingerprint

// (data-pptx value, fingerprint of the element's normalised text) for
// every element carrying data-pptx, in document order, repeats included.
std::vector<std::pair<std::string, std::string>> shapes_by_pptx_id(std::string_view html);

// The normalised text of the first element carrying data-pptx, for tests
// and for reading what a fingerprint was taken of.
std::string first_pptx_element_canonical(std::string_view html);

// FNV-1a (64-bit) of the bytes, as 16 lowercase hexadecimal digits.
std::string text_fingerprint(std::string_view text);

}  // namespace ovra::pptx
