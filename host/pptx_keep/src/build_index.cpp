/*
 * Joins what the import read with the slides as written, by position, and fingerprints each
 * slide's HTML through the slide_html functions. It takes the import record by value and moves its
 * lists out, so each can be used only once.
 */
#include "ovra/pptx_keep/build_index.h"

#include "ovra/pptx_keep/slide_html.h"

namespace ovra::pptx {

Index build_index(ImportKeep keep, const std::vector<SlideText>& slides, const std::vector<std::string>& props,
                  std::string fields) {
  Index index;
  index.version = 1;
  index.deck = std::move(keep.id);
  for (const SlideText& s : slides) {
    for (auto& [id, fingerprint] : shapes_by_pptx_id(s.html)) index.shapes.try_emplace(std::move(id), std::move(fingerprint));
  }
  index.slides = std::move(keep.slides);
  // The shorter list ends the pairing: with three records and two slides, the third keeps what the
  // reader gave it.
  for (size_t i = 0; i < index.slides.size() && i < slides.size(); ++i) {
    index.slides[i].file = slides[i].file;
    index.slides[i].body = slide_body_text(slides[i].html);
    index.slides[i].anims = slide_anims_text(slides[i].html);
  }
  for (size_t i = 0; i < index.slides.size() && i < props.size(); ++i) index.slides[i].props = props[i];
  index.media = std::move(keep.media);
  index.fields = std::move(fields);
  index.refused = std::move(keep.refused);
  index.parts = std::move(keep.part_names);
  return index;
}

}  // namespace ovra::pptx
