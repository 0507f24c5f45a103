// Reads one XML file through the pull reader, every event and every
// attribute walked, and prints the milliseconds of the walk alone, the
// events and attributes seen, and the peak memory. Used by xml_read.sh
// beside "unzip -p" of the same part; also writes a generated slide part
// of a given size with --make.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ovra/files.h"
#include "ovra/xml/attributes.h"
#include "ovra/xml/reader.h"

namespace {

// A slide part much like PowerPoint's: shape after shape with properties,
// text runs and entity references, until it holds `bytes` bytes.
std::string slide_part(size_t bytes) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>";
  for (size_t id = 2; out.size() < bytes; ++id) {
    const std::string n = std::to_string(id);
    out += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + n + "\" name=\"TextBox " + n +
           "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"838200\" y=\"" + n +
           "00\"/><a:ext cx=\"10515600\" cy=\"1325563\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/>"
           "</a:prstGeom></p:spPr><p:txBody><a:bodyPr wrap=\"square\" rtlCol=\"0\"><a:spAutoFit/></a:bodyPr>"
           "<a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\" sz=\"2400\" b=\"1\" dirty=\"0\"/><a:t>Shape " + n +
           " holds a line of text &amp; a reference</a:t></a:r></a:p></p:txBody></p:sp>";
  }
  return out + "</p:spTree></p:cSld></p:sld>";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--make") {
    auto written = ovra::write_whole_file(argv[3], slide_part(std::strtoull(argv[2], nullptr, 10)));
    if (!written) {
      std::fprintf(stderr, "%s\n", written.error().c_str());
      return 1;
    }
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: xml_walk <file> | xml_walk --make <bytes> <file>\n");
    return 2;
  }
  auto text = ovra::read_whole_file(argv[1]);
  if (!text) {
    std::fprintf(stderr, "%s\n", text.error().c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  ovra::xml::Reader reader(*text);
  ovra::xml::Event e;
  size_t events = 0, attributes = 0;
  while (reader.next(e) && e.kind != ovra::xml::Kind::end) {
    ++events;
    if (e.is_tag()) {
      ovra::xml::Attributes walk(*text, e);
      ovra::xml::Attribute a;
      while (walk.next(a)) ++attributes;
    }
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (reader.failed()) {
    std::fprintf(stderr, "%s\n", reader.error().text().c_str());
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("walk_ms %.1f events %zu attributes %zu peak_kib %ld\n", ms, events, attributes, usage.ru_maxrss);
  return 0;
}
