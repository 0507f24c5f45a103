// Imports every PowerPoint file named on the command line the way the
// import command does after its grant: read the file, convert it, write the
// new deck into a fresh folder (removed afterwards). Prints the total
// milliseconds and how many files gave a deck. Used by import.sh.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ovra/files.h"
#include "ovra/pptx_import_command.h"
#include "ovra/pptx_reader.h"

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  int decks = 0, refused = 0;
  const std::string root = std::filesystem::temp_directory_path() / ("ovra-bench-import-" + std::to_string(::getpid()));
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
    std::filesystem::remove_all(folder);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("import_ms %.1f decks %d without_slides %d\n", ms, decks, refused);
  return 0;
}
