// Whether a text a writer made is XML that any reader accepts: it reads to
// its end, and neither its bytes nor its character references hold a
// character XML 1.0 does not allow. Header only; the test links ovra-xml.
#pragma once

#include <string>
#include <string_view>

#include "ovra/utf8.h"
#include "ovra/xml/reader.h"
#include "ovra/xml/text.h"

namespace ovra::testing {

// The code points of valid UTF-8 text, one by one.
template <class Visit>
void each_code_point(std::string_view s, Visit visit) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    visit(cp, i);
    i += n;
  }
}

// "" when `text` is well-formed as far as these checks go; else what is not.
inline std::string xml_fault(std::string_view text) {
  if (!is_valid_utf8(text)) return "the text is not UTF-8";
  std::string fault;
  each_code_point(text, [&](uint32_t cp, size_t at) {
    if (fault.empty() && !xml::is_xml_char(cp)) {
      fault = "U+" + std::to_string(cp) + " (decimal) at byte " + std::to_string(at);
    }
  });
  if (!fault.empty()) return fault;
  xml::Reader r(text);
  xml::Event e;
  while (r.next(e)) {
    if (e.kind == xml::Kind::end) return r.depth() == 0 ? "" : "elements left open at the end";
    if (e.kind == xml::Kind::reference) {
      auto piece = xml::resolve_reference(e.name);
      if (!piece) return "the reference &" + std::string(e.name) + "; does not resolve";
      each_code_point(*piece, [&](uint32_t cp, size_t) {
        if (fault.empty() && !xml::is_xml_char(cp)) fault = "a reference to U+" + std::to_string(cp) + " (decimal)";
      });
      if (!fault.empty()) return fault;
    }
  }
  return r.error().text();
}

}  // namespace ovra::testing
