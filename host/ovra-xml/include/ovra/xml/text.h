// References and escapes: one decoder with fixed rules (nothing beyond the
// five predefined names and numeric references is ever expanded), the five
// escapes, and writing a tag again with attributes appended.
#pragma once

#include <cstdint>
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

// Whether a character may stand in an XML 1.0 document at all, escaped or
// not: tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD
// and U+10000 up. The others (most C0 controls, U+FFFE, U+FFFF) reach a
// deck by paste, and one of them makes a whole part unreadable.
bool is_xml_char(uint32_t cp);

// Which quotes an escape writes as references. `apostrophe_kept` is for the
// formats whose writers leave the apostrophe as it is (values in double
// quotes only).
enum class Quotes { both, apostrophe_kept };

// Text put into XML, as element text or a quoted attribute value: & < > as
// &amp; &lt; &gt;, " as &quot;, ' as &apos; (unless kept), and every
// character XML 1.0 does not allow left out. Every writer of XML on the
// host puts its texts through here.
std::string escape(std::string_view text, Quotes quotes = Quotes::both);
void append_escaped(std::string& out, std::string_view text, Quotes quotes = Quotes::both);

// A start tag (or, with `empty`, an empty-element tag) with the name and
// raw attributes of `tag` as they stood, and `added` appended, each as
// ` name="escaped value"`.
std::string write_tag(const Event& tag, const std::vector<std::pair<std::string, std::string>>& added,
                      bool empty);

}  // namespace ovra::xml
