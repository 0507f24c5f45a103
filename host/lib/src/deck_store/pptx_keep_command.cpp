#include "ovra/pptx_keep_command.h"

#include "ovra/deck_files.h"
#include "ovra/pptx_keep/index.h"
#include "ovra/pptx_keep/keep_report.h"
#include "ovra/pptx_keep/safety_scan.h"
#include "ovra/pptx_keep_write/keep_writer.h"
#include "ovra/pptx_keep_write/shape_marks.h"
#include "ovra/slide_fingerprints.h"

namespace ovra {
namespace {

constexpr std::string_view kKeepsNoOriginal = "the deck keeps no original";

std::string_view as_text(const Bytes& data) { return {reinterpret_cast<const char*>(data.data()), data.size()}; }

JsonText answer(std::string data, pptx::KeepReport report) {
  return {pptx::keep_result_json(pptx::KeepResult{std::move(data), std::move(report)})};
}

// The page's file written without the stored source: re-packed without its
// marks, with the reason.
Result<JsonText> fall_back(const Bytes& data, size_t slides, const std::string& reason) {
  warn("pptx original not used: " + reason);
  auto stripped = pptx::strip_pptx_marks(as_text(data));
  if (!stripped) return stripped.failure();
  return answer(std::move(*stripped), pptx::not_used_report(reason, slides));
}

// Without a stored source the page's file goes back as it came, unless a
// slide of it holds a mark (the page marked it while the deck still kept
// its source): then without the marks.
std::string unkept(const Bytes& data) {
  auto package = pptx::open_pptx_package(as_text(data));
  if (package && pptx::slide_parts_marked(*package)) {
    if (auto stripped = pptx::strip_pptx_marks(std::move(*package))) return std::move(*stripped);
  }
  return std::string(as_text(data));
}

}  // namespace

Result<JsonText> keep_pptx_source_reading(AppStateLock& state, const Bytes& data, const std::vector<uint64_t>& slides,
                                          const DeckFileReader& read) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  AppState& s = **guard;
  if (s.store.none() || !s.manifest) return fail("no deck is open");
  const Manifest& manifest = *s.manifest;

  auto index_bytes = resolve_in_deck(s.store, pptx::kIndexFile);
  if (!index_bytes) return answer(unkept(data), pptx::not_used_report(std::string(kKeepsNoOriginal), slides.size()));
  auto index = pptx::read_index(*index_bytes);
  if (!index) return fail(std::string(pptx::kIndexFile) + ": " + index.error());

  const std::string clock = deck_show_settings(manifest);
  std::vector<pptx::SlideInput> inputs;
  inputs.reserve(slides.size());
  for (uint64_t p : slides) {
    if (p >= manifest.slides.size()) return fail("no slide " + std::to_string(p + 1));
    const SlideEntry& entry = manifest.slides[p];
    auto text = read_in_deck(s.store, entry.file);
    if (!text) return text.failure();
    inputs.push_back({entry.file, std::move(*text), slide_props(entry), slide_show_props(entry, clock)});
  }

  const std::string too_large(pptx::kTooLarge);
  if (index->parts.size() + index->media.size() > pptx::kMostKeptParts) return fall_back(data, slides.size(), too_large);
  // The byte limit is tested after each file, so an oversized source stops
  // at the first file that crosses it.
  pptx::PartMap stored;
  uint64_t total = 0;
  auto take = [&](const std::string& part, const std::string& file) {
    auto bytes = read(s.store, file);
    if (!bytes) return true;  // a file that cannot be read is left out
    total += bytes->size();
    if (total > pptx::kMostKeptBytes) return false;
    stored[part] = std::move(*bytes);
    return true;
  };
  for (const std::string& part : index->parts) {
    if (!take(part, "pptx/" + part)) return fall_back(data, slides.size(), too_large);
  }
  for (const auto& [part, file] : index->media) {
    if (!take(part, file)) return fall_back(data, slides.size(), too_large);
  }

  auto merged = pptx::write_kept_pptx(as_text(data), *index, std::move(stored), inputs, deck_fields_json(manifest));
  if (!merged) return fall_back(data, slides.size(), merged.error());
  return answer(std::move(merged->data), std::move(merged->report));
}

Result<JsonText> keep_pptx_source(AppStateLock& state, const Bytes& data, const std::vector<uint64_t>& slides) {
  return keep_pptx_source_reading(state, data, slides, [](const DeckStore& store, std::string_view name) {
    return resolve_in_deck(store, name);
  });
}

}  // namespace ovra
