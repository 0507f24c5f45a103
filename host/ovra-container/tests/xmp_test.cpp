/*
 * Compares whole XMP packets byte for byte. Each expected packet is the fixed kHead, a body that
 * depends on the XmpInfo, and the fixed kTail, so a change in element order or in a namespace
 * shows up as a failure.
 */
#include <gtest/gtest.h>

#include "ovra/meta.h"

namespace {

// The three bytes in the begin attribute are the UTF-8 byte order mark, by which a reader
// recognises the encoding.
const std::string kHead =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
    "xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\" "
    "xmlns:ovra=\"https://ovraoffice.example/ns/meta/1.0/\">";
// The end value "w" marks the packet as one that may be edited in place.
const std::string kTail = "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

TEST(XmpPacket, BodiesByteForByte) {
  struct Case {
    const char* what;
    ovra::XmpInfo info;
    std::string body;
  };
  // With only a producer and a modification time given, each is used twice: the producer also
  // becomes the CreatorTool, and the modification time also the MetadataDate.
  const std::string base =
      "<pdf:Producer>OvraOffice Deck 1.0</pdf:Producer><xmp:CreatorTool>OvraOffice Deck 1.0</xmp:CreatorTool>"
      "<xmp:ModifyDate>2024-03-05T10:20:30Z</xmp:ModifyDate><xmp:MetadataDate>2024-03-05T10:20:30Z</xmp:MetadataDate>";
  ovra::XmpInfo plain;
  plain.producer = "OvraOffice Deck 1.0";
  plain.modify_date = "2024-03-05T10:20:30Z";
  ovra::XmpInfo empties = plain;
  // An empty creator_tool falls back to the producer just as an unset one does; it does not
  // produce an empty element.
  empties.creator_tool = "";
  empties.title = "";
  empties.creator = "";
  empties.last_saved_by = "";
  ovra::XmpInfo dates = plain;
  ovra::XmpInfo no_zone = plain;
  no_zone.create_date = "2024-01-02T03:04:05";
  ovra::XmpInfo no_seconds = plain;
  no_seconds.create_date = "2024-01-02T03:04Z";
  dates.create_date = "2024-01-02";
  // Producer and creator tool differ here, which shows that the save event names the producer and
  // takes its time from modify_date.
  ovra::XmpInfo full = plain;
  full.creator_tool = "Tool";
  full.create_date = "2024-01-02T03:04:05Z";
  full.title = "A <title> & more";
  full.creator = "Bo";
  full.last_saved_by = "Ann";
  const std::vector<Case> cases = {
      {"producer and modification time only", plain, base},
      {"empty texts are left out like absent ones", empties, base},
      {"a creation time without a zone is left out", no_zone, base},
      {"a creation time without seconds is left out", no_seconds, base},
      {"a date alone is a creation date", dates, base + "<xmp:CreateDate>2024-01-02</xmp:CreateDate>"},
      {"everything, the save event by the producer",
       full,
       "<pdf:Producer>OvraOffice Deck 1.0</pdf:Producer><xmp:CreatorTool>Tool</xmp:CreatorTool>"
       "<xmp:ModifyDate>2024-03-05T10:20:30Z</xmp:ModifyDate><xmp:MetadataDate>2024-03-05T10:20:30Z</xmp:MetadataDate>"
       "<xmp:CreateDate>2024-01-02T03:04:05Z</xmp:CreateDate>"
       "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">A &lt;title&gt; &amp; more</rdf:li></rdf:Alt></dc:title>"
       "<dc:creator><rdf:Seq><rdf:li>Bo</rdf:li></rdf:Seq></dc:creator>"
       "<xmpMM:History><rdf:Seq><rdf:li rdf:parseType=\"Resource\"><stEvt:action>saved</stEvt:action>"
       "<stEvt:when>2024-03-05T10:20:30Z</stEvt:when><stEvt:softwareAgent>OvraOffice Deck 1.0</stEvt:softwareAgent>"
       "<stEvt:changed>/</stEvt:changed></rdf:li></rdf:Seq></xmpMM:History><ovra:lastSavedBy>Ann</ovra:lastSavedBy>"},
  };
  for (const auto& c : cases) {
    // Puts the row's description into the failure message, since the packets alone are long and
    // look alike.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ovra::xmp_packet(c.info), kHead + c.body + kTail);
  }
}

}  // namespace
