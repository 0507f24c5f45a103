// The host's passes over a PowerPoint export as the page hands it over: a
// generated presentation of 100 slides, each with a title, a slide number
// box and a picture of 500 KB that does not compress (50 MB in all).
//
//   pptx_passes make DIR          writes DIR/export.pptx and its parts, unpacked, under DIR/parts
//   pptx_passes transitions DIR   adds a transition, an advance time and the fields to every slide
//   pptx_passes comments DIR      adds a thread of a comment and two replies to every slide
//
// A pass prints "{ms} ms {pass}, {in} bytes in, {out} bytes out, peak {KiB} KiB";
// pptx-passes.sh times `zip` packing the unpacked parts beside it.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ovra/files.h"
#include "ovra/pptx_features/comments_write.h"
#include "ovra/pptx_features/transitions_write.h"
#include "ovra/zip_write.h"

namespace {

using Parts = std::map<std::string, std::string>;

// slide_xml also writes the slide count as the literal "of 100", so a change here has to be made
// there too.
constexpr size_t kSlides = 100;
// A multiple of eight, so the loop in picture_bytes, which writes whole 64-bit words, fills the
// picture exactly: 62,500 words and no zero tail.
constexpr size_t kPicture = 500 * 1000;
const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Built from kR, so it has to stay below it: globals in one source file are initialised in the
// order they are written.
const std::string kNs = " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"" + kR +
                        "\" xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
// The transitions pass picks from this list with i % 5, so the divisor has to follow the list's
// length.
const char* const kTransitions[] = {"fade", "push-left", "split-v", "none", "wipe-up"};

// Bytes that do not compress, as a picture's do not.
std::string picture_bytes(uint64_t seed) {
  // The generator's sequence is fixed by the standard, so a seed gives the same picture on every
  // run and pass timings can be compared.
  std::mt19937_64 rng(seed);
  std::string out(kPicture, '\0');
  for (size_t i = 0; i + 8 <= out.size(); i += 8) {
    uint64_t v = rng();
    // Shifting takes the low byte first whatever the machine's byte order.
    for (int b = 0; b < 8; ++b) out[i + b] = static_cast<char>(v >> (8 * b));
  }
  // The PNG signature overwrites eight random bytes rather than being inserted, so the size stays
  // kPicture; what follows it is still noise, not a decodable image.
  out.replace(0, 8, "\x89PNG\r\n\x1A\n");
  return out;
}

// The arguments go into the XML unescaped, so callers must pass text without markup characters.
std::string box(const std::string& id, const std::string& name, const std::string& words) {
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + id + "\" name=\"" + name +
         "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:rPr lang=\"en-US\"/><a:t>" +
         words + "</a:t></a:r></a:p></p:txBody></p:sp>";
}

// Takes a zero-based index and shows it one-based. Shape ids 1 to 4 are distinct within the slide,
// and the picture's rId2 relies on the image being second in the list export_parts gives to rels
// for this slide.
std::string slide_xml(size_t i) {
  const std::string n = std::to_string(i + 1);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:sld" + kNs +
         "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" +
         box("2", "Title 1", "Slide " + n + " of the review") + box("3", "OvraDeck slide number", n + " of 100") +
         "<p:pic><p:nvPicPr><p:cNvPr id=\"4\" name=\"Picture 3\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
         "<a:blip r:embed=\"rId2\"/></p:blipFill><p:spPr/></p:pic></p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/>"
         "</p:clrMapOvr></p:sld>";
}

// Ids come from position alone: the first entry is rId1, the second rId2. Reordering a caller's
// list therefore breaks the references written elsewhere by number.
std::string rels(const std::vector<std::pair<std::string, std::string>>& list) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  int k = 0;
  for (const auto& [type, target] : list) {
    out += "<Relationship Id=\"rId" + std::to_string(++k) + "\" Type=\"" + kR + "/" + type + "\" Target=\"" + target +
           "\"/>";
  }
  return out + "</Relationships>";
}

Parts export_parts() {
  Parts p;
  std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
      "ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/><Override "
      "PartName=\"/ppt/presentation.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>";
  // The theme goes in first and takes rId1, which is why slide relationships start at rId2.
  std::vector<std::pair<std::string, std::string>> pres = {{"theme", "theme/theme1.xml"}};
  std::string ids;
  for (size_t i = 1; i <= kSlides; ++i) {
    const std::string n = std::to_string(i);
    types += "<Override PartName=\"/ppt/slides/slide" + n +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>";
    pres.push_back({"slide", "slides/slide" + n + ".xml"});
    // Slide 1 gets id 256, the lowest the format allows, and rId2; slide 100 gets id 355 and
    // rId101.
    ids += "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"rId" + std::to_string(i + 1) + "\"/>";
  }
  p["[Content_Types].xml"] = types + "</Types>";
  p["_rels/.rels"] = rels({{"officeDocument", "ppt/presentation.xml"}});
  p["ppt/presentation.xml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:presentation" + kNs +
                              "><p:sldIdLst>" + ids + "</p:sldIdLst></p:presentation>";
  p["ppt/_rels/presentation.xml.rels"] = rels(pres);
  p["ppt/theme/theme1.xml"] = "<a:theme" + kNs + " name=\"Bench\"/>";
  for (size_t i = 0; i < kSlides; ++i) {
    const std::string n = std::to_string(i + 1);
    p["ppt/slides/slide" + n + ".xml"] = slide_xml(i);
    // The layout comes first so that the image becomes rId2, the id slide_xml embeds.
    p["ppt/slides/_rels/slide" + n + ".xml.rels"] =
        rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"}, {"image", "../media/image" + n + ".png"}});
    p["ppt/media/image" + n + ".png"] = picture_bytes(i);
  }
  return p;
}

// Packs and unpacks the same parts in one loop, so both forms hold identical bytes. The map's
// sorted order puts [Content_Types].xml first in the package, since '[' sorts before '_' and 'p'.
// The result is the process's exit code.
int make(const std::string& dir) {
  const Parts parts = export_parts();
  ovra::ZipWriter zip;
  for (const auto& [name, bytes] : parts) {
    if (!zip.add(name, bytes)) return 1;
    const std::filesystem::path file = std::filesystem::path(dir) / "parts" / name;
    // Part names contain slashes, such as ppt/slides/_rels, so the folders must exist before the
    // write.
    std::filesystem::create_directories(file.parent_path());
    if (!ovra::write_whole_file(file.string(), bytes)) return 1;
  }
  auto bytes = zip.finish();
  return bytes && ovra::write_whole_file(dir + "/export.pptx", *bytes) ? 0 : 1;
}

// One list per slide, in slide order. The replies name the first comment's id as their last field,
// where that comment has none; slide 0 holds c0, c0a and c0b. The letter suffix keeps ids distinct
// across slides.
ovra::pptx::CommentLists threads() {
  ovra::pptx::CommentLists lists(kSlides);
  for (size_t i = 0; i < kSlides; ++i) {
    const std::string root = "c" + std::to_string(i);
    // The text is plain, with raw angle brackets and an ampersand, and the time carries an offset
    // where the replies use Z.
    lists[i].push_back({root, "Ann Lee", "Is slide " + std::to_string(i + 1) + " <final> & checked?",
                        "2026-03-01T10:00:00+02:00", i % 2 == 0, std::nullopt});
    lists[i].push_back({root + "a", "Bo Chen", "Not yet.", "2026-03-01T11:00:00Z", false, root});
    lists[i].push_back({root + "b", "Ann Lee", "Now it is.", "2026-03-02T09:30:00Z", false, root});
  }
  return lists;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pptx_passes make|transitions|comments DIR\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string dir = argv[2];
  if (mode == "make") return make(dir);
  auto bytes = ovra::read_whole_file(dir + "/export.pptx");
  if (!bytes) return 1;
  // Refers into bytes, which must therefore outlive the pass.
  const std::string& package = *bytes;

  // Starts as a failure, so an unknown mode matches neither branch below and ends in the error
  // exit.
  ovra::Result<std::string> out = ovra::fail("no such pass");
  // Started after the package is read, so disk time is left out; building the pass's own arguments
  // is counted.
  const auto start = std::chrono::steady_clock::now();
  if (mode == "transitions") {
    std::vector<std::optional<std::string>> transitions;
    std::vector<std::optional<uint32_t>> advance;
    for (size_t i = 0; i < kSlides; ++i) {
      transitions.emplace_back(kTransitions[i % 5]);
      // Gives each slide its own value, 4000 to 4099.
      advance.emplace_back(static_cast<uint32_t>(4000 + i));
    }
    out = ovra::pptx::write_pptx_transitions(package, transitions, advance);
  } else if (mode == "comments") {
    out = ovra::pptx::write_pptx_comments(package, threads());
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  // The peak covers the whole process so far, including the input package held in memory. Linux
  // reports it in KiB, as the printed line says.
  getrusage(RUSAGE_SELF, &usage);
  if (!out) {
    std::fprintf(stderr, "pptx_passes: %s\n", out.error().c_str());
    return 1;
  }
  std::printf("%.1f ms %s, %zu bytes in, %zu bytes out, peak %ld KiB\n", ms, mode.c_str(), package.size(), out->size(),
              usage.ru_maxrss);
  return 0;
}
