// The index an import writes beside the stored parts: the reader's records
// of each slide completed with the deck's files and fingerprints.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ovra/pptx_keep/index.h"

namespace ovra::pptx {

// What the reader hands over.
struct ImportKeep {
  std::string id;
  std::vector<std::string> part_names;  // the stored parts, ascending
  std::vector<KeptSlide> slides;        // part, drawn, members, furniture
  std::map<std::string, std::string> media;
  std::vector<std::string> refused;
};

struct SlideText {
  std::string file;
  std::string html;
};

// The index with every `show_props` still empty. Slides and records are
// paired by position; a record past the last slide keeps its fingerprints
// empty. A data-pptx value seen twice keeps its first fingerprint.
Index build_index(ImportKeep keep, const std::vector<SlideText>& slides, const std::vector<std::string>& props,
                  std::string fields);

}  // namespace ovra::pptx
