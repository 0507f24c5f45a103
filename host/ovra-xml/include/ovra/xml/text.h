// References and escapes: one decoder with fixed rules (nothing beyond the
// five predefined names and numeric references is ever expanded), the five
// escapes, and writing a tag again with attributes appended.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ovra/xml/reader.h"

namespace ovra::xml {

// The text of one reference, by its name (the part between "&" and ";"):
// "lt", "gt", "amp", "quot", "apos"; "#" and decimal digits or "#x"/"#X" and
// hexadecimal digits (one leading "+" allowed, at most 32 bits) naming a
// Unicode scalar value. Anything else, a declared entity included, is none.
std::optional<std::string> resolve_reference(std::string_view name);

// Raw text or attribute value with every reference replaced; none when a
// reference does not resolve, has no ";" or an empty name.
std::optional<std::string> decode(std::string_view raw);

// The five escapes: & < > ' " as &amp; &lt; &gt; &apos; &quot;.
std::string escape(std::string_view text);
void append_escaped(std::string& out, std::string_view text);

// A start tag (or, with `empty`, an empty-element tag) with the name and
// raw attributes of `tag` as they stood, and `added` appended, each as
// ` name="escaped value"`.
std::string write_tag(const Event& tag, const std::vector<std::pair<std::string, std::string>>& added,
                      bool empty);

}  // namespace ovra::xml
