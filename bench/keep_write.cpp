// The merge of a PowerPoint export with a deck's stored source, on a
// generated presentation of 100 slides with a picture each (50 MB of
// pictures in all): a third of the slides untouched (written whole), a
// third with a text edited (spliced) and a third new.
//
//   keep_write make DIR   writes DIR/stored.pptx and DIR/export.pptx
//   keep_write run DIR    merges them once and prints
//       "{ms} ms merge, stored {S} export {E} output {O} bytes unpacked, peak {KiB} KiB, {whole} {spliced} {new}"
//
// Used by keep-write.sh, which times "unzip -p" of both files beside it.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/files.h"
#include "ovra/pptx_keep/package.h"
#include "ovra/pptx_keep/slide_html.h"
#include "ovra/pptx_keep_write/keep_writer.h"
#include "ovra/zip_write.h"

namespace {

using namespace ovra::pptx;

// Both packages, the index and the inputs loop over this count, and run rebuilds the last two by
// itself. After changing it, make the folder again, or the index will describe slides the stored
// file lacks.
constexpr size_t kSlides = 100;
constexpr size_t kPicture = 500 * 1000;  // 100 of them: 50 MB
// Goes into the data-pptx values, the marks in the export and the members of the index. These must
// agree, so files made under another value no longer match what run builds.
const std::string kDeck = "benchdeck0";
// Must stay above kNs, which is built from it at start-up: within one file such strings are
// initialised in the order they are written.
const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kNs = " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"" + kR +
                        "\" xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

enum class Way { whole, spliced, fresh };
// The remainder of the zero-based slide number picks the way, so the kinds alternate through the
// deck: 0 is whole, 1 spliced, 2 fresh, 3 whole again. Over 100 slides that gives 34 whole, 33
// spliced and 33 fresh.
Way way_of(size_t i) { return i % 3 == 0 ? Way::whole : i % 3 == 1 ? Way::spliced : Way::fresh; }

std::string type(const std::string& last) { return kR + "/" + last; }

// Bytes that do not compress, as a picture's do not.
std::string picture_bytes(uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::string out(kPicture, '\0');
  // Fills eight bytes a turn and would leave a shorter tail as zeros; 500000 divides by 8, so
  // 62500 turns fill it all.
  for (size_t i = 0; i + 8 <= out.size(); i += 8) {
    uint64_t v = rng();
    // Shifting the lowest byte out first, instead of copying the word, gives the same file on
    // machines of either byte order.
    for (int b = 0; b < 8; ++b) out[i + b] = static_cast<char>(v >> (8 * b));
  }
  // Overwrites eight bytes with eight, so the size stays kPicture. Just the signature is that of a
  // PNG; what follows is noise and can't be decoded as a picture.
  out.replace(0, 8, "\x89PNG\r\n\x1A\n");
  return out;
}

// The HTML and the slide XML both take their words from here, so a spliced slide carries the same
// edit in both: for slide 1 of the count from zero, "Slide 2 says something new".
std::string text(size_t slide, bool edited) {
  return "Slide " + std::to_string(slide + 1) + (edited ? " says something new" : " says what it said");
}

// The arguments are pasted in without XML escaping, so callers must pass text free of markup
// characters.
std::string shape(const std::string& id, const std::string& name, const std::string& words) {
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + id + "\" name=\"" + name +
         "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"457200\" y=\"457200\"/><a:ext cx=\"8229600\" "
         "cy=\"1143000\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:p><a:r><a:t>" +
         words + "</a:t></a:r></a:p></p:txBody></p:sp>";
}

std::string pic(const std::string& id, const std::string& name) {
  // The picture is always rId2, so the relationships of a slide that uses this must give its image
  // that id, as both builders below do.
  return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + id + "\" name=\"" + name +
         "\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"rId2\"/></p:blipFill><p:spPr><a:xfrm>"
         "<a:off x=\"457200\" y=\"2000000\"/><a:ext cx=\"4000000\" cy=\"3000000\"/></a:xfrm></p:spPr></p:pic>";
}

std::string slide_xml(const std::string& tree) {
  // The root group takes shape id 1, which is why the slides' own shapes are numbered from 2.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:sld" + kNs +
         "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
         "<p:grpSpPr/>" +
         tree + "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
}

// Ties an exported shape to its HTML element: between the delimiters, mark(0, 2) holds
// benchdeck0/1/2#0, whose part before the # is the data-pptx value html() gives the heading of the
// same slide.
std::string mark(size_t slide, int shape) {
  return "\xEE\x80\x86" + kDeck + "/" + std::to_string(slide + 1) + "/" + std::to_string(shape) + "#0\xEE\x80\x87";
}

// Serves both sides of the comparison: the index takes the unedited form, the inputs the edited
// one for spliced slides. The two forms differ in the heading's words alone, so a whole slide's
// page is byte for byte the one indexed.
std::string html(size_t slide, bool edited) {
  const std::string n = std::to_string(slide + 1);
  return "<!DOCTYPE html><html><head></head><body><section class=\"slide\"><h1 data-pptx=\"" + kDeck + "/" + n +
         "/2\">" + text(slide, edited) + "</h1><img data-pptx=\"" + kDeck + "/" + n + "/3\" src=\"images/p" + n +
         ".png\"></section></body></html>";
}

std::string presentation(size_t slides, const std::string& first_rel) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:presentation" + kNs +
                    "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rIdM\"/></p:sldMasterIdLst><p:sldIdLst>";
  for (size_t i = 0; i < slides; ++i) {
    // Slide ids start at 256, the lowest the format allows. The relationship id is first_rel and a
    // number from 1, which must match the ids frame() writes: "rIdS" gives rIdS1 to rIdS100.
    out += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"" + first_rel + std::to_string(i + 1) + "\"/>";
  }
  return out + "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>"
               "</p:presentation>";
}

// The parts every package of the two has: content types, package and
// presentation relationships, a master, two layouts and a theme.
PartMap frame(const std::string& who, size_t slides) {
  PartMap p;
  std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
      "ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Override PartName=\"/ppt/presentation.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>";
  // Slides need an entry each, as the default for xml names a general type; the pictures are
  // covered by the default for png.
  for (size_t i = 1; i <= slides; ++i) {
    types += "<Override PartName=\"/ppt/slides/slide" + std::to_string(i) +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>";
  }
  p["[Content_Types].xml"] = types + "</Types>";
  p["_rels/.rels"] = write_rels({{"rId1", type("officeDocument"), "ppt/presentation.xml", false},
                                 {"rId2", type("extended-properties"), "docProps/app.xml", false}});
  // The caller's word is written into the properties, master, layouts and theme, so these parts
  // have the same names in both packages but different bytes, and a result shows which package
  // each came from.
  p["docProps/app.xml"] = "<Properties>" + who + "</Properties>";
  std::vector<PartRel> pres = {{"rIdM", type("slideMaster"), "slideMasters/slideMaster1.xml", false},
                               {"rIdT", type("theme"), "theme/theme1.xml", false}};
  for (size_t i = 1; i <= slides; ++i) {
    pres.push_back({"rIdS" + std::to_string(i), type("slide"), "slides/slide" + std::to_string(i) + ".xml", false});
  }
  p["ppt/_rels/presentation.xml.rels"] = write_rels(pres);
  p["ppt/presentation.xml"] = presentation(slides, "rIdS");
  p["ppt/slideMasters/slideMaster1.xml"] = "<p:sldMaster" + kNs + ">" + who + "</p:sldMaster>";
  p["ppt/slideMasters/_rels/slideMaster1.xml.rels"] =
      write_rels({{"rId1", type("slideLayout"), "../slideLayouts/slideLayout1.xml", false},
                  {"rId2", type("slideLayout"), "../slideLayouts/slideLayout2.xml", false},
                  {"rId3", type("theme"), "../theme/theme1.xml", false}});
  // Slides in both packages use layout 1; layout 2 is reached through the master alone.
  for (int i = 1; i <= 2; ++i) {
    p["ppt/slideLayouts/slideLayout" + std::to_string(i) + ".xml"] =
        "<p:sldLayout" + kNs + " type=\"" + (i == 1 ? "title" : "blank") + "\">" + who + "</p:sldLayout>";
    p["ppt/slideLayouts/_rels/slideLayout" + std::to_string(i) + ".xml.rels"] =
        write_rels({{"rId1", type("slideMaster"), "../slideMasters/slideMaster1.xml", false}});
  }
  p["ppt/theme/theme1.xml"] = "<a:theme" + kNs + ">" + who + "</a:theme>";
  return p;
}

PartMap stored_parts() {
  PartMap p = frame("stored", kSlides);
  for (size_t i = 0; i < kSlides; ++i) {
    const std::string n = std::to_string(i + 1);
    p["ppt/slides/slide" + n + ".xml"] = slide_xml(shape("2", "Title 1", text(i, false)) + pic("3", "Picture 2"));
    // rId2 is the id pic() embeds, so the two have to change together.
    p["ppt/slides/_rels/slide" + n + ".xml.rels"] =
        write_rels({{"rId1", type("slideLayout"), "../slideLayouts/slideLayout1.xml", false},
                    {"rId2", type("image"), "../media/image" + n + ".png", false}});
    p["ppt/media/image" + n + ".png"] = picture_bytes(i);
  }
  return p;
}

// As the page builds it: every slide with its shapes marked, pictures of
// its own.
PartMap export_parts() {
  PartMap p = frame("export", kSlides);
  for (size_t i = 0; i < kSlides; ++i) {
    const std::string n = std::to_string(i + 1);
    const Way way = way_of(i);
    // A fresh slide has no marks, so nothing in its XML points back to a stored shape. The others
    // are marked 2 and 3, the ids of the stored title and picture, and a spliced one also has the
    // edited words.
    std::string tree = way == Way::fresh ? shape("2", "Text 1", "A new slide " + n) + pic("3", "Image 2")
                                         : shape("2", "Text 1" + mark(i, 2), text(i, way == Way::spliced)) +
                                               pic("3", "Image 2" + mark(i, 3));
    p["ppt/slides/slide" + n + ".xml"] = slide_xml(tree);
    // The hyphen keeps the export's pictures apart from the stored ones by name: image-1.png
    // beside image1.png. The slide parts, by contrast, have the same names in both packages.
    p["ppt/slides/_rels/slide" + n + ".xml.rels"] =
        write_rels({{"rId1", type("slideLayout"), "../slideLayouts/slideLayout1.xml", false},
                    {"rId2", type("image"), "../media/image-" + n + ".png", false}});
    // Stored pictures use seeds 0 to 99 and these 1000 to 1099, so no exported picture repeats a
    // stored one's bytes.
    p["ppt/media/image-" + n + ".png"] = picture_bytes(1000 + i);
  }
  return p;
}

// Builds the record of the deck as first imported from the same helpers as the files, without
// reading them, so it describes the unedited text of all the slides.
Index index() {
  Index idx;
  idx.deck = kDeck;
  idx.fields = "null";
  for (size_t i = 0; i < kSlides; ++i) {
    const std::string n = std::to_string(i + 1);
    KeptSlide k;
    k.part = "ppt/slides/slide" + n + ".xml";
    k.file = "slide-" + n + ".html";
    // These are the shape ids stored_parts() gives the title and the picture; the members below
    // tie each to the data-pptx value of its element in the HTML.
    k.drawn = {"2", "3"};
    k.members = {{"2", {kDeck + "/" + n + "/2"}}, {"3", {kDeck + "/" + n + "/3"}}};
    const std::string h = html(i, false);
    k.body = slide_body_text(h);
    k.props = "props";
    // One map serves the whole deck, so ids must differ between slides; those in the HTML do, as
    // they contain the slide number.
    for (const auto& [id, print] : shapes_by_pptx_id(h)) idx.shapes[id] = print;
    idx.slides.push_back(std::move(k));
  }
  return idx;
}

std::vector<SlideInput> inputs() {
  std::vector<SlideInput> out;
  for (size_t i = 0; i < kSlides; ++i) {
    const Way way = way_of(i);
    // A fresh slide gets a file name the index doesn't have: for i = 2 it is new-2.html, where the
    // index lists slide-3.html.
    const std::string file = way == Way::fresh ? "new-" + std::to_string(i) + ".html" : "slide-" + std::to_string(i + 1) + ".html";
    // The same "props" stands in the index, so a slide's properties never count as a change and
    // the text alone sets spliced slides apart.
    out.push_back({file, html(i, way == Way::spliced), "props", ""});
  }
  return out;
}

bool write_zip(const std::string& path, const PartMap& parts) {
  ovra::ZipWriter zip;
  for (const auto& [name, bytes] : parts) {
    if (!zip.add(name, bytes)) return false;
  }
  auto bytes = zip.finish();
  return bytes && ovra::write_whole_file(path, *bytes);
}

// Counts the contents without names or zip overhead, which is also what "unzip -p" writes out.
size_t unpacked(const PartMap& parts) {
  size_t n = 0;
  for (const auto& [name, bytes] : parts) n += bytes.size();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: keep_write make|run DIR\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string dir = argv[2];
  if (mode == "make") {
    return write_zip(dir + "/stored.pptx", stored_parts()) && write_zip(dir + "/export.pptx", export_parts()) ? 0 : 1;
  }
  // The stored parts as the command reads them from the deck, the export
  // as the page sends it; only the merge is timed.
  PartMap stored;
  {
    auto bytes = ovra::read_whole_file(dir + "/stored.pptx");
    if (!bytes) return 1;
    auto package = open_pptx_package(*bytes);
    if (!package) return 1;
    // Moving the parts out lets the packed bytes and the rest of the package be freed at the end
    // of this block, before the merge starts.
    stored = std::move(package->parts);
  }
  auto exported = ovra::read_whole_file(dir + "/export.pptx");
  if (!exported) return 1;
  // Has to be measured before the merge, which takes the stored parts over by move.
  const size_t stored_size = unpacked(stored);
  const size_t export_size = unpacked(open_pptx_package(*exported)->parts);
  const Index idx = index();
  const std::vector<SlideInput> in = inputs();

  const auto start = std::chrono::steady_clock::now();
  // The stored parts go in unpacked and the export still packed, so the time covers the work on
  // the export's zip. The last argument equals the fields of the index, so these don't differ
  // either.
  auto result = write_kept_pptx(*exported, idx, std::move(stored), in, "null");
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  // Read before the output is unpacked for counting, which would raise the peak. It is still the
  // peak of the whole process, so loading and unpacking both files before the merge is included.
  getrusage(RUSAGE_SELF, &usage);
  if (!result) {
    std::fprintf(stderr, "keep_write: %s\n", result.error().c_str());
    return 1;
  }
  const size_t output_size = unpacked(open_pptx_package(result->data)->parts);
  // The inputs are laid out for 34 whole, 33 spliced and 33 new; other counts mean the merge
  // treated some slides differently and the time isn't comparable.
  std::printf("%.1f ms merge, stored %zu export %zu output %zu bytes unpacked, peak %ld KiB, %llu %llu %llu\n", ms,
              stored_size, export_size, output_size, usage.ru_maxrss,
              static_cast<unsigned long long>(result->report.whole),
              static_cast<unsigned long long>(result->report.spliced),
              static_cast<unsigned long long>(result->report.fresh));
  return 0;
}
