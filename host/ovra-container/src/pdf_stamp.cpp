/*
 * Rewrites a PDF held in memory with qpdf, for one of two purposes: refreshing the information
 * dictionary together with the XMP metadata stream, or adding full-screen mode, page transitions
 * and page durations. Either way the bytes are loaded into a QPDF object, objects are changed
 * there, and write_whole serialises the whole document into the container type the caller asked
 * for. qpdf reports trouble by throwing, and what it throws while loading or writing comes back as
 * a failed result with its text. The input bytes must stay alive until writing ends, because qpdf
 * reads objects from them on demand.
 */
#include "ovra/pdf_stamp.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>

#include "ovra/meta.h"
#include "ovra/unicode_space.h"

namespace ovra {

namespace {

bool printable_ascii(std::string_view text) {
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned they fail the second. Tabs and line breaks are refused as well.
    if (c < 32 || c > 126) return false;
  }
  return true;
}

// The code points of UTF-8 text; a byte that starts no well-formed
// sequence counts as U+FFFD.
std::vector<uint32_t> code_points(std::string_view text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    auto [cp, n] = detail::code_point_at(text, i);
    out.push_back(n ? static_cast<uint32_t>(cp) : 0xFFFD);
    // A length of 0 marks a malformed byte. Stepping over it by one keeps the loop moving: the
    // bytes 41 FF 42 give 0x41, 0xFFFD, 0x42.
    i += n ? n : 1;
  }
  return out;
}

// The string's bytes: the text itself when it is printable ASCII, else
// UTF-16BE after the byte-order mark. The writer spells the second form in
// hexadecimal, as it does any string that is mostly not printable.
std::string text_bytes(std::string_view text) {
  if (printable_ascii(text)) return std::string(text);
  std::string out = "\xFE\xFF";
  auto unit = [&](uint32_t u) {
    out.push_back(static_cast<char>(u >> 8));
    out.push_back(static_cast<char>(u & 0xFF));
  };
  for (uint32_t cp : code_points(text)) {
    if (cp >= 0x10000) {
      // Code points past U+FFFF need a surrogate pair. For U+1F600 the remainder is 0xF600, whose
      // upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

QPDFObjectHandle text_object(std::string_view text) { return QPDFObjectHandle::newString(text_bytes(text)); }

QPDFObjectHandle name(std::string_view n) { return QPDFObjectHandle::newName("/" + std::string(n)); }

// A real as the file spells it: 0.4f reads back as 0.4, 12 as 12.
QPDFObjectHandle real(float v) { return QPDFObjectHandle::newReal(static_cast<double>(v), 6, true); }

void load(QPDF& pdf, std::string_view bytes) {
  // qpdf would otherwise print its warnings about damaged input to standard error.
  pdf.setSuppressWarnings(true);
  // The buffer is referenced, not copied, so it has to outlive `pdf`. The word "input" only serves
  // as the file name in qpdf's messages.
  pdf.processMemoryFile("input", bytes.data(), bytes.size());
}

// Collects what the writer writes, in the container the caller answers.
template <class Out>
class Collect final : public Pipeline {
 public:
  Collect(Out& out) : Pipeline("collect", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t len) override { out_.insert(out_.end(), data, data + len); }
  void finish() override {}

 private:
  Out& out_;
};

// The whole document again; streams are copied as they are.
template <class Out>
Out write_whole(QPDF& pdf, size_t size_hint) {
  Out out;
  // Leaves room for output a little larger than the input, so that appending seldom reallocates: a
  // hint of 1,600,000 bytes reserves 1,765,536.
  out.reserve(size_hint + size_hint / 16 + 65536);
  Collect<Out> sink(out);
  QPDFWriter writer(pdf);
  writer.setOutputPipeline(&sink);
  // Both settings are needed to pass streams through: a higher decode level would unpack them, and
  // compression would pack those stored plain, the new XMP packet among them.
  writer.setDecodeLevel(qpdf_dl_none);
  writer.setCompressStreams(false);
  writer.write();
  return out;
}

Status set_pdf_info(QPDF& pdf, const PdfProps& props) {
  // An unusable modification time fails here, before any object is touched.
  auto now = w3cdtf_date(props.modified);
  if (!now) return fail(props.modified + " is not a W3CDTF time");
  QPDFObjectHandle trailer = pdf.getTrailer();

  // The dictionary keeps its object number and its other entries.
  QPDFObjectHandle info_ref = trailer.getKey("/Info");
  QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
  std::optional<QPDFObjGen> kept;
  if (info_ref.isIndirect()) {
    // A reference that leads to something other than a dictionary still lends its number, but the
    // entries then start empty.
    kept = info_ref.getObjGen();
    if (info_ref.isDictionary()) info = info_ref.shallowCopy();
  }
  info.replaceKey("/Producer", text_object(props.generator));
  info.replaceKey("/Creator", text_object(props.generator));
  info.replaceKey("/ModDate", text_object(*now));
  // An empty title leaves an existing /Title alone, whereas an empty author removes the existing
  // /Author.
  if (!props.title.empty()) info.replaceKey("/Title", text_object(props.title));
  if (!props.author.empty()) {
    info.replaceKey("/Author", text_object(props.author));
  } else {
    info.removeKey("/Author");
  }
  // Unlike the modification time, a missing or malformed creation time is no failure; the old
  // /CreationDate then stays.
  if (auto created = w3cdtf_date(props.created)) info.replaceKey("/CreationDate", text_object(*created));
  if (kept) {
    pdf.replaceObject(*kept, info);
    trailer.replaceKey("/Info", pdf.getObject(*kept));
  } else {
    trailer.replaceKey("/Info", pdf.makeIndirectObject(info));
  }

  XmpInfo xmp;
  xmp.producer = props.generator;
  xmp.modify_date = props.modified;
  xmp.create_date = props.created;
  xmp.title = props.title;
  xmp.creator = props.author;
  if (props.last_saver) xmp.last_saved_by = *props.last_saver;
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, xmp_packet(xmp));
  stream.getDict().replaceKey("/Type", name("Metadata"));
  stream.getDict().replaceKey("/Subtype", name("XML"));

  QPDFObjectHandle root = trailer.getKey("/Root");
  // /Info has already changed in `pdf` by now, but the caller returns on failure without writing
  // it out.
  if (!root.isDictionary()) return fail("the trailer names no catalog dictionary");
  // One metadata stream: the new one takes the number of the one named.
  QPDFObjectHandle named = root.getKey("/Metadata");
  if (named.isIndirect()) {
    const QPDFObjGen place = named.getObjGen();
    // After the swap the old metadata sits under the new stream's number, which nothing refers to,
    // so the writer leaves it out. The handle is fetched again to point at the number now in use.
    pdf.swapObjects(place, stream.getObjGen());
    stream = pdf.getObject(place);
  }
  root.replaceKey("/Metadata", stream);
  return {};
}

}  // namespace

// Gives the string in PDF syntax, delimiters and escapes included, ready to be placed in a file.
std::string pdf_text_string(std::string_view text) { return text_object(text).unparse(); }

Result<std::string> stamp_pdf_metadata(std::string_view bytes, const PdfProps& props) {
  try {
    QPDF pdf;
    load(pdf, bytes);
    if (Status s = set_pdf_info(pdf, props); !s) return s.failure();
    return write_whole<std::string>(pdf, bytes.size());
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

Result<std::vector<uint8_t>> apply_pdf_presentation(std::string_view bytes, const PdfPresentationPlan& plan) {
  QPDF pdf;
  std::vector<QPDFObjectHandle> pages;
  try {
    load(pdf, bytes);
    QPDFObjectHandle root = pdf.getTrailer().getKey("/Root");
    if (root.isNull()) return fail("PDF has no catalog: the trailer has no Root");
    if (!root.isIndirect()) return fail("PDF has no catalog: the trailer's Root is not a reference");
    // A catalog that is not a dictionary is passed over.
    if (plan.full_screen && root.isDictionary()) root.replaceKey("/PageMode", name("FullScreen"));
    pages = pdf.getAllPages();
  } catch (const std::exception& e) {
    return fail(std::string("Not a readable PDF: ") + e.what());
  }
  // Plan entries match pages by position, and a surplus on either side is ignored: with five pages
  // and three entries, the last two pages stay as they are. A page that is not a dictionary still
  // uses up its entry.
  for (size_t i = 0; i < pages.size() && i < plan.pages.size(); ++i) {
    QPDFObjectHandle page = pages[i];
    const PdfPagePlan& p = plan.pages[i];
    if (!page.isDictionary()) continue;
    if (p.transition) {
      QPDFObjectHandle trans = QPDFObjectHandle::newDictionary();
      trans.replaceKey("/Type", name("Trans"));
      trans.replaceKey("/S", name(p.transition->style));
      // The length of the transition effect is shared by the whole plan, while /Dur below, the
      // time a page stays on screen, is set page by page.
      trans.replaceKey("/D", real(plan.transition_seconds));
      if (p.transition->angle) trans.replaceKey("/Di", QPDFObjectHandle::newInteger(*p.transition->angle));
      if (p.transition->dimension) trans.replaceKey("/Dm", name(*p.transition->dimension));
      if (p.transition->motion) trans.replaceKey("/M", name(*p.transition->motion));
      page.replaceKey("/Trans", trans);
    }
    if (p.duration) page.replaceKey("/Dur", real(*p.duration));
  }
  try {
    return write_whole<std::vector<uint8_t>>(pdf, bytes.size());
  } catch (const std::exception& e) {
    return fail(std::string("Failed to write PDF: ") + e.what());
  }
}

}  // namespace ovra
