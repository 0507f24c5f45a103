/*
 * Derives plain lists from the slide entries, in slide order and without changing them. Some hold
 * the zero-based positions of the slides that match a test, which go stale once slides are added,
 * removed or moved. The others hold one value per slide, so entry i belongs to slide i.
 */
#include "ovra/slide_list.h"

#include "ovra/slide_fingerprints.h"

namespace ovra {

std::vector<uint64_t> hidden_slide_indices(const std::vector<SlideEntry>& slides) {
  std::vector<uint64_t> out;
  for (size_t i = 0; i < slides.size(); ++i) {
    if (slides[i].hidden) out.push_back(i);
  }
  return out;
}

// A slide without an advance keeps an empty entry, so later ones don't shift.
std::vector<std::optional<SlideAdvance>> collect_durations(const std::vector<SlideEntry>& slides) {
  std::vector<std::optional<SlideAdvance>> out;
  out.reserve(slides.size());
  for (const SlideEntry& s : slides) out.push_back(s.advance);
  return out;
}

std::vector<uint64_t> untimed_slide_indices(const std::vector<SlideEntry>& slides) {
  std::vector<uint64_t> out;
  for (size_t i = 0; i < slides.size(); ++i) {
    // The test is for presence, so a cue at 0 seconds counts as timed.
    if (!slides[i].hidden && !slides[i].cue_seconds) out.push_back(i);
  }
  return out;
}

std::vector<std::optional<std::string>> slide_ids(const std::vector<SlideEntry>& slides) {
  std::vector<std::optional<std::string>> out;
  out.reserve(slides.size());
  for (const SlideEntry& s : slides) out.push_back(s.id);
  return out;
}

std::vector<std::string> slide_files(const std::vector<SlideEntry>& slides) {
  std::vector<std::string> out;
  out.reserve(slides.size());
  for (const SlideEntry& s : slides) out.push_back(s.file);
  return out;
}

// These are slide_props fingerprints, so they also change with notes, comments or visibility.
std::vector<std::string> slide_advance_values(const std::vector<SlideEntry>& slides) {
  std::vector<std::string> out;
  out.reserve(slides.size());
  for (const SlideEntry& s : slides) out.push_back(slide_props(s));
  return out;
}

// Drops by place, not by value: {2,0,1} without position 1 is {2,1}. A position past the end gives
// a full copy.
std::vector<uint64_t> values_except_at(const std::vector<uint64_t>& order, size_t position) {
  std::vector<uint64_t> out;
  out.reserve(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    if (i != position) out.push_back(order[i]);
  }
  return out;
}

}  // namespace ovra
