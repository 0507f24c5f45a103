// Imports each PowerPoint file named after the output folder the way the
// import command does after its grant, and leaves the new deck in a folder
// of its own named after the file (its stem), for pptx-looks to render.
// Prints one line per file: its stem and "ok" or the import's sentence.
#include <cstdio>
#include <filesystem>
#include <string>

#include "ovra/files.h"
#include "ovra/pptx_import_command.h"
#include "ovra/pptx_reader.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pptx_decks <output folder> <file.pptx>...\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string stem = std::filesystem::path(argv[i]).stem().string();
    auto bytes = ovra::read_whole_file(argv[i]);
    if (!bytes) {
      std::printf("%s unreadable\n", stem.c_str());
      continue;
    }
    auto deck = ovra::pptx::read_presentation(*bytes);
    if (!deck) {
      std::printf("%s %s\n", stem.c_str(), deck.error().c_str());
      continue;
    }
    const std::filesystem::path folder = out / stem;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "images");
    ovra::DeckStore store;
    store.where = ovra::DeckFolder{folder.string()};
    auto written = ovra::write_imported_deck(store, *deck, stem);
    std::printf("%s %s\n", stem.c_str(), written ? "ok" : written.error().c_str());
  }
  return 0;
}
