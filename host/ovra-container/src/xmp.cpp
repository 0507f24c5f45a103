// The XMP packet of a PDF and the date form PDF documents use.
#include "ovra/meta.h"
#include "ovra/unicode_space.h"
#include "ovra/xml/text.h"

namespace ovra {
namespace {

// Checks the length itself, so callers may ask about positions beyond the end of the text.
bool digits(std::string_view s, size_t from, size_t count) {
  if (s.size() < from + count) return false;
  for (size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// An empty string counts as absent, which keeps empty elements out of the packet.
bool present(const std::optional<std::string_view>& v) { return v && !v->empty(); }

// Only `text` is escaped. `open` and `close` go out as they are and may hold several tags, so they
// must be markup written in the code.
void element(std::string& out, std::string_view open, std::string_view text, std::string_view close) {
  out += open;
  xml::append_escaped(out, text);
  out += close;
}

}  // namespace

// Turns a W3CDTF time into the PDF form: "2024-05-06T07:08:09.5+02:00" becomes
// "D:20240506070809+02'00'". Accepted are a bare date, or a date with a time to the second and a
// zone.
std::optional<std::string> w3cdtf_date(std::string_view text) {
  const std::string_view s = detail::trim_unicode_space(text);
  // The first check proves only four characters, so the length test has to come before s[4] and
  // s[7] are read.
  if (!digits(s, 0, 4) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' || !digits(s, 8, 2)) {
    return std::nullopt;
  }
  std::string out = "D:";
  out.append(s, 0, 4);
  out.append(s, 5, 2);
  out.append(s, 8, 2);
  if (s.size() == 10) return out;
  if (s.size() < 19 || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2) || s[13] != ':' ||
      !digits(s, 14, 2) || s[16] != ':' || !digits(s, 17, 2)) {
    return std::nullopt;
  }
  out.append(s, 11, 2);
  out.append(s, 14, 2);
  out.append(s, 17, 2);
  size_t p = 19;
  if (p < s.size() && s[p] == '.') {
    // The fraction is read and dropped; a "." without a digit is no date.
    size_t q = p + 1;
    while (q < s.size() && s[q] >= '0' && s[q] <= '9') ++q;
    if (q == p + 1) return std::nullopt;
    p = q;
  }
  // What remains must be exactly a zone. A time without one leaves this empty and is refused
  // below.
  const std::string_view zone = s.substr(p);
  if (zone == "Z" || zone == "z") return out + "Z";
  if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits(zone, 1, 2) && zone[3] == ':' &&
      digits(zone, 4, 2)) {
    out += zone[0];
    out.append(zone, 1, 2);
    out += '\'';
    out.append(zone, 4, 2);
    out += '\'';
    return out;
  }
  return std::nullopt;
}

// Collects the elements in `body` and then wraps them in the packet. The modification date is
// written without a check here; set_pdf_info has already refused a malformed one.
std::string xmp_packet(const XmpInfo& info) {
  std::string body;
  element(body, "<pdf:Producer>", info.producer, "</pdf:Producer>");
  element(body, "<xmp:CreatorTool>", present(info.creator_tool) ? *info.creator_tool : info.producer,
          "</xmp:CreatorTool>");
  element(body, "<xmp:ModifyDate>", info.modify_date, "</xmp:ModifyDate>");
  element(body, "<xmp:MetadataDate>", info.modify_date, "</xmp:MetadataDate>");
  // The conversion serves only as a test. XMP keeps the W3CDTF spelling, so the original text is
  // what gets written.
  if (info.create_date && w3cdtf_date(*info.create_date)) {
    element(body, "<xmp:CreateDate>", *info.create_date, "</xmp:CreateDate>");
  }
  if (present(info.title)) {
    element(body, "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">", *info.title,
            "</rdf:li></rdf:Alt></dc:title>");
  }
  if (present(info.creator)) {
    element(body, "<dc:creator><rdf:Seq><rdf:li>", *info.creator, "</rdf:li></rdf:Seq></dc:creator>");
  }
  // The save event takes its time and program from the modification date and the producer, and is
  // left out when no saver is known.
  if (present(info.last_saved_by)) {
    element(body,
            "<xmpMM:History><rdf:Seq><rdf:li rdf:parseType=\"Resource\"><stEvt:action>saved</stEvt:action>"
            "<stEvt:when>",
            info.modify_date, "</stEvt:when>");
    // Closes the list item, sequence and history that the call above left open, so the two calls
    // must stay together and in this order.
    element(body, "<stEvt:softwareAgent>", info.producer,
            "</stEvt:softwareAgent><stEvt:changed>/</stEvt:changed></rdf:li></rdf:Seq></xmpMM:History>");
    element(body, "<ovra:lastSavedBy>", *info.last_saved_by, "</ovra:lastSavedBy>");
  }
  // The begin attribute holds a UTF-8 byte-order mark, which tells packet scanners the encoding.
  std::string out = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
  out += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">";
  out += "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
  out +=
      "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
      "xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\" xmlns:ovra=\"";
  out += kOvraMetaNamespace;
  out += "\">";
  out += body;
  // The "w" marks the packet as one that may be edited in place.
  out += "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
  return out;
}

}  // namespace ovra
