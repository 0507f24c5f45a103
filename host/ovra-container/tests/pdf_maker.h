// Small PDFs made in the test with the PDF library, and what the tests read
// back out of a written one.
#pragma once

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ovra::testing {

struct PdfShape {
  int pages = 1;
  std::string page_mode{};  // the catalog's PageMode, as a name; empty: none
  bool old_info = false;                 // an Info object with Title, Author and CreationDate
  bool old_metadata = false;             // the catalog names a metadata stream
  size_t picture_bytes = 0;              // a picture stream of this size on every page
};

inline std::string make_pdf(const PdfShape& shape) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper doc(pdf);
  for (int i = 0; i < shape.pages; ++i) {
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 960 540] /Resources << >> >>");
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "q Q\n"));
    if (shape.picture_bytes) {
      std::string data(shape.picture_bytes, '\0');
      for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<char>((k * 2654435761u + static_cast<size_t>(i)) >> 13);
      QPDFObjectHandle picture = QPDFObjectHandle::newStream(&pdf, data);
      picture.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      picture.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
      picture.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));
      QPDFObjectHandle pictures = QPDFObjectHandle::newDictionary();
      pictures.replaceKey("/Im0", picture);
      page.getKey("/Resources").replaceKey("/XObject", pictures);
    }
    doc.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
  }
  QPDFObjectHandle root = pdf.getRoot();
  if (!shape.page_mode.empty()) root.replaceKey("/PageMode", QPDFObjectHandle::newName("/" + shape.page_mode));
  if (shape.old_info) {
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Title (Old title) /Author (Old author) /CreationDate (D:20000101000000Z) /Keywords (kept) >>")));
  }
  if (shape.old_metadata) {
    QPDFObjectHandle old = QPDFObjectHandle::newStream(&pdf, "<old/>");
    old.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    root.replaceKey("/Metadata", old);
  }
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.setStaticID(true);
  writer.write();
  std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
}

// A written PDF loaded again for reading.
struct ReadPdf {
  std::shared_ptr<QPDF> pdf = std::make_shared<QPDF>();
  explicit ReadPdf(const std::string& bytes) : bytes_(bytes) {
    pdf->processMemoryFile("written", bytes_.data(), bytes_.size());
  }
  QPDFObjectHandle info() { return pdf->getTrailer().getKey("/Info"); }
  QPDFObjectHandle root() { return pdf->getRoot(); }
  std::vector<QPDFObjectHandle> pages() { return pdf->getAllPages(); }

 private:
  std::string bytes_;
};

// What `qpdf --check` says of the file: its exit status 0 and no warning.
inline bool qpdf_checks(const std::string& bytes, const std::string& scratch_path) {
  FILE* f = std::fopen(scratch_path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  const std::string command = "qpdf --check '" + scratch_path + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace ovra::testing
