/*
 * Stores the parts kept from an imported PowerPoint file in a new deck under "pptx/", then writes
 * the index that relates them to the deck's slides. The slide files must already be in the store
 * and listed in the manifest, since they are read back here to feed the index.
 */
#include "ovra/pptx_source_store.h"

#include "ovra/deck_files.h"
#include "ovra/pptx_keep/build_index.h"
#include "ovra/slide_fingerprints.h"
#include "ovra/utf8.h"

namespace ovra {

Status store_pptx_source(DeckStore& store, const pptx::ImportedDeck& deck, const Manifest& manifest) {
  pptx::ImportKeep keep;
  for (const pptx::DeckFile& part : deck.kept_parts) {
    keep.part_names.push_back(part.name);
    const std::string name = "pptx/" + part.name;
    // The name went into part_names before this test, so the index builder hears of the part
    // although no file is written.
    if (!validate_file_name(name)) continue;
    if (Status s = write_in_new_deck(store, name, part.bytes); !s) return s;
  }
  std::vector<pptx::SlideText> slides;
  std::vector<std::string> props;
  for (const SlideEntry& e : manifest.slides) {
    auto bytes = resolve_in_deck(store, e.file);
    if (!bytes) return bytes.failure();
    slides.push_back({e.file, utf8_lossy(*bytes)});
    props.push_back(slide_props(e));
  }
  keep.id = deck.import_id;
  keep.slides = deck.kept_slides;
  keep.media = deck.kept_media;
  keep.refused = deck.refused;
  pptx::Index index = pptx::build_index(std::move(keep), slides, props, deck_fields_json(manifest));
  const std::string clock = deck_show_settings(manifest);
  for (size_t i = 0; i < manifest.slides.size() && i < index.slides.size(); ++i) {
    index.slides[i].show_props = slide_show_props(manifest.slides[i], clock);
  }
  return write_in_new_deck(store, pptx::kIndexFile, pptx::serialize_index(index));
}

}  // namespace ovra
