// Imports every PowerPoint file named on the command line the way the
// import command does after its grant: read the file, convert it, write the
// new deck into a fresh folder with the parts of the source it keeps
// (removed afterwards, outside the time). Prints the total milliseconds,
// how many files gave a deck, how many of those keep their source and the
// process's peak memory.
// Used by import.sh.
//
// With "--write-budget-slide <file>" it writes instead a presentation whose
// one slide holds hand-drawn shapes up to the slide's whole path budget, so
// the benchmark also measures the heaviest outline a slide may carry.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/files.h"
#include "ovra/pptx_import_command.h"
#include "ovra/pptx_reader.h"
#include "ovra/pptx_shape.h"
#include "ovra/zip_write.h"

namespace {

int write_budget_slide(const char* path) {
  const std::string ns = " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                         " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
                         " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
  std::string tree;
  const size_t shapes = ovra::pptx::kMostSlidePathCommands / ovra::pptx::kMostPathCommands;
  for (size_t k = 0; k < shapes; ++k) {
    std::string path = "<a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>";
    for (size_t i = 1; i < ovra::pptx::kMostPathCommands; ++i) {
      path += "<a:lnTo><a:pt x=\"" + std::to_string((i * 37) % 1000) + "\" y=\"" + std::to_string((i * 91) % 1000) + "\"/></a:lnTo>";
    }
    tree += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(k + 2) + "\" name=\"Freeform\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
            "<p:spPr><a:xfrm><a:off x=\"" + std::to_string(k * 1000000) + "\" y=\"0\"/><a:ext cx=\"2000000\" cy=\"2000000\"/>"
            "</a:xfrm><a:custGeom><a:pathLst><a:path w=\"1000\" h=\"1000\">" + path +
            "</a:path></a:pathLst></a:custGeom><a:solidFill><a:srgbClr val=\"4472C4\"/></a:solidFill></p:spPr></p:sp>";
  }
  ovra::ZipWriter zip;
  const bool ok = zip.add("ppt/presentation.xml", "<p:presentation" + ns + "><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/>"
                                            "</p:sldIdLst></p:presentation>") &&
            zip.add("ppt/_rels/presentation.xml.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                    "Id=\"rId2\" Type=\"s\" Target=\"slides/slide1.xml\"/></Relationships>") &&
            zip.add("ppt/slides/slide1.xml", "<p:sld" + ns + "><p:cSld><p:spTree>" + tree + "</p:spTree></p:cSld></p:sld>");
  if (!ok) return 1;
  auto bytes = zip.finish();
  if (!bytes) return 1;
  return ovra::write_whole_file(path, *bytes) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--write-budget-slide") return write_budget_slide(argv[2]);
  const auto start = std::chrono::steady_clock::now();
  int decks = 0, refused = 0, keeping = 0;
  const std::string root = std::filesystem::temp_directory_path() / ("ovra-bench-import-" + std::to_string(::getpid()));
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    auto bytes = ovra::read_whole_file(argv[i]);
    if (!bytes) continue;
    auto deck = ovra::pptx::read_presentation(*bytes);
    if (!deck) {
      ++refused;
      continue;
    }
    const std::string folder = root + "-" + std::to_string(i);
    std::filesystem::create_directories(folder + "/images");
    ovra::DeckStore store;
    store.where = ovra::DeckFolder{folder};
    if (ovra::write_imported_deck(store, *deck, "Bench")) ++decks;
    if (std::filesystem::exists(folder + "/pptx/index.json")) ++keeping;
    folders.push_back(folder);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Removing the decks is the benchmark's own work, not the import's.
  for (const std::string& folder : folders) std::filesystem::remove_all(folder);
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("import_ms %.1f decks %d without_slides %d peak_kib %ld keeping %d\n", ms, decks, refused, usage.ru_maxrss,
              keeping);
  return 0;
}
