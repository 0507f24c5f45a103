/*
 * Writes the document properties into a finished export, with the kind of file judged by the
 * ending of the target's name. One pass gathers the identity, the time, the title, the author and
 * the creation time; the PowerPoint branch then weighs them against the source part kept in the
 * deck, while the PDF branch hands them straight on. A target of another kind, or a stamping that
 * fails, gets its bytes back as they came, so a failure costs the properties and not the export.
 */
#include "ovra/export_props.h"

#include <ctime>
#include <optional>

#include "ovra/deck_files.h"
#include "ovra/manifest.h"
#include "ovra/meta.h"
#include "ovra/pdf_stamp.h"
#include "ovra/unicode_space.h"

namespace ovra {

namespace {

enum class Kind { other, pptx, pdf };

// Folds ASCII capitals by hand, so the answer does not depend on the locale: "Talk.PPTX" counts as
// pptx, "talk.pptx.bak" as other.
Kind kind_of(std::string_view target) {
  auto ends = [&](std::string_view ext) {
    if (target.size() < ext.size()) return false;
    std::string_view tail = target.substr(target.size() - ext.size());
    for (size_t i = 0; i < ext.size(); ++i) {
      char c = tail[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != ext[i]) return false;
    }
    return true;
  };
  if (ends(".pptx")) return Kind::pptx;
  if (ends(".pdf")) return Kind::pdf;
  return Kind::other;
}

// Seconds, no fraction, the letter Z.
std::string utc_seconds(std::chrono::system_clock::time_point t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  ::gmtime_r(&secs, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return out;
}

struct Gathered {
  DocumentIdentity identity;
  std::string now;
  std::string title;
  std::string author;
  std::string created;
};

Gathered gather(const AppState& state, std::chrono::system_clock::time_point when) {
  Gathered g{current_document_identity(), utc_seconds(when), "", "", ""};
  // The export's own time stands in as the creation time until a loaded manifest that records one
  // replaces it.
  g.created = g.now;
  if (const Manifest* m = state.manifest ? &*state.manifest : nullptr) {
    g.title = std::string(detail::trim_unicode_space(m->title));
    g.author = std::string(detail::trim_unicode_space(m->author.name));
    if (m->created) g.created = *m->created;
  }
  return g;
}

Result<std::string> stamp_pptx(const AppState& state, const std::string& bytes, const Gathered& g) {
  std::optional<std::string> source;
  if (state.manifest) {
    if (auto kept = read_in_deck(state.store, "pptx/docProps/core.xml")) source = std::move(*kept);
  }
  const std::optional<std::string> exported = read_small_entry(bytes, "docProps/core.xml");
  // The export carried the kept source's part unchanged: its author and
  // creation time stay.
  const bool carried = source && exported && *source == *exported;
  CoreProps props;
  props.modified = g.now;
  // When the part was carried over, author and creation time stay unset in `props`; the time of
  // change and the last saver are still passed on.
  if (!carried) {
    props.creator = g.author;
    props.created = g.created;
  }
  if (g.identity.last_saver) props.last_modified_by = *g.identity.last_saver;
  return set_package_properties(bytes, g.identity.generator, props);
}

}  // namespace

bool stamps_export(std::string_view target) { return kind_of(target) != Kind::other; }

std::string stamp_export_properties(const AppState& state, std::string_view target, std::string bytes,
                                    std::chrono::system_clock::time_point now) {
  const Kind kind = kind_of(target);
  if (kind == Kind::other) return bytes;
  const Gathered g = gather(state, now);
  Result<std::string> stamped = kind == Kind::pptx
                                    ? stamp_pptx(state, bytes, g)
                                    : stamp_pdf_metadata(bytes, PdfProps{g.identity.generator, g.now, g.title,
                                                                         g.author, g.identity.last_saver, g.created});
  // `bytes` must not be moved into either stamper above, since this road still returns it.
  if (!stamped) {
    warn("export: the file's properties were not set (" + stamped.failure().sentence + "); written as made");
    return bytes;
  }
  return std::move(*stamped);
}

}  // namespace ovra
