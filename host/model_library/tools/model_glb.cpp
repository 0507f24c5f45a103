// ovra-model-glb FOLDER: writes {id}.glb for every library model into FOLDER.
#include <cstdio>
#include <fstream>
#include <string>

#include "ovra/model_library.h"

// Takes the library's models one after another and stops with exit code 1 at the first that yields
// no data or whose write reports failure; files written before it stay in the folder.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ovra-model-glb FOLDER\n");
    return 2;
  }
  for (const ovra::ModelEntry& entry : ovra::library_model_entries()) {
    auto glb = ovra::build_model_glb(entry.id);
    const std::string path = std::string(argv[1]) + "/" + entry.id + ".glb";
    std::ofstream out(path, std::ios::binary);
    if (!glb || !(out << *glb)) {
      std::fprintf(stderr, "ovra-model-glb: could not write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
