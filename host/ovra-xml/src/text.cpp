/*
 * Turns XML character data into plain text and back. Decoding copies the runs between references,
 * looks each reference up by name or number, and gives no value at all as soon as one is unknown
 * or malformed. Escaping works byte by byte on UTF-8, replaces markup characters and drops what
 * XML 1.0 forbids. Tag writing reuses that escaping for the values it adds to a tag already read.
 */
#include "ovra/xml/text.h"

#include <cstdint>

#include "ovra/utf8.h"

namespace ovra::xml {
namespace {

int digit_value(char c, int base) {
  int v = c >= '0' && c <= '9' ? c - '0'
          : c >= 'a' && c <= 'f' ? c - 'a' + 10
          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                 : 99;
  // Anything that is no digit got 99, so this one comparison also refuses it; "a" is 10 and fails
  // in base 10.
  return v < base ? v : -1;
}

// Digits as an unsigned 32-bit number, one leading "+" allowed.
std::optional<uint32_t> parse_u32(std::string_view s, int base) {
  // A lone "+" is empty after this and is refused below.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    int d = digit_value(c, base);
    if (d < 0) return std::nullopt;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // Checked after every digit, so v is below 2^32 before each multiplication and the 64-bit
    // value can't wrap. 4294967361 is refused here; cut to 32 bits it would be 65, an "A".
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

}  // namespace

std::optional<std::string> resolve_reference(std::string_view name) {
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "amp") return "&";
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  // The size check comes first because name[1] is read below.
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  std::optional<uint32_t> cp;
  if (name[1] == 'x' || name[1] == 'X') {
    cp = parse_u32(name.substr(2), 16);
  } else {
    cp = parse_u32(name.substr(1), 10);
  }
  // Surrogates and numbers past the last code point have no UTF-8 form, so they must not reach
  // append_utf8.
  if (!cp || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) return std::nullopt;
  std::string out;
  append_utf8(out, *cp);
  return out;
}

std::optional<std::string> decode(std::string_view raw) {
  size_t amp = raw.find('&');
  if (amp == std::string_view::npos) return std::string(raw);
  std::string out;
  out.reserve(raw.size());
  size_t from = 0;
  while (amp != std::string_view::npos) {
    out.append(raw, from, amp - from);
    size_t semi = raw.find(';', amp + 1);
    if (semi == std::string_view::npos || semi == amp + 1) return std::nullopt;
    auto piece = resolve_reference(raw.substr(amp + 1, semi - amp - 1));
    if (!piece) return std::nullopt;
    out += *piece;
    from = semi + 1;
    // The search goes on in raw, after the semicolon, so decoded text is never decoded again:
    // "&amp;lt;" gives "&lt;".
    amp = raw.find('&', from);
  }
  out.append(raw, from);
  return out;
}

bool is_xml_char(uint32_t cp) {
  if (cp < 0x20) return cp == 0x09 || cp == 0x0A || cp == 0x0D;
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  return cp != 0xFFFE && cp != 0xFFFF && cp <= 0x10FFFF;
}

void append_escaped(std::string& out, std::string_view text, Quotes quotes) {
  // The look back for EF BF stops here, so bytes the caller already had in out are never removed.
  const size_t from = out.size();
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'':
        if (quotes == Quotes::both) out += "&apos;";
        else out.push_back(c);
        break;
      default: {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20) {
          if (is_xml_char(b)) out.push_back(c);
          break;
        }
        // U+FFFE and U+FFFF are EF BF BE and EF BF BF, told by what has been
        // written so far, so that no control left out can join two halves
        // into one. Every other character XML does not allow is a C0 control.
        if ((b == 0xBE || b == 0xBF) && out.size() - from >= 2 &&
            static_cast<unsigned char>(out[out.size() - 2]) == 0xEF &&
            static_cast<unsigned char>(out[out.size() - 1]) == 0xBF) {
          out.resize(out.size() - 2);
          break;
        }
        out.push_back(c);
      }
    }
  }
}

std::string escape(std::string_view text, Quotes quotes) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text, quotes);
  return out;
}

// The body is copied as it was read, still escaped and with its spacing, while added values must
// be plain text because they are escaped here. Names are written unchanged and are not compared
// with those already in the body.
std::string write_tag(const Event& tag, const std::vector<std::pair<std::string, std::string>>& added,
                      bool empty) {
  std::string out = "<";
  out += tag.name;
  out += tag.body;
  for (const auto& [name, value] : added) {
    out += ' ';
    out += name;
    out += "=\"";
    append_escaped(out, value);
    out += '"';
  }
  out += empty ? "/>" : ">";
  return out;
}

}  // namespace ovra::xml
